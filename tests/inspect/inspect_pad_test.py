"""tovrank-inspect pad: raw controller reports (written field by field) decode to the buttons, sticks
and triggers the player reads, a Bluetooth full report with a wrong CRC is marked invalid, and bad
input is refused with a message, never a crash."""

import json
import subprocess
import sys
import zlib


def run(*arguments):
    return subprocess.run([INSPECT, "pad", *arguments], capture_output=True, text=True, check=False)


def decode(report, kind, *extra):
    result = run(report.hex(), "--kind", kind, *extra)
    if result.returncode != 0:
        sys.exit(f"tovrank-inspect pad {report.hex()} --kind {kind}: exit {result.returncode}\n{result.stderr}")
    return json.loads(result.stdout)


def check(condition, message):
    if not condition:
        sys.exit(message)


def close(a, b):
    return abs(a - b) < 1e-6


INSPECT = sys.argv[1]

# DualShock 4 over USB: left stick fully left and down, triangle and square, hat up-right, L1 and
# options, PS, left trigger 64 (0.251, pressed), right trigger 63 (not pressed).
ds4 = bytearray(64)
ds4[0:10] = bytes([0x01, 0, 255, 128, 128, 0x91, 0x21, 0x01, 64, 63])
report = decode(bytes(ds4), "ds4")
check(report["buttons"] == ["up", "right", "north", "west", "leftShoulder", "start", "guide", "leftTrigger"],
      f"ds4 buttons: {report['buttons']}")
check(close(report["leftX"], -1) and close(report["leftY"], 1) and close(report["rightX"], 0), f"ds4 sticks: {report}")
check(close(report["leftTrigger"], 64 / 255) and close(report["rightTrigger"], 63 / 255), f"ds4 triggers: {report}")
check(report["valid"] is True, "ds4 valid")

# DualSense over Bluetooth, full report: cross and the touchpad, right trigger fully pressed.
full = bytearray(78)
full[0] = 0x31
full[2:6] = bytes([128, 128, 128, 128])
full[7] = 255
full[9] = 0x28
full[11] = 0x02
full[74:78] = zlib.crc32(b"\xa1" + bytes(full[:74])).to_bytes(4, "little")
report = decode(bytes(full), "dualsense")
check(report["buttons"] == ["south", "touchpad", "rightTrigger"], f"dualsense buttons: {report['buttons']}")
check(close(report["rightTrigger"], 1), f"dualsense trigger: {report}")
check(report["valid"] is True, "dualsense valid")
full[30] ^= 1
report = decode(bytes(full), "dualsense")
check(report["valid"] is False and report["buttons"] == [], f"bad CRC: {report}")

# A DualSense over USB uses its own layout for report 1; in Bluetooth simple mode the DualShock 4's.
usb = bytearray(64)
usb[0:11] = bytes([0x01, 128, 128, 128, 128, 0, 0, 0, 0x48, 0, 0])
check(decode(bytes(usb), "dualsense")["buttons"] == ["east"], "dualsense usb")
simple = bytes([0x01, 128, 128, 128, 128, 0x48, 0, 0, 0, 0])
check(decode(simple, "dualsense")["buttons"] == ["east"], "dualsense simple")
check("east" not in decode(simple, "dualsense", "--link", "usb")["buttons"], "dualsense simple read as usb")

for arguments in (["01", "--kind", "ds4"], ["zz", "--kind", "ds4"], ["0102", "--kind", "ps3"], ["0102"],
                  ["abc", "--kind", "ds4"], ["32" * 80, "--kind", "ds4"]):
    result = run(*arguments)
    check(result.returncode != 0 and "tovrank-inspect" in result.stderr and result.returncode < 128,
          f"pad {arguments}: exit {result.returncode}, {result.stderr!r}")
print("inspect pad: ok")
