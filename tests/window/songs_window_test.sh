#!/bin/sh
# The songs menu in a real SDL window on a private Xvfb display, with SDL's disk audio driver in place
# of a sound card: a click on a song area must play the disc image's audio track, so the recorded
# output holds the track's samples unchanged (master level full, nothing else sounding), and Escape
# must end the program cleanly.
#   songs_window_test.sh TOVRANK GAME_FOLDER WORK_FOLDER SOX
set -u

tovrank=$1
game=$2
work=$3
sox=$4
window_tests_folder=$(dirname "$0")

fail() {
    echo "songs_window: FAIL: $*" >&2
    exit 1
}

. "$window_tests_folder/window_session.sh"

require_x_tools
[ -x "$tovrank" ] || fail "no tovrank program at $tovrank"
[ -f "$game/start.dxr" ] || fail "no generated game at $game (target playback_fixtures)"

new_work_folder "$work/disc"
cp -R "$game" "$work/disc/game" || fail "cannot copy the game"

# The disc: a data track of 20 sectors and one second of tone as track 2, in the image the default
# path names (beside the game folder); a 200 x 100 picture with one song area in its top-left corner.
"$sox" -D -q -n -r 44100 -b 16 -c 2 -e signed-integer -L -t raw "$work/tone.raw" synth 1 sine 440 sine 660 ||
    fail "sox could not make the tone"
python3 - "$work" <<'PY' || fail "cannot write the disc"
import struct, sys
work = sys.argv[1]
tone = open(f"{work}/tone.raw", "rb").read()
with open(f"{work}/disc/TOVRANK_1.BIN", "wb") as image:
    image.write(b"\x7f" * 2352 * 20 + tone)
with open(f"{work}/disc/TOVRANK_1.CUE", "w") as sheet:
    sheet.write('FILE "TOVRANK_1.BIN" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n'
                "  TRACK 02 AUDIO\n    INDEX 01 00:00:20\n")
width, height = 200, 100
row = bytes([40, 160, 200] * width)
pixels = row * height
header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
header += struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 0, 0, 0, 0)
open(f"{work}/disc/game/Liedjes.bmp", "wb").write(header + pixels)
with open(f"{work}/disc/game/Liedjes.ini", "w") as ini:
    ini.write("[startup]\nhotspot1=0,0,100,100\naction1=music\nobject1=1\n")
PY

clean_up_with stop_x_session
start_x_session 110 119

use_window_settings
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/output.raw"
HOME="$work/home" XDG_DATA_HOME="$work/home" XDG_CONFIG_HOME="$work/home" \
    "$tovrank" --scale 1 --songs "$work/disc/game" >"$work/tovrank.log" 2>&1 &
tovrank_pid=$!
find_window 40
grep -q "^\[cd\] 2 tracks uit " "$work/tovrank.log" || fail "the track table was not loaded (see $work/tovrank.log)"

# The picture sits at (220, 190); its song area covers (220, 190) to (320, 290). The click waits
# until the menu shows its picture.
picture_shown() {
    import -window "$window" "$work/menu.png" 2>>"$work/import.log" &&
        [ "$(pixel "$work/menu.png" 260 230)" = "#C8A028" ]
}
wait_until 20 picture_shown || fail "the songs menu's picture never showed (see $work/menu.png)"
xdotool mousemove --window "$window" 260 230 click 1 || fail "xdotool could not click"
wait_until 5 grep -q "^\[liedjes\] track 2$" "$work/tovrank.log" || fail "the click played no song (see $work/tovrank.log)"
# One second of track and a little more for the buffers to reach the file.
sleep 1.6
xdotool windowfocus --sync "$window" key Escape 2>/dev/null || xdotool key --window "$window" Escape ||
    fail "xdotool could not press Escape"
expect_clean_end 10

# The mixer reads the track in blocks of 4096 bytes; a busy machine may leave gaps of silence between
# blocks where the device found none ready, so each block must appear, in order, unchanged.
python3 - "$work/tone.raw" "$work/output.raw" <<'PY' || fail "the recorded output does not hold the track (see $work)"
import sys
tone = open(sys.argv[1], "rb").read()
output = open(sys.argv[2], "rb").read()
at = first = output.find(tone[:4096])
for start in range(0, len(tone), 4096):
    at = output.find(tone[start:start + 4096], at)
    if at < 0:
        sys.exit(f"block at byte {start} of the track not found in {len(output)} bytes of output")
    at += len(tone[start:start + 4096])
gaps = at - first - len(tone)
print(f"songs_window: the track's {len(tone)} bytes from byte {first} of {len(output)} recorded, {gaps} bytes of gaps")
PY
echo "songs_window: the click played track 2 through the mixer into the disk driver's file; Escape ended the menu"
