#!/bin/sh
# Plays the generated game with the Windows program under Wine in a real Win32 window on a private
# Xvfb display with a window manager: the start movie must show, a click must take it (through its
# SkipIntro mouse-down script and INTRO) to the main movie's room with its door, the pointer must take
# the shapes the room's sprites ask for, the ball must follow a drag and the key "u", a smaller window
# must show the whole stage, Alt+Enter must switch to full screen with black bars and back, and a
# close request must end tovrank cleanly.
#   wine_window_test.sh TOVRANK_EXE GAME_FOLDER WORK_FOLDER [PLATFORM_TESTS_EXE]
# With the platform test program, its window tests (which skip without a display) run first on the
# same display.
# The Wine prefix is made in WORK_FOLDER and thrown away with it; screenshots stay there for a look
# after a failure.
set -u

tovrank=$1
game=$2
work=$3
platform_tests=${4:-}
window_tests_folder=$(dirname "$0")

fail() {
    echo "wine_window: FAIL: $*" >&2
    exit 1
}

. "$window_tests_folder/window_session.sh"

require_x_tools
[ -f "$tovrank" ] || fail "no Windows program at $tovrank"
[ -f "$game/start.dxr" ] || fail "no generated game at $game (target playback_fixtures)"

start_wine_prefix
start_x_session 80 89

if [ -n "$platform_tests" ]; then
    timeout 60 "$wine" "$platform_tests" --gtest_filter='WindowWin32Test.*:SaveDialogWin32.*' >"$work/window_tests.log" 2>&1 ||
        fail "the window tests failed (see $work/window_tests.log)"
    grep -q '^\[  SKIPPED \]' "$work/window_tests.log" &&
        fail "the window tests found no window (see $work/window_tests.log)"
    grep -q '^\[  PASSED  \] [1-9]' "$work/window_tests.log" ||
        fail "no window test ran (see $work/window_tests.log)"
fi

"$wine" "$tovrank" --scale 1 "$game" >"$work/tovrank.log" 2>&1 &
tovrank_pid=$!
find_window 30

# The client is 640 x 480 (scale 1), whatever frame the window manager draws around it.
client_is() { [ "$(geometry)" = "$1" ]; }
wait_until 10 client_is 640x480 || fail "the window's client is $(geometry), not 640x480"

walk_the_game 20

# Shrunk to 480 x 360 the stage fills the client at three quarters (the halftone stretch).
xdotool windowsize "$window" 480 360 || fail "xdotool could not resize the window"
shrunk() { client_is 480x360 && shoot shrunk && ball_at "$work/shrunk.png" 225 225 225 300; }
wait_until 10 shrunk || fail "shrunk to 480 x 360 the stage did not follow (window $(geometry); see $work/shrunk.png)"
xdotool windowsize "$window" 640 480 || fail "xdotool could not resize the window"
wait_until 10 client_is 640x480 || fail "the window did not grow back to 640 x 480 (window $(geometry))"

toggle_full_screen

# Alt+F4 is the window manager's Close, the close button's request: Wine turns it into WM_CLOSE,
# which ends the main loop.
xdotool key alt+F4 || fail "xdotool could not press Alt+F4"
expect_clean_end 15

echo "wine_window: start $start_backdrop/title, main $room_backdrop/door $door, door and ball pointers, ball $ball dragged, lifted by a key, shrunk to 480x360, full screen with black bars and back, closed cleanly; $shot_count screenshots on $display"
