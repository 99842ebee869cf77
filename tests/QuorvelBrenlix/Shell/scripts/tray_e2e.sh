#!/usr/bin/env bash
# The program's tray icon on light and dark panels: for each panel (tint2
# with a light and with a dark panel, written here; icewm's own light-grey
# taskbar) and each "menuBarDisplay" choice, starts the program on a private
# X server, takes the icon as the panel shows it and checks that it stands
# out from the panel and that the three choices look different. Arguments:
# program, screenshot folder, work folder, panels (e.g. "tint2-light
# tint2-dark icewm"). Writes "ok <step>" / "fail <step> <why>" / "info ..."
# lines. Run under dbus-run-session.
set -u
program=$1 shots=$2 work=$3 panels=$4
mkdir -p "$shots" "$work"
exec 2>"$work/script.err"
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
fixture_home

no_tray() { [ -z "$(tray)" ]; }
# The panel's colour (the mean grey level of the two columns just left of
# the icon: above it may be the panel's edge) and the icon's pixel farthest from it, as grey levels 0..1.
# Prints "panel icon".
levels() {
    local x y w h
    read -r x y w h <<<"$1"
    import -window root -crop "$((w + 6))x$((h + 6))+$((x - 3))+$((y - 3))" +repage "$work/around.png" 2>/dev/null || return 1
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$work/icon.png" 2>/dev/null || return 1
    local panel lo hi
    panel=$(convert "$work/around.png" -colorspace Gray -crop "2x${h}+1+3" +repage -format '%[fx:mean]' info: 2>/dev/null)
    lo=$(convert "$work/icon.png" -colorspace Gray -format '%[fx:minima]' info: 2>/dev/null)
    hi=$(convert "$work/icon.png" -colorspace Gray -format '%[fx:maxima]' info: 2>/dev/null)
    awk -v p="$panel" -v lo="$lo" -v hi="$hi" 'BEGIN { a = p - lo; b = hi - p; printf "%.3f %.3f\n", p, (a > b ? lo : hi) }'
}
# Whether the icon stands out: its farthest pixel at least 0.45 of the grey
# scale away from the panel.
stands_out() {
    local l
    l=$(levels "$1") || return 1
    awk -v l="$l" 'BEGIN { split(l, v, " "); d = v[1] - v[2]; if (d < 0) d = -d; exit !(d >= 0.45) }'
}

start_panel() {
    local panel=$1
    start_xvfb 1024x600x24 "$work/xvfb-$panel.log" || { fail "$panel-xserver" "$xserver_why"; return 1; }
    case $panel in
    tint2-light | tint2-dark)
        # The slot sizes trays use most: 16 on the light panel, 22 on the
        # dark one (icewm's tray gives 24).
        local colour=#e6e6e6 size=16
        [ "$panel" = tint2-dark ] && colour=#23232b size=22
        cat >"$work/$panel.tint2rc" <<RC
rounded = 0
border_width = 0
background_color = $colour 100
border_color = #000000 0
panel_items = TS
panel_size = 100% 32
panel_margin = 0 0
panel_padding = 4 2 4
panel_background_id = 1
panel_position = bottom center horizontal
panel_layer = top
wm_menu = 0
taskbar_background_id = 0
systray_background_id = 0
systray_padding = 4 2 4
systray_icon_size = $size
RC
        openbox >"$work/openbox-$panel.log" 2>&1 &
        wm=$!
        tint2 -c "$work/$panel.tint2rc" >"$work/$panel.log" 2>&1 &
        bar=$!
        ;;
    icewm)
        icewm >"$work/icewm.log" 2>&1 &
        wm=$!
        bar=
        ;;
    esac
    pids+=($wm $bar)
    # Preconditions, not timings: on a loaded machine a window manager and a
    # panel may take many seconds to come up.
    until_true 600 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window' || fail "$panel-wm" "$(xserver_state)"
    # The panel's own window is up (its tray with it).
    until_true 600 sh -c 'xwininfo -root -tree | grep -qiE "\"(tint2|icewm)"' || fail "$panel-panel" "no panel window; $(xserver_state)"
    echo "info $panel colours $(xprop -id "$(xdotool search --limit 1 --class "${panel%%-*}" 2>/dev/null | head -n1)" _NET_SYSTEM_TRAY_COLORS 2>&1 | tr '\n' ' ')"
}

stop_panel() {
    for p in $bar $wm $xserver; do end_own "$p"; done
    wait $bar $wm $xserver 2>/dev/null
}

for panel in $panels; do
    start_panel "$panel" || continue
    for choice in iconOnly bar barAndPercent; do
        for domain in com.quorvel.brenlix com.quorvel.brenlix.qa; do
            # Alerts off: a machine short of disk space would mark the icon
            # with its undelivered alert (there is no notification server here).
            echo "{\"menuBarDisplay\": \"$choice\", \"alertSettings\": {\"memoryPressureEnabled\": false, \"lowDiskEnabled\": false, \"heavyAppEnabled\": false, \"lowDiskThreshold\": 10000000000, \"heavyAppThreshold\": 8589934592}}" >"$XDG_CONFIG_HOME/quorvel/$domain.json"
        done
        "$program" --suite-folder "$XDG_RUNTIME_DIR/suite" >"$work/$panel-$choice.out" 2>"$work/$panel-$choice.err" &
        app=$!
        if ! until_true 300 has_tray; then
            fail "$panel-$choice" "no tray icon window; $(xserver_state)"
            kill $app; wait $app 2>/dev/null
            continue
        fi
        icon=$(tray)
        # The icon takes its ink once the tray has it and the panel redraws.
        if until_true 80 stands_out "$icon"; then ok "$panel-$choice"
        else fail "$panel-$choice" "the icon does not stand out from the panel: $(levels "$icon")"; fi
        echo "info $panel-$choice at $icon levels $(levels "$icon")"
        read -r x y w h <<<"$icon"
        import -window root -crop "$((w + 16))x$((h + 8))+$((x - 8))+$((y - 4))" +repage "$work/$panel-$choice.png" 2>/dev/null
        cp "$work/icon.png" "$work/$panel-$choice-icon.png"
        kill $app
        wait $app 2>/dev/null
        until_true 50 no_tray
    done
    # Pairwise, the choices differ in a share of the icon's pixels.
    differ=ok
    for pair in "iconOnly bar" "iconOnly barAndPercent" "bar barAndPercent"; do
        read -r a b <<<"$pair"
        n=$(compare -metric AE -fuzz 20% "$work/$panel-$a-icon.png" "$work/$panel-$b-icon.png" null: 2>&1 >/dev/null)
        echo "info $panel $a-vs-$b differing $n"
        awk -v n="${n%% *}" 'BEGIN { exit !(n + 0 >= 20) }' || differ="$a and $b look alike ($n)"
    done
    if [ "$differ" = ok ]; then ok "$panel-choices-differ"; else fail "$panel-choices-differ" "$differ"; fi
    # One sheet per panel, enlarged six times: iconOnly, bar, barAndPercent.
    convert "$work/$panel-iconOnly.png" "$work/$panel-bar.png" "$work/$panel-barAndPercent.png" +append \
        -filter point -resize 600% "$shots/$panel.png" 2>/dev/null
    stop_panel
done
exit 0
