#!/usr/bin/env bash
# Checks the DOS programs in a real SDL2 window on a virtual X server (Xvfb), as a person at the
# window meets them: the picture on the screen with the shape its monitor gave it (4:3 for the
# 200-, 350- and 400-line modes, or square pixels when asked), at a whole multiple where one fits
# and filtered down where none does, drawn again when the window is shown again; keys
# typed reaching the program through the BIOS keyboard buffer; closing the window ending the
# program cleanly; a palette fade seen while it happens. Without any display the programs fall
# back to headless, or stop with status 2 when a window was asked for.
#
# Usage: scripts/window_check.sh CASE     (CASE: nodisplay picture scaled textmode keys close
#                                           destroyed fade gone signal stay lookit fullscreen
#                                           maximised, or all)
# The build is found through PCXKIT_WINDOW_BIN (its bin/), PCXKIT_WINDOW_DEMO (its demo/ with the
# sample pictures), PCXKIT_WINDOW_PROBE (tests/key_probe), PCXKIT_WINDOW_SCALE
# (tests/scale_shot) and PCXKIT_WINDOW_CLOSE (tests/send_close); without them, through build/
# beside this script.
# Exit status: 0 passed, 1 failed, 77 skipped (xvfb-run, xdotool or ImageMagick is missing, or
# Openbox for the cases that need a window manager).
set -uo pipefail

readonly SKIP=77
readonly X_SCREEN="1280x1024x24"
# A larger screen for maximising, so the maximised window is no whole multiple of the picture.
readonly MAX_SCREEN="1600x1200x24"
# The largest whole multiple of the picture that fits four fifths of that screen.
readonly FIT_W=1024 FIT_H=819
# How long a window may take to appear, a picture to settle and a program to end, in tenths.
readonly APPEAR_TENTHS=150 SETTLE_TENTHS=100 END_TENTHS=100 FADE_END_TENTHS=900
# How long a run without any display may take before it counts as hung, in seconds.
readonly NO_DISPLAY_SECONDS=60
# A key every this many seconds: each key must meet its own wait for a key.
readonly KEY_GAP=0.2
# PALDEMO's key waits before its fade: the grid, 16 cycled rows, gray, 16 restored rows, gray,
# three colour scales, the gradients and the full restore.
readonly PALDEMO_KEYS_BEFORE_FADE=40

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BIN=${PCXKIT_WINDOW_BIN:-$here/../build/bin}
DEMO=${PCXKIT_WINDOW_DEMO:-$here/../build/demo}
PROBE=${PCXKIT_WINDOW_PROBE:-$here/../build/tests/key_probe}
SCALER=${PCXKIT_WINDOW_SCALE:-$here/../build/tests/scale_shot}
CLOSER=${PCXKIT_WINDOW_CLOSE:-$here/../build/tests/send_close}

PID=""       # the program under test, while it runs
WM_PID=""    # the window manager, for the cases that start one
WID=""       # its window
STATUS=""    # its exit status once it ended
WORK=""

say() { echo "window_check: $*"; }
fail() { echo "window_check: FAIL: $*" >&2; exit 1; }
skip() { echo "window_check: SKIP: $*"; exit "$SKIP"; }

cleanup() {
    if [[ -n "$PID" ]] && kill -0 "$PID" 2>/dev/null; then
        kill "$PID" 2>/dev/null
        wait "$PID" 2>/dev/null
    fi
    if [[ -n "$WM_PID" ]] && kill -0 "$WM_PID" 2>/dev/null; then
        kill "$WM_PID" 2>/dev/null
        wait "$WM_PID" 2>/dev/null
    fi
    # PCXKIT_WINDOW_KEEP=1 keeps the captures and the programs' output for a look.
    if [[ -n "$WORK" && -d "$WORK" ]]; then
        if [[ -n "${PCXKIT_WINDOW_KEEP:-}" ]]; then echo "window_check: kept $WORK"; else rm -rf "$WORK"; fi
    fi
}

need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
    done
}

need_build() {
    local f
    for f in "$@"; do
        [[ -x "$f" || -f "$f" ]] || fail "$f is missing: build the project first"
    done
}

# A fresh directory with the named sample pictures; prints its path.
fresh_dir() {
    local dir="$WORK/$1" picture
    shift
    mkdir -p "$dir" || fail "cannot make $dir"
    for picture in "$@"; do
        cp "$DEMO/$picture" "$dir/" || fail "sample picture $DEMO/$picture is missing"
    done
    echo "$dir"
}

# Runs a program headless in DIR with a key script and screenshots; the status is returned.
run_headless() {
    local dir=$1 program=$2 keys=$3
    shift 3
    (cd "$dir" && env PCXKIT_DISPLAY=headless PCXKIT_SHOTS=shots PCXKIT_KEYS="$keys" "$@" \
        "$program" >stdout.txt 2>stderr.txt)
}

# Starts a program in a window in DIR and waits until its window is on the screen.
start_window() {
    local dir=$1 program=$2
    shift 2
    STATUS=""
    # In a sanitizer build the display libraries' own leaks (D-Bus, Mesa) are not the program's;
    # the headless tests check the program's memory.
    # Each start keeps its window's place in a folder of its own, so no run opens where another
    # left its window.
    local state
    state=$(mktemp -d "$WORK/state.XXXXXX") || fail "cannot make a state folder"
    # An ended program's window closes at once (PCXKIT_STAY=0) unless a case asks otherwise.
    (cd "$dir" && exec env PCXKIT_DISPLAY=window XDG_STATE_HOME="$state" PCXKIT_STAY=0 \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$@" "$program" \
        >stdout.txt 2>stderr.txt) &
    PID=$!
    WID=""
    # The window is titled with the program's name in capitals, as DOS would show it.
    local title i
    title=${WINDOW_TITLE:-$(basename "$program" | tr '[:lower:]' '[:upper:]')}
    for ((i = 0; i < APPEAR_TENTHS; ++i)); do
        WID=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1)
        [[ -n "$WID" ]] && break
        kill -0 "$PID" 2>/dev/null || break
        sleep 0.1
    done
    [[ -n "$WID" ]] || fail "$(basename "$program") opened no window: $(head -c 400 "$dir/stderr.txt")"
    # Keys from the X test extension go to the focused window, as a person's would.
    xdotool mousemove --window "$WID" 4 4 >/dev/null 2>&1
    timeout 5 xdotool windowfocus --sync "$WID" >/dev/null 2>&1
}

# Waits for the program to end (for END_TENTHS, or the tenths given); STATUS is its exit status.
# A program still running fails.
wait_end() {
    local what=$1 tenths=${2:-$END_TENTHS} i
    for ((i = 0; i < tenths; ++i)); do
        kill -0 "$PID" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$PID" 2>/dev/null; then
        kill "$PID" 2>/dev/null
        wait "$PID" 2>/dev/null
        PID=""
        fail "$what: the program was still running $((tenths / 10)) s later"
    fi
    wait "$PID"
    STATUS=$?
    PID=""
}

expect_status() {
    local want=$1 what=$2 dir=$3
    [[ "$STATUS" == "$want" ]] || fail "$what: exit status $STATUS, expected $want; stderr: $(head -c 400 "$dir/stderr.txt")"
}

press() {
    xdotool key --clearmodifiers "$1" || fail "xdotool could not send $1"
    sleep "$KEY_GAP"
}

# The window's place and size on the X screen: GX GY GW GH.
window_geometry() {
    local X=0 Y=0 WIDTH=0 HEIGHT=0 SCREEN=0 WINDOW=0
    eval "$(xdotool getwindowgeometry --shell "$WID" 2>/dev/null)"
    GX=$X GY=$Y GW=$WIDTH GH=$HEIGHT
}

# The window's size, given a moment to change (an X server resizes a window in its own time).
expect_size() {
    local w=$1 h=$2 what=$3 i
    for ((i = 0; i < SETTLE_TENTHS; ++i)); do
        window_geometry
        [[ "$GW" == "$w" && "$GH" == "$h" ]] && return 0
        sleep 0.1
    done
    fail "$what: the window is ${GW}x${GH}, expected ${w}x${h}"
}

# What the screen shows inside the window, captured from the X screen itself.
capture() {
    window_geometry
    # Under a window manager the window sits in its frame, and the place xdotool gives is the
    # frame's: the window is captured by itself instead.
    if [[ -n "$WM_PID" ]]; then
        import -window "$WID" +repage "$1" 2>/dev/null
        return
    fi
    import -window root -crop "${GW}x${GH}+${GX}+${GY}" +repage "$1" 2>/dev/null
}

# Pixels that differ between two pictures of the same size (the size differing counts as all).
differing_pixels() {
    local n
    n=$(compare -metric AE "$1" "$2" null: 2>&1)
    [[ "$n" =~ ^[0-9.e+]+$ ]] || { echo 999999999; return; }
    printf '%.0f\n' "$n"
}

# Waits until the window shows exactly EXPECTED (a PNG of the window's size).
expect_picture() {
    local expected=$1 what=$2 shot="$WORK/shot.png" i n=""
    for ((i = 0; i < SETTLE_TENTHS; ++i)); do
        capture "$shot"
        n=$(differing_pixels "$shot" "$expected")
        [[ "$n" == 0 ]] && return 0
        sleep 0.1
    done
    fail "$what: the window does not show the expected picture ($n pixels differ)"
}

# A headless screenshot scaled by a whole factor, pixels repeated.
scaled() {
    convert "$1" -scale "$(($2 * 100))%" "$3" || fail "cannot scale $1"
}

# A headless screenshot as the window shows it at W x H: resampled by the project's own scaler
# (whose filtering the unit tests check), so the window must match it to the pixel.
shown() {
    "$SCALER" "$1" "$4" "$2" "$3" || fail "cannot scale $1 to $2x$3"
}

# A picture placed on a black window of W x H at X, Y.
framed() {
    convert -size "$2x$3" xc:black "$1" -geometry "+$4+$5" -composite "$6" || fail "cannot frame $1"
}

# The height a picture of W x H has on its monitor: 4:3 for the 200-, 350- and 400-line modes,
# unless square pixels were asked for (SQUARE=1).
display_height() {
    local w=$1 h=$2
    if [[ -z "${SQUARE:-}" ]] && [[ "$h" == 200 || "$h" == 350 || "$h" == 400 ]]; then
        echo $(((w * 3 + 2) / 4))
    else
        echo "$h"
    fi
}

# The window's scale for a picture of W x H: the largest whole multiple that fits.
fit_scale() {
    local w=$1 h=$2 s
    s=$((FIT_W / w < FIT_H / h ? FIT_W / w : FIT_H / h))
    echo $((s < 1 ? 1 : s))
}

picture_size() { identify -format '%w %h' "$1"; }

# --- The cases -------------------------------------------------------------------------------

# No X display at all: unasked, the program runs headless; asked for a window, it stops at once
# with one line naming the setting and status 2, before touching any file.
case_nodisplay() {
    need_build "$BIN/vesacopy"
    local dir lines
    dir=$(fresh_dir fallback COLOR256.PCX) || exit 1
    # A window nobody can see would wait for a key for ever: a hang is a failure here.
    (cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY -u PCXKIT_DISPLAY PCXKIT_SHOTS=shots \
        PCXKIT_KEYS=enter timeout "$NO_DISPLAY_SECONDS" "$BIN/vesacopy" >stdout.txt 2>stderr.txt)
    STATUS=$?
    [[ "$STATUS" != 124 ]] || fail "unset PCXKIT_DISPLAY without a display: the program hung (an invisible window?)"
    expect_status 0 "unset PCXKIT_DISPLAY without a display" "$dir"
    [[ -f "$dir/shots/001.png" && -f "$dir/shots/exit.png" ]] ||
        fail "unset PCXKIT_DISPLAY without a display: no headless screenshots were written"
    [[ -s "$dir/TESTVESA.PCX" ]] || fail "unset PCXKIT_DISPLAY without a display: TESTVESA.PCX was not written"

    dir=$(fresh_dir refused COLOR256.PCX) || exit 1
    (cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY PCXKIT_DISPLAY=window \
        timeout "$NO_DISPLAY_SECONDS" "$BIN/vesacopy" >stdout.txt 2>stderr.txt)
    STATUS=$?
    [[ "$STATUS" != 124 ]] || fail "PCXKIT_DISPLAY=window without a display: the program hung (an invisible window?)"
    expect_status 2 "PCXKIT_DISPLAY=window without a display" "$dir"
    lines=$(wc -l <"$dir/stderr.txt")
    [[ "$lines" == 1 ]] || fail "PCXKIT_DISPLAY=window without a display: $lines lines on stderr, expected one"
    grep -q '^PCXKIT_DISPLAY' "$dir/stderr.txt" ||
        fail "PCXKIT_DISPLAY=window without a display: the message does not name the setting: $(cat "$dir/stderr.txt")"
    [[ ! -s "$dir/stdout.txt" ]] || fail "PCXKIT_DISPLAY=window without a display: the program printed $(cat "$dir/stdout.txt")"
    [[ ! -e "$dir/TESTVESA.PCX" ]] || fail "PCXKIT_DISPLAY=window without a display: TESTVESA.PCX was made"
    say "nodisplay: headless fallback and the refused window behave"
}

# Each copy program in a window shows what its headless screenshot shows at its first wait, at
# the window's whole scale of its monitor's shape (EGACOPY's 640 x 350 and VGACOPY's text screen
# as 640 x 480); a key lets it go on, and the file it writes is the headless run's to
# the byte. (VGACOPY waits only at its notice in text mode; VGASHOW shows mode 13h.)
case_picture() {
    local row program picture written
    for row in "vesacopy COLOR256.PCX TESTVESA.PCX" "egacopy COLOR16.PCX TEST16.PCX" \
               "vgacopy COLOR256.PCX TEST256.PCX"; do
        read -r program picture written <<<"$row"
        need_build "$BIN/$program" "$SCALER"
        local ref win w h dh s
        ref=$(fresh_dir "$program-headless" "$picture") || exit 1
        run_headless "$ref" "$BIN/$program" enter || fail "$program headless: exit status $?"
        read -r w h <<<"$(picture_size "$ref/shots/001.png")"
        dh=$(display_height "$w" "$h")
        s=$(fit_scale "$w" "$dh")
        shown "$ref/shots/001.png" $((w * s)) $((dh * s)) "$WORK/$program-expected.png"

        win=$(fresh_dir "$program-window" "$picture") || exit 1
        start_window "$win" "$BIN/$program"
        expect_size $((w * s)) $((dh * s)) "$program"
        expect_picture "$WORK/$program-expected.png" "$program"
        press Return
        wait_end "$program after a key"
        expect_status 0 "$program after a key" "$win"
        cmp -s "$ref/$written" "$win/$written" ||
            fail "$program: $written written in the window differs from the headless run's"
        say "picture: $program shows its ${w}x${h} screen as $((w * s))x$((dh * s)) and writes $written"
    done
}

# A show program in a window: the 320 x 200 screen of mode 13h, three times over.
vgashow_dirs() {
    local ref=$1 win=$2
    run_headless "$ref" "$BIN/vgacopy" enter || fail "vgacopy headless: exit status $?"
    rm -rf "$ref/shots"
    run_headless "$ref" "$BIN/vgashow" enter || fail "vgashow headless: exit status $?"
    cp "$ref/TEST256.PCX" "$win/" || fail "vgacopy wrote no TEST256.PCX"
}

# Mode 13h in a window: 320 x 200 shown 4:3, as 320 x 240 three times over on this screen. Made
# wider or taller, the window holds the largest whole multiple that fits, centred between black
# bars; made smaller than the picture, the picture is filtered down as large as fits. With
# square pixels asked for, it is 320 x 200 three times over with every pixel repeated.
case_scaled() {
    need_build "$BIN/vgacopy" "$BIN/vgashow" "$SCALER"
    local ref win
    ref=$(fresh_dir scaled-headless COLOR256.PCX) || exit 1
    win=$(fresh_dir scaled-window) || exit 1
    vgashow_dirs "$ref" "$win"
    local shot="$ref/shots/001.png"
    read -r w h <<<"$(picture_size "$shot")"
    [[ "$w x $h" == "320 x 200" ]] || fail "vgashow headless: the screen is ${w}x${h}, expected 320x200"
    shown "$shot" 960 720 "$WORK/vgashow-expected.png"

    start_window "$win" "$BIN/vgashow"
    expect_size 960 720 "vgashow"
    expect_picture "$WORK/vgashow-expected.png" "vgashow"
    # Wide: 1000 x 480 holds 320 x 240 twice, 180 columns of black either side.
    xdotool windowsize "$WID" 1000 480
    shown "$shot" 640 480 "$WORK/wide-picture.png"
    framed "$WORK/wide-picture.png" 1000 480 180 0 "$WORK/wide.png"
    expect_size 1000 480 "vgashow made wide"
    expect_picture "$WORK/wide.png" "vgashow-wide"
    # Tall: 400 x 600 is filled across, 400 x 300 with 150 rows of black above and below.
    xdotool windowsize "$WID" 400 600
    shown "$shot" 400 300 "$WORK/tall-picture.png"
    framed "$WORK/tall-picture.png" 400 600 0 150 "$WORK/tall.png"
    expect_size 400 600 "vgashow made tall"
    expect_picture "$WORK/tall.png" "vgashow-tall"
    # Alt+Enter and F11 are the window's own (full screen and back, which a window manager
    # carries out; this X server has none): the program, which ends at any key, hears neither.
    press alt+Return
    press F11
    press F11
    press alt+Return
    kill -0 "$PID" 2>/dev/null || fail "vgashow ended on a key the window takes for itself"
    expect_size 400 600 "vgashow back from full screen"
    expect_picture "$WORK/tall.png" "vgashow-back-from-full-screen"
    press Return
    wait_end "vgashow after a key"
    expect_status 0 "vgashow after a key" "$win"

    win=$(fresh_dir square-window) || exit 1
    cp "$ref/TEST256.PCX" "$win/"
    scaled "$shot" 3 "$WORK/square.png"
    start_window "$win" "$BIN/vgashow" PCXKIT_ASPECT=square
    expect_size 960 600 "vgashow with square pixels"
    expect_picture "$WORK/square.png" "vgashow-square"
    press Return
    wait_end "vgashow with square pixels after a key"
    expect_status 0 "vgashow with square pixels after a key" "$win"

    # PCXKIT_SCALE=integer keeps whole multiples: 400 x 600 holds 320 x 240 once, 40 columns of
    # black beside it and 180 rows above.
    win=$(fresh_dir integer-window) || exit 1
    cp "$ref/TEST256.PCX" "$win/"
    start_window "$win" "$BIN/vgashow" PCXKIT_SCALE=integer
    xdotool windowsize "$WID" 400 600
    shown "$shot" 320 240 "$WORK/integer-picture.png"
    framed "$WORK/integer-picture.png" 400 600 40 180 "$WORK/integer.png"
    expect_size 400 600 "vgashow with whole multiples made tall"
    expect_picture "$WORK/integer.png" "vgashow-integer-tall"
    press Return
    wait_end "vgashow with whole multiples after a key"
    expect_status 0 "vgashow with whole multiples after a key" "$win"
    say "scaled: mode 13h is shown 4:3 filling the window, the full-screen keys taken, filtered down in a small window, square or at whole multiples when asked"
}

# Text mode in a window: VESAINFO without VESA says so in text mode (640 x 400, shown 640 x 480),
# then shows its picture in mode 13h in the same window, twice 320 x 240. Hidden and shown again
# while it waits, the window is drawn again though the screen did not change.
case_textmode() {
    need_build "$BIN/vesainfo" "$SCALER"
    local ref win
    ref=$(fresh_dir text-headless COLOR256.PCX) || exit 1
    run_headless "$ref" "$BIN/vesainfo" "enter enter" PCXKIT_ADAPTER=vga ||
        fail "vesainfo headless: exit status $?"
    read -r w h <<<"$(picture_size "$ref/shots/001.png")"
    [[ "$w x $h" == "640 x 400" ]] || fail "vesainfo headless: the text screen is ${w}x${h}, expected 640x400"
    shown "$ref/shots/001.png" 640 480 "$WORK/text-screen.png"
    shown "$ref/shots/002.png" 640 480 "$WORK/text-mode13.png"

    win=$(fresh_dir text-window COLOR256.PCX) || exit 1
    start_window "$win" "$BIN/vesainfo" PCXKIT_ADAPTER=vga
    expect_size 640 480 "vesainfo's text screen"
    expect_picture "$WORK/text-screen.png" "vesainfo-text"
    # The cursor blinks where the program waits: lit, the screen differs from the headless one
    # (which shows no cursor) by the underline alone, two lines of one cell made 2.4 tall.
    local i n lit=""
    for ((i = 0; i < SETTLE_TENTHS; ++i)); do
        capture "$WORK/shot.png"
        n=$(differing_pixels "$WORK/shot.png" "$WORK/text-screen.png")
        if ((n > 0 && n <= 8 * 4)); then lit=1; break; fi
        sleep 0.05
    done
    [[ -n "$lit" ]] || fail "vesainfo-text: no blinking cursor was seen ($n pixels differ)"
    press Return
    expect_picture "$WORK/text-mode13.png" "vesainfo-mode13"
    xdotool windowunmap --sync "$WID" >/dev/null 2>&1
    sleep 0.3
    xdotool windowmap --sync "$WID" >/dev/null 2>&1
    expect_picture "$WORK/text-mode13.png" "vesainfo-mode13 shown again"
    press Return
    wait_end "vesainfo after two keys"
    expect_status 0 "vesainfo after two keys" "$win"
    cmp -s "$ref/stdout.txt" "$win/stdout.txt" ||
        fail "vesainfo: the console text in a window differs from the headless run's"
    say "textmode: the text screen, its cursor blinking, and mode 13h both fill the window 4:3, and it is drawn again once shown"
}

# Keys typed at the window reach the BIOS keyboard buffer as the BIOS stores them: scan code and
# character, with shift, ctrl and alt, and the keys that have no character.
case_keys() {
    need_build "$PROBE"
    local dir
    dir=$(fresh_dir keys) || exit 1
    start_window "$dir" "$PROBE"
    local key
    # Alt+F4 is only a key here: closing by it is the window manager's, and Xvfb runs none.
    for key in a shift+a ctrl+a alt+x 7 Return Tab BackSpace space F1 shift+F1 alt+F4 Up Escape; do
        press "$key"
    done
    wait_end "the key probe after Esc"
    expect_status 0 "the key probe after Esc" "$dir"
    local want got
    want=$(echo ready; printf 'key %s\n' 1E61 1E41 1E01 2D00 0837 1C0D 0F09 0E08 3920 3B00 5400 6B00 4800 011B)
    got=$(tr -d '\r' <"$dir/stdout.txt")
    [[ "$got" == "$want" ]] || fail "keys: the buffer got
$got
expected
$want"
    grep -q "exit chain ran, code 0" "$dir/EXITED.TXT" 2>/dev/null ||
        fail "keys: the exit chain did not run when the probe ended at Esc"
    say "keys: every key reached the buffer with its scan code and character"
}

# Closing the window the way a window manager does ends the program at once with status 0, the
# exit chain run and nothing half-written left behind.
case_close() {
    need_build "$BIN/vesacopy" "$PROBE"
    [[ -x "$CLOSER" ]] || skip "the close helper was not built (no Xlib headers)"
    local dir
    dir=$(fresh_dir close-probe) || exit 1
    start_window "$dir" "$PROBE"
    "$CLOSER" "$WID" || fail "the close request could not be sent"
    wait_end "the key probe after a close request"
    expect_status 0 "the key probe after a close request" "$dir"
    grep -q "exit chain ran, code 0" "$dir/EXITED.TXT" 2>/dev/null ||
        fail "close: the exit chain did not run when the window was closed"

    # At VESACOPY's prompt, its picture decoded through the swap file: nothing written, no
    # swap file left.
    dir=$(fresh_dir close-vesacopy COLOR256.PCX) || exit 1
    start_window "$dir" "$BIN/vesacopy" PCXKIT_HEAP=100000
    sleep 0.5
    "$CLOSER" "$WID" || fail "the close request could not be sent"
    wait_end "vesacopy after a close request"
    expect_status 0 "vesacopy after a close request" "$dir"
    [[ ! -e "$dir/TESTVESA.PCX" ]] || fail "close: vesacopy wrote TESTVESA.PCX though closed at its prompt"
    compgen -G "$dir/*.\$\$\$" >/dev/null && fail "close: vesacopy left its swap file behind"
    [[ ! -s "$dir/stderr.txt" ]] || fail "close: vesacopy complained: $(head -c 400 "$dir/stderr.txt")"
    say "close: a close request ends the program with status 0 and runs the exit chain"
}

# The window destroyed by another client (xdotool windowclose) ends the program as closing it
# does, instead of killing it with an X error before the exit chain runs.
case_destroyed() {
    need_build "$PROBE"
    local dir
    dir=$(fresh_dir destroyed) || exit 1
    start_window "$dir" "$PROBE"
    xdotool windowclose "$WID" 2>/dev/null
    wait_end "the key probe after its window was destroyed"
    expect_status 0 "the key probe after its window was destroyed" "$dir"
    grep -q "exit chain ran, code 0" "$dir/EXITED.TXT" 2>/dev/null ||
        fail "destroyed: the exit chain did not run when the window was destroyed"
    say "destroyed: a destroyed window ends the program like a close"
}

# Mean brightness of the part of PALDEMO's 1024 x 768 screen that holds the grid, 0 to 1.
grid_brightness() {
    convert "$1" -crop 720x715+0+0 +repage -colorspace gray -format '%[fx:mean]' info: 2>/dev/null
}

# PALDEMO's fade seen in the window: captures taken while the program polls the retrace show
# the grid at several brightnesses between full and black, not a jump from one to the other.
# Closing the window during the fade ends the program as at a key wait.
case_fade() {
    need_build "$BIN/paldemo"
    need_tools xwd
    local dir
    dir=$(fresh_dir fade) || exit 1
    start_window "$dir" "$BIN/paldemo"
    local i
    for ((i = 1; i < PALDEMO_KEYS_BEFORE_FADE; ++i)); do press space; done
    capture "$WORK/full.png"
    local full
    full=$(grid_brightness "$WORK/full.png")
    awk -v f="$full" 'BEGIN { exit !(f > 0.05) }' || fail "fade: the grid is dark before the fade ($full)"

    xdotool key space
    local n=0
    mkdir -p "$WORK/fade"
    while kill -0 "$PID" 2>/dev/null && ((n < 200)); do
        xwd -silent -id "$WID" -out "$WORK/fade/$(printf %03d $n).xwd" 2>/dev/null || break
        n=$((n + 1))
    done
    # Every capture reads the whole window back through the X server, and the program's frames
    # wait behind them: under the sanitizers the fade can then outlast the captures by far.
    wait_end "paldemo after its fade" "$FADE_END_TENTHS"
    expect_status 0 "paldemo after its fade" "$dir"

    local levels f
    levels=$(for f in "$WORK"/fade/*.xwd; do grid_brightness "$f"; echo; done |
        awk -v full="$full" 'NF && $1 > 0.1 * full && $1 < 0.9 * full { printf "%.3f\n", $1 }' |
        sort -u | wc -l)
    ((levels >= 2)) ||
        fail "fade: $n captures during the fade show $levels brightness levels between full and black, expected several"
    say "fade: $n captures during the fade, $levels distinct brightness levels on the way"

    # Closing while the program polls the retrace.
    dir=$(fresh_dir fade-close) || exit 1
    start_window "$dir" "$BIN/paldemo"
    for ((i = 0; i < PALDEMO_KEYS_BEFORE_FADE; ++i)); do press space; done
    if [[ -x "$CLOSER" ]]; then
        "$CLOSER" "$WID" || fail "the close request could not be sent"
        wait_end "paldemo closed during its fade"
        expect_status 0 "paldemo closed during its fade" "$dir"
        say "fade: closing the window during the fade ends paldemo with status 0"
    else
        # Every capture reads the whole window back through the X server, and the program's frames
    # wait behind them: under the sanitizers the fade can then outlast the captures by far.
    wait_end "paldemo after its fade" "$FADE_END_TENTHS"
    fi
}

# --- Running the cases -----------------------------------------------------------------------

# The X server goes away under a program in a window (a server of this case's own): the program
# says so in one line and ends with status 2, its exit chain run, no temporary left and the
# files it had written earlier whole.
case_gone() {
    need_build "$BIN/vgacopy" "$BIN/vgashow" "$PROBE"
    local ref win probe server display i
    ref=$(fresh_dir gone-headless COLOR256.PCX) || exit 1
    win=$(fresh_dir gone-window COLOR256.PCX) || exit 1
    vgashow_dirs "$ref" "$win"
    probe=$(fresh_dir gone-probe) || exit 1
    for program in "$BIN/vgacopy" "$BIN/vgashow" "$PROBE"; do
        local dir=$win
        [[ "$program" == "$PROBE" ]] && dir=$probe
        Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
        server=$!
        for ((i = 0; i < APPEAR_TENTHS; ++i)); do
            display=$(cat "$WORK/display" 2>/dev/null)
            [[ -n "$display" ]] && break
            sleep 0.1
        done
        [[ -n "$display" ]] || fail "gone: a second X server did not start"
        DISPLAY=":$display" start_window "$dir" "$program"
        kill "$server"
        wait "$server" 2>/dev/null
        rm -f "$WORK/display"
        display=""
        wait_end "$(basename "$program") after its display went away"
        expect_status 2 "$(basename "$program") after its display went away" "$dir"
        [[ $(wc -l <"$dir/stderr.txt") == 1 ]] && grep -q "the display went away" "$dir/stderr.txt" ||
            fail "gone: $(basename "$program") did not say in one line why it ended: $(head -c 400 "$dir/stderr.txt")"
    done
    cmp -s "$ref/TEST256.PCX" "$win/TEST256.PCX" || fail "gone: TEST256.PCX written earlier was not left whole"
    compgen -G "$win/*.\$\$\$" >/dev/null && fail "gone: a temporary was left: $(ls "$win")"
    grep -q "exit chain ran" "$probe/EXITED.TXT" 2>/dev/null ||
        fail "gone: the exit chain did not run when the display went away"
    say "gone: a program whose display goes away says so and ends, its files in order"
}

# SIGTERM ends a program in a window as closing it does, exit chain and all, with the signal's
# status.
case_signal() {
    need_build "$PROBE"
    local dir
    dir=$(fresh_dir signal) || exit 1
    start_window "$dir" "$PROBE"
    kill -TERM "$PID"
    wait_end "the key probe after SIGTERM"
    expect_status 143 "the key probe after SIGTERM" "$dir"
    grep -q "exit chain ran" "$dir/EXITED.TXT" 2>/dev/null ||
        fail "signal: the exit chain did not run on SIGTERM"
    say "signal: SIGTERM ends a program in a window through its exit chain"
}

# A DOS program that ends in a window leaves its last text screen up until a key, so its last
# lines can be read; the close button ends the wait too.
case_stay() {
    need_build "$BIN/vgacopy" "$BIN/vgashow"
    local ref win dir
    ref=$(fresh_dir stay-headless COLOR256.PCX) || exit 1
    win=$(fresh_dir stay-window) || exit 1
    vgashow_dirs "$ref" "$win"
    start_window "$win" "$BIN/vgashow" PCXKIT_STAY=1
    press Return
    sleep 1
    kill -0 "$PID" 2>/dev/null || fail "stay: vgashow ended with its window instead of leaving it up"
    xdotool search --onlyvisible --name "^VGASHOW \(ended: press a key\)\$" >/dev/null 2>&1 ||
        fail "stay: the ended program's window does not say it waits for a key"
    press space
    wait_end "vgashow after a key at its last screen"
    expect_status 0 "vgashow after a key at its last screen" "$win"

    dir=$(fresh_dir stay-close) || exit 1
    cp "$ref/TEST256.PCX" "$dir/"
    start_window "$dir" "$BIN/vgashow" PCXKIT_STAY=1
    press Return
    sleep 1
    kill -0 "$PID" 2>/dev/null || fail "stay: vgashow ended with its window instead of leaving it up"
    if [[ -x "$CLOSER" ]]; then
        "$CLOSER" "$WID" || fail "stay: the close request could not be sent"
    else
        xdotool windowclose "$WID" 2>/dev/null
    fi
    wait_end "vgashow closed at its last screen"
    expect_status 0 "vgashow closed at its last screen" "$dir"
    say "stay: an ended program's last screen stays until a key or the close button"
}

# The part of the window where two captures differ, as W H X Y ("0 0 0 0" when they do not).
difference_box() {
    local box
    box=$(convert "$1" "$2" -compose difference -composite -threshold 0 -trim \
        -format '%w %h %X %Y' info: 2>/dev/null) || { echo "0 0 0 0"; return; }
    box=${box//+/}
    # Trimmed down to nothing, ImageMagick leaves one pixel of a cleared page.
    if [[ $(differing_pixels "$1" "$2") == 0 ]]; then echo "0 0 0 0"; else echo "$box"; fi
}

# Captures the window into OUT until two captures in a row agree (the window has settled), and
# until it differs from DIFFERENT_FROM when that is given.
settled() {
    local out=$1 other=${2:-} what=$3 prev="$WORK/settle.png" i
    capture "$prev"
    for ((i = 0; i < SETTLE_TENTHS; ++i)); do
        sleep 0.1
        capture "$out"
        if [[ $(differing_pixels "$out" "$prev") == 0 ]] &&
            [[ -z "$other" || $(differing_pixels "$out" "$other") != 0 ]]; then
            return 0
        fi
        cp "$out" "$prev"
    done
    fail "$what: the window did not settle to a new picture"
}

# Fails unless the box W H X Y lies within a square of SIZE around the point PX, PY.
expect_box_near() {
    local box=$1 px=$2 py=$3 size=$4 what=$5 w h x y
    read -r w h x y <<<"$box"
    ((w > 0 && w <= size && h <= size && x >= px - size && x <= px + size && y >= py - size &&
        y <= py + size)) || fail "$what: the change is ${w}x${h} at $x,$y, expected an arrow's near $px,$py"
}

# Lookit draws its own arrow where the host's pointer is: held at the edge as the pointer
# leaves and hidden once it is out, so no second arrow stays behind. Another window taking the
# focus draws Lookit's active window (the About box) in inactive colours; the focus back, it is
# as it was.
case_lookit() {
    need_build "$BIN/lookit"
    need_tools xlogo
    local dir
    dir=$(fresh_dir lookit COLOR256.PCX) || exit 1
    WINDOW_TITLE=Lookit start_window "$dir" "$BIN/lookit"
    local inside="$WORK/inside.png" edge="$WORK/edge.png" out="$WORK/out.png" box
    xdotool mousemove --window "$WID" 500 400
    settled "$inside" "" "lookit with the pointer inside"
    xdotool mousemove --window "$WID" 1 400
    settled "$edge" "$inside" "lookit with the pointer at the edge"
    # Leaving: the pointer at the screen's corner, outside the centred window.
    xdotool mousemove 0 0
    settled "$out" "$edge" "lookit with the pointer gone"
    box=$(difference_box "$edge" "$out")
    expect_box_near "$box" 1 400 32 "lookit, the pointer leaving at the edge"
    # Nothing else of its arrow is left: from the first capture, only the arrow inside went.
    box=$(difference_box "$inside" "$out")
    expect_box_near "$box" 500 400 32 "lookit, the pointer gone"
    say "lookit: its arrow follows the pointer to the edge and is hidden once the pointer leaves"

    xlogo -geometry 100x100+0+0 >/dev/null 2>&1 &
    local logo=$! other="" i
    for ((i = 0; i < APPEAR_TENTHS; ++i)); do
        other=$(xdotool search --onlyvisible --class xlogo 2>/dev/null | head -n 1)
        [[ -n "$other" ]] && break
        sleep 0.1
    done
    [[ -n "$other" ]] || { kill "$logo"; fail "lookit: the other window (xlogo) did not appear"; }
    timeout 5 xdotool windowfocus --sync "$other" >/dev/null 2>&1
    local unfocused="$WORK/unfocused.png" back="$WORK/back.png" w h
    settled "$unfocused" "$out" "lookit without the focus"
    read -r w h _ _ <<<"$(difference_box "$out" "$unfocused")"
    ((h < GH / 2)) || { kill "$logo"; fail "lookit without the focus: ${w}x${h} changed, expected its captions"; }
    timeout 5 xdotool windowfocus --sync "$WID" >/dev/null 2>&1
    kill "$logo" 2>/dev/null
    wait "$logo" 2>/dev/null
    expect_picture "$out" "lookit with the focus back"
    say "lookit: without the focus its active window (the About box) is drawn in inactive colours (${w}x${h} changed), and active again with it"
    "$CLOSER" "$WID" 2>/dev/null || xdotool windowclose "$WID" 2>/dev/null
    wait_end "lookit after a close request"
    expect_status 0 "lookit after a close request" "$dir"
}

# --- With a window manager ------------------------------------------------------------------

# Full screen and maximising are the window manager's to carry out: these cases start a light
# one (Openbox) on their own X server, with a key of its own for maximise as a desktop has.
start_wm() {
    command -v openbox >/dev/null 2>&1 || skip "openbox is not installed (scripts/deps.sh test): the full-screen and maximised geometry need a window manager"
    cat >"$WORK/rc.xml" <<'XML' || fail "cannot write the window manager's settings"
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard>
    <keybind key="W-Up"><action name="ToggleMaximize"/></keybind>
  </keyboard>
</openbox_config>
XML
    # Openbox runs its startup command once it manages the screen: the cases begin then.
    openbox --sm-disable --config-file "$WORK/rc.xml" --startup "touch $WORK/wm-ready" \
        >"$WORK/wm.txt" 2>&1 &
    WM_PID=$!
    local i
    for ((i = 0; i < APPEAR_TENTHS; ++i)); do
        [[ -e "$WORK/wm-ready" ]] && return 0
        kill -0 "$WM_PID" 2>/dev/null || break
        sleep 0.1
    done
    fail "the window manager did not start: $(head -c 400 "$WORK/wm.txt")"
}

# The window's place and size, given a moment to become that (a manager moves windows in its
# own time).
expect_geometry() {
    local x=$1 y=$2 w=$3 h=$4 what=$5 i
    for ((i = 0; i < SETTLE_TENTHS; ++i)); do
        window_geometry
        [[ "$GX $GY $GW $GH" == "$x $y $w $h" ]] && return 0
        sleep 0.1
    done
    fail "$what: the window is ${GW}x${GH} at $GX,$GY, expected ${w}x${h} at $x,$y"
}

# Alt+Enter and F11 make the window cover the screen, mode 13h's 4:3 picture filling it across
# with black bars above and below only; pressed again, the window is back at its size and place.
# PCXKIT_FULLSCREEN=1 starts so.
case_fullscreen() {
    need_build "$BIN/vgacopy" "$BIN/vgashow" "$SCALER"
    start_wm
    local ref win sw sh
    ref=$(fresh_dir full-headless COLOR256.PCX) || exit 1
    win=$(fresh_dir full-window) || exit 1
    vgashow_dirs "$ref" "$win"
    local shot="$ref/shots/001.png"
    sw=${X_SCREEN%%x*}
    sh=${X_SCREEN#*x}
    sh=${sh%%x*}
    # 4:3 on the screen: as wide as the screen, as tall as that width makes it, centred.
    local fh=$((sw * 3 / 4))
    ((fh <= sh)) || fail "the check's screen must be at most 4:3"
    shown "$shot" "$sw" "$fh" "$WORK/full-picture.png"
    framed "$WORK/full-picture.png" "$sw" "$sh" 0 $(((sh - fh) / 2)) "$WORK/full.png"
    shown "$shot" 960 720 "$WORK/windowed.png"

    start_window "$win" "$BIN/vgashow"
    expect_size 960 720 "vgashow under a window manager"
    expect_picture "$WORK/windowed.png" "vgashow under a window manager"
    local x0 y0 key
    window_geometry
    x0=$GX y0=$GY
    for key in F11 alt+Return; do
        press "$key"
        expect_geometry 0 0 "$sw" "$sh" "vgashow after $key"
        expect_picture "$WORK/full.png" "vgashow full screen by $key"
        press "$key"
        expect_geometry "$x0" "$y0" 960 720 "vgashow after $key again"
        expect_picture "$WORK/windowed.png" "vgashow back from full screen by $key"
    done
    kill -0 "$PID" 2>/dev/null || fail "vgashow ended on a key the window takes for itself"
    press Return
    wait_end "vgashow after a key"
    expect_status 0 "vgashow after a key" "$win"

    win=$(fresh_dir full-start) || exit 1
    cp "$ref/TEST256.PCX" "$win/"
    start_window "$win" "$BIN/vgashow" PCXKIT_FULLSCREEN=1
    expect_geometry 0 0 "$sw" "$sh" "vgashow started with PCXKIT_FULLSCREEN=1"
    expect_picture "$WORK/full.png" "vgashow started full screen"
    press F11
    expect_size 960 720 "vgashow started full screen, after F11"
    expect_picture "$WORK/windowed.png" "vgashow started full screen, back in a window"
    press Return
    wait_end "vgashow started full screen, after a key"
    expect_status 0 "vgashow started full screen, after a key" "$win"
    say "fullscreen: F11 and Alt+Enter cover the screen with the picture 4:3 and return the window to its place; PCXKIT_FULLSCREEN=1 starts so"
}

# Maximised by the window manager, the window shows the picture filling it (not at its first
# size in a sea of black); PCXKIT_SCALE=integer keeps whole multiples in the larger window.
case_maximised() {
    need_build "$BIN/vgacopy" "$BIN/vgashow" "$SCALER"
    start_wm
    local ref win shot scale mode
    ref=$(fresh_dir max-headless COLOR256.PCX) || exit 1
    win=$(fresh_dir max-window) || exit 1
    vgashow_dirs "$ref" "$win"
    shot="$ref/shots/001.png"
    for scale in sharp integer; do
        start_window "$win" "$BIN/vgashow" PCXKIT_SCALE="$scale"
        # Four times 320 x 240 fits four fifths of this screen.
        expect_size 1280 960 "vgashow ($scale)"
        xdotool key super+Up || fail "xdotool could not send super+Up"
        local i
        for ((i = 0; i < SETTLE_TENTHS; ++i)); do
            window_geometry
            ((GW > 1280 && GH > 960)) && break
            sleep 0.1
        done
        ((GW > 1280 && GH > 960)) || fail "vgashow ($scale): the window manager did not maximise it (${GW}x${GH})"
        # The picture's 4:3 within the maximised window: as large as fits, or the largest whole
        # multiple of 320 x 240 that fits.
        local pw ph
        if [[ "$scale" == sharp ]]; then
            pw=$GW ph=$((GW * 3 / 4))
            if ((ph > GH)); then ph=$GH pw=$((GH * 4 / 3)); fi
        else
            local s=$((GW / 320 < GH / 240 ? GW / 320 : GH / 240))
            pw=$((320 * s)) ph=$((240 * s))
        fi
        shown "$shot" "$pw" "$ph" "$WORK/max-picture.png"
        framed "$WORK/max-picture.png" "$GW" "$GH" $(((GW - pw) / 2)) $(((GH - ph) / 2)) "$WORK/max.png"
        expect_picture "$WORK/max.png" "vgashow maximised ($scale, ${pw}x${ph} in ${GW}x${GH})"
        say "maximised: $scale shows the picture as ${pw}x${ph} in the ${GW}x${GH} window"
        press Return
        wait_end "vgashow maximised ($scale), after a key"
        expect_status 0 "vgashow maximised ($scale), after a key" "$win"
    done

    # Lookit's 1024 x 768 desktop opens at its own size here, then fills the maximised window
    # as sharply as the scaler makes it, the pointer kept out of the window (its arrow hidden).
    need_build "$BIN/lookit"
    win=$(fresh_dir max-lookit COLOR256.PCX) || exit 1
    WINDOW_TITLE=Lookit start_window "$win" "$BIN/lookit"
    expect_size 1024 768 "lookit"
    xdotool mousemove 0 0
    settled "$WORK/lookit-1.png" "" "lookit at its own size"
    xdotool key super+Up || fail "xdotool could not send super+Up"
    for ((i = 0; i < SETTLE_TENTHS; ++i)); do
        window_geometry
        ((GW > 1024 && GH > 768)) && break
        sleep 0.1
    done
    ((GW > 1024 && GH > 768)) || fail "lookit: the window manager did not maximise it (${GW}x${GH})"
    xdotool mousemove 0 0
    local pw=$GW ph=$((GW * 3 / 4))
    if ((ph > GH)); then ph=$GH pw=$((GH * 4 / 3)); fi
    shown "$WORK/lookit-1.png" "$pw" "$ph" "$WORK/lookit-picture.png"
    framed "$WORK/lookit-picture.png" "$GW" "$GH" $(((GW - pw) / 2)) $(((GH - ph) / 2)) "$WORK/lookit-max.png"
    expect_picture "$WORK/lookit-max.png" "lookit maximised (${pw}x${ph} in ${GW}x${GH})"
    say "maximised: Lookit's 1024x768 desktop fills the ${GW}x${GH} window as ${pw}x${ph}"
    "$CLOSER" "$WID" 2>/dev/null || xdotool windowclose "$WID" 2>/dev/null
    wait_end "lookit maximised, after a close request"
    expect_status 0 "lookit maximised, after a close request" "$win"
}

readonly ALL_CASES="nodisplay picture scaled textmode keys close destroyed fade gone signal stay lookit fullscreen maximised"

main() {
    local which=${1:-}
    [[ -n "$which" ]] || { echo "Usage: $0 CASE (one of: $ALL_CASES, or all)" >&2; exit 2; }
    if [[ "$which" == all ]]; then
        local c rc worst=0
        for c in $ALL_CASES; do
            "$0" "$c"
            rc=$?
            ((rc == 1 || (rc != 0 && rc != SKIP))) && worst=1
        done
        exit "$worst"
    fi
    [[ " $ALL_CASES " == *" $which "* ]] || { echo "window_check: no case '$which'" >&2; exit 2; }

    if [[ "$which" != nodisplay && -z "${PCXKIT_WINDOW_INSIDE:-}" ]]; then
        need_tools xvfb-run Xvfb xauth xdotool import convert compare identify cmp
        # Each case gets its own X server (with no window manager unless the case starts one), the screen 24 bits deep so
        # colours arrive exactly. Displays from :400 up are these checks' own (CTest runs them
        # one at a time), so no other test's server starts on the same one while xvfb-run looks
        # for a free number.
        local screen=$X_SCREEN
        [[ "$which" == maximised ]] && screen=$MAX_SCREEN
        PCXKIT_WINDOW_INSIDE=1 exec xvfb-run -a -n 400 -s "-screen 0 $screen -nolisten tcp" "$0" "$which"
    fi
    [[ "$which" == nodisplay ]] && need_tools timeout

    WORK=$(mktemp -d "${TMPDIR:-/tmp}/window_check.XXXXXX") || fail "cannot make a scratch directory"
    trap cleanup EXIT
    "case_$which"
}

main "$@"
