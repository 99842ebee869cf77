#!/usr/bin/env bash
# The desktop app end to end on a private X server with a window manager and
# a tray panel, a private session bus (run under dbus-run-session) and a fake
# notification server. Arguments: program, helper folder, screenshot folder,
# work folder. Writes one "ok <step>" or "fail <step> <why>" line per step.
set -u
program=$1 helpers=$2 shots=$3 work=$4
mkdir -p "$shots" "$work"
exec 2>"$work/script.err"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime XDG_DATA_HOME=$work/home/.local/share
mkdir -p "$HOME" "$XDG_CONFIG_HOME/quorvel" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
suite=$XDG_RUNTIME_DIR/suite
# The monitor's settings stay in the standard domain under --suite-folder;
# only the suite participant's own preferences move to the QA domain.
defaults=$XDG_CONFIG_HOME/quorvel/com.quorvel.brenlix.json
qa_defaults=$XDG_CONFIG_HOME/quorvel/com.quorvel.brenlix.qa.json
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; }
trap cleanup EXIT
ok() { echo "ok $1"; }
fail() { echo "fail $1 ${2:-}"; }
# Polls a command for up to $1 tenths of a second.
until_true() { local n=$1; shift; for _ in $(seq "$n"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }
shot() { import -window root "$shots/$1.png" 2>/dev/null; }

exec 3>"$work/displayfd"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
until_true 50 test -s "$work/displayfd" || { fail xserver "no display"; exit 0; }
export DISPLAY=:$(head -n1 "$work/displayfd")
until_true 50 xdpyinfo || { fail xserver "not answering"; exit 0; }
openbox >"$work/openbox.log" 2>&1 & pids+=($!)
tint2 >"$work/tint2.log" 2>&1 & pids+=($!)
until_true 50 sh -c 'xdotool search --class tint2 | grep -q .' || fail panel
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
# The icon the tray embeds: our class, our title, an icon's size. Prints
# "x y width height".
tray() {
    xwininfo -root -tree | awk '/"Quorvel Brenlix": \("quorvel-brenlix"/ {
        split($(NF-1), size, /[x+]/); split($NF, at, /\+/);
        if (size[1] <= 64 && size[2] <= 64) print $1, at[2], at[3], size[1], size[2] }' |
    while read -r id x y w h; do
        if xwininfo -id "$id" | grep -q 'IsViewable'; then echo "$x $y $w $h"; break; fi
    done
}
has_tray() { [ -n "$(tray)" ]; }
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
sleep 1  # the tray icon paints on the panel's next redraw
if tray_visible "$(tray)"; then ok tray-visible; else fail tray-visible "the icon does not stand out from the panel"; fi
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
        sleep 0.5
        shot popover
        xdotool key Escape
        until_true 30 sh -c "! xdotool search --onlyvisible --name '^Quorvel Brenlix Popover$' | grep -q ."
    else
        fail popover "no popover after the click"
    fi
fi
# X, Y, WIDTH and HEIGHT of a window on the screen, from the X server's own
# translation to root coordinates (xdotool's geometry can add a reparenting
# frame's offset to the window's position).
geometry() {
    local info
    info=$(xwininfo -id "$1")
    X=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
    Y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
    WIDTH=$(awk '/^ *Width:/ {print $2}' <<<"$info")
    HEIGHT=$(awk '/^ *Height:/ {print $2}' <<<"$info")
}
if [ -n "$floating" ]; then
    shot floating-collapsed
    geometry "$floating"
    # As a user would, drag only once the window manager has taken the
    # panel in (its frame extents and the states the app asked for are set).
    managed() { xprop -id "$floating" _NET_FRAME_EXTENTS _NET_WM_STATE | grep -q '_NET_WM_STATE_ABOVE'; }
    until_true 50 managed || echo "info floating-not-managed $(xprop -id "$floating" _NET_FRAME_EXTENTS _NET_WM_STATE 2>&1 | tr '\n' ' ')"
    sleep 0.5
    geometry "$floating"
    echo "info floating-before $X $Y $WIDTH $HEIGHT"
    before=$(python3 -c "import json;print(json.load(open('$defaults')).get('floating.topLeft',''))" 2>/dev/null)
    # Drag by the background (left of the cells) 200 points left and 150 down.
    xdotool mousemove $((X + 6)) $((Y + HEIGHT / 2)) mousedown 1
    sleep 0.3
    xdotool mousemove_relative -- -100 75
    sleep 0.2
    xdotool mousemove_relative -- -100 75 mouseup 1
    saved() { python3 -c "import json,sys;v=json.load(open('$defaults')).get('floating.topLeft','');sys.exit(0 if v and v!='$before' else 1)"; }
    if until_true 50 saved; then ok drag-saved; else fail drag-saved "floating.topLeft not written"; fi
    geometry "$floating"
    echo "info floating-at $X $Y $WIDTH $HEIGHT"
    expanded() { geometry "$floating"; [ "$HEIGHT" -ge 400 ]; }
    # The window manager may still be ending the move when the first click
    # comes; a user clicks again.
    for _ in 1 2 3; do
        geometry "$floating"
        xdotool mousemove $((X + WIDTH - 18)) $((Y + HEIGHT / 2)) sleep 0.2 click 1
        until_true 20 expanded && break
    done
    if until_true 50 expanded; then ok floating-expanded; sleep 1; shot floating-expanded; else fail floating-expanded; fi
fi
for method in MemoryInUse TopMemoryApps OpenCleanup; do
    if timeout 20 busctl --user call com.quorvel.brenlix /com/quorvel/brenlix com.quorvel.brenlix.Actions "$method" >"$work/busctl-$method.txt" 2>&1; then
        ok "action-$method"
    else
        fail "action-$method" "$(head -c 200 "$work/busctl-$method.txt")"
    fi
done
if until_true 150 grep -q 'using a lot of memory' "$work/notifications.txt"; then ok alert; else fail alert "no heavy-memory notification"; fi
start=$(date +%s%N)
kill -TERM "$app"
for _ in $(seq 40); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$app" 2>/dev/null; then
    fail sigterm "still running after two seconds"
else
    wait "$app"; status=$?
    ok sigterm
    echo "info sigterm-exit $status after $(( ($(date +%s%N) - start) / 1000000 )) ms"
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
until_true 100 sh -c "busctl --user list | grep -q com.quorvel.brenlix" || fail second-instance-ready
sleep 1
timeout 20 "$program" --suite-folder "$suite" >"$work/app3.out" 2>"$work/app3.err"
status=$?
if [ $status -eq 0 ]; then ok reopen-exit; else fail reopen-exit "status $status"; fi
if until_true 100 sh -c "xdotool search --onlyvisible --name '^Quorvel Brenlix$' | grep -q ."; then
    ok reopen-dashboard
    sleep 2
    shot dashboard
else
    fail reopen-dashboard "no dashboard window"
fi
if until_true 100 sh -c "xdotool search --onlyvisible --name '^Quorvel Brenlix Dock Badges$' | grep -q ."; then
    ok dock-badges
    xdotool search --onlyvisible --name '^Quorvel Brenlix$' windowminimize 2>/dev/null
    sleep 1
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
        sleep 0.5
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
        sleep 0.5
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
exit 0
