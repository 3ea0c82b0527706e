#!/bin/sh
# The keyboard layout's answer to "which key types this character" on a private Xvfb display, once for
# each layout set with setxkbmap: US, Dutch, Danish, Norwegian, Swedish and Finnish. The platform
# suite's layout cases run for the layout named in TOVRANK_KEYBOARD_LAYOUT.
#   keyboard_layouts_test.sh PLATFORM_TESTS WORK_FOLDER [wine]
# With "wine" the platform tests are the Windows program's, run under Wine in a prefix of their own.
set -u

platform_tests=$1
work=$2
under_wine=${3:-}
window_tests_folder=$(dirname "$0")

fail() {
    echo "keyboard_layouts: FAIL: $*" >&2
    exit 1
}

. "$window_tests_folder/window_session.sh"

require_x_tools
command -v setxkbmap >/dev/null 2>&1 || fail "setxkbmap is missing: install the package x11-xkb-utils"
[ -f "$platform_tests" ] || fail "no platform test program at $platform_tests"

if [ "$under_wine" = wine ]; then
    start_wine_prefix
    run_tests() { timeout 60 "$wine" "$platform_tests" "$@"; }
else
    new_work_folder
    clean_up_with stop_x_session
    run_tests() { timeout 60 "$platform_tests" "$@"; }
fi
start_x_session 70 79

# Wine's layout call, in this set-up, answers from a US layout whatever the display's layout (no key
# types an o-slash): under Wine only the US layout is checked, which still covers the code-page
# conversion and the shift states of the Windows path. The other layouts are checked on X.
layouts="us nl dk no se fi"
[ "$under_wine" = wine ] && layouts="us"
for layout in $layouts; do
    setxkbmap -layout "$layout" || fail "setxkbmap could not set the layout $layout"
    TOVRANK_KEYBOARD_LAYOUT=$layout WINEDEBUG=-all run_tests --gtest_filter='KeyboardLayoutTest.*' \
        >"$work/$layout.log" 2>&1 || fail "the $layout layout gave other keys (see $work/$layout.log)"
    grep -q '^\[  PASSED  \] 1 test' "$work/$layout.log" || fail "no $layout layout case ran (see $work/$layout.log)"
done
echo "keyboard_layouts: $layouts answered like their Windows layouts${under_wine:+ under Wine}"
