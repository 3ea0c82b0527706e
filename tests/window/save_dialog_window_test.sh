#!/bin/sh
# The save/load dialog in a real SDL window on a private Xvfb display: a movie asks its system library
# for a slot; typing a name and Enter must write GAMEn to TRALUM.INI and give the movie n, Escape must
# write nothing and give 0, and loading must offer the saved slot (by keys and by a double click).
#   save_dialog_window_test.sh TOVRANK GAME_FOLDER WORK_FOLDER
# Screenshots stay in WORK_FOLDER for a look after a failure.
set -u

tovrank=$1
game=$2
work=$3
window_tests_folder=$(dirname "$0")

fail() {
    echo "save_dialog_window: FAIL: $*" >&2
    exit 1
}

. "$window_tests_folder/window_session.sh"

require_x_tools
[ -x "$tovrank" ] || fail "no tovrank program at $tovrank"
[ -f "$game/start.dxr" ] || fail "no generated movie at $game (target playback_fixtures)"

new_work_folder
clean_up_with stop_x_session

start_x_session 90 99

use_window_settings
ini="$work/home/TovrankRE/TRALUM.INI"

HOME="$work/home" XDG_DATA_HOME="$work/home" XDG_CONFIG_HOME="$work/home" LANG=C LANGUAGE= \
    "$tovrank" --scale 1 "$game" >"$work/tovrank.log" 2>&1 &
tovrank_pid=$!
find_window 15

logged() { grep -q -- "$1" "$work/tovrank.log"; }
wait_until 15 logged '"ready"' || fail "the movie did not start (see $work/tovrank.log)"
xdotool mousemove --window "$window" 20 460 >/dev/null 2>&1
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window"

# dialog_shown NAME Y: the dialog's title bar (dark blue at the top of the box, at y 25 for the
# 440-high save box and 45 for the 400-high load box) is on the screen.
caption_colour="#000080"
dialog_shown() {
    shoot "$1" && [ "$(pixel "$work/$1.png" 150 "$2")" = "$caption_colour" ]
}
dialog_gone() {
    shoot "$1" && [ "$(pixel "$work/$1.png" 150 "$2")" != "$caption_colour" ]
}

# Save: the third slot, a typed name, Enter.
xdotool key s || fail "xdotool could not type"
wait_until 10 dialog_shown save_open 25 || fail "the save dialog did not show (see $work/save_open.png)"
xdotool key Down Down || fail "xdotool could not press the arrow keys"
# Key by key: "xdotool type" may remap keys on the fly, and the server can drop the first ones then.
xdotool key --delay 40 m o l e n || fail "xdotool could not type the name"
shoot save_typed
xdotool key Return
wait_until 10 logged '"saved 3"' || fail "the movie did not receive slot 3 (see $work/tovrank.log)"
grep -q '^GAME3=molen' "$ini" 2>/dev/null || fail "TRALUM.INI does not name slot 3 molen: $(cat "$ini" 2>&1)"
wait_until 5 dialog_gone save_closed 25 || fail "the save dialog stayed on the screen"

# Save again, then Escape: nothing written, the movie receives 0.
cp "$ini" "$work/before_escape.ini"
xdotool key s
wait_until 10 dialog_shown escape_open 25 || fail "the save dialog did not show again"
xdotool key --delay 40 w e g
xdotool key Escape
wait_until 10 logged '"saved 0"' || fail "Escape did not give the movie 0 (see $work/tovrank.log)"
cmp -s "$ini" "$work/before_escape.ini" || fail "Escape changed TRALUM.INI: $(cat "$ini")"

# Load by a double click on the third line: the list's lines start at y 73 in the 400-high box and
# are 13 to 16 pixels high, so y 106 lies on the third whatever the font.
xdotool key l
wait_until 10 dialog_shown load_open 45 || fail "the load dialog did not show"
xdotool mousemove --window "$window" 250 106 click --repeat 2 --delay 80 1 || fail "xdotool could not click"
wait_until 10 logged '"loaded 3"' || fail "a double click on slot 3 did not load it (see $work/tovrank.log)"
sleep 0.5
logged '"stray mouseUp"' && fail "the release of the double click reached the movie (see $work/tovrank.log)"

kill -TERM "$tovrank_pid"
expect_clean_end 10

echo "save_dialog_window: saved to slot 3 as molen, Escape wrote nothing, loaded slot 3 by a double click; $shot_count screenshots on $display"
