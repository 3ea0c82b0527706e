#!/bin/sh
# The system save/load dialog of the Windows program under Wine, in a real Win32 window on a private
# Xvfb display: a movie asks its system library for a slot; a click on the third line, a typed name
# and Enter must write GAME3 to TRALUM.INI and give the movie 3; Escape must write nothing and give 0.
#   wine_save_dialog_test.sh TOVRANK GAME_FOLDER WORK_FOLDER
set -u

tovrank=$1
game=$2
work=$3
window_tests_folder=$(dirname "$0")

fail() {
    echo "wine_save_dialog: FAIL: $*" >&2
    exit 1
}

. "$window_tests_folder/window_session.sh"

require_x_tools
[ -f "$tovrank" ] || fail "no Windows program at $tovrank"
[ -f "$game/start.dxr" ] || fail "no generated movie at $game (target playback_fixtures)"

start_wine_prefix
start_x_session 70 79

"$wine" "$tovrank" --scale 1 "$game" >"$work/tovrank.log" 2>&1 &
tovrank_pid=$!
find_window 30

logged() { grep -q -- "$1" "$work/tovrank.log"; }
wait_until 20 logged '"ready"' || fail "the movie did not start (see $work/tovrank.log)"
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window"

# find_dialog: the visible dialog window, by its title.
find_dialog() {
    dialog=$(xdotool search --onlyvisible --name "^Save game$" 2>/dev/null | head -n 1)
    [ -n "$dialog" ]
}
dialog_gone() { ! xdotool search --onlyvisible --name "^Save game$" >/dev/null 2>&1; }

xdotool key s || fail "xdotool could not type"
wait_until 15 find_dialog || fail "the save dialog did not show"
# The list's lines start at y 10 of the dialog's client and are 13 to 16 pixels high: y 43 is on
# the third whatever the font; the name box is at (60, 316).
xdotool mousemove --window "$dialog" 60 43 click 1 || fail "xdotool could not click the list"
sleep 0.3
xdotool mousemove --window "$dialog" 100 328 click 1 || fail "xdotool could not click the name box"
sleep 0.3
xdotool key --delay 40 ctrl+a BackSpace m o l e n Return || fail "xdotool could not type the name"
wait_until 10 logged '"saved 3"' || fail "the movie did not receive slot 3 (see $work/tovrank.log)"
ini=$(find "$WINEPREFIX/drive_c/users" -name TRALUM.INI 2>/dev/null | head -n 1)
[ -n "$ini" ] || fail "no TRALUM.INI in the prefix"
grep -q '^GAME3=molen' "$ini" || fail "TRALUM.INI does not name slot 3 molen: $(cat "$ini")"
wait_until 5 dialog_gone || fail "the dialog stayed open"

cp "$ini" "$work/before_escape.ini"
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window"
xdotool key s
wait_until 15 find_dialog || fail "the save dialog did not show again"
xdotool key --delay 40 w e g Escape
wait_until 10 logged '"saved 0"' || fail "Escape did not give the movie 0 (see $work/tovrank.log)"
cmp -s "$ini" "$work/before_escape.ini" || fail "Escape changed TRALUM.INI: $(cat "$ini")"

kill -TERM "$tovrank_pid" 2>/dev/null
"$wineserver" -k >/dev/null 2>&1
tovrank_pid=""
echo "wine_save_dialog: saved to slot 3 as molen through the system dialog, Escape wrote nothing"
