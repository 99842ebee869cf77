#!/usr/bin/env bash
# Every window and popup of the real program draws its content, on a loaded
# machine, under openbox with tint2 and under icewm, with no compositor, with
# xcompmgr, and with xcompmgr started and stopped while the program runs.
# Over a white window it opens Settings with its Theme and Look popups and
# the floating monitor, takes screenshots and reads their pixels. Then,
# under openbox, the floating monitor is told by a synthetic configure event
# that it sits at the origin: it keeps going by where it is. Lastly,
# with xcompmgr and no window manager, the root's _NET_SUPPORTED is set by
# hand: the floating monitor asks for blur behind it only while the atom is
# listed and the look is not solid.
# Arguments: program, helper folder, screenshot folder, work folder. Run
# under dbus-run-session. Writes one "ok <step>" or "fail <step> <why>" line
# per step, and "info ..." lines.
set -u
program=$1 helpers=$2 shots=$3 work=$4
rm -rf "$shots"
mkdir -p "$shots" "$work"
exec 2>"$work/script.err"
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
# A screenshot of the whole screen; false when it could not be taken.
shot() { import -window root "$shots/$1.png" 2>/dev/null && [ -s "$shots/$1.png" ]; }

# The viewable windows titled exactly $1, one decimal id a line. Read from
# the window manager's client list: a walk of the whole tree (xdotool
# search) dies on BadWindow when any window vanishes meanwhile, as they do
# for seconds while tint2 restarts on a compositor's start. With no window
# manager, xdotool, asked again when it met an X error.
shown_windows() {
    local list id out
    if list=$(xprop -root -notype _NET_CLIENT_LIST 2>/dev/null) && [[ $list == *'#'* ]]; then
        for id in $(sed 's/.*#//; s/,/ /g' <<<"$list"); do
            [ "$(xprop -id "$id" -notype _NET_WM_NAME 2>/dev/null)" = "_NET_WM_NAME = \"$1\"" ] || continue
            xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && printf '%d\n' "$id"
        done
        return 0
    fi
    for _ in $(seq 20); do
        out=$(xdotool search --onlyvisible --name "^$1\$" 2>"$work/search.err")
        grep -q 'X Error' "$work/search.err" || break
    done
    [ -n "$out" ] && echo "$out"
    return 0
}
floating_window() { shown_windows 'Quorvel Brenlix Floating Monitor' | head -n1; }
settings_window() { shown_windows Settings | head -n1; }
# Whether the floating monitor shows with a window of depth $1.
floating_depth() {
    local id
    id=$(floating_window) && [ -n "$id" ] && geometry "$id" && [ "$DEPTH" = "$1" ]
}
# "mean standard-deviation colours" of a region of a screenshot, grey levels 0..1.
region_stats() {
    convert "$shots/$1.png" -crop "$2" +repage -colorspace Gray \
        -format '%[fx:mean] %[fx:standard_deviation] %k' info: 2>/dev/null
}
# The grey level of one pixel of a screenshot.
pixel() { convert "$shots/$1.png" -colorspace Gray -format "%[fx:p{$2,$3}]" info: 2>/dev/null; }
# Whether awk's condition $2 holds for the numbers m (mean), s (deviation), k (colours) of $1.
holds() { awk -v m="$(cut -d' ' -f1 <<<"$1")" -v s="$(cut -d' ' -f2 <<<"$1")" -v k="$(cut -d' ' -f3 <<<"$1")" \
    "BEGIN { exit !($2) }"; }

# The program's viewable popup windows (override-redirect), as "id".
popups() {
    xwininfo -root -children 2>/dev/null | awk '/"Quorvel Brenlix": \("quorvel-brenlix"/ {print $1}' |
        while read -r id; do
            xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
            xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' || continue
            geometry "$id" && [ "$WIDTH" -gt 60 ] && [ "$HEIGHT" -gt 40 ] && echo "$id"
        done
}
has_popup() { [ -n "$(popups)" ]; }

# The share of a region's pixels in the highlight colour of the current item.
highlight_share() {
    convert "$shots/$1.png" -crop "$2" +repage -fuzz 12% -fill white -opaque 'rgb(107,92,232)' \
        -fill black +opaque white -colorspace Gray -format '%[fx:mean]' info: 2>/dev/null
}
# A popup shows its items: light like the form (the light palette), text on
# it, several shades, and the current item highlighted (which the form under
# an unseen popup does not show). A black or an empty box fails.
check_popup() {
    local name=$1 step=$2 id=$3 stats area share
    if ! geometry "$id"; then fail "$step" "the popup went away while it was looked at"; return; fi
    area="$((WIDTH - 4))x$((HEIGHT - 4))+$((X + 2))+$((Y + 2))"
    stats=$(region_stats "$name" "$area")
    share=$(highlight_share "$name" "$area")
    echo "info $step popup ${WIDTH}x${HEIGHT}+$X+$Y depth $DEPTH pixels $stats highlight $share"
    if ! holds "$stats" 'm > 0.45 && s > 0.08 && k >= 8'; then fail "$step" "popup pixels $stats"; return; fi
    if ! awk -v h="$share" 'BEGIN { exit !(h > 0.08) }'; then fail "$step" "no highlighted item ($share)"; return; fi
    ok "$step"
}

# Opens a combo box of Settings (the control right of the label at height
# $2 of the window), checks the popup, closes it.
open_combo() {
    local settings=$1 dy=$2 name=$3 step=$4 id= opened _attempt
    for _attempt in 1 2 3; do
        geometry "$settings" || break
        opened=
        for _ in 1 2 3; do
            xdotool mousemove $((X + WIDTH - 110)) $((Y + dy)) click 1
            if until_true 50 has_popup; then opened=yes; break; fi
        done
        [ -n "$opened" ] || break
        sleep 1  # as a user looks at it, after the first paint
        if ! shot "$name"; then fail "$step" "no screenshot"; return; fi
        # Just after a compositor came, a popup closes by itself when a
        # window maps anew (tint2's panel, the floating monitor's new native
        # window): a user opens it again, and so does this.
        id=$(popups | head -n1)
        [ -n "$id" ] && break
        echo "info $step the popup closed before it was looked at; opening it again"
    done
    if [ -z "$id" ]; then
        # What the screen and the window tree were, to look into it.
        shot "$name-no-popup"
        xwininfo -root -tree >"$work/$step-no-popup-tree.txt" 2>&1
        fail "$step" "no popup opened (Settings at ${WIDTH}x${HEIGHT}+$X+$Y; the screen is $name-no-popup.png)"
        return
    fi
    check_popup "$name" "$step" "$id"
    xdotool key Escape
    until_true 30 eval '! has_popup' || xdotool key Escape
    until_true 30 eval '! has_popup'
}

# The collapsed floating monitor over the white window: the bar shows its
# figures (bright text on the dark bar, several shades), and its corners
# show the window behind it (no black box around the pill). The window is
# alpha-capable with a compositor and plain without.
check_floating() {
    local name=$1 step=$2 compositing=$3 floating stats corner wanted
    floating_up() { floating=$(floating_window) && [ -n "$floating" ]; }
    if ! until_true 50 floating_up; then fail "$step" "no floating monitor"; return; fi
    wanted=24
    [ "$compositing" = yes ] && wanted=32
    # The window is made anew when the compositor comes or goes: ask again.
    depth_is() { floating=$(floating_window) && [ -n "$floating" ] && geometry "$floating" && [ "$DEPTH" = "$wanted" ]; }
    if ! until_true 50 depth_is; then fail "$step" "depth $DEPTH, wanted $wanted"; return; fi
    sleep 1
    if ! shot "$name"; then fail "$step" "no screenshot"; return; fi
    geometry "$floating"
    stats=$(region_stats "$name" "$((WIDTH - 40))x$((HEIGHT - 8))+$((X + 20))+$((Y + 4))")
    corner=$(pixel "$name" "$X" "$Y")
    echo "info $step floating ${WIDTH}x${HEIGHT}+$X+$Y depth $DEPTH pixels $stats corner $corner"
    if ! holds "$stats" 'm > 0.04 && m < 0.8 && s > 0.08 && k >= 8'; then fail "$step" "bar pixels $stats"; return; fi
    if ! awk -v c="$corner" 'BEGIN { exit !(c > 0.8) }'; then fail "$step" "corner $corner: a box around the bar"; return; fi
    # Also a window made anew stays above the others and off the taskbar.
    states() { xprop -id "$floating" _NET_WM_STATE | grep ABOVE | grep -q SKIP_TASKBAR; }
    if ! until_true 30 states; then fail "$step" "states: $(xprop -id "$floating" _NET_WM_STATE)"; return; fi
    ok "$step"
}

# The expanded table, opened with the bar's button: its rows and figures
# on the light theme's card, and the window behind at its corners. Then
# Ctrl+Alt+M twice (off, and on again collapsed, as the next checks want it).
check_table() {
    local name=$1 step=$2 floating stats corner
    floating_up() { floating=$(floating_window) && [ -n "$floating" ]; }
    if ! until_true 50 floating_up; then fail "$step" "no floating monitor"; return; fi
    expanded() { geometry "$floating" && [ "$HEIGHT" -ge 400 ]; }
    for _ in 1 2 3; do
        geometry "$floating"
        xdotool mousemove $((X + WIDTH - 18)) $((Y + HEIGHT / 2)) sleep 0.2 click 1
        until_true 30 expanded && break
    done
    if ! until_true 30 expanded; then fail "$step" "did not expand"; return; fi
    sleep 1
    if ! shot "$name"; then fail "$step" "no screenshot"; return; fi
    geometry "$floating"
    stats=$(region_stats "$name" "$((WIDTH - 24))x$((HEIGHT - 24))+$((X + 12))+$((Y + 12))")
    corner=$(pixel "$name" "$X" "$Y")
    echo "info $step table ${WIDTH}x${HEIGHT}+$X+$Y depth $DEPTH pixels $stats corner $corner"
    local verdict=ok why=
    holds "$stats" 'm > 0.5 && s > 0.08 && k >= 8' || { verdict=fail; why="table pixels $stats"; }
    awk -v c="$corner" 'BEGIN { exit !(c > 0.8) }' || { verdict=fail; why="corner $corner: a box around the table"; }
    # (the screen is 1366x768)
    if ((X < 0 || Y < 0 || X + WIDTH > 1366 || Y + HEIGHT > 768)); then verdict=fail why="the table runs off the screen"; fi
    shown() { [ -n "$(floating_window)" ]; }
    xdotool key ctrl+alt+m
    until_true 50 eval '! shown' || { verdict=fail; why="Ctrl+Alt+M did not hide it"; }
    xdotool key ctrl+alt+m
    if until_true 50 shown; then
        floating=$(floating_window)
        collapsed() { geometry "$floating" && [ "$HEIGHT" -eq 36 ]; }
        until_true 30 collapsed || { verdict=fail; why="not collapsed when shown again"; }
    else
        verdict=fail why="Ctrl+Alt+M did not show it again"
    fi
    if [ "$verdict" = ok ]; then ok "$step"; else fail "$step" "$why"; fi
}

start_x() { start_xvfb 1366x768x24 "$work/xvfb.log"; }
# The white window the popups and the bar are drawn over, once it is
# mapped: then the window manager's start is over. Openbox 3.6 on a loaded
# machine can sit on the events it read while it started until another one
# comes, and a window asked for meanwhile stays unmapped; a change of a root
# property is such an event.
light_up() {
    coproc light { exec "$helpers/light_window" 0 0 1366 740; }
    pids+=($light_PID)
    for _ in $(seq 20); do
        read -r -t 1 _ white <&"${light[0]}" && return 0
        xprop -root -f _QUORVEL_WAKE 8s -set _QUORVEL_WAKE 1
    done
    return 1
}

# Everything from here on shares two processors with the busy loops below,
# so the load is heavy for the program and the X server while the rest of
# the machine is left alone.
pair=$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[-2:])))' 2>/dev/null)
if [ -n "$pair" ] && taskset -pc "$pair" $$ >/dev/null 2>&1; then echo "info sharing processors $pair"; fi

# Busy loops, bounded in time: the machine is loaded while the program runs.
load() {
    local n
    for n in 1 2 3 4; do
        timeout 120 sh -c 'while :; do :; done' &
        pids+=($!)
        busy+=($!)
    done
}

# The program under a fresh home, with Settings open and the floating monitor.
start_program() {
    local home=$work/$1
    rm -rf "$home"
    mkdir -p "$home/home/.config" "$home/runtime" "$home/home/.local/share"
    chmod 700 "$home/runtime"
    HOME=$home/home XDG_CONFIG_HOME=$home/home/.config XDG_DATA_HOME=$home/home/.local/share \
        XDG_RUNTIME_DIR=$home/runtime "$program" --suite-folder "$home/runtime/suite" --open settings --floating \
        >"$home/app.out" 2>"$home/app.err" &
    app=$!
    pids+=($app)
    settings_up() { [ -n "$(settings_window)" ]; }
    floating_up() { [ -n "$(floating_window)" ]; }
    until_true 200 settings_up && until_true 100 floating_up
}

# xcompmgr holds the compositor selection with a window of its own name.
compositor_runs() { xwininfo -root -children 2>/dev/null | grep -q '"xcompmgr"'; }
start_compositor() {
    xcompmgr >"$work/xcompmgr.log" 2>&1 &
    compositor=$!
    pids+=($compositor)
    until_true 50 compositor_runs
}
# tint2 restarts itself when a compositor comes: its panel and tray are made
# anew, and a popup opened meanwhile closes as they map. A user waits for the
# panel to be back; so does this (a precondition, not a timing check).
panel_back() {
    [ "$wm" = openbox ] || return 0
    grep -q 'restarting' "$work/$tag-tint2.log" 2>/dev/null || return 1
    # (openbox frames the panel: it is no child of the root itself)
    xwininfo -root -tree 2>/dev/null | awk '/"tint2": \("tint2"/ {print $1}' | while read -r id; do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$id"
    done | grep -q .
}
settle_panel() {
    if until_true 200 panel_back; then
        sleep 1  # its tray takes the icons in again
    else
        echo "info $tag-started the panel did not come back in 20 s"
    fi
}
stop_compositor() {
    kill "$compositor" 2>/dev/null
    wait "$compositor" 2>/dev/null
    until_true 50 eval '! compositor_runs'
}

# The checks of one state of the desktop.
check_all() {
    local tag=$1 compositing=$2 settings
    settings_shown() { [ -n "$(settings_window)" ]; }
    until_true 50 settings_shown
    settings=$(settings_window)
    if [ -z "$settings" ]; then
        shot "$tag-no-settings"
        xwininfo -root -tree >"$work/$tag-tree.txt" 2>&1
        xdotool search --name '^Settings$' >>"$work/$tag-tree.txt" 2>&1
        fail "$tag-theme" "no Settings window"
        fail "$tag-look" "no Settings window"
    else
        # The Theme and Look rows of the Floating monitor section.
        open_combo "$settings" 190 "$tag-theme" "$tag-theme"
        open_combo "$settings" 222 "$tag-look" "$tag-look"
    fi
    check_floating "$tag-floating" "$tag-floating" "$compositing"
    check_table "$tag-table" "$tag-table"
}

for wm in openbox icewm; do
    for mode in none xcompmgr cycle; do
        tag=$wm-$mode
        # RENDERING_ONLY=<tag> runs one state alone, when looking into it.
        [ -n "${RENDERING_ONLY:-}" ] && ! [[ $tag =~ $RENDERING_ONLY ]] && continue
        busy=()
        if ! start_x; then fail "$tag-xserver" "no display"; continue; fi
        if [ "$wm" = openbox ]; then
            openbox >"$work/$tag-wm.log" 2>&1 & pids+=($!)
            tint2 >"$work/$tag-tint2.log" 2>&1 & pids+=($!)
            until_true 50 sh -c 'xdotool search --class tint2 | grep -q .' || echo "info $tag no tint2 panel"
        else
            icewm >"$work/$tag-wm.log" 2>&1 & pids+=($!)
            until_true 50 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window' || echo "info $tag icewm not ready"
        fi
        until_true 50 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window'
        light_up || echo "info $tag no light window"
        [ "$mode" = xcompmgr ] && { start_compositor || fail "$tag-compositor" "xcompmgr did not start"; }
        load
        echo "info $tag load $(cut -d' ' -f1 /proc/loadavg)"
        if ! start_program "$tag"; then
            fail "$tag-start" "no Settings or floating monitor; $(xserver_state): $(head -c 300 "$work/$tag/app.err")"
        else
            ok "$tag-start"
            sleep 1
            case $mode in
                none) check_all "$tag" no ;;
                xcompmgr) check_all "$tag" yes ;;
                cycle)
                    if start_compositor; then
                        settle_panel
                        # The program follows the compositor with a new
                        # floating window; the popups are opened after that.
                        until_true 100 floating_depth 32 || echo "info $tag-started the floating monitor is not yet 32-bit"
                        check_all "$tag-started" yes
                    else
                        fail "$tag-started-compositor"
                    fi
                    if stop_compositor; then check_all "$tag-stopped" no; else fail "$tag-stopped-compositor"; fi
                    ;;
            esac
        fi
        stop_started
        compositor= white=
        pids=()
    done
done

# Sets the root's _NET_SUPPORTED to the atoms named, as a window manager
# would (xprop cannot set a list of atoms).
supported() {
    python3 - "$@" <<'PY'
import ctypes, ctypes.util, sys
x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                              ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(1)
atoms = (ctypes.c_ulong * len(sys.argv[1:]))(*[x.XInternAtom(d, n.encode(), 0) for n in sys.argv[1:]])
x.XChangeProperty(d, x.XDefaultRootWindow(d), x.XInternAtom(d, b"_NET_SUPPORTED", 0), 4, 32, 0, atoms,
                  len(sys.argv[1:]))
x.XCloseDisplay(d)
PY
}

# Tells Qt that window $1 sits at $2,$3, where it is not (see the helper).
claim_place() { python3 "$(dirname "${BASH_SOURCE[0]}")/../../../Support/claim_place.py" "$@"; }
# The floating monitor's place saved in the program's settings, "x y" with y
# counted up from the screen's bottom; empty while none is saved.
saved_place() {
    sed -n 's/.*"floating.topLeft":"{\([-0-9.]*\), \([-0-9.]*\)}".*/\1 \2/p' \
        "$work/$tag/home/.config/quorvel/com.quorvel.brenlix.json" 2>/dev/null
}

# ---- a place that only Qt believes ----
# The program goes by where the window is, not by a place its toolkit was
# told: nothing is saved, the window made anew for a compositor comes up
# where the old one was, and the expanded table opens under the bar.
tag=stale
if [ -z "${RENDERING_ONLY:-}" ] || [[ stale =~ $RENDERING_ONLY ]]; then
    if start_x; then
        openbox >"$work/$tag-wm.log" 2>&1 & pids+=($!)
        until_true 50 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window'
        light_up || echo "info stale no light window"
        floating_measured() { floating=$(floating_window) && [ -n "$floating" ] && geometry "$floating"; }
        if ! start_program "$tag"; then
            fail stale-not-saved "no Settings or floating monitor; $(xserver_state): $(head -c 300 "$work/$tag/app.err")"
        elif ! until_true 50 floating_measured; then
            fail stale-not-saved "the floating monitor could not be measured"
        else
            x0=$X y0=$Y w0=$WIDTH
            echo "info stale floating ${WIDTH}x${HEIGHT}+$X+$Y"
            sleep 1
            if ! claim_place "$floating" 0 0; then
                fail stale-not-saved "no configure event sent"
            else
                # (the program saves a move half a second after it)
                sleep 2
                if [ -z "$(saved_place)" ]; then ok stale-not-saved; else fail stale-not-saved "saved $(saved_place)"; fi
            fi
            start_compositor
            if until_true 100 floating_depth 32; then
                floating=$(floating_window)
                geometry "$floating"
                if [ "$X,$Y" = "$x0,$y0" ]; then ok stale-new-window; else fail stale-new-window "made anew at $X,$Y, not $x0,$y0"; fi
            else
                fail stale-new-window "no new window for the compositor"
            fi
            sleep 3  # the new window settles
            claim_place "$floating" 0 0
            sleep 1
            expanded() { geometry "$floating" && [ "$HEIGHT" -ge 400 ]; }
            xdotool mousemove $((x0 + w0 - 18)) $((y0 + 18)) sleep 0.2 click 1
            if until_true 50 expanded; then
                echo "info stale table ${WIDTH}x${HEIGHT}+$X+$Y"
                if [ $((X + WIDTH)),$Y = $((x0 + w0)),$y0 ]; then
                    ok stale-expanded
                else
                    fail stale-expanded "the table at +$X+$Y, not under the bar at +$x0+$y0"
                fi
                table="$X $((768 - Y))"
                sleep 2
                if [ "$(saved_place)" = "$table" ]; then ok stale-saved; else fail stale-saved "saved '$(saved_place)', the table is at '$table'"; fi
            else
                fail stale-expanded "did not expand"
            fi
        fi
        stop_started
        compositor=
        pids=()
    else
        fail stale-not-saved "no display"
    fi
fi

# ---- blur behind the floating monitor, where the compositor offers it ----
tag=blur
[ -n "${RENDERING_ONLY:-}" ] && ! [[ blur =~ $RENDERING_ONLY ]] && exit 0
if start_x && start_compositor; then
    start_program "$tag" >/dev/null 2>&1
    floating=$(floating_window)
    has_blur() { xprop -id "$floating" _KDE_NET_WM_BLUR_BEHIND_REGION 2>/dev/null | grep -q "CARDINAL"; }
    no_blur() { ! has_blur; }
    if [ -z "$floating" ]; then
        fail blur-none "no floating monitor"
    else
        if until_true 20 has_blur; then fail blur-none "asked for blur the desktop does not offer"; else ok blur-none; fi
        supported _NET_WM_STATE _KDE_NET_WM_BLUR_BEHIND_REGION
        if until_true 50 has_blur; then ok blur-offered; else fail blur-offered "no blur-behind request"; fi
        # The solid look asks for none; glass again does.
        pick_look() {
            local settings
            settings=$(settings_window)
            [ -n "$settings" ] || return 1
            geometry "$settings"
            xdotool mousemove $((X + WIDTH - 110)) $((Y + 222)) click 1
            until_true 50 has_popup || return 1
            xdotool key "$1" Return
            until_true 30 eval '! has_popup'
        }
        if pick_look Down && until_true 50 no_blur; then ok blur-solid-look; else fail blur-solid-look "the request stayed"; fi
        if pick_look Up && until_true 50 has_blur; then ok blur-glass-look; else fail blur-glass-look "no request"; fi
        supported _NET_WM_STATE
        if until_true 50 no_blur; then ok blur-withdrawn; else fail blur-withdrawn "the request stayed"; fi
        supported _NET_WM_STATE _KDE_NET_WM_BLUR_BEHIND_REGION
        until_true 50 has_blur
        # Without a compositor the window is made anew, opaque, with no request.
        stop_compositor
        opaque() { floating=$(floating_window) && [ -n "$floating" ] && geometry "$floating" && [ "$DEPTH" = 24 ]; }
        if until_true 50 opaque; then
            floating=$(floating_window)
            if no_blur; then ok blur-no-compositor; else fail blur-no-compositor "blur asked without a compositor"; fi
        else
            fail blur-no-compositor "the window stayed alpha-capable"
        fi
    fi
else
    fail blur-none "no display or compositor"
fi
