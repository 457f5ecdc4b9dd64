#!/usr/bin/env bash
# bitloom.exe under Wine on a virtual X server, in a Wine desktop of its own
# (which draws the window frames the way Windows does, so no window manager is
# needed). First without a file: the window is titled "Bitloom", the system
# menu's About entry opens the about box, "&Open" opens the sample through the
# system's open dialog, Escape closes it all. Then
# bitloom-smoke.exe on the sample: a short script of toolkit calls
# (BITLOOM_SMOKE_STEPS) steps through the files and tabs with a screenshot
# after each step. Last bitloom.exe on the sample: the title names it, and a
# CAS file is saved through the real dialogs (the save setup dialog, then the
# system's file dialog) by keyboard; it must hold the sample's raw bytes, as
# bitloom-cli.exe saves them.
#   window_smoke.sh bitloom.exe bitloom-smoke.exe bitloom-cli.exe SAMPLE.wav OUTPUT_DIR
set -u
shipped=$(readlink -f "$1")
scripted=$(readlink -f "$2")
cli=$(readlink -f "$3")
sample=$(readlink -f "$4")
out=$5
source "$(dirname "$0")/../smoke/virtual_display.sh"
require_tools Xvfb xdotool import wine
mkdir -p "$out"
out=$(readlink -f "$out")
export LC_ALL=C.UTF-8
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }  # Wine's drive Z: is the root

start_display 191

# Starts program $1 in a Wine desktop; the window title to wait for is $2.
launch() {
  local exe=$1 title=$2; shift 2
  wine explorer /desktop=bitloom,1024x768 "$exe" "$@" >>"$out/wine.log" 2>&1 &
  app_pid=$!
  # The first start in a new Wine prefix sets its desktop up: slow.
  win=$(wait_window "$title" 60) || fail "no window titled $title"
}

# Escape in the main window must end the program.
close_window() {
  xdotool windowfocus --sync "$win" key Escape
  wait_gone "$1" 10 || fail "Escape did not close the window$2"
  for _ in $(seq 300); do  # the desktop ends after its last program, at first slowly
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "the program did not end$2"
  wait "$app_pid"
  app_pid=""
}

start=$(now_ms)
launch "$shipped" '^Bitloom$'
echo "window up after $(( $(now_ms) - start )) ms"
sleep 1
import -window root "$out/win32_window.png" || fail "screenshot"
# The system menu (Alt+Space); its About entry is the last (Wine adds an
# about box of its own above it, with the same mnemonic).
xdotool windowfocus --sync "$win" key alt+space
sleep 0.5
import -window root "$out/win32_system_menu.png" || fail "screenshot of the system menu"
xdotool key Up Return
about=$(wait_window '^About Bitloom$' 10) || fail "the system menu opened no about box"
sleep 0.5
import -window root "$out/win32_about.png" || fail "screenshot of the about box"
xdotool windowfocus --sync "$about" key Return
wait_gone '^About Bitloom$' 5 || fail "OK did not close the about box"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended with the about box"
# "&Open" by its mnemonic: the system's open dialog takes the sample's path.
name=$(basename "$sample")
xdotool windowfocus --sync "$win" key alt+o
odlg=$(wait_window '^Open \(\*\.WAV\)$' 10) || fail "Open showed no file dialog"
sleep 0.5
xdotool windowfocus --sync "$odlg" type --delay 10 "$(winpath "$sample")"
import -window root "$out/win32_open_dialog.png" || fail "screenshot of the open dialog"
xdotool key Return
wait_gone '^Open \(\*\.WAV\)$' 10 || fail "the open dialog stayed"
wait_window "^Bitloom - $name\$" 10 >/dev/null || fail "the opened recording did not name the window"
sleep 0.5
import -window root "$out/win32_opened.png" || fail "screenshot"
close_window "^Bitloom - $name\$" " after Open"

steps="$out/steps"
rm -rf "$steps"
mkdir -p "$steps"
BITLOOM_SMOKE_STEPS=$(winpath "$steps") launch "$scripted" "^Bitloom - $name\$" "$(winpath "$sample")"
n=0
while :; do
  deadline=$(( $(now_ms) + 15000 ))
  until [ -f "$steps/state-$n.txt" ] || [ -f "$steps/done.txt" ]; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "step $n did not finish"
    sleep 0.05
  done
  [ -f "$steps/done.txt" ] && break
  sleep 0.5  # let it paint
  import -window root "$out/win32_step$n.png" || fail "screenshot of step $n"
  touch "$steps/go-$n"
  n=$((n + 1))
done
expect() {  # step, text that its state must hold
  grep -qF -- "$2" "$steps/state-$1.txt" || { cat "$steps/state-$1.txt"; fail "step $1 lacks: $2"; }
}
expect 0 "title: Bitloom - $name"
expect 0 "files: [file 1] [file 2] [file 3]"
expect 0 "tabs: [Binary] [Analysis] [Basic]"
expect 0 "status: OK L2 BAS"
expect 1 "status: OK HI SYS"
expect 1 "tabs: [Binary] [Analysis] [Disassembly] [Raw]"
expect 2 "first: <header>"
expect 3 "status: OK L1 BAS"
expect 4 "tab: Basic"
expect 6 "zoom: 1:1"
close_window "^Bitloom - $name\$" " after the steps"

# Save: Enter presses the default "&Save"; in the setup dialog the file list
# has the focus: Home, Shift+End choose every file, Enter its "&Save"; the
# file dialog takes the path typed into its name field.
cas="$out/saved.cas"
rm -f "$cas"
launch "$shipped" "^Bitloom - $name\$" "$(winpath "$sample")"
sleep 1  # the load runs once the window is up
# Maximised from the system menu, the window fills the desktop; restored, it
# is as it was.
width() { xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p'; }
normal=$(width)
xdotool windowfocus --sync "$win" key alt+space
sleep 0.3
xdotool key x
sleep 1
import -window root "$out/win32_maximised.png" || fail "screenshot of the maximised window"
[ "$(width)" -gt "$normal" ] || fail "Maximize did not grow the window ($normal px wide)"
xdotool windowfocus --sync "$win" key alt+space
sleep 0.3
xdotool key r
sleep 0.5
[ "$(width)" -eq "$normal" ] || fail "Restore did not give the window its size back"
xdotool windowfocus --sync "$win" key Return
dlg=$(wait_window '^Setup of Save$' 10) || fail "Save opened no setup dialog"
sleep 0.3
xdotool windowfocus --sync "$dlg" key Home shift+End
sleep 0.3
import -window root "$out/win32_save_setup.png" || fail "screenshot of the setup dialog"
xdotool key Return
fdlg=$(wait_window '^Open \(file to save to\)$' 10) || fail "no file dialog"
sleep 1
xdotool windowfocus --sync "$fdlg" type --delay 10 "$(winpath "$cas")"
sleep 0.3
import -window root "$out/win32_file_dialog.png" || fail "screenshot of the file dialog"
xdotool key Return
wait_gone '^Open \(file to save to\)$' 10 || fail "the file dialog stayed"
wait_gone '^Setup of Save$' 10 || fail "the setup dialog stayed"
sleep 0.5
xdotool search --onlyvisible --name '^Bitloom WHAT' >/dev/null 2>&1 && fail "the save failed"
# A box that says what was saved, where the window says so, is dismissed.
if said=$(wait_window '^Bitloom$' 3); then
  import -window root "$out/win32_saved_box.png" || fail "screenshot of the saved box"
  xdotool windowfocus --sync "$said" key Return
  wait_gone '^Bitloom$' 5 || fail "the saved box stayed"
fi
[ -f "$cas" ] || fail "no CAS file was written"
import -window root "$out/win32_after_save.png" || fail "screenshot"
close_window "^Bitloom - $name\$" " on the sample"

(cd "$out" && wine "$cli" save "$(winpath "$sample")" reference.cas --files all >/dev/null) || fail "bitloom-cli.exe save"
cmp "$cas" "$out/reference.cas" || fail "the saved CAS is not what bitloom-cli.exe saves"
echo "PASS: $(stat -c %s "$cas") bytes saved; screenshots in $out"
