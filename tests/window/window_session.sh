# Shared by the real-window tests (sourced, not run): a private Xvfb display with a window manager, and
# the walk through the generated game that every window backend must pass.
# The sourcing script sets `test_name`, `work` (an empty folder for logs and screenshots) and `game`,
# defines `fail`, and after starting tovrank sets `tovrank_pid` and `window`.

xvfb_pid=""
wm_pid=""
tovrank_pid=""
shot_count=0

# first_program CANDIDATE...: the first that exists, as a path.
first_program() {
    for candidate in "$@"; do
        if [ -x "$candidate" ]; then
            echo "$candidate"
            return 0
        fi
        found=$(command -v "$candidate" 2>/dev/null) && {
            echo "$found"
            return 0
        }
    done
    return 1
}

# Checks the X tools; sets convert_tool (Debian's imagemagick: /usr/local/bin may hold something else
# named convert).
require_x_tools() {
    convert_tool=$(first_program convert-im6.q16 /usr/bin/convert) ||
        fail "ImageMagick's convert is missing: install the package imagemagick"
    for tool in Xvfb xdotool import openbox xprop python3; do
        command -v "$tool" >/dev/null 2>&1 ||
            fail "$tool is missing: install the packages xvfb xdotool imagemagick openbox x11-utils"
    done
}

# new_work_folder [FOLDER...]: $work emptied, with $work/home (the program's HOME) and the folders named.
new_work_folder() {
    rm -rf "$work"
    mkdir -p "$work/home" "$@" || fail "cannot create $work"
}

# clean_up_with COMMAND: runs COMMAND when the script ends, also when it is interrupted.
clean_up_with() {
    trap "$1" EXIT
    trap 'exit 1' INT TERM HUP
}

# use_window_settings: the program in a real SDL window: no leak report at its end (the X and audio
# libraries keep what they allocated), SDL's own video driver, no sound device.
use_window_settings() {
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    unset SDL_VIDEODRIVER
    export SDL_AUDIODRIVER=dummy
}

# wait_until SECONDS COMMAND...: runs COMMAND every tenth of a second until it succeeds or time is up.
wait_until() {
    deadline=$(($(date +%s) + $1))
    shift
    while :; do
        "$@" && return 0
        [ "$(date +%s)" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

process_gone() { ! kill -0 "$1" 2>/dev/null; }

stop_x_session() {
    [ -n "$tovrank_pid" ] && kill -KILL "$tovrank_pid" 2>/dev/null
    [ -n "$wm_pid" ] && kill -TERM "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill -TERM "$xvfb_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null
}

# A display number nobody uses. Tests running side by side may race for one: the display is ours only
# when its lock file names our Xvfb; a server that lost the race exits and the next number is tried.
xvfb_owns() {
    kill -0 "$xvfb_pid" 2>/dev/null || return 0
    [ -S "/tmp/.X11-unix/X$1" ] && [ "$(tr -d ' \n' <"/tmp/.X$1-lock" 2>/dev/null)" = "$xvfb_pid" ]
}

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }

start_wm() {
    XDG_CONFIG_HOME="$work/home" openbox >>"$work/openbox.log" 2>&1 &
    wm_pid=$!
    wait_until 5 wm_running
}

# start_x_session FIRST LAST: Xvfb (1280 x 1024) on a free display from :FIRST to :LAST, exported as
# DISPLAY, with openbox: full screen and the close button are requests to the window manager, and
# without one the X window keeps its size. WINDOW_MANAGER=none leaves the manager out, as a kiosk
# session that starts the game straight on X does: the program itself must then cover the screen.
start_x_session() {
    display=""
    number=$1
    while [ "$number" -le "$2" ]; do
        if ! [ -e "/tmp/.X$number-lock" ] && ! [ -e "/tmp/.X11-unix/X$number" ]; then
            Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
            xvfb_pid=$!
            if wait_until 5 xvfb_owns "$number" && kill -0 "$xvfb_pid" 2>/dev/null; then
                display=":$number"
                break
            fi
            kill -TERM "$xvfb_pid" 2>/dev/null
            wait "$xvfb_pid" 2>/dev/null
            xvfb_pid=""
        fi
        number=$((number + 1))
    done
    [ -n "$display" ] || fail "could not start Xvfb on any display from :$1 to :$2 (see $work/xvfb.log)"
    export DISPLAY="$display"
    unset WAYLAND_DISPLAY
    [ "${WINDOW_MANAGER:-openbox}" = none ] && return 0
    # A fresh server may turn the first client away; one more try then.
    start_wm || {
        kill -TERM "$wm_pid" 2>/dev/null
        start_wm
    } || fail "openbox did not start (see $work/openbox.log)"
}

# find_window SECONDS: the visible window named Tovrank.
find_window() {
    window=$(timeout "$1" xdotool search --sync --onlyvisible --name "Tovrank" 2>/dev/null | head -n 1)
    [ -n "$window" ] || fail "no visible window named Tovrank within $1 s (see $work/tovrank.log)"
}

# pixel FILE X Y: the colour at client point (X, Y) as #RRGGBB.
pixel() {
    "$convert_tool" "$1" -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1
}

geometry() { xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p'; }

# shoot NAME: a screenshot of the window into $work/NAME.png; sets backdrop, title and door to the
# colours of an empty corner, the start movie's title and the main movie's door.
shoot() {
    kill -0 "$tovrank_pid" 2>/dev/null || fail "tovrank ended early (see $work/tovrank.log)"
    shot_count=$((shot_count + 1))
    import -window "$window" "$work/$1.png" 2>>"$work/import.log" || return 1
    backdrop=$(pixel "$work/$1.png" 20 460)
    title=$(pixel "$work/$1.png" 300 230)
    door=$(pixel "$work/$1.png" 540 180)
    [ -n "$backdrop" ] && [ -n "$title" ] && [ -n "$door" ]
}

# ball_at FILE X Y X2 Y2: the ball's colour at (X, Y) and the room's at (X2, Y2), where it is not.
ball_at() { [ "$(pixel "$1" "$2" "$3")" = "$ball" ] && [ "$(pixel "$1" "$4" "$5")" = "$room_backdrop" ]; }

# pointer_is X Y SHAPE: with the pointer at client (X, Y), the X server shows SHAPE ("arrow", "none" or
# the "WxH hot X,Y opaque N" line of cursor_image.py).
door_pointer="16x16 hot 3,5 opaque 160"
pointer_is() {
    xdotool mousemove --window "$window" "$1" "$2" || return 1
    pointer=$(python3 "$window_tests_folder/cursor_image.py")
    case $3 in
        arrow) [ -n "$pointer" ] && [ "$pointer" != none ] && [ "$pointer" != "$door_pointer" ] ;;
        *) [ "$pointer" = "$3" ] ;;
    esac
}

# walk_the_game SECONDS: the start movie, a click into the main room, the pointers over its sprites,
# the ball dragged and lifted by the key "u"; SECONDS bounds each wait for a movie to show.
walk_the_game() {
    # The start movie: its title block (100 x 40 at 270, 220) on the stage backdrop, no door.
    start_shown() { shoot start && [ "$title" != "$backdrop" ] && [ "$door" = "$backdrop" ]; }
    wait_until "$1" start_shown ||
        fail "the start movie's title never showed (backdrop ${backdrop:-?}, title ${title:-?}; see $work/start.png)"
    start_backdrop=$backdrop

    # The start movie loops until a mouse-down; its SkipIntro script leads to INTRO and then to main,
    # whose room fills the stage (the title's place included) with the door at (500, 100)-(580, 260).
    xdotool mousemove --window "$window" 320 240 click 1 || fail "xdotool could not click the window"
    main_shown() {
        shoot main && [ "$backdrop" != "$start_backdrop" ] && [ "$title" = "$backdrop" ] && [ "$door" != "$backdrop" ]
    }
    wait_until "$1" main_shown ||
        fail "after the click the main movie's room and door never showed (backdrop ${backdrop:-?}, where the title was ${title:-?}, door ${door:-?}; see $work/main.png, $work/tovrank.log)"

    # Over the door the room's 16 x 16 cursor member (hot spot at its registration point, opaque where
    # its mask is set); over the ball none; over the bare room the arrow.
    wait_until 5 pointer_is 540 180 "$door_pointer" ||
        fail "over the door the pointer is '$pointer', not the door's cursor ($door_pointer)"
    wait_until 5 pointer_is 100 400 none || fail "over the ball the pointer is '$pointer', not hidden"
    wait_until 5 pointer_is 20 460 arrow || fail "over the room the pointer is '$pointer', not the arrow"

    room_backdrop=$backdrop
    ball=$(pixel "$work/main.png" 100 400)
    [ -n "$ball" ] && [ "$ball" != "$room_backdrop" ] || fail "no ball at (100, 400) in the room (see $work/main.png)"

    # The ball (sprite 3, moveable) follows a drag from (100, 400) to (300, 400).
    xdotool mousemove --window "$window" 100 400 mousedown 1 sleep 0.2 mousemove --window "$window" 200 400 \
        sleep 0.2 mousemove --window "$window" 300 400 sleep 0.2 mouseup 1 || fail "xdotool could not drag"
    dragged() { shoot dragged && ball_at "$work/dragged.png" 300 400 100 400; }
    wait_until 10 dragged || fail "the ball did not follow the drag to (300, 400) (see $work/dragged.png)"

    # The key "u" lifts it by 100 (the main movie's keyDown script).
    xdotool mousemove --window "$window" 20 460 || fail "xdotool could not move the pointer"
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window"
    xdotool key u || fail "xdotool could not type"
    lifted() { shoot lifted && ball_at "$work/lifted.png" 300 300 300 400; }
    wait_until 10 lifted || fail "the key u did not lift the ball to (300, 300) (see $work/lifted.png)"
}

# toggle_full_screen: Alt+Enter shows the whole 1280 x 1024 screen, the stage twice as large between
# black bars of 32 rows; a second Alt+Enter brings back the 640 x 480 window.
toggle_full_screen() {
    xdotool key alt+Return || fail "xdotool could not press Alt+Enter"
    full_screen() { [ "$(geometry)" = "1280x1024" ] && shoot full && ball_at "$work/full.png" 600 632 600 832; }
    wait_until 10 full_screen ||
        fail "Alt+Enter did not show the stage on the full screen (window $(geometry); see $work/full.png)"
    bars=$(pixel "$work/full.png" 640 10)
    [ "$bars" = "#000000" ] || fail "the bar above the full-screen stage is $bars, not black (see $work/full.png)"
    xdotool key alt+Return || fail "xdotool could not press Alt+Enter"
    windowed() { [ "$(geometry)" = "640x480" ] && shoot windowed && ball_at "$work/windowed.png" 300 300 300 400; }
    wait_until 10 windowed ||
        fail "the second Alt+Enter did not bring back the 640 x 480 window (window $(geometry); see $work/windowed.png)"
}

# expect_clean_end SECONDS: tovrank ends with status 0 within SECONDS of a close request.
expect_clean_end() {
    wait_until "$1" process_gone "$tovrank_pid" || fail "tovrank did not end within $1 s of the close request"
    wait "$tovrank_pid"
    status=$?
    tovrank_pid=""
    [ "$status" -eq 0 ] || fail "tovrank ended with status $status after the close request (see $work/tovrank.log)"
}

# stop_wine_session: tovrank, the Wine server of the prefix, then the X session.
stop_wine_session() {
    [ -n "$tovrank_pid" ] && kill -KILL "$tovrank_pid" 2>/dev/null
    "$wineserver" -k >/dev/null 2>&1
    stop_x_session
}

# start_wine_prefix: a Wine prefix of its own in $work (emptied here; $work/home becomes HOME), made
# without a display so that Wine's first start shows no dialog. Sets wine and wineserver; Wine and the
# X session end when the script does.
start_wine_prefix() {
    # Debian's wine64 package puts the loader and the server under /usr/lib/wine.
    wine=${WINE:-$(first_program /usr/lib/wine/wine64 wine64 wine)} || fail "wine is missing: install the package wine64"
    wineserver=${WINESERVER:-$(first_program /usr/lib/wine/wineserver64 wineserver)} ||
        fail "wineserver is missing: install the package wine64"
    new_work_folder "$work/prefix-tmp"
    work=$(cd "$work" && pwd)

    export WINEPREFIX="$work/prefix"
    # The server's socket folder lives beside the prefix, not in /tmp, and goes with it.
    export TMPDIR="$work/prefix-tmp"
    export WINEDEBUG=-all
    # No Mono or Gecko installer prompts while the prefix is made, no desktop menu entries.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    export HOME="$work/home"
    clean_up_with stop_wine_session

    (unset DISPLAY WAYLAND_DISPLAY && "$wine" wineboot --init </dev/null >"$work/wineboot.log" 2>&1) ||
        fail "wineboot could not make the prefix (see $work/wineboot.log)"
    # Its server and desktop process know no display: they must go before tovrank starts with one.
    "$wineserver" -k >/dev/null 2>&1
    "$wineserver" -w >/dev/null 2>&1
}
