#!/usr/bin/env bash
# The desktop app end to end on a private X server with a window manager and
# a tray panel, a private session bus (run under dbus-run-session) and a fake
# notification server. Arguments: program, helper folder, screenshot folder,
# work folder. Writes one "ok <step>" or "fail <step> <why>" line per step.
#
# Cleanup works in the home of the password database, never $HOME, so the
# script first enters a private mount namespace (as root, or as the root of
# a user namespace) where a copy of /etc/passwd names the fixture home; then
# it starts its private session bus and runs the steps.
set -u
program=$1 helpers=$2 shots=$3 work=$4
mkdir -p "$shots" "$work"
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
fixture_home
case "${E2E_STAGE:-}" in
"")
    flags=(--mount)
    [ "$(id -u)" -ne 0 ] && flags+=(--map-root-user)
    if unshare "${flags[@]}" true 2>/dev/null; then
        exec env E2E_STAGE=namespace unshare "${flags[@]}" -- bash "$0" "$@"
    fi
    echo "info no private mount namespace here: the home stays the password database's"
    exec env E2E_STAGE=bus dbus-run-session -- bash "$0" "$@" ;;
namespace)
    mkdir -p "$HOME"
    awk -F: -v OFS=: -v uid="$(id -u)" -v home="$HOME" '$3 == uid { $6 = home } { print }' /etc/passwd >"$work/passwd"
    mount --bind "$work/passwd" /etc/passwd || echo "info the fixture passwd could not be mounted"
    exec env E2E_STAGE=bus dbus-run-session -- bash "$0" "$@" ;;
esac
exec 2>"$work/script.err"
# The fixture home: a Documents folder that xdg-user-dirs names, and two
# caches the cleanup catalog knows.
mkdir -p "$HOME/Documents" "$HOME/.cache/pip/wheels" "$HOME/.cache/yarn/v6"
printf 'XDG_DOCUMENTS_DIR="$HOME/Documents"\n' >"$XDG_CONFIG_HOME/user-dirs.dirs"
head -c 200000 /dev/urandom >"$HOME/.cache/pip/wheels/tool-1.0-py3-none-any.whl"
head -c 300000 /dev/urandom >"$HOME/.cache/yarn/v6/package.tgz"
cp "$HOME/.cache/pip/wheels/tool-1.0-py3-none-any.whl" "$work/wheel.original"
suite=$XDG_RUNTIME_DIR/suite
# The monitor's settings stay in the standard domain under --suite-folder;
# only the suite participant's own preferences move to the QA domain.
defaults=$XDG_CONFIG_HOME/quorvel/com.quorvel.brenlix.json
qa_defaults=$XDG_CONFIG_HOME/quorvel/com.quorvel.brenlix.qa.json
# The screen once it has settled (two captures in a row alike, for up to
# three seconds), saved as $1.png; a failed capture is a failed step.
shot() {
    local previous="" current
    for _ in $(seq 20); do
        if ! import -window root "$work/shot.png" 2>"$work/import.err"; then
            fail "shot-$1" "import: $(head -c 200 "$work/import.err")"
            return 1
        fi
        current=$(md5sum <"$work/shot.png")
        [ "$current" = "$previous" ] && break
        previous=$current
        sleep 0.15
    done
    mv "$work/shot.png" "$shots/$1.png"
}
# The window whose whole name is $1, when one is visible.
visible() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
shown() { [ -n "$(visible "$1")" ]; }
hidden() { [ -z "$(visible "$1")" ]; }

start_xvfb 1280x800x24 "$work/xvfb.log" || { fail xserver "$xserver_why"; exit 0; }
openbox >"$work/openbox.log" 2>&1 & pids+=($!)
tint2 >"$work/tint2.log" 2>&1 &
tint2=$!
pids+=($tint2)
# The panel is a precondition, not a timing check: on a loaded machine it
# may take long to come. Each look is asked again, as xdotool dies on any
# window that vanishes while it walks the tree.
until_true 600 sh -c 'xdotool search --class tint2 | grep -q .' || fail panel "$(xserver_state); $(head -c 300 "$work/tint2.log")"
"$helpers/fake_notification_server" >"$work/notifications.txt" 2>"$work/notifier.err" & pids+=($!)
until_true 50 grep -q ready "$work/notifications.txt" || fail notifier "not ready"

# Any app above 1 byte is heavy, so an alert is due at the first tick.
cat >"$defaults" <<JSON
{"alertSettings": {"heavyAppEnabled": true, "heavyAppThreshold": 1, "lowDiskEnabled": false,
 "lowDiskThreshold": 0, "memoryPressureEnabled": false}}
JSON

# ---- first run: tray, popover, floating monitor, actions, alert, SIGTERM ----
"$program" --suite-folder "$suite" --floating >"$work/app1.out" 2>"$work/app1.err" &
app=$!
pids+=($app)
# Clicks the middle of the tray icon at "x y width height" and waits for a
# visible window whose title matches $2.
click_tray() {
    local x y w h
    read -r x y w h <<<"$1"
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
    until_true 50 sh -c "xdotool search --onlyvisible --name '$2' | grep -q ."
}
# Whether the tray icon at "x y width height" stands out from the panel: its
# brightest pixel against the panel's darkest (tint2's panel is dark).
tray_visible() {
    local x y w h
    read -r x y w h <<<"$1"
    import -window root -crop "${w}x${h}+${x}+${y}" "$work/icon.png" 2>/dev/null || return 1
    awk -v v="$(convert "$work/icon.png" -colorspace Gray -format '%[fx:maxima]' info: 2>/dev/null)" \
        'BEGIN { exit !(v > 0.5) }'
}
if until_true 100 has_tray; then ok tray; else fail tray "no tray icon window"; fi
# The icon paints on the panel's next redraw.
tray_stands_out() { tray_visible "$(tray)"; }
if until_true 50 tray_stands_out; then ok tray-visible; else fail tray-visible "the icon does not stand out from the panel"; fi
floating=$(xdotool search --name '^Quorvel Brenlix Floating Monitor$' 2>/dev/null | head -n1)
if [ -n "$floating" ]; then ok floating-shown; else fail floating-shown; fi
# On every desktop, above the others and out of the taskbar.
# (openbox keeps "every desktop" in _NET_WM_DESKTOP and lists no sticky state).
floating_states() {
    xprop -id "$floating" _NET_WM_DESKTOP | grep -q '= 4294967295$' &&
        xprop -id "$floating" _NET_WM_STATE | grep ABOVE | grep -q SKIP_TASKBAR
}
if [ -n "$floating" ] && until_true 30 floating_states; then ok floating-states
else fail floating-states "$(xprop -id "$floating" _NET_WM_DESKTOP _NET_WM_STATE 2>&1)"; fi
shot tray
icon=$(tray)
if [ -n "$icon" ]; then
    if click_tray "$icon" '^Quorvel Brenlix Popover$'; then
        ok popover
        shot popover
        xdotool key Escape
        until_true 30 sh -c "! xdotool search --onlyvisible --name '^Quorvel Brenlix Popover$' | grep -q ."
    else
        fail popover "no popover after the click"
    fi
fi
if [ -n "$floating" ]; then
    shot floating-collapsed
    geometry "$floating"
    # As a user would, drag only once the window manager has taken the
    # panel in (its frame extents and the states the app asked for are set).
    managed() { xprop -id "$floating" _NET_FRAME_EXTENTS _NET_WM_STATE | grep -q '_NET_WM_STATE_ABOVE'; }
    until_true 50 managed || echo "info floating-not-managed $(xprop -id "$floating" _NET_FRAME_EXTENTS _NET_WM_STATE 2>&1 | tr '\n' ' ')"
    # Still: the window manager has placed it where it stays.
    geometry "$floating"
    at_rest() { local was="$X $Y"; sleep 0.1; geometry "$floating"; [ "$was" = "$X $Y" ]; }
    until_true 30 at_rest
    echo "info floating-before $X $Y $WIDTH $HEIGHT"
    start_x=$X
    before=$(python3 -c "import json;print(json.load(open('$defaults')).get('floating.topLeft',''))" 2>/dev/null)
    # Drag by the background (left of the cells) 200 points left and 150
    # down, the second half once the first has moved the window.
    xdotool mousemove $((X + 6)) $((Y + HEIGHT / 2)) mousedown 1
    xdotool mousemove_relative -- -100 75
    moved() { geometry "$floating"; [ "$X" != "$start_x" ]; }
    until_true 30 moved || echo "info floating-not-moving-yet"
    xdotool mousemove_relative -- -100 75 mouseup 1
    saved() { python3 -c "import json,sys;v=json.load(open('$defaults')).get('floating.topLeft','');sys.exit(0 if v and v!='$before' else 1)"; }
    if until_true 50 saved; then ok drag-saved; else fail drag-saved "floating.topLeft not written"; fi
    geometry "$floating"
    echo "info floating-at $X $Y $WIDTH $HEIGHT"
    expanded() { geometry "$floating"; [ "$HEIGHT" -ge 400 ]; }
    # Once the window manager has ended the move, one click on the chevron.
    until_true 30 at_rest
    xdotool mousemove $((X + WIDTH - 18)) $((Y + HEIGHT / 2)) click 1
    if until_true 50 expanded; then ok floating-expanded; shot floating-expanded; else fail floating-expanded; fi
fi
for method in MemoryInUse TopMemoryApps OpenCleanup; do
    if timeout 20 busctl --user call com.quorvel.brenlix /com/quorvel/brenlix com.quorvel.brenlix.Actions "$method" >"$work/busctl-$method.txt" 2>&1; then
        ok "action-$method"
    else
        fail "action-$method" "$(head -c 200 "$work/busctl-$method.txt")"
    fi
done
if until_true 150 grep -q 'using a lot of memory' "$work/notifications.txt"; then ok alert; else fail alert "no heavy-memory notification"; fi

# ---- settings and cleanup, reached from the popover ----
# The floating monitor goes first (Ctrl+Alt+M), so that it lies over no window.
xdotool key ctrl+alt+m
until_true 50 hidden 'Quorvel Brenlix Floating Monitor' || echo "info the floating monitor still shows"
# Whether window $1 keeps its place and size for a tenth of a second.
still() { local a b; [ -n "$1" ] || return 1; a=$(xwininfo -id "$1" 2>/dev/null | grep -E 'Absolute|Width|Height'); sleep 0.1
    b=$(xwininfo -id "$1" 2>/dev/null | grep -E 'Absolute|Width|Height'); [ -n "$a" ] && [ "$a" = "$b" ]; }
# Opens the popover from the tray and clicks its footer $1 points from its
# left edge (negative: from its right edge).
popover_click() {
    local icon popover x
    icon=$(tray)
    [ -n "$icon" ] && click_tray "$icon" '^Quorvel Brenlix Popover$' || return 1
    popover=$(visible 'Quorvel Brenlix Popover')
    # Placed by the icon and grown to its lists: still for three looks.
    settled() { still "$popover" && still "$popover" && still "$popover"; }
    until_true 30 settled
    geometry "$popover"
    echo "info popover at $X $Y $WIDTH $HEIGHT"
    if [ "$1" -ge 0 ]; then x=$((X + $1)); else x=$((X + WIDTH + $1)); fi
    xdotool mousemove "$x" $((Y + HEIGHT - 30)) click 1
    # Its buttons close it.
    until_true 30 hidden 'Quorvel Brenlix Popover'
}
# Closes the window named $1 as a user would (Alt+F4, the window manager's close).
close_window() {
    local window
    window=$(visible "$1")
    [ -n "$window" ] || return 0
    xdotool windowactivate --sync "$window" key alt+F4
    until_true 50 hidden "$1"
}
# The cleanup action opened its window: it goes, so that the popover's opens it.
close_window Cleanup
participant=$XDG_CONFIG_HOME/quorvel/com.quorvel.brenlix.qa.json
own_icon_setting() { python3 -c "import json,sys; print(json.load(open(sys.argv[1])).get('QuorvelSuite.showOwnIcon'))" "$participant" 2>/dev/null; }
own_icon_before=$(own_icon_setting)
own_icon_changed() { [ "$(own_icon_setting)" = True ] && [ "$own_icon_before" != True ]; }
if popover_click -64 && until_true 50 shown Settings; then
    ok settings-from-popover
    settings=$(visible Settings)
    xdotool windowactivate --sync "$settings"
    # The suite's own-icon switch is the sixth control: the tray choice, the
    # login toggle, the floating toggle, its theme and look, then the switch.
    xdotool key --delay 50 Tab Tab Tab Tab Tab space
    if until_true 50 own_icon_changed; then ok suite-own-icon
    else fail suite-own-icon "QuorvelSuite.showOwnIcon is $(own_icon_setting) in $participant"; fi
    shot settings
    # And off again, as the later runs expect (another member's host hides it).
    xdotool key space
    own_icon_off() { [ "$(own_icon_setting)" = False ]; }
    if until_true 50 own_icon_off; then ok suite-own-icon-off
    else fail suite-own-icon-off "QuorvelSuite.showOwnIcon is $(own_icon_setting) in $participant"; fi
    close_window Settings
else
    fail settings-from-popover "no Settings window after the popover's gear"
fi
# An sRGB pixel of the screen at $1,$2 in the accent colour (the prominent buttons).
accent_at() {
    local rgb
    rgb=$(import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | awk 'NR == 2 { print $3 }' | tr -d '#')
    [ ${#rgb} -ge 6 ] || return 1
    local r=$((16#${rgb:0:2})) g=$((16#${rgb:2:2})) b=$((16#${rgb:4:2}))
    [ "$b" -gt 170 ] && [ "$r" -lt 150 ] && [ "$g" -lt 140 ]
}
fixture_home() { [ "$(getent passwd "$(id -u)" | cut -d: -f6)" = "$HOME" ]; }
trashed() { [ "$(ls "$XDG_DATA_HOME/Trash/info" 2>/dev/null | grep -c '\.trashinfo$')" -eq 2 ] &&
    [ ! -e "$HOME/.cache/pip" ] && [ ! -e "$HOME/.cache/yarn" ]; }
# Clicks the report's button $1 points from the window's left, types the bare
# name $2 into the save dialog and waits for $2$3 in Documents.
export_report() {
    local dialog owner
    xdotool mousemove $((X + $1)) $((Y + HEIGHT - 30)) click 1
    until_true 50 shown 'Save As' || { echo "no save dialog"; return 1; }
    dialog=$(visible 'Save As')
    owner=$(xprop -id "$dialog" WM_TRANSIENT_FOR 2>/dev/null | awk '{ print $NF }')
    [ "$((owner))" -eq "$cleanup_window" ] || { echo "the dialog belongs to $owner, not the cleanup window"; return 1; }
    until_true 30 still "$dialog"
    if [ "$3" = .md ]; then shot export-dialog || return 1; fi
    xdotool windowactivate --sync "$dialog" key ctrl+a
    xdotool type --delay 20 "$2"
    xdotool key Return
    until_true 50 test -s "$HOME/Documents/$2$3" || { echo "no $2$3 in Documents: $(ls "$HOME/Documents")"; return 1; }
    until_true 50 hidden 'Save As'
}
if ! fixture_home; then
    fail cleanup-fixture-home "the password database names $(getent passwd "$(id -u)" | cut -d: -f6), not the fixture; nothing is cleaned"
elif popover_click 180 && until_true 50 shown Cleanup; then
    ok cleanup-from-popover
    cleanup_window=$(visible Cleanup)
    xdotool windowactivate --sync "$cleanup_window"
    until_true 30 still "$cleanup_window"
    geometry "$cleanup_window"
    # Measure is the first step's only control; once measured, the run bar's
    # Clean button (in the accent colour) shows at the window's foot.
    xdotool key Tab space
    clean_shown() { accent_at $((X + WIDTH - 80)) $((Y + HEIGHT - 30)); }
    if until_true 100 clean_shown; then
        ok cleanup-measured
        shot cleanup-measured
        # Both caches come approved; Clean moves them to the Trash.
        xdotool mousemove $((X + WIDTH - 80)) $((Y + HEIGHT - 30)) click 1
        if until_true 100 trashed; then ok clean-to-trash
        else fail clean-to-trash "$(ls -R "$XDG_DATA_HOME/Trash" "$HOME/.cache" 2>&1 | head -c 300)"; fi
        shot cleanup-report
        if why=$(export_report 60 cleanup-report .md) && grep -q '^# Quorvel Brenlix' "$HOME/Documents/cleanup-report.md" &&
            grep -q 'pip cache' "$HOME/Documents/cleanup-report.md"; then
            ok export-markdown
        else
            fail export-markdown "$why"
        fi
        if why=$(export_report 200 cleanup-report .json) && python3 -c "
import json, sys
report = json.load(open(sys.argv[1]))
sys.exit(0 if len(report['deleted']) == 2 else 1)" "$HOME/Documents/cleanup-report.json"; then
            ok export-json
        else
            fail export-json "$why"
        fi
        # The desktop's own tool takes an item back out of the Trash.
        printf '0\n' | trash-restore "$HOME/.cache/pip" >"$work/trash-restore.txt" 2>&1
        if cmp -s "$work/wheel.original" "$HOME/.cache/pip/wheels/tool-1.0-py3-none-any.whl"; then ok trash-restore
        else fail trash-restore "$(head -c 300 "$work/trash-restore.txt")"; fi
    else
        fail cleanup-measured "no Clean button after Measure"
        shot cleanup-not-measured
    fi
    close_window Cleanup
else
    fail cleanup-from-popover "no Cleanup window after the popover's Cleanup"
fi
# A program that died before (a crash reads as status 134 or 139) fails
# here too, with the end of what it wrote on standard error.
start=$(date +%s%N)
if ! kill -0 "$app" 2>/dev/null; then
    wait "$app"; status=$?
    fail sigterm "the program had ended before, status $status: $(tail -c 600 "$work/app1.err" | tr '\n' ' ')"
else
    kill -TERM "$app"
    for _ in $(seq 40); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
    if kill -0 "$app" 2>/dev/null; then
        fail sigterm "still running after two seconds"
    else
        wait "$app"; status=$?
        echo "info sigterm-exit $status after $(( ($(date +%s%N) - start) / 1000000 )) ms"
        if [ "$status" -eq 0 ]; then ok sigterm
        else fail sigterm "status $status: $(tail -c 600 "$work/app1.err" | tr '\n' ' ')"; fi
    fi
fi
if grep -q '"stopped"' "$suite/glances/brenlix.json" 2>/dev/null; then ok stopped-record; else fail stopped-record "$(head -c 300 "$suite/glances/brenlix.json" 2>&1)"; fi
if flock -n "$suite/host.lock" true; then ok lock-free; else fail lock-free; fi
if [ -f "$qa_defaults" ] && grep -q 'alertSettings\|floating\.' "$qa_defaults"; then
    fail monitor-settings-domain "$(head -c 300 "$qa_defaults")"
else ok monitor-settings-domain; fi

# ---- second run: another member runs, so the suite is active and hosted
# by this app; its own icon is hidden and a second start opens the dashboard.
python3 - "$suite/glances/kesmar.json" <<'PY'
import json, sys, time
record = {"app": "kesmar", "at": time.time(), "contract": 1, "hosting": False, "level": "ok",
          "metrics": [{"id": "net", "label": "Network", "level": "ok", "unit": "", "value": "idle"}],
          "state": "running", "ttl": 60}
json.dump(record, open(sys.argv[1] + ".tmp", "w"))
import os
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
PY
# Dock badges over a client window the taskbar lists, with a compositor. The
# client is an installed app (a desktop entry) and runs from inside an app
# bundle folder, so either way of telling apps apart groups it as one.
python3 - "$defaults" <<'PY'
import json, sys
path = sys.argv[1]
values = json.load(open(path))
values["dock.badges"] = "memory"
values["dock.badgeSettings"] = {"cpuThreshold": 10.0, "memoryThreshold": 1}
json.dump(values, open(path, "w"))
PY
mkdir -p "$work/Badged.app" "$XDG_DATA_HOME/applications"
cp "$helpers/x11_window_client" "$work/Badged.app/badged"
# Installed as a desktop entry too, which is how apps are found on Linux.
printf '[Desktop Entry]\nType=Application\nName=Badged\nExec=%s\n' "$work/Badged.app/badged" \
    >"$XDG_DATA_HOME/applications/badged.desktop"
coproc client { exec "$work/Badged.app/badged" --managed; }
pids+=($client_PID)
read -r -t 20 line <&"${client[0]}"
client_window=$(xdotool search --pid "$client_PID" 2>/dev/null | head -n1)
if [ -n "$client_window" ]; then
    if xprop -id "$client_window" _NET_WM_ICON_GEOMETRY | grep -q '='; then
        echo "info panel publishes icon frames: $(xprop -id "$client_window" _NET_WM_ICON_GEOMETRY)"
    else
        echo "info panel publishes no icon frames; set as a taskbar would"
        xprop -id "$client_window" -f _NET_WM_ICON_GEOMETRY 32c -set _NET_WM_ICON_GEOMETRY "140, 770, 120, 30"
    fi
fi
xcompmgr >"$work/xcompmgr.log" 2>&1 & pids+=($!)
xdotool mousemove 640 300
"$program" --suite-folder "$suite" >"$work/app2.out" 2>"$work/app2.err" &
app=$!
pids+=($app)
# Ready for a second start once its reopen socket listens.
listening() { awk -v dir="$XDG_RUNTIME_DIR/" '$4 == "00010000" && index($8, dir) == 1 && $8 ~ /reopen-/' /proc/net/unix | grep -q .; }
until_true 100 listening || fail second-instance-ready "no reopen socket listens"
timeout 20 "$program" --suite-folder "$suite" >"$work/app3.out" 2>"$work/app3.err"
status=$?
if [ $status -eq 0 ]; then ok reopen-exit; else fail reopen-exit "status $status"; fi
if until_true 100 sh -c "xdotool search --onlyvisible --name '^Quorvel Brenlix$' | grep -q ."; then
    ok reopen-dashboard
    shot dashboard
else
    fail reopen-dashboard "no dashboard window"
fi
if until_true 100 sh -c "xdotool search --onlyvisible --name '^Quorvel Brenlix Dock Badges$' | grep -q ."; then
    ok dock-badges
    xdotool search --onlyvisible --name '^Quorvel Brenlix$' windowminimize 2>/dev/null
    until_true 50 hidden 'Quorvel Brenlix'
    shot dock-badges
else
    fail dock-badges "no badge overlay"
fi
# The suite is active and this app hosts it: its shared tray item opens the
# suite's popover.
icon=$(tray)
if [ -n "$icon" ]; then
    if tray_visible "$icon"; then ok suite-tray-visible; else fail suite-tray-visible "the mark does not stand out from the panel"; fi
    if click_tray "$icon" '^Quorvel Suite$'; then
        ok suite-popover
        shot suite-popover
    else
        fail suite-popover "no suite popover after the click"
    fi
else
    fail suite-popover "no shared tray item"
fi
# While it hosts, Ctrl+Alt+M toggles the suite's floating bar (the app's own
# floating monitor stays suppressed); the place and visibility are the suite's.
xdotool key Escape
suite_bar_shown() { xdotool search --onlyvisible --name '^Quorvel$' | grep -q .; }
suite_bar_hidden() { ! suite_bar_shown; }
xdotool key ctrl+alt+m
if until_true 50 suite_bar_shown; then
    if xdotool search --onlyvisible --name '^Quorvel Brenlix Floating Monitor$' 2>/dev/null | grep -q .; then
        fail suite-floating-bar "the app's own floating monitor shows too"
    elif until_true 50 grep -q '"floatingVisible": *true' "$suite/settings.json"; then
        ok suite-floating-bar
        shot suite-floating-bar
    else
        fail suite-floating-bar "not saved: $(head -c 300 "$suite/settings.json" 2>&1)"
    fi
    xdotool key ctrl+alt+m
    if until_true 50 suite_bar_hidden; then
        ok suite-floating-bar-hidden
    else
        fail suite-floating-bar-hidden
    fi
else
    fail suite-floating-bar "nothing after Ctrl+Alt+M"
fi
kill -TERM "$app"
until_true 40 sh -c "! kill -0 $app"

# ---- third run: no tray at all. The first start and a second start each
# show the dashboard; a tray that comes later takes the icon.
rm -f "$suite/glances/kesmar.json"
kill "$tint2"
no_panel() { ! xdotool search --class tint2 | grep -q .; }
until_true 50 no_panel || fail notray-panel-gone
"$program" --suite-folder "$suite" >"$work/app4.out" 2>"$work/app4.err" &
app=$!
pids+=($app)
if until_true 100 shown 'Quorvel Brenlix'; then
    ok notray-first-start
    shot notray-dashboard
else
    fail notray-first-start "no dashboard without a tray"
fi
close_window 'Quorvel Brenlix' || fail notray-close "the dashboard did not close"
until_true 100 listening || fail notray-ready "no reopen socket listens"
timeout 20 "$program" --suite-folder "$suite" >"$work/app5.out" 2>"$work/app5.err"
status=$?
if [ $status -eq 0 ]; then ok notray-reopen-exit; else fail notray-reopen-exit "status $status"; fi
if until_true 100 shown 'Quorvel Brenlix'; then ok notray-reopen-dashboard
else fail notray-reopen-dashboard "no dashboard after a second start"; fi
tint2 >"$work/tint2-late.log" 2>&1 & pids+=($!)
if until_true 100 has_tray; then ok notray-tray-later; shot notray-tray-later; else fail notray-tray-later "no icon in the late tray"; fi
kill -TERM "$app"
until_true 40 sh -c "! kill -0 $app"
exit 0
