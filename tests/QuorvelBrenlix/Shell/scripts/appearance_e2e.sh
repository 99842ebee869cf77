#!/usr/bin/env bash
# The program follows the desktop's light or dark choice while running: a
# fake settings portal on the private session bus (run under
# dbus-run-session) says "prefer dark", the dashboard opens dark, the portal
# switches to "prefer light" and the open dashboard and the expanded
# floating monitor (in its "System" theme) turn light. Arguments:
# program, helper folder, screenshot folder, work folder. Writes
# "ok <step>" / "fail <step> <why>" / "info ..." lines.
set -u
program=$1 helpers=$2 shots=$3 work=$4
mkdir -p "$shots" "$work"
exec 2>"$work/script.err"
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
fixture_home
# The portal's input closes first.
cleanup() { exec 4>&- 2>/dev/null; stop_started; }

start_xvfb 1280x900x24 "$work/xvfb.log" || { fail xserver "$xserver_why"; exit 0; }
openbox >"$work/openbox.log" 2>&1 & pids+=($!)
tint2 >"$work/tint2.log" 2>&1 & pids+=($!)

mkfifo "$work/portal.in"
"$helpers/fake_portal" 1 <"$work/portal.in" >"$work/portal.out" 2>"$work/portal.err" & pids+=($!)
exec 4>"$work/portal.in"
until_true 50 grep -q ready "$work/portal.out" || { fail portal "not ready: $(cat "$work/portal.err")"; exit 0; }

"$program" --suite-folder "$XDG_RUNTIME_DIR/suite" --open dashboard --floating-expanded >"$work/app.out" 2>"$work/app.err" &
pids+=($!)
dashboard() { xdotool search --onlyvisible --name '^Quorvel Brenlix$' 2>/dev/null | head -n1; }
until_true 100 sh -c "xdotool search --onlyvisible --name '^Quorvel Brenlix\$' | grep -q ." ||
    { fail dashboard "no dashboard window"; exit 0; }
window=$(dashboard)
# The page's grey level: the mean of a strip along the window's left edge,
# inside the page's margin.
page() {
    import -window "$window" -crop 8x200+2+300 +repage "$work/page.png" 2>/dev/null &&
        convert "$work/page.png" -colorspace Gray -format '%[fx:mean]' info: 2>/dev/null
}
is_dark() { awk -v v="$(page)" 'BEGIN { exit !(v != "" && v < 0.35) }'; }
is_light() { awk -v v="$(page)" 'BEGIN { exit !(v != "" && v > 0.7) }'; }
floating() { xdotool search --onlyvisible --name '^Quorvel Brenlix Floating Monitor$' 2>/dev/null | head -n1; }
until_true 100 sh -c "xdotool search --onlyvisible --name '^Quorvel Brenlix Floating Monitor\$' | grep -q ." ||
    fail floating "no floating monitor"
panel=$(floating)
# The expanded floating monitor in the system theme: its mean grey level.
table() {
    [ -n "$panel" ] && import -window "$panel" "$work/table.png" 2>/dev/null &&
        convert "$work/table.png" -colorspace Gray -format '%[fx:mean]' info: 2>/dev/null
}
table_dark() { awk -v v="$(table)" 'BEGIN { exit !(v != "" && v < 0.4) }'; }
table_light() { awk -v v="$(table)" 'BEGIN { exit !(v != "" && v > 0.6) }'; }
# A window as the screen shows it, with whatever lies above it (a capture of
# the window alone leaves what covers it undefined, and Xvfb paints that black).
on_screen() {
    local info x y w h
    [ -n "$1" ] || { fail "shot-$(basename "$2" .png)" "no window"; return 1; }
    info=$(xwininfo -id "$1" 2>/dev/null) || return 1
    x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
    y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
    w=$(awk '/^ *Width:/ {print $2}' <<<"$info")
    h=$(awk '/^ *Height:/ {print $2}' <<<"$info")
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$2" 2>/dev/null || fail "shot-$(basename "$2" .png)" "no capture"
}
if until_true 100 is_dark; then ok opens-dark; else fail opens-dark "page level $(page)"; fi
if until_true 50 table_dark; then ok floating-dark; else fail floating-dark "level $(table)"; fi
import -window "$panel" "$shots/floating-dark.png" 2>/dev/null
on_screen "$window" "$shots/dashboard-dark.png"
echo "scheme 2" >&4
until_true 50 grep -q changed "$work/portal.out" || fail portal-change "the portal did not announce"
if until_true 100 is_light; then ok turns-light; else fail turns-light "page level $(page)"; fi
if until_true 50 table_light; then ok floating-light; else fail floating-light "level $(table)"; fi
import -window "$panel" "$shots/floating-light.png" 2>/dev/null
sleep 0.5  # the last repaints of the charts
on_screen "$window" "$shots/dashboard-light.png"
echo "scheme 1" >&4
if until_true 100 is_dark; then ok turns-dark-again; else fail turns-dark-again "page level $(page)"; fi
exit 0
