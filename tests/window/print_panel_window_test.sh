#!/bin/sh
# The print panel in a real SDL window on a private Xvfb display, printing to a private CUPS scheduler
# (its own configuration, socket and spool, two raw queues whose backend keeps each job in a file): a
# movie prints its backdrop from Lingo; the other printer, two copies and Enter must send one
# landscape PDF job with two copies there; a click on Cancel sends nothing; with the scheduler gone
# the panel must say so, refuse Enter and close on Escape, and the movie goes on.
#   print_panel_window_test.sh TOVRANK GAME_FOLDER WORK_FOLDER
# Screenshots stay in WORK_FOLDER for a look after a failure.
set -u

tovrank=$1
game=$2
work=$3
window_tests_folder=$(dirname "$0")
cupsd_pid=""

fail() {
    echo "print_panel_window: FAIL: $*" >&2
    exit 1
}

. "$window_tests_folder/window_session.sh"

require_x_tools
[ -x /usr/sbin/cupsd ] || { echo "print_panel_window: cupsd missing (cups-daemon), skipped"; exit 0; }
command -v pdfinfo >/dev/null 2>&1 || fail "pdfinfo is missing: install the package poppler-utils"
[ -x "$tovrank" ] || fail "no tovrank program at $tovrank"
[ -f "$game/start.dxr" ] || fail "no generated movie at $game (target playback_fixtures)"

new_work_folder
stop_all() {
    [ -n "$cupsd_pid" ] && kill -TERM "$cupsd_pid" 2>/dev/null
    stop_x_session
}
clean_up_with stop_all

# start_private_cups: cupsd on $work/cups/cups.sock with the queues paper (the default) and ink.
cups="$work/cups"
start_private_cups() {
    for sub in conf spool/tmp cache state log bin/backend; do mkdir -p "$cups/$sub"; done
    ln -s /usr/lib/cups/daemon "$cups/bin/daemon"
    ln -s /usr/lib/cups/filter "$cups/bin/filter"
    cat >"$cups/bin/backend/capture" <<'BACKEND'
#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct capture "Unknown" "Capture"'; exit 0; fi
out=${DEVICE_URI#capture:}
printf 'copies=%s\noptions=%s\n' "$4" "$5" > "$out.args"
if [ -n "$6" ]; then cat "$6" > "$out.part"; else cat > "$out.part"; fi
mv "$out.part" "$out"
BACKEND
    chmod 0700 "$cups/bin/backend/capture"
    cat >"$cups/conf/cupsd.conf" <<CONF
Listen $cups/cups.sock
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
    cat >"$cups/conf/cups-files.conf" <<CONF
ServerRoot $cups/conf
RequestRoot $cups/spool
TempDir $cups/spool/tmp
CacheDir $cups/cache
StateDir $cups/state
ErrorLog $cups/log/error_log
AccessLog $cups/log/access_log
PageLog $cups/log/page_log
ServerBin $cups/bin
Printcap $cups/printcap
CONF
    {
        for queue in paper ink; do
            tag=Printer
            [ "$queue" = paper ] && tag=DefaultPrinter
            printf '<%s %s>\nInfo %s queue\nDeviceURI capture:%s\nState Idle\nAccepting Yes\nShared No\n</%s>\n' \
                "$tag" "$queue" "$queue" "$cups/$queue.pdf" "$tag"
        done
    } >"$cups/conf/printers.conf"
    /usr/sbin/cupsd -f -c "$cups/conf/cupsd.conf" -s "$cups/conf/cups-files.conf" >"$cups/log/cupsd.out" 2>&1 &
    cupsd_pid=$!
    wait_until 10 test -S "$cups/cups.sock" || fail "the private cupsd did not start: $(cat "$cups/log/cupsd.out")"
}

start_x_session 90 99
start_private_cups

use_window_settings

CUPS_SERVER="$cups/cups.sock" HOME="$work/home" XDG_DATA_HOME="$work/home" XDG_CONFIG_HOME="$work/home" \
    LANG=C LANGUAGE= "$tovrank" --scale 1 "$game" >"$work/tovrank.log" 2>&1 &
tovrank_pid=$!
find_window 15

logged() { grep -q -- "$1" "$work/tovrank.log"; }
printed_times() { [ "$(grep -c '"printed"' "$work/tovrank.log")" -ge "$1" ]; }
wait_until 15 logged '"ready"' || fail "the movie did not start (see $work/tovrank.log)"
xdotool mousemove --window "$window" 20 460 >/dev/null 2>&1
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window"

# The panel's title bar (dark blue at the top of the 274-high box, y 106 to 123), from a screenshot
# in $work/NAME.png.
caption_colour="#000080"
caption_pixel() {
    kill -0 "$tovrank_pid" 2>/dev/null || return 1
    import -window "$window" "$work/$1.png" 2>>"$work/import.log" && pixel "$work/$1.png" 200 112
}
panel_shown() { [ "$(caption_pixel "$1")" = "$caption_colour" ]; }
panel_gone() { colour=$(caption_pixel "$1") && [ -n "$colour" ] && [ "$colour" != "$caption_colour" ]; }
pdf_arrived() { [ -f "$1" ] && tail -c 8 "$1" | grep -q EOF; }

# The other printer (listed by name: ink above the default paper), two copies, Enter.
xdotool key p || fail "xdotool could not type"
wait_until 10 panel_shown panel_open || fail "the print panel did not show (see $work/panel_open.png)"
# One key per call: keys in one call were seen to lose the first.
xdotool key Up || fail "xdotool could not press the keys"
xdotool key 2
xdotool key Return
wait_until 20 pdf_arrived "$cups/ink.pdf" || fail "no job reached the printer ink (see $cups/log/error_log)"
grep -q '^copies=2$' "$cups/ink.pdf.args" || fail "the job does not ask for 2 copies: $(cat "$cups/ink.pdf.args")"
pdfinfo "$cups/ink.pdf" | grep -q 'Page size: *841' || fail "the page is not landscape A4: $(pdfinfo "$cups/ink.pdf")"
[ -f "$cups/paper.pdf" ] && fail "the default printer got a job too"
wait_until 10 printed_times 1 || fail "the movie did not go on after printing (see $work/tovrank.log)"
wait_until 5 panel_gone panel_closed || fail "the print panel stayed on the screen"

# Cancel by a click: the button's centre, 441,351 on the stage.
xdotool key p
wait_until 10 panel_shown cancel_open || fail "the print panel did not show again"
xdotool mousemove --window "$window" 441 351 click 1 || fail "xdotool could not click"
wait_until 10 printed_times 2 || fail "Cancel did not give the movie back (see $work/tovrank.log)"
sleep 1
[ -f "$cups/paper.pdf" ] && fail "Cancel sent a job"

# The scheduler gone: the panel says so, Enter does nothing, Escape closes it.
kill -TERM "$cupsd_pid"
wait_until 10 process_gone "$cupsd_pid" || fail "the private cupsd did not stop"
cupsd_pid=""
xdotool key p
wait_until 20 panel_shown no_service_open || fail "the print panel did not show without a scheduler"
wait_until 10 logged '\[print\] geen printer' || fail "the missing scheduler was not logged"
xdotool key Return
sleep 0.5
panel_shown no_service_after_enter || fail "Enter closed the panel although there is no printer"
xdotool key Escape
wait_until 10 printed_times 3 || fail "Escape did not give the movie back (see $work/tovrank.log)"

kill -TERM "$tovrank_pid"
expect_clean_end 10

echo "print_panel_window: ink, 2 copies, landscape by keys; Cancel by a click; no scheduler told; on $display"
