"""Plays a game headless along a scripted play-through and compares what it shows and logs with the
golden files committed under tests/golden/.

    playthrough.py --program TOVRANK --game FOLDER --script PLAY.txt [--script MORE.txt] --golden DIR
                   --out DIR [--runner "sh wine.sh PREFIX run"] [--platform windows]

The play-through files hold the program's arguments (lines starting with "--", '#' starts a comment)
and these directives, one per line:

    every N                      screenshots every N frames (the checkpoints' common step)
    frames N                     length of the run in frames (the --shot count)
    checkpoint FRAME NAME [text L,T-R,B ...]
                                 compare the screen at FRAME with DIR/NAME.png. Rendered text depends
                                 on the platform's fonts: "text" lists the areas that show text, which
                                 only the Linux run compares; every other pixel must match everywhere
    log                          compare the normalised log with DIR/playthrough.log (on other
                                 platforms without the heights of text sprites in a --dump)

TOVRANK_BLESS=1 writes the golden files from this run instead of comparing (after an intended change).
Exit status 0 when everything matches, 1 otherwise, with the differences on standard error.
"""

import argparse
import os
import re
import shlex
import struct
import subprocess
import sys
import zlib
from pathlib import Path

BMP_HEADER = 54


class Script:
    def __init__(self):
        self.arguments = []
        self.every = 0
        self.frames = 0
        self.checkpoints = []  # (frame, name, has_text)
        self.compare_log = False


def read_script(path, script):
    for number, line in enumerate(Path(path).read_text().splitlines(), 1):
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        directive = words[0]
        if directive == "every" and len(words) == 2:
            script.every = int(words[1])
        elif directive == "frames" and len(words) == 2:
            script.frames = int(words[1])
        elif directive == "checkpoint" and (len(words) == 3 or (len(words) > 4 and words[3] == "text")):
            script.checkpoints.append((int(words[1]), words[2], [parse_area(word) for word in words[4:]]))
        elif directive == "log" and len(words) == 1:
            script.compare_log = True
        elif directive.startswith("--"):
            script.arguments += words
        else:
            raise SystemExit(f"{path}:{number}: not understood: {line.strip()}")


def parse_area(word):
    """"L,T-R,B" as (left, top, right, bottom), right and bottom excluded."""
    try:
        first, second = word.split("-")
        left, top = (int(n) for n in first.split(","))
        right, bottom = (int(n) for n in second.split(","))
    except ValueError:
        raise SystemExit(f"playthrough: not an area L,T-R,B: {word}") from None
    return left, top, right, bottom


def read_scripts(paths):
    script = Script()
    for path in paths:
        read_script(path, script)
    if script.every <= 0 or script.frames <= 0:
        raise SystemExit("playthrough: 'every' and 'frames' are required")
    for frame, name, _ in script.checkpoints:
        if frame % script.every or frame > script.frames:
            raise SystemExit(f"playthrough: checkpoint {name} at frame {frame} is not a multiple of "
                             f"{script.every} within {script.frames} frames")
    return script


# -- images -------------------------------------------------------------------------------------

def read_screenshot(path):
    """(width, height, RGB bytes) of a 32-bit top-down screenshot BMP."""
    data = Path(path).read_bytes()
    if len(data) < BMP_HEADER or data[:2] != b"BM":
        raise ValueError(f"{path}: not a screenshot BMP")
    width, height = struct.unpack_from("<ii", data, 18)
    height = abs(height)
    bgra = data[BMP_HEADER:BMP_HEADER + width * height * 4]
    if len(bgra) != width * height * 4:
        raise ValueError(f"{path}: pixel data cut short")
    rgb = bytearray(width * height * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = bgra[2::4], bgra[1::4], bgra[0::4]
    return width, height, bytes(rgb)


def png_chunk(code, body):
    return struct.pack(">I", len(body)) + code + body + struct.pack(">I", zlib.crc32(code + body))


def encode_png(width, height, rgb):
    """An indexed PNG when the picture has at most 256 colours (screens of flat colours shrink to a few
    kilobytes), an RGB one otherwise. Rows are unfiltered, so reading them back is a plain copy."""
    colours = {}
    indexes = bytearray(width * height)
    for i in range(width * height):
        colour = rgb[3 * i:3 * i + 3]
        index = colours.setdefault(colour, len(colours))
        if index > 255:
            break
        indexes[i] = index
    indexed = len(colours) <= 256
    pixels, bytes_per_pixel = (indexes, 1) if indexed else (rgb, 3)
    stride = width * bytes_per_pixel
    raw = b"".join(b"\0" + pixels[y * stride:(y + 1) * stride] for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 3 if indexed else 2, 0, 0, 0)
    chunks = png_chunk(b"IHDR", header)
    if indexed:
        chunks += png_chunk(b"PLTE", b"".join(colours))
    chunks += png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b"")
    return b"\x89PNG\r\n\x1a\n" + chunks


def decode_png(path):
    """(width, height, RGB bytes) of an 8-bit RGB or indexed PNG."""
    data = Path(path).read_bytes()
    position, header, palette, idat = 8, None, b"", bytearray()
    while position + 8 <= len(data):
        length, code = struct.unpack_from(">I4s", data, position)
        body = data[position + 8:position + 8 + length]
        if code == b"IHDR":
            header = struct.unpack(">IIBBBBB", body[:13])
        elif code == b"PLTE":
            palette = body
        elif code == b"IDAT":
            idat += body
        position += 12 + length
    if header is None or header[2] != 8 or header[3] not in (2, 3) or header[6] != 0:
        raise ValueError(f"{path}: not an 8-bit RGB or indexed PNG without interlacing")
    width, height, _, colour_type = header[:4]
    bytes_per_pixel = 3 if colour_type == 2 else 1
    stride = width * bytes_per_pixel
    raw = zlib.decompress(bytes(idat))
    rows = unfilter(raw, stride, bytes_per_pixel, height)
    if colour_type == 2:
        return width, height, bytes(rows)
    rgb = bytearray()
    for index in rows:
        rgb += palette[3 * index:3 * index + 3]
    return width, height, bytes(rgb)


def unfilter(raw, stride, unit, height):
    out = bytearray(stride * height)
    previous = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride) if kind else ():
            left = line[x - unit] if x >= unit else 0
            up = previous[x]
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                corner = previous[x - unit] if x >= unit else 0
                guess = left + up - corner
                nearest = min((abs(guess - left), 0, left), (abs(guess - up), 1, up),
                              (abs(guess - corner), 2, corner))[2]
                line[x] = (line[x] + nearest) & 255
        out[y * stride:(y + 1) * stride] = line
        previous = line
    return out


def without_areas(width, height, rgb, areas):
    """The picture with the areas blacked out."""
    masked = bytearray(rgb)
    for left, top, right, bottom in areas:
        left, right = max(left, 0), min(right, width)
        if left >= right:
            continue
        for y in range(max(top, 0), min(bottom, height)):
            masked[3 * (y * width + left):3 * (y * width + right)] = bytes(3 * (right - left))
    return bytes(masked)


def first_difference(width, actual, expected):
    for i in range(0, min(len(actual), len(expected)), 3):
        if actual[i:i + 3] != expected[i:i + 3]:
            pixel = i // 3
            return (pixel % width, pixel // width, actual[i:i + 3].hex(), expected[i:i + 3].hex())
    return None


# -- the log ------------------------------------------------------------------------------------

def normalise_log(text, replacements):
    """The log with the run's own folders replaced by names, Windows separators made '/' and Windows
    line ends made plain, so that runs in other folders and on other platforms compare equal."""
    text = text.replace("\r\n", "\n")
    for folder, name in replacements:
        for form in {folder, folder.replace("/", "\\")}:
            text = text.replace(form, name)
    return text.replace("\\", "/")


# Fields and buttons (member types 3 and 7) grow to the height of their text, which follows the fonts.
TEXT_CHANNEL_BOTTOM = re.compile(r"^(\[ch .* type [37] .* rect -?\d+,-?\d+--?\d+,)-?\d+")


def without_text_heights(lines):
    """Channel lines of the dump with the bottom edge of text sprites left out (other platforms)."""
    return [TEXT_CHANNEL_BOTTOM.sub(r"\1*", line) for line in lines]


# -- the run ------------------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--script", required=True, action="append")
    parser.add_argument("--golden", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--runner", default="", help="command that runs the program (e.g. Wine)")
    parser.add_argument("--platform", default="linux", choices=("linux", "windows"))
    options = parser.parse_args()

    script = read_scripts(options.script)
    golden = Path(options.golden)
    out = Path(options.out)
    out.mkdir(parents=True, exist_ok=True)
    for old in out.glob("shot.bmp*"):
        old.unlink()
    bless = os.environ.get("TOVRANK_BLESS") == "1"
    game = str(Path(options.game).resolve())
    shot = str((out / "shot.bmp").resolve())

    command = shlex.split(options.runner) + [options.program, "--shot", str(script.frames), shot,
                                             "--every", str(script.every)] + script.arguments + [game]
    run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
    log = run.stdout.decode("latin-1")
    (out / "playthrough.log").write_text(log, encoding="latin-1")
    failures = []
    if run.returncode != 0:
        failures.append(f"the program ended with status {run.returncode}")

    if bless:
        golden.mkdir(parents=True, exist_ok=True)
    for frame, name, text_areas in script.checkpoints:
        path = out / f"shot.bmp.{frame:04d}.bmp"
        if not path.exists():
            failures.append(f"{name}: no screenshot of frame {frame}")
            continue
        width, height, actual = read_screenshot(path)
        encoded = encode_png(width, height, actual)
        (out / f"{name}.png").write_bytes(encoded)
        expected_path = golden / f"{name}.png"
        if bless:
            expected_path.write_bytes(encoded)
            continue
        if not expected_path.exists():
            failures.append(f"{name}: no golden image {expected_path} (TOVRANK_BLESS=1 writes it)")
            continue
        expected_width, expected_height, expected = decode_png(expected_path)
        if (expected_width, expected_height) != (width, height):
            failures.append(f"{name}: {width}x{height}, golden {expected_width}x{expected_height}")
            continue
        if options.platform != "linux":
            actual = without_areas(width, height, actual, text_areas)
            expected = without_areas(width, height, expected, text_areas)
        if expected != actual:
            x, y, got, want = first_difference(width, actual, expected)
            failures.append(f"{name} (frame {frame}): first difference at ({x}, {y}): {got}, golden {want}; "
                            f"see {out / (name + '.png')}")

    if script.compare_log:
        replacements = [(game, "<game>"), (str(out.resolve()), "<out>")]
        normalised = normalise_log(log, replacements)
        (out / "playthrough.normalised.log").write_text(normalised, encoding="latin-1")
        expected_log = golden / "playthrough.log"
        if bless:
            expected_log.write_text(normalised, encoding="latin-1")
        elif not expected_log.exists():
            failures.append(f"no golden log {expected_log} (TOVRANK_BLESS=1 writes it)")
        else:
            want = expected_log.read_text(encoding="latin-1").splitlines()
            got = normalised.splitlines()
            if options.platform != "linux":
                want, got = without_text_heights(want), without_text_heights(got)
            for number, (a, b) in enumerate(zip(got, want), 1):
                if a != b:
                    failures.append(f"log line {number}: {a!r}, golden {b!r}")
                    break
            else:
                if len(got) != len(want):
                    failures.append(f"log has {len(got)} lines, golden {len(want)}")

    for old in out.glob("shot.bmp*"):
        old.unlink()
    for failure in failures:
        print(f"playthrough: {failure}", file=sys.stderr)
    if not failures:
        print(f"playthrough: {len(script.checkpoints)} checkpoints and the log "
              f"{'written' if bless else 'match'} ({options.platform})")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
