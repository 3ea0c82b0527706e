#!/bin/sh
# Plays the generated game in a real SDL window on a private Xvfb display with a window manager: the
# start movie must show, a click must take it (through its SkipIntro mouse-down script and INTRO) to the
# main movie's room with its door, the pointer must take the shapes the room's sprites ask for, the
# ball must follow a drag and the key "u", Alt+Enter must switch to full screen and back, and a close
# request must end tovrank cleanly.
#   real_window_test.sh TOVRANK GAME_FOLDER WORK_FOLDER [PLATFORM_TESTS]
# PLATFORM_TESTS, when given, is the platform suite, whose SDL window tests run on the display first.
# Screenshots stay in WORK_FOLDER for a look after a failure.
set -u

tovrank=$1
game=$2
work=$3
platform_tests=${4:-}
window_tests_folder=$(dirname "$0")

fail() {
    echo "real_window: FAIL: $*" >&2
    exit 1
}

. "$window_tests_folder/window_session.sh"

require_x_tools
[ -x "$tovrank" ] || fail "no tovrank program at $tovrank"
[ -f "$game/start.dxr" ] || fail "no generated game at $game (target playback_fixtures)"

new_work_folder
clean_up_with stop_x_session

start_x_session 90 99

# SDL and X11 keep allocations until exit that a sanitizer build would call leaks: not ours to judge here.
use_window_settings

if [ -n "$platform_tests" ]; then
    timeout 60 "$platform_tests" --gtest_filter='WindowSdlTest.*' >"$work/window_tests.log" 2>&1 ||
        fail "the window tests failed (see $work/window_tests.log)"
    grep -q '^\[  SKIPPED \]' "$work/window_tests.log" &&
        fail "the window tests found no window (see $work/window_tests.log)"
    grep -q '^\[  PASSED  \] [1-9]' "$work/window_tests.log" ||
        fail "no window test ran (see $work/window_tests.log)"
fi
HOME="$work/home" XDG_DATA_HOME="$work/home" XDG_CONFIG_HOME="$work/home" \
    "$tovrank" --scale 1 "$game" >"$work/tovrank.log" 2>&1 &
tovrank_pid=$!
find_window 15

walk_the_game 15
toggle_full_screen

# SDL turns SIGTERM into its quit event: the same close request as the window's close button.
kill -TERM "$tovrank_pid"
expect_clean_end 10

echo "real_window: start $start_backdrop/title, main $room_backdrop/door $door, door and ball pointers, ball $ball dragged, lifted by a key, full screen and back, closed cleanly; $shot_count screenshots on $display"
