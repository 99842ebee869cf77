# The end-to-end scripts' common part, sourced once $work (and $shots) are
# set: processes stopped at the end, the "ok <step>" / "fail <step> <why>"
# lines the tests read, polling, a fixture home, a private X server, a
# window's geometry and the program's tray icon.

# Every process started here, stopped when the script ends.
pids=()
# Ends $1 only while it is still this script's own child: a process that
# ended long ago left its pid free, and with pids wrapping at 32768 it may
# be another test's X server by now.
end_own() {
    local parent
    parent=$(awk '{ sub(/^.*\) /, ""); print $2 }' "/proc/$1/stat" 2>/dev/null) || return 0
    [ "$parent" = "$$" ] && kill "$1" 2>/dev/null
    return 0
}
stop_started() { for p in "${pids[@]}"; do end_own "$p"; done; wait 2>/dev/null; }
cleanup() { stop_started; }
trap cleanup EXIT
ok() { echo "ok $1"; }
fail() { echo "fail $1 ${2:-}"; }
# Polls a command for up to $1 tenths of a second.
until_true() { local n=$1; shift; for _ in $(seq "$n"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }

# A fixture home and XDG folders under $work, never the user's.
fixture_home() {
    export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime XDG_DATA_HOME=$work/home/.local/share
    mkdir -p "$HOME" "$XDG_CONFIG_HOME/quorvel" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
}

# A private X server with the screen $1 (e.g. 1280x800x24), its output in
# $2, on a display number of its own choosing: exports DISPLAY and sets
# xserver to its pid. Fails with the reason in xserver_why when it names no
# display or does not answer. It does not reset when its last client goes
# (the readiness probe is one): a client that connects while it resets
# may be turned away.
start_xvfb() {
    rm -f "$work/displayfd"
    exec 3>"$work/displayfd"
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset >"$2" 2>&1 &
    xserver=$!
    xserver_log=$2
    pids+=($xserver)
    exec 3>&-
    xserver_why="no display"
    until_true 50 test -s "$work/displayfd" || return 1
    export DISPLAY=:$(head -n1 "$work/displayfd")
    xserver_why="not answering"
    until_true 50 xdpyinfo
}
# Whether the private X server still runs, with the end of its output when
# not: said with a failed precondition, so a vanished server is told apart
# from a slow panel.
xserver_state() {
    if kill -0 "$xserver" 2>/dev/null && xdpyinfo >/dev/null 2>&1; then echo "X server answers"
    elif kill -0 "$xserver" 2>/dev/null; then echo "X server runs but does not answer"
    else echo "X server gone: $(tail -c 300 "$xserver_log" | tr '\n' ' ')"; fi
}

# X, Y, WIDTH, HEIGHT and DEPTH of window $1, from the X server's own
# translation to root coordinates (xdotool's geometry can add a reparenting
# frame's offset to the window's position). No window, or one that is gone,
# fails with the figures empty: xwininfo without an id waits for a click.
geometry() {
    local info
    X= Y= WIDTH= HEIGHT= DEPTH=
    [ -n "$1" ] || return 1
    info=$(xwininfo -id "$1" 2>/dev/null) || return 1
    X=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
    Y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
    WIDTH=$(awk '/^ *Width:/ {print $2}' <<<"$info")
    HEIGHT=$(awk '/^ *Height:/ {print $2}' <<<"$info")
    DEPTH=$(awk '/^ *Depth:/ {print $2}' <<<"$info")
}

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
