#!/bin/sh
# Runs Windows test programs under Wine in a throw-away prefix, without a display.
#   wine.sh PREFIX start            start a persistent wineserver and create the prefix
#   wine.sh PREFIX run PROGRAM ...  run one program (the cross build's test emulator)
#   wine.sh PREFIX stop             end the wineserver
# One server for the whole run spares every test program the server's start-up.
set -eu

if [ $# -lt 2 ]; then
    echo "usage: wine.sh PREFIX start|run PROGRAM ARGS...|stop" >&2
    exit 2
fi
prefix=$1
action=$2
shift 2

first_program() {
    for candidate in "$@"; do
        if [ -x "$candidate" ]; then echo "$candidate"; return; fi
        found=$(command -v "$candidate" 2>/dev/null) && { echo "$found"; return; }
    done
    echo "wine.sh: none of $* found (install the wine64 package)" >&2
    exit 1
}

# Debian's wine64 package puts the loader and the server under /usr/lib/wine.
wine=${WINE:-$(first_program /usr/lib/wine/wine64 wine64 wine)}
wineserver=${WINESERVER:-$(first_program /usr/lib/wine/wineserver64 wineserver)}

export WINEPREFIX="$prefix"
# The server's socket folder goes beside the prefix instead of into /tmp, and goes with it.
export TMPDIR="$prefix-tmp"
mkdir -p "$TMPDIR"
export WINEDEBUG=-all
# No Mono or Gecko installer prompts while the prefix is created, no desktop menu entries.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

case $action in
    start)
        mkdir -p "$prefix"
        "$wineserver" -p </dev/null >/dev/null 2>&1
        "$wine" wineboot --init </dev/null >/dev/null 2>&1
        ;;
    run)
        exec "$wine" "$@"
        ;;
    stop)
        "$wineserver" -k 2>/dev/null || true
        ;;
    *)
        echo "wine.sh: unknown action $action" >&2
        exit 2
        ;;
esac
