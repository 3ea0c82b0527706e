#!/bin/sh
# The CD image's unpack progress window in a real SDL window on a private Xvfb display. The image
# (made here by genisoimage) holds forty files of 64 KiB, and its writes are slowed (slow_writes.so,
# preloaded) so that the unpack lasts long enough to be watched:
# the window must carry the title, show the line and the file being unpacked, and a bar that fills as
# the unpack goes on; closing it through the window manager must cancel the unpack, end the program
# with status 1 after the log line, and leave no unpacked data behind.
#   unpack_window_test.sh TOVRANK GENISOIMAGE SLOW_WRITES_LIBRARY WORK_FOLDER
set -u

tovrank=$1
genisoimage=$2
slow_writes=$3
work=$4
window_tests_folder=$(dirname "$0")

fail() {
    echo "unpack_window: FAIL: $*" >&2
    exit 1
}

. "$window_tests_folder/window_session.sh"

require_x_tools
[ -x "$tovrank" ] || fail "no tovrank program at $tovrank"
[ -f "$slow_writes" ] || fail "no preload library at $slow_writes"

new_work_folder "$work/tree/STEPS"
image="$work/steps.iso"
python3 - "$work/tree/STEPS" <<'PY' || fail "cannot write the files of the image"
import sys
for number in range(40):
    with open(f"{sys.argv[1]}/F{number:02d}.BIN", "wb") as out:
        out.write(bytes([number]) * 65536)
PY
"$genisoimage" -quiet -V TOVRANK -o "$image" "$work/tree" || fail "genisoimage could not make the image"
clean_up_with stop_x_session
start_x_session 120 129

use_window_settings
# The preloaded library comes before the sanitizer's runtime in the list of libraries.
export ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0"
HOME="$work/home" XDG_DATA_HOME="$work/home" XDG_CONFIG_HOME="$work/home" \
    LD_PRELOAD="$slow_writes" SLOW_WRITES_MS=150 \
    "$tovrank" --scale 1 --bin "$image" "$work/no such folder" >"$work/tovrank.log" 2>&1 &
tovrank_pid=$!
find_window 40

name=$(xdotool getwindowname "$window")
[ "$name" = "Tovrank & Plimbo" ] || fail "the window is named '$name', not 'Tovrank & Plimbo'"
[ "$(geometry)" = "420x110" ] || fail "the window is $(geometry), not 420x110"

# The bar's middle row (inside its frame, from x = 17 to 402 at y = 50): its filled pixels are the
# selection colour. The face around it is the dialog grey; the line (y 14..27) and the file
# (y 72..85) have black text on it.
filled_pixels() {
    "$convert_tool" "$1" -crop 386x1+17+50 -depth 8 txt:- 2>/dev/null | grep -ci '#000080'
}
text_pixels() {
    "$convert_tool" "$1" -crop "388x14+16+$2" -depth 8 txt:- 2>/dev/null | grep -ci '#000000'
}
progress_shot() {
    kill -0 "$tovrank_pid" 2>/dev/null || fail "tovrank ended before the window was closed (see $work/tovrank.log)"
    shot_count=$((shot_count + 1))
    import -window "$window" "$work/$1.png" 2>>"$work/import.log" || return 1
    filled=$(filled_pixels "$work/$1.png")
    [ "$(pixel "$work/$1.png" 5 5)" = "#C0C0C0" ]
}
part_filled() { progress_shot "$1" && [ "$filled" -gt 0 ] && [ "$filled" -lt 386 ]; }

wait_until 20 part_filled first || fail "no partly filled bar on the dialog face (filled ${filled:-?}; see $work/first.png)"
first_filled=$filled
[ "$(text_pixels "$work/first.png" 14)" -gt 20 ] || fail "no line of text above the bar (see $work/first.png)"
[ "$(text_pixels "$work/first.png" 72)" -gt 20 ] || fail "no file name below the bar (see $work/first.png)"
grown() { part_filled later && [ "$filled" -gt "$first_filled" ]; }
wait_until 20 grown || fail "the bar did not fill further: $first_filled then ${filled:-?} pixels (see $work/later.png)"

# The window manager's close (Alt+F4 is openbox's close key): the same request as the close button.
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window"
xdotool key alt+F4 || fail "xdotool could not press Alt+F4"
wait_until 20 process_gone "$tovrank_pid" || fail "tovrank did not end within 20 s of closing the window"
wait "$tovrank_pid"
status=$?
tovrank_pid=""
[ "$status" -eq 1 ] || fail "tovrank ended with status $status, not 1, after the window was closed (see $work/tovrank.log)"
grep -q '^\[disc\] uitpakken afgebroken$' "$work/tovrank.log" ||
    fail "no line '[disc] uitpakken afgebroken' in the log (see $work/tovrank.log)"
left=$(find "$work/home" -name 'data*' 2>/dev/null)
[ -z "$left" ] || fail "unpacked data left behind: $left"

echo "unpack_window: bar at $first_filled then $filled of 386 pixels, closed with status 1, nothing left; $shot_count screenshots on $display"
