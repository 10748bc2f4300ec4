#!/usr/bin/env bash
# How much of one core each program takes while it waits at its first prompt in a window, shown
# and minimised, and a few of them full screen under a window manager: the goal is under 1 %.
# Lookit is measured twice: at its first prompt (the About box) and at the File Open dialog,
# where the name box's caret blinks. Runs on a virtual X server (Xvfb) of its own, each
# program in a scratch copy of the build's demo/ with the sample pictures and the files the copy
# programs write, so the show programs have something to show.
#
# Usage: bench/idle.sh [BUILD_DIR]    (default: build/ beside this script's directory)
# IDLE_SECONDS (default 5) sets how long each figure is measured over.
# Exit status: 0 measured (whatever the figures), 1 a program would not start, 77 tools missing.
set -uo pipefail

readonly SKIP=77
readonly X_SCREEN="1280x1024x24"
readonly SECONDS_MEASURED=${IDLE_SECONDS:-5}
readonly SETTLE_SECONDS=1
readonly APPEAR_TENTHS=150
readonly GOAL_PERCENT=1
# lookit-open is Lookit at the File Open dialog, reached with keys as a person would.
# vesainfo-text is VESAINFO on a VGA without VESA, at its prompt in text mode with the cursor
# blinking.
readonly PROGRAMS="vesacopy vesashow vgacopy vgashow egacopy egashow vesainfo vesainfo-text paldemo lookit lookit-open"
# The same programs full screen (PCXKIT_FULLSCREEN=1), once a window manager (Openbox) runs to
# make them so; without one these rows are left out.
readonly FULL_PROGRAMS="vgashow-full vesainfo-text-full lookit-full"
readonly KEY_GAP=0.5

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BUILD=$(cd "${1:-$here/../build}" 2>/dev/null && pwd) || { echo "idle: no build directory ${1:-}" >&2; exit 1; }

for tool in xvfb-run Xvfb xauth xdotool getconf; do
    command -v "$tool" >/dev/null 2>&1 || { echo "idle: SKIP: $tool is not installed"; exit "$SKIP"; }
done

if [[ -z "${PCXKIT_IDLE_INSIDE:-}" ]]; then
    # Displays from :450 up are this script's own, apart from the window checks' :400.
    PCXKIT_IDLE_INSIDE=1 exec xvfb-run -a -n 450 -s "-screen 0 $X_SCREEN -nolisten tcp" "$0" "$BUILD"
fi

PID=""
WORK=$(mktemp -d "${TMPDIR:-/tmp}/idle_bench.XXXXXX") || exit 1
cleanup() {
    if [[ -n "$PID" ]] && kill -0 "$PID" 2>/dev/null; then
        kill "$PID" 2>/dev/null
        wait "$PID" 2>/dev/null
    fi
    if [[ -n "$WM_PID" ]] && kill -0 "$WM_PID" 2>/dev/null; then
        kill "$WM_PID" 2>/dev/null
        wait "$WM_PID" 2>/dev/null
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

readonly TICKS=$(getconf CLK_TCK)

# The CPU time a process has used so far, in clock ticks (user + system).
cpu_ticks() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || { echo -1; return; }
    # Fields after the command name, which is in parentheses and may hold spaces.
    stat=${stat##*) }
    read -r -a f <<<"$stat"
    echo $((f[11] + f[12]))
}

# CPU share of one core over the measuring time, as a percentage with one decimal.
measure() {
    local before after
    before=$(cpu_ticks "$PID")
    sleep "$SECONDS_MEASURED"
    after=$(cpu_ticks "$PID")
    if ((before < 0 || after < 0)); then
        echo "ended"
        return
    fi
    awk -v t=$((after - before)) -v hz="$TICKS" -v s="$SECONDS_MEASURED" \
        'BEGIN { printf "%.1f", 100 * t / hz / s }'
}

# The files the show programs load, written once by the copy programs headless.
prepare() {
    local p
    cp "$BUILD"/demo/*.PCX "$WORK/" || { echo "idle: no sample pictures in $BUILD/demo" >&2; exit 1; }
    for p in vesacopy vgacopy egacopy; do
        (cd "$WORK" && env PCXKIT_DISPLAY=headless PCXKIT_KEYS=enter "$BUILD/bin/$p" \
            >/dev/null 2>&1) || { echo "idle: $p headless failed" >&2; exit 1; }
    done
}

# Hides the window as a window manager's minimise does: asked through the manager when there
# is one, or unmapped as the manager would (an iconified window is unmapped) when there is none.
minimise() {
    local wid=$1 title=$2
    xdotool windowminimize "$wid" >/dev/null 2>&1
    sleep 0.3
    if xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | grep -qx "$wid"; then
        xdotool windowunmap "$wid" >/dev/null 2>&1
    fi
}

# Keys from the X test extension go to the focused window, as a person's would.
press_keys() {
    local wid=$1 key
    shift
    xdotool mousemove --window "$wid" 4 4 >/dev/null 2>&1
    timeout 5 xdotool windowfocus --sync "$wid" >/dev/null 2>&1
    for key in "$@"; do
        xdotool key --clearmodifiers "$key" >/dev/null 2>&1
        sleep "$KEY_GAP"
    done
}

run_one() {
    local name=$1 program=${1%-full} dir="$WORK/run-$1" title wid="" i keys=() adapter=vesa full=0
    [[ "$name" == *-full ]] && full=1
    mkdir -p "$dir" && cp "$WORK"/*.PCX "$dir/"
    if [[ "$name" == lookit-open ]]; then
        # The About box closed, then File, Open; End clears the name's selection, which would
        # hide the caret.
        program=lookit
        keys=(Return alt+f o End)
    fi
    if [[ "$program" == vesainfo-text ]]; then
        program=vesainfo
        adapter=vga
    fi
    case "$program" in
        lookit) title="Lookit" ;;
        *) title=$(echo "$program" | tr '[:lower:]' '[:upper:]') ;;
    esac
    # The window's place is kept in the scratch folder: every program opens as it does at first.
    (cd "$dir" && exec env PCXKIT_DISPLAY=window PCXKIT_FULLSCREEN="$full" PCXKIT_ADAPTER="$adapter" XDG_STATE_HOME="$dir/state" \
        "$BUILD/bin/$program" \
        >stdout.txt 2>stderr.txt) &
    PID=$!
    for ((i = 0; i < APPEAR_TENTHS; ++i)); do
        wid=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1)
        [[ -n "$wid" ]] && break
        kill -0 "$PID" 2>/dev/null || break
        sleep 0.1
    done
    if [[ -z "$wid" ]]; then
        echo "idle: $program opened no window: $(head -c 300 "$dir/stderr.txt")" >&2
        return 1
    fi
    ((${#keys[@]} > 0)) && press_keys "$wid" "${keys[@]}"
    sleep "$SETTLE_SECONDS"
    local shown hidden
    shown=$(measure)
    minimise "$wid" "$title"
    sleep "$SETTLE_SECONDS"
    hidden=$(measure)
    kill "$PID" 2>/dev/null
    wait "$PID" 2>/dev/null
    PID=""
    local verdict=ok
    awk -v a="$shown" -v b="$hidden" -v g="$GOAL_PERCENT" 'BEGIN { exit !(a + 0 < g && b + 0 < g) }' ||
        verdict="over the goal"
    printf '%-18s %9s %% %11s %%   %s\n' "$name" "$shown" "$hidden" "$verdict"
}

WM_PID=""
# Openbox on this script's X server, ready once it has run its startup command.
start_wm() {
    command -v openbox >/dev/null 2>&1 || return 1
    openbox --sm-disable --startup "touch $WORK/wm-ready" >"$WORK/wm.txt" 2>&1 &
    WM_PID=$!
    local i
    for ((i = 0; i < APPEAR_TENTHS; ++i)); do
        [[ -e "$WORK/wm-ready" ]] && return 0
        kill -0 "$WM_PID" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

prepare
echo "CPU share of one core at the first prompt, over ${SECONDS_MEASURED} s (goal: under ${GOAL_PERCENT} %)"
printf '%-18s %11s %13s\n' program visible minimised
status=0
for p in $PROGRAMS; do
    run_one "$p" || status=1
done
if start_wm; then
    for p in $FULL_PROGRAMS; do
        run_one "$p" || status=1
    done
else
    echo "(full screen left out: no window manager; scripts/deps.sh test installs Openbox)"
fi
exit "$status"
