#!/usr/bin/env bash
# The window's main road, walked as a user walks it, on a real X display: an X server without a screen (Xvfb) with a
# window manager (openbox), the release program, and real key events (xdotool, through the X test extension). It
# opens a source, runs the updater that QlLU.ini names (at start-up and through Help > Check Live Update), types,
# saves with Ctrl+S, opens the Windows dialog through Window > Windows .., opens the source view's own menu with
# Shift+F10 and leaves it through Properties, builds with F7, and debugs the build on the simulator: F11 (the reset
# that opens the session), Step Into, Step Over, a name typed into Watch 1, Reset, PC to Cursor, a breakpoint with
# F9, the Breakpoints dialog, Remove All, Fill RAM and Search Lable from the Debug menu, Alt+8 showing and hiding the
# Disassembly bar, Go twice, Stop Debugging. It then converts the built program to Intel HEX through Tools > Output
# .HEX, offers it to the emulator with F8 (with no emulator the message says so), writes its ROM netlist through
# Tools > .SIL, stores the E.V. clock through Option > E.V. Clock Control, starts a writer program through Tools >
# Swift Writer, makes LCD models through Tools > LCD Edit (a new model, one dot set with a click, saved through OK
# and the save prompt) and Tools > BMP Edit (a picture the test draws, one dark region clicked into a plane, saved),
# opens the File menu with Alt+F and closes it with Escape, builds a source with errors (the build goes to the first,
# F4 to the next), finds a word with Ctrl+F and replaces one with Ctrl+H, searches the work folder with the Standard
# toolbar's Find in Files, clicks the Standard toolbar's Save button and hides the Output bar with Alt+2, closes the
# document window through the File menu and answers the save question, quits through File > Exit and through the
# window manager's close, and opens a binary file as a dump through File > Open. After each step it checks
# what the step wrote (the source, the build's message file, the HEX, netlist and LCD model files, the settings, the
# updater's arguments, the exit status, the recent list in K7ASM.IN2) and saves a screenshot under the output folder.
# Then it builds a source without a code-option block with F7 (the block the build writes; the message and the caret
# on the JMP's line as the file now holds it), pastes two lines that another X client (xclip) holds on the
# clipboard, and debugs a copy of the example project without its block after its first F7 (the arrow on JMP
# start, F9 refused on a data line), each file saved with its own LF line ends; it runs the bundled example with Go
# on the settings a fresh program folder has (no message box comes, the Run window shows the example's LCD), and
# takes the Code Option dialog that F7 shows for a source without a code-option block with OK, which writes the
# block. At the end, in one run, it gives names that hold blanks, accents and CJK characters to the real file
# dialogs of File > Open, Save As, Open Project, the image tools, LCD Edit, BMP Edit and Find in Files. Last, it opens
# a source whose name is not valid UTF-8 through the line under File > Open's list that names it, and builds it.
# It also prints how long the window took to appear and how long F7 took to report "Success".
#
# scripts/main_road_test.sh [program [output folder]]    (defaults: out/bin/k7asm, out/main_road)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="$(realpath "${1:-$root/out/bin/k7asm}")"
outdir="${2:-$root/out/main_road}"
case "$(realpath -m "$outdir")" in
/ | "$root" | "$HOME") echo "main road: $outdir is no folder of the test's own" >&2; exit 1 ;;
esac
rm -rf "$outdir"
mkdir -p "$outdir"
outdir="$(realpath "$outdir")"

# ---- what this test starts, and its cleanup on every exit ------------------------------------------------------
xvfb_pid=""
wm_pid=""
app_pid=""
cleanup() {
    local status=$?
    for pid in "$app_pid" "$wm_pid" "$xvfb_pid"; do
        if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    if [ "$status" -ne 0 ]; then
        echo "main road: FAILED (screenshots and the program's output in $outdir)" >&2
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
    echo "main road: $* (active window: $(xdotool getactivewindow 2>/dev/null), message box: ${box_window:-none})" >&2
    shot "failure" || true
    exit 1
}

# Milliseconds of the wall clock, from bash's own clock (no process started).
now_ms() { local t=${EPOCHREALTIME/[.,]/}; echo $((t / 1000)); }

# Polls a condition (a command) every 50 ms until it holds; fails with the description after the time (seconds).
# Each poll starts the condition's programs (xdotool, xprop...): polling more often only takes processor time
# from whatever runs beside the road.
wait_for() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$(( ${EPOCHREALTIME/[.,]/} / 1000 + seconds * 1000 ))
    until "$@"; do
        if [ $(( ${EPOCHREALTIME/[.,]/} / 1000 )) -ge "$deadline" ]; then
            fail "timed out waiting for $what"
        fi
        sleep 0.05
    done
}

step=0
shot() {
    step=$((step + 1))
    import -display "$DISPLAY" -window root "$(printf '%s/%02d_%s.png' "$outdir" "$step" "$1")"
}

# ---- the display and the window manager -------------------------------------------------------------------------
for tool in Xvfb openbox xdotool xprop import convert compare; do
    command -v "$tool" >/dev/null || { echo "main road: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
[ -x "$program" ] || { echo "main road: no program at $program" >&2; exit 1; }

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$outdir/display" 2>"$outdir/xvfb.log" &
xvfb_pid=$!
display_known() { [ -s "$outdir/display" ]; }
wait_for 10 "the X server" display_known
export DISPLAY=":$(head -n1 "$outdir/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

openbox --sm-disable >"$outdir/openbox.log" 2>&1 &
wm_pid=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 10 "the window manager" wm_running

# ---- a program folder and a source of the test's own ------------------------------------------------------------
# The program writes its settings into its own folder: it runs from a copy, so that the build tree's stays as it
# was. The version key matches the program's (no readme is opened) and the message file is on, so that each
# build leaves its result in NAME.ERR as the Build pane shows it.
progdir="$outdir/program"
cp -a "$(dirname "$program")" "$progdir"
rm -f "$progdir/K7ASM.INI" "$progdir/K7ASM.IN2"
printf '[INI]\nVERSION=k7asm\nREPORT=1\n' >"$progdir/K7ASM.INI"
# The .SIL netlist (section 3f) needs a cell width; Tools > Swift Writer starts the writer program that
# SWIFT_WRITER names: a script that writes its arguments into a file of the test's own, one per line.
printf 'SIL=8\n' >>"$progdir/K7ASM.INI"
writer_args="$outdir/writer_args"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s"\n' "$writer_args" >"$outdir/writer.sh"
chmod +x "$outdir/writer.sh"
printf 'SWIFT_WRITER=%s\n' "$outdir/writer.sh" >>"$progdir/K7ASM.INI"
# The updater that QlLU.ini names: a script that adds a line with the count of its arguments and each argument in
# brackets to a file of the test's own, one line per run.
updater_calls="$outdir/updater_calls"
cat >"$progdir/updater.sh" <<EOF_UPDATER
#!/bin/sh
line="args=\$#"
for arg in "\$@"; do line="\$line [\$arg]"; done
printf '%s\n' "\$line" >>'$updater_calls'
EOF_UPDATER
chmod +x "$progdir/updater.sh"
live_update_ini() { printf '[General]\nAppName=updater.sh\nAutoRun=%s\n' "$1" >"$progdir/QlLU.ini"; }
live_update_ini 1
work="$outdir/work"
mkdir -p "$work"
cp "$root/examples/DEMO7077.ASM" "$root/examples/DEMODEFS.INC" "$work/"
source_file="$work/DEMO7077.ASM"
err_file="$work/DEMO7077.ERR"

run=0
start_program() {
    run=$((run + 1))
    (cd "$work" && exec "$progdir/k7asm" "$@" >"$outdir/program_$run.out" 2>"$outdir/program_$run.err") &
    app_pid=$!
}
main_window=""
window_shown() {
    main_window="$(xdotool search --onlyvisible --pid "$app_pid" --name 'K7ASM' 2>/dev/null | head -n1)"
    [ -n "$main_window" ]
}
window_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$main_window" ]; }
# Open Project hands the window back before the project has finished opening; F7 pressed then builds the source
# that was active before. The title names the project once it is open: wait for it to name another one.
main_title() { xdotool getwindowname "$main_window" 2>/dev/null; }
project_opened() { window_active && [[ "$(main_title)" == *"{Proj : "* ]] && [ "$(main_title)" != "$title_before_project" ]; }
# A message box: the active window, other than the main window, with the program's caption.
box_window=""
box_active() {
    local w
    w="$(xdotool getactivewindow 2>/dev/null)" || return 1
    [ "$w" != "$main_window" ] && xdotool getwindowname "$w" 2>/dev/null | grep -q '^Quelt Developer Studio' || return 1
    box_window=$w
}
box_gone() { window_active; }
# A dialog of the program by its exact caption, shown and active.
dialog_active() {
    local w
    w="$(xdotool getactivewindow 2>/dev/null)" || return 1
    [ "$w" != "$main_window" ] && [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ]
}
# A menu popup of the program: a visible window of its own other than the main window and with no caption.
menu_open() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$app_pid" '' 2>/dev/null); do
        [ "$w" != "$main_window" ] && [ -z "$(xdotool getwindowname "$w" 2>/dev/null)" ] && return 0
    done
    return 1
}
# Opens a menu of the menu bar with its Alt+letter and waits for its popup.
open_menu() {
    send "alt+$1"
    wait_for 10 "the menu of Alt+$1" menu_open
}
exit_status=""
program_ended() {
    if kill -0 "$app_pid" 2>/dev/null; then
        return 1
    fi
    exit_status=0
    wait "$app_pid" || exit_status=$?
    app_pid=""
    return 0
}

# The source as the editor writes it back: with the file's own LF line ends, its last line ending as the file's
# did. $1: the original file (LF line ends, ending with one); the other arguments: lines appended to it.
expected_source() {
    local original=$1
    shift
    cat "$original"
    local line
    for line in "$@"; do
        printf '%s\n' "$line"
    done
}
holds() { cmp -s "$1" "$2"; }
err_says_success() { [ -f "$err_file" ] && tail -c 7 "$err_file" | grep -q '^Success$'; }
err_written_since() { [ -f "$err_file" ] && [ "$err_file" -nt "$outdir/mark" ]; }
send() { xdotool key --clearmodifiers --delay 30 "$@"; }
type_text() { xdotool type --clearmodifiers --delay 20 "$1"; }

# Starts the program on the source and waits for its window to show and take the keys; window_ms: the time from
# the start until the window showed.
# window_cpu_ms: the processor time the program had used by then (the wall time depends on the machine's load).
window_ms=0
window_cpu_ms=0
cpu_ms() {
    local fields
    read -r -a fields <<<"$(sed 's/.*) //' "/proc/$app_pid/stat")"
    echo $(( (fields[11] + fields[12]) * 1000 / $(getconf CLK_TCK) ))
}
open_window() {
    local t0
    t0=$(now_ms)
    start_program DEMO7077.ASM
    wait_for 15 "the main window" window_shown
    window_ms=$(( $(now_ms) - t0 ))
    window_cpu_ms=$(cpu_ms)
    wait_for 10 "the main window to be active" window_active
    shot "$1"
}

# ---- 1. the window opens on a source ----------------------------------------------------------------------------
original="$outdir/original.asm"
cp "$source_file" "$original"
open_window "opened"
t_window="$window_ms ms ($window_cpu_ms ms of processor time)"

# ---- 1a. the updater: once at start-up with /RunByIDS (AutoRun=1), then Help > Check Live Update with nothing --
updater_says() { [ -f "$updater_calls" ] && [ "$(cat "$updater_calls")" = "$1" ]; }
wait_for 10 "the start-up run of the updater with /RunByIDS" updater_says "args=1 [/RunByIDS]"
# The Help menu opens on its first item, Check Live Update, which has no letter of its own.
open_menu h
shot "help_menu"
send Return
wait_for 10 "Check Live Update to run the updater without arguments" updater_says "$(printf 'args=1 [/RunByIDS]\nargs=0')"
wait_for 10 "the main window to take the keys again" window_active

# ---- 2. typing and Ctrl+S ----------------------------------------------------------------------------------------
typed1="; typed on the road"
send ctrl+End Return
type_text "$typed1"
send ctrl+s
expected_source "$original" "$typed1" >"$outdir/expected_1.asm"
wait_for 10 "Ctrl+S to save the typed line" holds "$source_file" "$outdir/expected_1.asm"
shot "saved"

# ---- 2a. Window > Windows .. opens the Windows dialog, which Escape closes ------------------------------------
# The Window menu lists the one document window and ends with "Windows ..": it opens on the window's item, and the
# next item is "Windows ..".
open_menu w
shot "window_menu"
send Down Return
wait_for 10 "Windows .. to open the Windows dialog" dialog_active "Windows"
shot "windows_dialog"
send Escape
wait_for 10 "the main window to take the keys again" window_active

# ---- 2b. Shift+F10 opens the source view's menu at the caret; its Properties item (R) shows the path --------------
# The program's visible windows; the menu is the one that Shift+F10 adds.
visible_windows() { xdotool search --onlyvisible --pid "$app_pid" '' 2>/dev/null | sort; }
before_menu="$(visible_windows)"
source_menu_opened() { source_menu="$(comm -13 <(echo "$before_menu") <(visible_windows))"; [ -n "$source_menu" ]; }
send shift+F10
wait_for 10 "Shift+F10 to open the source view's menu" source_menu_opened
shot "source_view_menu"
# Properties shows the source's path in the idle popup (a window of its own); the menu goes.
source_menu_gone() {
    local w
    for w in $source_menu; do
        visible_windows | grep -qx "$w" && return 1
    done
    return 0
}
send r
wait_for 10 "the main window to take the keys after Properties" window_active
wait_for 10 "the source view's menu to close after Properties" source_menu_gone
shot "source_view_properties"

# ---- 3. F7 builds the source in the active window ---------------------------------------------------------------
touch "$outdir/mark"
sleep 0.02
rm -f "$err_file" "$work/DEMO7077.QL3"
t1=$(now_ms)
c1=$(cpu_ms)
send F7
wait_for 10 "F7 to report Success" err_says_success
t_build="$(( $(now_ms) - t1 )) ms ($(( $(cpu_ms) - c1 )) ms of processor time)"
[ -s "$work/DEMO7077.QL3" ] || fail "F7 wrote no program file"
shot "built"
# Caps Lock on for a picture of the status bar's CAP pane, then off again.
send Caps_Lock
sleep 0.2
shot "caps_lock"
send Caps_Lock

# ---- 3a. Debugging the built program on the simulator -----------------------------------------------------------
# F11 opens the session (its first command only resets), F11 steps into, F10 steps over, F5 runs the program and
# F5 again breaks it (or, when the simulator stopped the run with its own message first, runs it on), Shift+F5 ends
# the session. After each key the program is still running and the main window keeps the keys; a step brings up
# no message box, a run only the simulator's stop message, which Enter closes.
debug_key() {
    send "$1"
    sleep 0.5
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended after $1"
    if box_active; then
        [ "$3" = "stop message allowed" ] || fail "a message box came up after $1"
        shot "$2_stop_message"
        send Return
    fi
    wait_for 10 "the main window to keep the keys after $1" window_active
    shot "$2"
}
debug_key F11 "debug_session_reset"
debug_key F11 "debug_step_into"
debug_key F10 "debug_step_over"
# ---- 3b. Watch 1: a name typed into its empty row during the session ---------------------------------------------
# The debug layout shows the Watch bar in the bottom row, second after the Output bar (on the 1280 x 1024 screen its
# grid's empty row lies at about (450, 842)); a click on the current row's name opens the name edit, Return takes
# the name and the row shows the value of Count. The name is kept in K7ASM.IN2 (section WATCH_0) at the exit.
shot "debug_bars"
xdotool mousemove --sync 450 842 click 1
sleep 0.3
type_text "Count"
send Return
sleep 0.3
wait_for 10 "the main window to keep the keys after the watch name" window_active
shot "debug_watch_count"
# Ctrl+F5 resets the target; F12 puts the PC at the caret's line (the PC's own); F9 sets a breakpoint there, Alt+F9
# opens the Breakpoints dialog (Escape closes it), Ctrl+Shift+F9 removes every breakpoint.
debug_key ctrl+F5 "debug_reset"
debug_key F12 "debug_pc_to_cursor"
debug_key F9 "debug_breakpoint_set"
send alt+F9
wait_for 10 "Alt+F9 to open the Breakpoints dialog" dialog_active "Breakpoints"
shot "debug_breakpoints_dialog"
send Escape
wait_for 10 "the main window to take the keys again" window_active
debug_key ctrl+shift+F9 "debug_breakpoints_removed"

# ---- 3c. Debug > Fill RAM in the session, Debug > Search Lable after the build -----------------------------------
# "Fill R&AM" is the Debug menu's only A. A zero length brings its message and then the dialog again; a length of 2
# fills the bytes 0x10 and 0x11 with 0x5A. The dialog opens on its start field; Tab selects the next field's text.
open_menu d
send a
wait_for 10 "Debug > Fill RAM to open its dialog" dialog_active "Fill RAM"
shot "fill_ram_dialog"
type_text "10"
send Tab
type_text "0"
send Tab
type_text "5a"
send Return
wait_for 10 "the message of a zero length" box_active
shot "fill_ram_zero_length"
send Return
wait_for 10 "the Fill RAM dialog again" dialog_active "Fill RAM"
send Tab
type_text "2"
send Return
wait_for 10 "the main window to take the keys after Fill RAM" window_active
kill -0 "$app_pid" 2>/dev/null || fail "the program ended after Fill RAM"
shot "fill_ram_done"
# "Search Lable" has no letter: Up in the opened menu wraps to its last item, "LCD Refresh" (the chip has no LCD,
# so "LCD" is off and skipped), and the second Up reaches it. The dialog lists the code labels; the name typed over
# the box's text, Enter shows the label's line.
open_menu d
send Up Up Return
wait_for 10 "Debug > Search Lable to open its dialog" dialog_active "Search Symbol"
shot "search_symbol_dialog"
send ctrl+a
type_text "Main"
send Return
wait_for 10 "the main window to take the keys after Search Lable" window_active
shot "search_label_done"
# Alt+8 shows the Disassembly bar with the listing of the build at the PC, and Alt+8 again hides it.
debug_key alt+8 "debug_disassembly_shown"
debug_key alt+8 "debug_disassembly_hidden"
debug_key F5 "debug_go" "stop message allowed"
debug_key F5 "debug_break" "stop message allowed"
debug_key shift+F5 "debug_session_ended"
# The stops moved the caret to the program's lines: back to the end of the source, where the road types on.
send ctrl+End

# ---- 3d. Tools > Output .HEX converts the built program; a standard reader reads the HEX file --------------------
hex_file="$work/DEMO7077.HEX"
rm -f "$hex_file"
open_menu t
shot "tools_menu"
send h
wait_for 10 "the HEX command's file dialog" dialog_active "Open .BIN / .QL3 file"
shot "hex_file_dialog"
# The dialog offers the program file the build wrote; Enter takes it.
send Return
hex_written() { [ -s "$hex_file" ]; }
wait_for 10 "the HEX file" hex_written
wait_for 10 "the main window to take the keys again" window_active
srec_cat "$hex_file" -Intel -o "$outdir/hex.bin" -binary 2>"$outdir/srec_cat.err" ||
    fail "srec_cat cannot read $hex_file: $(cat "$outdir/srec_cat.err")"
[ -s "$outdir/hex.bin" ] || fail "srec_cat read no data from $hex_file"
shot "hex_written"

# ---- 3e. F8 offers the built program for the emulator; with no emulator on this machine it says so -------------
send F8
wait_for 10 "F8's file dialog" dialog_active "Open .QL3 file"
shot "download_file_dialog"
# The dialog offers the program file the build wrote; Enter takes it, and the connect finds no emulator.
send Return
wait_for 10 "the message that no emulator answered F8" box_active
shot "download_no_emulator"
send Return
wait_for 10 "the main window to take the keys again" window_active

# ---- 3f. Tools > .SIL writes the ROM netlist of the built program; Option > E.V. Clock Control stores the clock ---
sil_file="$work/DEMO7077.SIL"
rm -f "$sil_file"
open_menu t
send s
wait_for 10 "the .SIL command's file dialog" dialog_active "Open .QL3 / .BIN"
shot "sil_file_dialog"
# The dialog offers the program file the build wrote; Enter takes it.
send Return
sil_written() { [ -s "$sil_file" ] && [ "$(tail -n 1 "$sil_file")" = ".eom" ]; }
wait_for 10 "the .SIL file" sil_written
wait_for 10 "the main window to take the keys again" window_active
[ "$(head -n 1 "$sil_file")" = ".macro ROM33L" ] || fail "$sil_file does not start with the ROM33L header"
[ "$(tail -n 2 "$sil_file" | head -n 1)" = "+ ?????/FF" ] || fail "$sil_file has no fill line before .eom"
grep -q '^+ 000/' "$sil_file" || fail "$sil_file has no data line at address 000"
# The E.V. clock: the seventh item of the Option menu; the dialog opens with 500 for a clock setting of 0, and
# Enter takes it.
open_menu o
send Down Down Down Down Down Down Return
wait_for 10 "the Clock Control dialog" dialog_active "Clock Control"
shot "clock_control_dialog"
send Return
wait_for 10 "the main window to take the keys again" window_active
clock_written() { grep -q '^EV_CLOCK=500' "$progdir/K7ASM.IN2" && grep -q '^EV_CLOCK_SEL=0' "$progdir/K7ASM.IN2"; }
wait_for 10 "EV_CLOCK=500 and EV_CLOCK_SEL=0 in K7ASM.IN2" clock_written
# Tools > Swift Writer: the Tools menu's third item from the end ("Swift Writer" has no letter; Up wraps to the
# last item). OK to the question starts the writer with the last image, the chip's name and the writer's FPGA file.
rm -f "$writer_args"
open_menu t
send Up Up Up Return
wait_for 10 "the Swift Writer question" box_active
shot "swift_writer_question"
send Return
writer_ran() { [ -s "$writer_args" ] && [ "$(wc -l <"$writer_args")" = 3 ]; }
wait_for 10 "the writer program with its three arguments" writer_ran
wait_for 10 "the main window to take the keys again" window_active
[ "$(sed -n 2p "$writer_args")" = "QL3P7077" ] || fail "the writer got the chip name $(sed -n 2p "$writer_args")"
case "$(sed -n 3p "$writer_args")" in
*/BIT_FILE/Q3KE_TEST.BIT) ;;
*) fail "the writer got the FPGA file $(sed -n 3p "$writer_args")" ;;
esac

# ---- 3g. Tools > LCD Edit: a new dot-list model with one dot, saved through OK and the save prompt ---------------
# "BMP Edit ..." shares its letter B with ".Byte ROM" above it: the first B makes ".Byte ROM" the current item, the
# second "BMP Edit ...", which Enter then runs. "LCD Edit ...", which has no letter, is the item just above it.
open_tools_item() {
    open_menu t
    send b b "${@:2}"
    shot "$1"
    send Return
}
dialog_window=""
dialog_found() {
    dialog_active "$1" || return 1
    dialog_window="$(xdotool getactivewindow)"
}
# Clicks the left button at a point of the dialog measured from its bottom-left corner. The dialog is a fixed-size
# column whose last row is the grid, flush with the left and bottom margins (9 pixels), so that a cell's place
# is known from the cell size: from the corner, cell column c and row r (counted up from the bottom) of size z
# have their centre at (9 + c*z + z/2, 9 + r*z + z/2).
dialog_height() { xdotool getwindowgeometry --shell "$dialog_window" | sed -n 's/^HEIGHT=//p'; }
click_from_bottom_left() {
    xdotool mousemove --window "$dialog_window" "$1" $(($(dialog_height) - $2)) click 1
}
# The grid's row is as tall as the grid: a new size or zoom has been taken in when the dialog has grown by the
# difference of the grid's heights.
dialog_grown() { [ "$(dialog_height)" = $((dialog_start_height + $1)) ]; }
file_size_is() { [ -f "$1" ] && [ "$(stat -c %s "$1")" = "$2" ]; }
# A spin field reached with Tab takes a new value: everything in it is replaced.
set_next_field() {
    send Tab ctrl+a
    type_text "$1"
}

lcd_file="$work/ROAD.LCD"
rm -f "$lcd_file"
open_tools_item "tools_menu_lcd_edit" Up
wait_for 10 "the LCD editor's file dialog" dialog_active "Open / New .LCD file"
shot "lcd_open_or_new"
# Escape cancels the command: no editor comes, the main window takes the keys again.
send Escape
wait_for 10 "Escape to leave LCD Edit" window_active
open_tools_item "tools_menu_lcd_edit_again" Up
wait_for 10 "the LCD editor's file dialog again" dialog_active "Open / New .LCD file"
# "New" (two Tabs from the file name, past the file type, then Space) starts from the model in memory, an empty one
# here.
send Tab Tab space
wait_for 10 "the LCD Edit dialog" dialog_found "LCD Edit"
dialog_start_height="$(dialog_height)"
# The fields in their order from SEG (which has the focus): X 32, Y 8, then past COM to Zoom 10; Tab once more
# takes the last value in.
send Tab ctrl+a
type_text "32"
set_next_field 8
send Tab
set_next_field 10
send Tab
# The empty model's grid is one pixel tall (X and Y 0), the new one 8 rows of 10 pixels.
wait_for 10 "the grid of 32 x 8 cells at zoom 10" dialog_grown $((8 * 10 - 1))
# Pen SEG 0 COM 0 at the same point: a click on the cell X 3, Y 5 (row 2 counted up from the bottom of 8 rows)
# lights that picture pixel for dot 0.
click_from_bottom_left $((9 + 3 * 10 + 5)) $((9 + 2 * 10 + 5))
sleep 0.2
shot "lcd_edit_one_dot"
# OK is the third control after Simulation Size (MAX COM, the mode combo, OK); Enter would not close the dialog.
send Tab Tab Tab space
wait_for 10 "the save prompt of the LCD model" dialog_active "Save As"
send ctrl+a
type_text "$lcd_file"
shot "lcd_save_prompt"
send Return
# The dot-list form with shift 5: the 24-byte header, the word 0, the count 8192 in 16 bits, 8191 empty dots of
# two bytes, and dot 0's list: the class record (tag, schema, name length, "CDWordArray"), the count 1 and one
# pixel word: 24 + 4 + 2 + 8191 * 2 + 17 + 2 + 4 = 16435 bytes.
wait_for 10 "the LCD model of 16435 bytes" file_size_is "$lcd_file" 16435
wait_for 10 "the main window to take the keys again" window_active
# The header holds X 32 and Y 8, the COM word 0 (MAX COM 32) and zoom 10; the pixel word (Y << 16) | X of the
# one pixel follows dot 0's class record and count (24 + 4 + 2 + 17 + 2 = offset 49).
header="$(od -An -tu4 -N24 -w24 "$lcd_file" | tr -s ' ')"
[ "$header" = " 32 8 0 0 10 4" ] || fail "the LCD model's header is$header, not 32 8 0 0 10 4"
pixel="$(od -An -tx4 -j 49 -N4 "$lcd_file" | tr -d ' ')"
[ "$pixel" = "00050003" ] || fail "the LCD model's one pixel is $pixel, not X 3 Y 5 (00050003)"
shot "lcd_saved"

# ---- 3h. Tools > BMP Edit: a picture of two colours, one region clicked into dot 0's plane, saved --------------
# A 64 x 32 white picture with a dark rectangle from (16, 8) to (47, 23).
picture="$work/ROADPIC.BMP"
plane_file="$work/ROADPIC.LCD"
rm -f "$plane_file"
convert -size 64x32 xc:white -fill black -draw "rectangle 16,8 47,23" -type bilevel "BMP3:$picture"
open_tools_item "tools_menu_bmp_edit"
wait_for 10 "the plane editor's file dialog" dialog_active "Open .LCD / BMP"
send ctrl+a
type_text "$picture"
shot "bmp_open"
send Return
wait_for 10 "the LCD Edit dialog in plane mode" dialog_found "LCD Edit"
dialog_start_height="$(dialog_height)"
# Zoom 6 (past SEG, X, Y and COM): the picture fills 384 x 192 screen pixels; the click is on its pixel (32, 16),
# row 15 counted up from the bottom, inside the dark rectangle.
send Tab Tab Tab
set_next_field 6
send Tab
# The picture opens at zoom 2: 32 rows of 2 pixels, then of 6.
wait_for 10 "the picture at zoom 6" dialog_grown $((32 * 6 - 32 * 2))
click_from_bottom_left $((9 + 32 * 6 + 3)) $((9 + 15 * 6 + 3))
sleep 0.2
shot "bmp_edit_region"
# MAX COM is disabled in plane mode: OK is the second control after Simulation Size.
send Tab Tab space
wait_for 10 "the save prompt of the plane model" dialog_active "Save As"
send ctrl+a
type_text "$plane_file"
send Return
# The plane form: the header, byte count, planes and bits per pixel (36 bytes), the base picture's bits (B = 8
# bytes a row times 32 rows = 256), the plane count 8192, one plane of 4 + 256 bytes and 8191 empty ones of 4, the
# trailing word: 36 + 256 + 4 + 260 + 8191 * 4 + 4 = 33324 bytes.
wait_for 10 "the plane model of 33324 bytes" file_size_is "$plane_file" 33324
wait_for 10 "the main window to take the keys again" window_active
# The pen was SEG 0 COM 0: the plane that holds the region is the first, its flag word 1 after the plane count.
plane0="$(od -An -tu4 -j 296 -N4 "$plane_file" | tr -d ' ')"
[ "$plane0" = 1 ] || fail "the plane model's first plane has the flag $plane0, not 1"
shot "bmp_saved"

# ---- 4. Alt+F opens the File menu, Escape closes it, and typing reaches the source again ------------------------
send alt+f
sleep 0.2
shot "file_menu"
send Escape
typed2="; after the menu"
send Return
type_text "$typed2"
send ctrl+s
expected_source "$original" "$typed1" "$typed2" >"$outdir/expected_2.asm"
wait_for 10 "the typing after the menu to be saved (no stray character)" holds "$source_file" "$outdir/expected_2.asm"
shot "typed_after_menu"

# ---- 5. a build with two errors; the build goes to the first, F4 to the next ------------------------------------
bad1="        NOSUCHOP 1"
bad2="        NOSUCHOP 2"
# Home goes to a line's first character that is not blank: the ';' comes after the indent.
commented1="        ;NOSUCHOP 1"
commented2="        ;NOSUCHOP 2"
send Return
type_text "$bad1"
send Return
type_text "$bad2"
send ctrl+s
expected_source "$original" "$typed1" "$typed2" "$bad1" "$bad2" >"$outdir/expected_3.asm"
wait_for 10 "the lines with errors to be saved" holds "$source_file" "$outdir/expected_3.asm"
send ctrl+Home
touch "$outdir/mark"
sleep 0.02
send F7
wait_for 10 "the failed build's message file" err_written_since
err_says_success && fail "the build of a source with errors reported Success"
shot "build_failed"
# The caret is on the first message's line, F4 puts it on the second's; a ';' typed at the start of each line's
# text comments it out, which shows where the caret was.
send Home
type_text ";"
send ctrl+Home F4 Home
type_text ";"
send ctrl+s
expected_source "$original" "$typed1" "$typed2" "$commented1" "$commented2" >"$outdir/expected_4.asm"
wait_for 10 "the failed build and F4 to reach the lines with errors" holds "$source_file" "$outdir/expected_4.asm"
shot "f4_on_the_second_error"

# ---- 5a. Ctrl+F finds a word, Ctrl+H replaces one in the whole file ----------------------------------------------
# "road" is only in the first typed line: Find Next (Enter) selects it, Escape closes the dialog and the text
# typed next takes the selection's place. Then Replace All turns "typed" into "keyed" in the whole file.
send ctrl+Home ctrl+f
wait_for 10 "the Find dialog" dialog_active "Find"
type_text "road"
shot "find_dialog"
send Return
send Escape
wait_for 10 "the Find dialog to go" window_active
type_text "path"
send ctrl+h
wait_for 10 "the Replace dialog" dialog_active "Replace"
type_text "typed"
send alt+p
type_text "keyed"
send alt+o
shot "replace_dialog"
send alt+a
send Escape
wait_for 10 "the Replace dialog to go" window_active
send ctrl+s
replaced1="; keyed on the path"
expected_source "$original" "$replaced1" "$typed2" "$commented1" "$commented2" >"$outdir/expected_found.asm"
wait_for 10 "Find to select the word and Replace All to replace the other" holds "$source_file" "$outdir/expected_found.asm"
shot "found_and_replaced"
send ctrl+End

# ---- 5b. Find in Files from the Standard toolbar: the results go to Find in Files 1, which shows the first ------
# The button is the tenth of the Standard toolbar, seven buttons and three separators right of Save (found as in
# 5b by its picture). The search of the work folder finds the replaced line; the jump to it puts the caret on it,
# so that Home and the typed text land at its start.
# Save is the first button whose picture holds the toolbar blue (#1F4E8C; New and Open before it have none): its
# leftmost pixel of that colour in the window's top band, found on a picture of the window. The document window's
# icon at the menu bar's left end (the program's icon, of the same blue) stays left of x 24.
find_save_button() {
    sleep 0.3
    import -display "$DISPLAY" -window "$main_window" "$outdir/toolbar_probe.png"
    save_at="$(convert "$outdir/toolbar_probe.png" -crop "400x140+0+0" txt:- | grep -i '#1F4E8C' |
        sed -n 's/^\([0-9]*\),\([0-9]*\):.*/\1 \2/p' | awk '$1 >= 24' | sort -n -k1,1 -k2,2 | head -n1)"
    [ -n "$save_at" ] || fail "no toolbar button with the Save picture"
    read -r save_x save_y <<<"$save_at"
}
find_save_button
xdotool mousemove --window "$main_window" $((save_x + 200)) $((save_y + 3)) click 1
wait_for 10 "the toolbar's Find in Files button to open its dialog" dialog_active "Find in Files"
shot "find_in_files_dialog"
send ctrl+a
type_text "keyed on the path"
send Return
wait_for 10 "the Find in Files dialog to go" window_active
sleep 1
shot "find_in_files_results"
send Home
found_mark="; found"
type_text "$found_mark"
send ctrl+s
replaced1="$found_mark$replaced1"
expected_source "$original" "$replaced1" "$typed2" "$commented1" "$commented2" >"$outdir/expected_in_files.asm"
wait_for 10 "the search's first result to put the caret on the found line" holds "$source_file" "$outdir/expected_in_files.asm"
send ctrl+End

# ---- 5c. the bars: a click on the Standard toolbar's Save button saves; Alt+2 hides the Output bar ---------------
typed_bar="; saved by the toolbar"
send End Return
type_text "$typed_bar"
find_save_button
xdotool mousemove --window "$main_window" $((save_x + 3)) $((save_y + 3)) click 1
expected_source "$original" "$replaced1" "$typed2" "$commented1" "$commented2" "$typed_bar" >"$outdir/expected_bar.asm"
wait_for 10 "the toolbar's Save button to save the document" holds "$source_file" "$outdir/expected_bar.asm"
shot "saved_by_the_toolbar"
send alt+2
sleep 0.3
shot "output_bar_hidden"

# ---- 6. File > Close asks about the modified document; Yes saves it ---------------------------------------------
typed3="; before closing"
send End Return
type_text "$typed3"
send alt+f
sleep 0.2
send c
wait_for 10 "the save question" box_active
shot "save_question"
send alt+y
wait_for 10 "the save question to go" box_gone
expected_source "$original" "$replaced1" "$typed2" "$commented1" "$commented2" "$typed_bar" "$typed3" >"$outdir/expected_5.asm"
wait_for 10 "Yes to save the document" holds "$source_file" "$outdir/expected_5.asm"
sleep 0.2
shot "closed"

# ---- 7. File > Exit: exit status 0 and the source in the recent list --------------------------------------------
send alt+f
sleep 0.2
send x
wait_for 15 "the program to end after File > Exit" program_ended
[ "$exit_status" = 0 ] || fail "File > Exit ended the program with status $exit_status"
recent_holds_source() {
    grep -qix "File1=$source_file" <(tr -d '\r' <"$progdir/K7ASM.IN2") 2>/dev/null
}
recent_holds_source || fail "K7ASM.IN2 does not list $source_file as File1: $(cat "$progdir/K7ASM.IN2" 2>/dev/null)"
# The name typed into Watch 1 during the session was saved with the debug settings.
watch_saved() { tr -d '\r' <"$progdir/K7ASM.IN2" | grep -A1 -ix '\[WATCH_0\]' | grep -qx 'VAR_0=Count'; }
watch_saved || fail "K7ASM.IN2 does not keep the watch name Count in WATCH_0: $(cat "$progdir/K7ASM.IN2" 2>/dev/null)"
# The layout left in mode 2 (no project) keeps the Output bar (382) hidden: its record in the dock state (a version,
# the count, then eight words a bar: id, visibility, side, floating, geometry) says 0.
layout_words="$(od -An -td4 -v "$progdir/TEMP/Null_BarState.LC1" 2>/dev/null | tr -s ' \n' ' ')"
output_visible="$(awk '{ for (i = 3; i + 7 <= NF; i += 8) if ($i == 382) { print $(i + 1); exit } }' <<<"$layout_words")"
[ "$output_visible" = 0 ] || fail "Alt+2 did not leave the Output bar hidden in TEMP/Null_BarState.LC1 ($output_visible)"

# ---- 8. the window manager's close button with a source open ----------------------------------------------------
# With AutoRun=0 the start-up starts no updater.
live_update_ini 0
open_window "reopened"
t_window2="$window_ms ms ($window_cpu_ms ms of processor time)"
send alt+F4
wait_for 15 "the program to end after the window's close" program_ended
[ "$exit_status" = 0 ] || fail "closing the window ended the program with status $exit_status"
recent_holds_source || fail "K7ASM.IN2 lost $source_file from the recent list"
updater_says "$(printf 'args=1 [/RunByIDS]\nargs=0')" ||
    fail "the updater ran at start-up with AutoRun=0: $(cat "$updater_calls")"

# ---- 9. File > Open of a binary file: a read-only dump document -------------------------------------------------
# The file chosen in the Open dialog opens (it joins the recent list); Ctrl+S leaves it as it was.
dump_file="$work/DUMP.BIN"
printf '\x3c\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11' >"$dump_file"
cp "$dump_file" "$outdir/dump_before.bin"
open_window "reopened_for_dump"
open_menu f
send o
wait_for 10 "File > Open to open its dialog" dialog_active "Open"
type_text "$dump_file"
send Return
wait_for 10 "the dump to open" window_active
sleep 0.3
shot "dump_opened"
send ctrl+s
sleep 0.3
holds "$dump_file" "$outdir/dump_before.bin" || fail "Ctrl+S changed the dump's file"
# The dump's own menu (the menu key): its last item, "Display by text format", reopens the file in the source editor
# in the same place; there Shift+F10 and Binary View (no letter: Up wraps to the last item, Properties, and the
# second Up reaches it) reopen it as a dump. Neither changes the file.
send Menu
sleep 0.3
shot "dump_menu"
send Up Return
sleep 0.5
kill -0 "$app_pid" 2>/dev/null || fail "the program ended after Display by text format"
shot "dump_as_text"
send shift+F10
sleep 0.3
shot "text_menu"
send Up Up Return
sleep 0.5
kill -0 "$app_pid" 2>/dev/null || fail "the program ended after Binary View"
shot "text_as_dump"
holds "$dump_file" "$outdir/dump_before.bin" || fail "the two views changed the dump's file"
send alt+F4
wait_for 15 "the program to end after the window's close" program_ended
[ "$exit_status" = 0 ] || fail "closing the window with a dump open ended the program with status $exit_status"
grep -qix "File1=$dump_file" <(tr -d '\r' <"$progdir/K7ASM.IN2") 2>/dev/null ||
    fail "the dump did not open: K7ASM.IN2 does not list $dump_file as File1"

# ---- 10. the code-option block that the first build writes; text from another program; line ends kept ----------
# 10a. FOUR.ASM: four lines with LF line ends and no code-option block. F7 writes the block after the CHIP line (its
# two markers and an item for each of the chip's seven options: nine lines), then fails at the JMP, whose label is
# nowhere. The message file names the JMP's line as the file now holds it (13), and the failed build put the caret
# there: a ';' typed at Home shows where it was. Ctrl+S then writes the file back byte for byte but the ';'. A
# chip whose description has option rules first shows the Code Option dialog, whose caption is the chip's name:
# Enter takes its choice.
command -v xclip >/dev/null || fail "xclip is missing (scripts/setup.sh installs it)"
four="$work/FOUR.ASM"
four_err="$work/FOUR.ERR"
printf '\tCHIP\tQL3P7077\n\tORG\t0\nStart:\tNOP\n\tJMP\tLop\n' >"$four"
start_program FOUR.ASM
wait_for 15 "the main window on FOUR.ASM" window_shown
wait_for 10 "the main window on FOUR.ASM to be active" window_active
four_built() { [ -f "$four_err" ] && [ "$four_err" -nt "$outdir/mark" ]; }
# F7, answering the Code Option dialog (captioned with the chip's name) whenever the chip's rules bring it up, until
# the check $2 holds.
build_with_f7() {
    local what=$1 check=$2
    touch "$outdir/mark"
    sleep 0.02
    send F7
    built_or_asked() { "$check" || dialog_active "QL3P7077"; }
    wait_for 20 "F7 to build $what" built_or_asked
    while ! "$check"; do
        shot "code_option_dialog"
        send Return
        wait_for 20 "F7 to build $what after the Code Option dialog" built_or_asked
    done
    wait_for 10 "the main window to take the keys after building $what" window_active
}
build_with_f7 FOUR.ASM four_built
shot "four_built"
[ "$(sed -n 2p "$four")" = "//{{QUELT_CODE_OPTION" ] || fail "F7 wrote no code-option block after the CHIP line: $(cat "$four")"
jmp_line="$(grep -n "$(printf '^\tJMP\tLop$')" "$four" | cut -d: -f1)"
[ -n "$jmp_line" ] && [ "$jmp_line" -gt 4 ] || fail "the JMP is not below the block in FOUR.ASM: $(cat "$four")"
grep -q "^FOUR.ASM($jmp_line) : error" "$four_err" || fail "the message file does not name line $jmp_line: $(cat "$four_err")"
grep -q '^FOUR.ASM(4) ' "$four_err" && fail "the message file names the JMP's line before the block: $(cat "$four_err")"
cp "$four" "$outdir/four_built.asm"
send Home
type_text ";"
send ctrl+s
sed "${jmp_line}s/^\t/\t;/" "$outdir/four_built.asm" >"$outdir/expected_four.asm"
wait_for 10 "the caret on the JMP's line and the file saved with its own line ends" holds "$four" "$outdir/expected_four.asm"
shot "four_caret_on_the_jmp"

# 10b. Text that another X client owns on the clipboard, with LF line ends (xclip stays in front and serves it until
# it is stopped): Ctrl+V gives two editor lines. Backspace takes back the empty line that the text's last LF opened,
# Ctrl+S writes the file with LF line ends, and F7 names the pasted JMP's own line, two below the first.
clip_text="$(printf '        NOP\n        JMP Nowhere\nx')"
printf '%s' "${clip_text%x}" | xclip -selection clipboard -quiet -i >"$outdir/xclip.log" 2>&1 &
clip_pid=$!
sleep 0.5
send ctrl+End Return ctrl+v BackSpace
send ctrl+s
{ cat "$outdir/expected_four.asm"; printf '        NOP\n        JMP Nowhere\n'; } >"$outdir/expected_pasted.asm"
wait_for 10 "the pasted lines to be saved as two lines" holds "$four" "$outdir/expected_pasted.asm"
kill "$clip_pid" 2>/dev/null || true
wait "$clip_pid" 2>/dev/null || true
shot "pasted"
build_with_f7 FOUR.ASM four_built
grep -q "^FOUR.ASM($((jmp_line + 2))) : error" "$four_err" ||
    fail "the message file does not name the pasted JMP's line $((jmp_line + 2)): $(cat "$four_err")"

# 10c. A copy of the example project without its code-option block, opened through File > Open Project: F7
# builds it and writes the block into MAIN.ASM. F11 opens the debug session, F9 on a code line sets a breakpoint
# without a message and F9 again removes it, F9 on the data line of counter (found with Ctrl+F) says "Can't break
# here !!!" in a box captioned Quelt Tools, Ctrl+F5 resets the target and shows the PC's line, Shift+F5 ends the
# session; the ';' typed at Home lands on JMP start, the reset vector's line in MAIN.ASM as it now stands.
proj="$work/PROJ"
cp -r "$root/examples/PROJECT" "$proj"
for f in "$proj/MAIN.ASM" "$proj/LIB/DELAY.ASM"; do
    sed -i -e '/^\/\/{{QUELT_CODE_OPTION/,/^\/\/}}QUELT_CODE_OPTION/d' -e '/\.Code_Option/d' "$f"
done
proj_err="$proj/DEMO.ERR"
# Two items of the editor's File menu have the letter p (Print is off): p selects Open Project, Enter chooses it.
open_menu f
send p
menu_open && send Return
wait_for 10 "File > Open Project to open its dialog" dialog_active "Open"
shot "open_project_dialog"
type_text "$proj/DEMO.PRJ"
title_before_project="$(main_title)"
send Return
wait_for 10 "the project to open" project_opened
proj_built() { [ -f "$proj_err" ] && [ "$proj_err" -nt "$outdir/mark" ] && tail -c 7 "$proj_err" | grep -q '^Success$'; }
build_with_f7 "the project" proj_built
shot "project_built"
grep -q '^//{{QUELT_CODE_OPTION$' "$proj/MAIN.ASM" || fail "the project build wrote no block into MAIN.ASM"
debug_key F11 "project_debug_reset"
debug_key F9 "project_breakpoint_on_code"
debug_key F9 "project_breakpoint_removed"
send ctrl+f
wait_for 10 "the Find dialog" dialog_active "Find"
send ctrl+a
type_text "counter DS"
send Return Escape
wait_for 10 "the Find dialog to go" window_active
send F9
quelt_tools_box() { local w; w="$(xdotool getactivewindow 2>/dev/null)" && [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "Quelt Tools" ]; }
wait_for 10 "F9 on the data line to say it can't break there" quelt_tools_box
shot "project_cant_break_here"
send Return
wait_for 10 "the main window to take the keys again" window_active
debug_key ctrl+F5 "project_debug_reset_again"
debug_key shift+F5 "project_debug_ended"
send Home
type_text ";"
send ctrl+s
reset_vector="$(printf '        ;JMP     start           ; the reset vector')"
on_reset_vector() { grep -q "^$reset_vector" "$proj/MAIN.ASM"; }
wait_for 10 "the debugger's arrow on JMP start in MAIN.ASM as it now stands" on_reset_vector
shot "project_arrow_on_jmp_start"
send alt+F4
box_or_ended() { program_ended || box_active; }
wait_for 15 "the program to end after the window's close" box_or_ended
if [ -n "$app_pid" ]; then
    send alt+n
    wait_for 15 "the program to end after the window's close" program_ended
fi

# ---- 11. the bundled examples on the shipped settings ----------------------------------------------------------
# A fresh copy of the example that scripts/run.sh opens, with its pin rules and its LCD model: F7 builds it, F11
# opens the session, F5 runs it with the settings as first written (MOVC=Enable), the Run window shows the LCD
# ("LCD Display") with the clock going, key A counts as the key on P0.0, and no message box comes while it runs;
# F5 breaks it, again without a box, and Shift+F5 ends the session; Alt+F4 then ends the program with the LCD
# display still up. Then a source without a code-option block: F7 shows the Code Option dialog (its caption is the
# chip's name), Enter takes it with OK, and the block is written after the CHIP line.
examples_road() {
    local ex="$outdir/examples"
    mkdir -p "$ex"
    cp "$root/examples/DEMO7688.ASM" "$root/examples/DEMO7688.PIN" "$root/examples/DEMO7688.LCD" "$ex/"
    rm -f "$progdir/K7ASM.INI" "$progdir/K7ASM.IN2"
    printf '[INI]\nVERSION=k7asm\nREPORT=1\n' >"$progdir/K7ASM.INI"
    local saved_work=$work saved_err=$err_file
    work=$ex
    err_file="$ex/DEMO7688.ERR"
    start_program DEMO7688.ASM
    wait_for 15 "the main window on the example" window_shown
    wait_for 10 "the main window to be active" window_active
    send F7
    wait_for 10 "F7 to build the example" err_says_success
    debug_key F11 "example_session"
    send F5
    # The search also lists windows of other names (the main window among them): the one named so is taken.
    lcd_window=""
    lcd_display_shown() {
        local w
        for w in $(xdotool search --onlyvisible --pid "$app_pid" --name '^LCD Display$' 2>/dev/null); do
            [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "LCD Display" ] && lcd_window=$w && return 0
        done
        return 1
    }
    wait_for 10 "the LCD display while the example runs" lcd_display_shown
    import -display "$DISPLAY" -window "$lcd_window" "$outdir/example_lcd_before.png"
    # The run goes on: two seconds without a message box, the program alive, the clock's seconds going on.
    local i
    for i in $(seq 1 20); do
        sleep 0.1
        kill -0 "$app_pid" 2>/dev/null || fail "the program ended while the example ran"
        box_active && fail "a message box came up while the example ran"
    done
    shot "example_running_lcd"
    # Key A, which DEMO7688.PIN ties to P0.0, pressed in the source window: the program counts it (the presses on
    # the display's left), and the source takes no letter.
    xdotool keydown --clearmodifiers a
    sleep 0.4
    xdotool keyup a
    sleep 0.5
    shot "example_key_a_pressed"
    cmp -s "$ex/DEMO7688.ASM" "$root/examples/DEMO7688.ASM" || fail "key A went into the source while the example ran"
    # The presses read 01: four screen pixels a pixel of the glass, whose digits 0 and 1 stand at x = 4 and 22,
    # y = 4, segment a across their top (x + 5, y), segment b down their right (x + 10, y + 5).
    import -display "$DISPLAY" -window "$lcd_window" "$outdir/example_lcd_key.png"
    lcd_dark() { [ "$(convert "$outdir/example_lcd_key.png" -colorspace gray -format "%[fx:p{$(($1 * 4 + 2)),$(($2 * 4 + 2))}.intensity < 0.5]" info:)" = 1 ]; }
    lcd_dark 9 4 && lcd_dark 14 9 || fail "the presses' tens digit does not show 0"
    lcd_dark 32 9 && ! lcd_dark 27 4 || fail "the presses' units digit does not show 1 after key A"
    # The display shows segments (dark pixels on its white), and they changed while the program ran.
    import -display "$DISPLAY" -window "$lcd_window" "$outdir/example_lcd_after.png"
    local dark changed
    dark="$(convert "$outdir/example_lcd_after.png" -colorspace gray -threshold 50% -format '%[fx:1-mean]' info:)"
    awk -v d="$dark" 'BEGIN { exit !(d > 0.02) }' || fail "the LCD display shows no segments (dark share $dark)"
    changed="$(compare -metric AE "$outdir/example_lcd_before.png" "$outdir/example_lcd_after.png" null: 2>&1 || true)"
    [ "${changed%% *}" != 0 ] || fail "the LCD display did not change while the example ran"
    debug_key F5 "example_break"
    debug_key shift+F5 "example_session_ended"
    grep -qi '^MOVC=Enable' <(tr -d '\r' <"$progdir/K7ASM.INI") || fail "K7ASM.INI does not say MOVC=Enable"
    send alt+F4
    wait_for 15 "the program to end after the example" program_ended
    [ "$exit_status" = 0 ] || fail "closing the window after the example ended the program with status $exit_status"

    err_file="$ex/NOBLOCK.ERR"
    printf '        CHIP    QL3P7077\n        ORG     0\n        JMP     Start\n        ORG     8\nStart:  JMP     Start\n' \
        >"$ex/NOBLOCK.ASM"
    start_program NOBLOCK.ASM
    wait_for 15 "the main window on a source without options" window_shown
    wait_for 10 "the main window to be active" window_active
    send F7
    wait_for 10 "F7 to show the Code Option dialog" dialog_active "QL3P7077"
    shot "code_option_dialog"
    send Return
    wait_for 10 "the build after OK" err_says_success
    wait_for 10 "the main window to take the keys after OK" window_active
    shot "code_option_written"
    [ "$(sed -n 2p "$ex/NOBLOCK.ASM" | tr -d '\r')" = "//{{QUELT_CODE_OPTION" ] || fail "OK wrote no block after the CHIP line"
    grep -q '^	\.Code_Option	Security	Enable' "$ex/NOBLOCK.ASM" || fail "the block has no Security item"
    grep -q '^//}}QUELT_CODE_OPTION' "$ex/NOBLOCK.ASM" || fail "the block has no end marker"
    send alt+F4
    wait_for 15 "the program to end after the Code Option dialog" program_ended
    [ "$exit_status" = 0 ] || fail "closing the window after the Code Option dialog ended the program with status $exit_status"
    work=$saved_work
    err_file=$saved_err
}
examples_road

# ---- 12. names as the desktop has them, through the real file dialogs ---------------------------------------------
# Files and folders whose names hold blanks, accents and CJK characters, given to the dialogs as a user gives
# them, in one run of the program: File > Open opens a source and Save As writes its copy; Tools > Output .HEX,
# Split, .Byte ROM and .SIL write their outputs beside an image under the image's name; LCD Edit opens a model and
# OK saves it over itself through the save prompt, BMP Edit opens a picture and saves its plane model; Find in Files
# searches a folder chosen through its "..." dialog and jumps to the file found; File > Open Project opens a project
# in such a folder, which F7 builds. The names join the recent list as the file system's bytes, and no file named
# with other bytes appears.
# A name with characters that the keyboard map lacks is pasted, as a user pastes a name copied from the desktop:
# xdotool types such a character by mapping it onto a spare key for a moment, and a program that reads the new map
# after the map is restored loses the character. The text goes onto the clipboard (xclip serves it until another
# owner takes the clipboard over) and Ctrl+V pastes it; a name of plain ASCII is typed.
type_name() {
    if LC_ALL=C grep -q '^[ -~]*$' <<<"$1"; then
        type_text "$1"
        return
    fi
    printf '%s' "$1" | xclip -selection clipboard -i >/dev/null 2>&1
    clipboard_holds() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$1" ]; }
    wait_for 5 "the name on the clipboard" clipboard_holds "$1"
    send ctrl+v
}
# Runs a Tools command on the image: $1 the keys that choose it in the open Tools menu, $2 the dialog's title.
tool_on_image() {
    open_menu t
    send $1
    wait_for 10 "the file dialog of Tools ($1)" dialog_active "$2"
    send ctrl+a
    type_name "$names_image"
    send Return
}
# File > Open's dialog, through the File menu.
file_open_dialog() {
    open_menu f
    send o
    wait_for 10 "File > Open to open its dialog" dialog_active "Open"
}
names_road() {
    local names="$work/näme 日本"
    mkdir -p "$names"
    local source="$work/Démo ü 日本.ASM" saved="$names/Sävé 日本 as.ASM"
    names_image="$work/sp ace ü 日本.BIN"
    local stem="${names_image%.BIN}"
    cp "$root/examples/DEMO7077.ASM" "$source"
    printf '\x01\x02\x03\x04' >"$names_image"
    # .SIL needs its cell width, which the settings of the examples' step lack.
    tr -d '\r' <"$progdir/K7ASM.INI" | grep -q '^SIL=' || sed -i '/^\[INI\]/a SIL=8' "$progdir/K7ASM.INI"
    start_program
    wait_for 15 "the main window" window_shown
    wait_for 10 "the main window to be active" window_active

    # File > Open, then File > Save As under another name in another folder.
    file_open_dialog
    type_name "$source"
    shot "non_ascii_open_dialog"
    send Return
    wait_for 10 "the source with a non-ASCII name to open" window_active
    sleep 0.3
    shot "non_ascii_source_opened"
    open_menu f
    send a
    wait_for 10 "File > Save As to open its dialog" dialog_active "Save As"
    send ctrl+a
    type_name "$saved"
    shot "non_ascii_save_as_dialog"
    send Return
    saved_copy() { holds "$saved" "$source"; }
    wait_for 10 "Save As to write $saved" saved_copy
    wait_for 10 "the main window to take the keys again" window_active

    # The image tools: .HEX, Split (two below .Byte ROM, which the first B makes current), .Byte ROM, .SIL.
    tool_on_image h "Open .BIN / .QL3 file"
    hex_of_image() { [ -s "$stem.HEX" ]; }
    wait_for 10 "the HEX file of the image with a non-ASCII name" hex_of_image
    wait_for 10 "the main window to take the keys again" window_active
    [ "$(cat "$stem.HEX")" = "$(printf ':020000040000FA\n:0400000001020304F2\n:00000001FF')" ] ||
        fail "the HEX file of $names_image holds: $(cat "$stem.HEX")"
    shot "non_ascii_hex_written"
    tool_on_image "b Down Down Return" "Open .BIN / .QL3 file"
    split_of_image() { [ "$(od -An -tx1 "$stem.LOW" 2>/dev/null)" = " 01 03" ] && [ "$(od -An -tx1 "$stem.HIG" 2>/dev/null)" = " 02 04" ]; }
    wait_for 10 "the split halves of the image with a non-ASCII name" split_of_image
    wait_for 10 "the main window to take the keys again" window_active
    tool_on_image "b Return" "Open .BIN / .QL3 file"
    rom_of_image() { [ -s "$stem.ROM" ]; }
    wait_for 10 "the .Byte ROM file of the image with a non-ASCII name" rom_of_image
    wait_for 10 "the main window to take the keys again" window_active
    tool_on_image s "Open .QL3 / .BIN"
    sil_of_image() { [ -s "$stem.SIL" ] && [ "$(tail -n 1 "$stem.SIL")" = ".eom" ]; }
    wait_for 10 "the .SIL file of the image with a non-ASCII name" sil_of_image
    wait_for 10 "the main window to take the keys again" window_active
    shot "non_ascii_tools_written"

    # LCD Edit opens a dot-list model; OK (eight controls from SEG, which has the focus) writes it over itself.
    local model="$work/wü 日本.LCD"
    cp "$root/tests/fuzz/corpus/lcd_edit/dot_lists.lcd" "$model"
    touch "$outdir/names_mark"
    open_tools_item "non_ascii_lcd_menu" Up
    wait_for 10 "the LCD editor's file dialog" dialog_active "Open / New .LCD file"
    send ctrl+a
    type_name "$model"
    send Return
    wait_for 10 "the LCD Edit dialog on the model" dialog_found "LCD Edit"
    shot "non_ascii_lcd_edit"
    send Tab Tab Tab Tab Tab Tab Tab Tab space
    model_rewritten() { [ "$model" -nt "$outdir/names_mark" ]; }
    wait_for 10 "the LCD model saved over itself" model_rewritten
    wait_for 10 "the main window to take the keys again" window_active

    # BMP Edit opens a picture; OK (seven controls from SEG: MAX COM is off for planes) and the name typed into the
    # save prompt write its plane model: the header (36 bytes), the picture's 256 bytes, the plane count and 8192
    # empty planes of 4 bytes, the trailing word: 36 + 256 + 4 + 8192 * 4 + 4 = 33068 bytes.
    local picture="$work/pïc 日本.BMP" planes="$work/pïc 日本.LCD"
    convert -size 64x32 xc:white -fill black -draw "rectangle 16,8 47,23" -type bilevel "BMP3:$picture"
    open_tools_item "non_ascii_bmp_menu"
    wait_for 10 "the plane editor's file dialog" dialog_active "Open .LCD / BMP"
    send ctrl+a
    type_name "$picture"
    send Return
    wait_for 10 "the LCD Edit dialog on the picture" dialog_found "LCD Edit"
    shot "non_ascii_bmp_edit"
    send Tab Tab Tab Tab Tab Tab Tab space
    wait_for 10 "the save prompt of the plane model" dialog_active "Save As"
    send ctrl+a
    type_name "$planes"
    send Return
    wait_for 10 "the plane model of 33068 bytes" file_size_is "$planes" 33068
    wait_for 10 "the main window to take the keys again" window_active

    # Find in Files: the folder chosen through "..." (Alt+.), the first result opened with the caret on its line.
    local found_file="$names/fïnd 日本/nämé ü.ASM"
    mkdir -p "${found_file%/*}"
    printf '; first line\n; needle of the names road\n' >"$found_file"
    find_save_button
    xdotool mousemove --window "$main_window" $((save_x + 200)) $((save_y + 3)) click 1
    wait_for 10 "the toolbar's Find in Files button to open its dialog" dialog_active "Find in Files"
    send ctrl+a
    type_text "needle of the names road"
    send alt+period
    wait_for 10 "the folder dialog of Find in Files" dialog_active "Directory name:"
    send ctrl+a
    type_name "${found_file%/*}"
    shot "non_ascii_find_folder_dialog"
    send Return
    wait_for 10 "the Find in Files dialog again" dialog_active "Find in Files"
    shot "non_ascii_find_in_files"
    send Return
    wait_for 10 "the Find in Files dialog to go" window_active
    sleep 1
    send Home
    type_text "; found"
    send ctrl+s
    found_marked() { [ "$(sed -n 2p "$found_file")" = "; found; needle of the names road" ]; }
    wait_for 10 "the search to open $found_file on the found line" found_marked
    shot "non_ascii_found"

    # File > Open Project (p selects it among the two items with that letter, Enter chooses it), then F7.
    local names_proj="$names/Prøj 日本"
    cp -r "$root/examples/PROJECT" "$names_proj"
    open_menu f
    send p
    menu_open && send Return
    wait_for 10 "File > Open Project to open its dialog" dialog_active "Open"
    type_name "$names_proj/DEMO.PRJ"
    title_before_project="$(main_title)"
    send Return
    wait_for 10 "the project to open" project_opened
    names_proj_built() { [ -f "$names_proj/DEMO.ERR" ] && [ "$names_proj/DEMO.ERR" -nt "$outdir/mark" ] && tail -c 7 "$names_proj/DEMO.ERR" | grep -q '^Success$'; }
    build_with_f7 "the project in $names_proj" names_proj_built
    shot "non_ascii_project_built"

    send alt+F4
    wait_for 15 "the program to end after the window's close" program_ended
    [ "$exit_status" = 0 ] || fail "closing the window ended the program with status $exit_status"
    local recent
    recent="$(tr -d '\r' <"$progdir/K7ASM.IN2" 2>/dev/null)"
    for f in "$source" "$saved"; do
        grep -qx "File[0-9]*=$f" <<<"$recent" || fail "K7ASM.IN2 does not list $f: $recent"
    done
    # Every name written is valid UTF-8: none was turned into the bytes of another code page.
    find "$work" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1 ||
        fail "a file was written under a name that is not valid UTF-8: $(find "$work" | LC_ALL=C grep -a '[^ -~]' | cat -v)"
}
names_road

# ---- 13. closing: Ctrl+F4 closes the active source, asking about its edit; File > Close Project asks whether to close
# every document window, then about each edit. A key typed and Ctrl+S afterwards change no file: no window of it is left.
closing_road() {
    local src="$work/CLOSE.ASM" projc="$work/PROJC"
    cp "$root/examples/DEMO7077.ASM" "$src"
    cp "$src" "$outdir/close_before.asm"
    start_program CLOSE.ASM
    wait_for 15 "the main window" window_shown
    wait_for 10 "the main window to be active" window_active
    send ctrl+End Return
    type_text "; not kept"
    send ctrl+F4
    wait_for 10 "Ctrl+F4's save question" box_active
    shot "ctrl_f4_save_question"
    send alt+n
    wait_for 10 "the save question to go" box_gone
    type_text "x"
    send ctrl+s
    sleep 0.3
    holds "$src" "$outdir/close_before.asm" || fail "Ctrl+F4 with No left the source open or changed it"
    shot "ctrl_f4_closed"

    cp -r "$root/examples/PROJECT" "$projc"
    open_menu f
    send p
    menu_open && send Return
    wait_for 10 "File > Open Project to open its dialog" dialog_active "Open"
    type_text "$projc/DEMO.PRJ"
    title_before_project="$(main_title)"
    send Return
    wait_for 10 "the project to open" project_opened
    sleep 0.3
    send ctrl+End Return
    type_text "; kept"
    open_menu f
    send e
    wait_for 10 "Close Project's question" box_active
    shot "close_project_question"
    local close_box=$box_window
    send alt+y
    other_box() { box_active && [ "$box_window" != "$close_box" ]; }
    wait_for 10 "the save question of MAIN.ASM" other_box
    shot "close_project_save_question"
    send alt+y
    wait_for 10 "the save question to go" box_gone
    saved_with_line() { [ "$(tail -n 1 "$projc/MAIN.ASM" | tr -d '\r')" = "; kept" ]; }
    wait_for 10 "Yes to save MAIN.ASM" saved_with_line
    cp "$projc/MAIN.ASM" "$outdir/main_after_close.asm"
    type_text "x"
    send ctrl+s
    sleep 0.3
    holds "$projc/MAIN.ASM" "$outdir/main_after_close.asm" || fail "Close Project left MAIN.ASM open"
    shot "project_closed"
    send alt+F4
    wait_for 15 "the program to end after the window's close" program_ended
    [ "$exit_status" = 0 ] || fail "closing the window after Close Project ended the program with status $exit_status"
}
closing_road

# ---- 14. a name that is not valid UTF-8: chosen from the line under File > Open's list, built, shown as the desktop does
# A source named with the byte 0xE9 alone (a Latin-1 name, which no UTF-8 desktop can show whole) sits in a folder of
# its own. Qt's file dialog cannot list it, so the dialog names it on a line under its list as a link: File > Open
# goes to the folder by its path typed into the name field, a click on the link opens the source, and F7 builds it.
# The message file names the source by its own bytes; the title shows the name with the replacement character for
# that byte, as the desktop shows it, and never as the character that the byte stands for in a code page.
raw_name_road() {
    local folder="$work/raw"
    mkdir -p "$folder"
    local source="$folder/"$'n\xe9.ASM' err="$folder/"$'n\xe9.ERR'
    local shown=$'n\xef\xbf\xbd.ASM'  # n, U+FFFD, .ASM in UTF-8
    cp "$root/examples/DEMO7077.ASM" "$source"
    cp "$root/examples/DEMODEFS.INC" "$folder/"
    start_program
    wait_for 15 "the main window" window_shown
    wait_for 10 "the main window to be active" window_active

    file_open_dialog
    local dialog
    dialog="$(xdotool getactivewindow)"
    send ctrl+a
    type_text "$folder/"
    send Return
    # The link is the line's blue text, in the dialog's last rows; its middle is clicked.
    local link_at=""
    link_shown() {
        import -display "$DISPLAY" -window "$dialog" "$outdir/raw_name_dialog.png" 2>/dev/null || return 1
        local height
        height="$(convert "$outdir/raw_name_dialog.png" -format '%h' info:)"
        link_at="$(convert "$outdir/raw_name_dialog.png" txt:- | grep -i '#0000FF' |
            sed -n 's/^\([0-9]*\),\([0-9]*\):.*/\1 \2/p' |
            awk -v top=$((height - 40)) '$2 >= top {x += $1; y += $2; n++} END {if (n) printf "%d %d", x / n, y / n}')"
        [ -n "$link_at" ]
    }
    wait_for 10 "the line under File > Open's list to name $shown in $folder" link_shown
    shot "raw_name_open_dialog"
    local link_x link_y
    read -r link_x link_y <<<"$link_at"
    xdotool mousemove --window "$dialog" "$link_x" "$link_y" click 1
    wait_for 10 "the source chosen through its link to open" window_active
    title_is_shown() { [[ "$(xdotool getwindowname "$main_window")" == *"[$shown]" ]]; }
    wait_for 10 "the title to show the source as [$shown]" title_is_shown
    shot "raw_name_opened"

    raw_built() { [ -f "$err" ] && [ "$err" -nt "$outdir/mark" ] && tail -c 7 "$err" | grep -q '^Success$'; }
    build_with_f7 "$source" raw_built
    shot "raw_name_built"
    LC_ALL=C grep -q "^n"$'\xe9'"\.ASM(" "$err" || fail "the message file does not name the source by its bytes: $(cat -v "$err")"
    local title
    title="$(xdotool getwindowname "$main_window")"
    [[ "$title" == *" {$folder/$shown} "* ]] || fail "the title does not show the built source as $folder/$shown: $title"
    [[ "$title" != *"né"* ]] || fail "the title shows the byte 0xE9 as a character of the code page: $title"

    send alt+F4
    wait_for 15 "the program to end after the window's close" program_ended
    [ "$exit_status" = 0 ] || fail "closing the window ended the program with status $exit_status"
}
raw_name_road

echo "main road: passed (screenshots in $outdir)"
echo "main road: the window appeared after $t_window and $t_window2; F7 reported Success after $t_build"
