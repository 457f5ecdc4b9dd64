#!/usr/bin/env bash
# bitloom.exe under Wine on a virtual X server, in a Wine desktop of its own
# (which draws the window frames the way Windows does, so no window manager is
# needed). First without a file: the window is titled "Bitloom", the system
# menu's About entry opens the about box, "&Open" opens the sample through the
# system's open dialog, Escape closes it all. Then
# bitloom-smoke.exe on the sample: a short script of toolkit calls
# (BITLOOM_SMOKE_STEPS) steps through the files and tabs with a screenshot
# after each step. Then bitloom-smoke.exe on the long listing (a 245-line
# BASIC program): the content list scrolls with the wheel, Page Down, the
# arrow keys and its scroll bars, maximised the list and the strip take the
# room, a double-click on a line moves the strip to its bytes, restored the
# window is its template size again. Last bitloom.exe on a copy of the sample: the title names it;
# maximised and restored, the strip is drawn as before; a CAS file is saved
# through the real dialogs (the save setup dialog, then the system's save
# dialog, whose proposed name in the recording's folder is taken as it is) by
# keyboard; it must hold the sample's raw bytes, as bitloom-cli.exe saves them
# under the name it proposes too. Saved once more, the save dialog asks before
# it replaces the file. Then, on the right-click menu, Copy puts the
# selected line on the clipboard, as Ctrl+A and Ctrl+C put every line; the
# wheel over the strip zooms in; F1 opens the about box. Last
# bitloom-cli.exe scans a wildcard that the shell leaves to it.
#   window_smoke.sh bitloom.exe bitloom-smoke.exe bitloom-cli.exe SAMPLE.wav LONG.wav OUTPUT_DIR
set -u
shipped=$(readlink -f "$1")
scripted=$(readlink -f "$2")
cli=$(readlink -f "$3")
sample=$(readlink -f "$4")
long=$(readlink -f "$5")
out=$6
source "$(dirname "$0")/../smoke/virtual_display.sh"
source "$(dirname "$0")/../smoke/step_driver.sh"
step_timeout_ms=15000 step_poll=0.05 step_paint=0.5  # Wine is slower to step and paint
require_tools Xvfb xdotool xwininfo import convert wine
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
# The system menu (Alt+Space); its About entry is the fourth from the foot,
# above "Rescue decoding", "Record" and "Play" (Wine adds an about box of its
# own higher up, with the same mnemonic).
xdotool windowfocus --sync "$win" key alt+space
sleep 0.5
import -window root "$out/win32_system_menu.png" || fail "screenshot of the system menu"
xdotool key Up Up Up Up Return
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
step_shot() { import -window root "$out/win32_step$1.png" || fail "screenshot of step $1"; }
run_steps step_shot
expect 0 "title: Bitloom - $name"
expect 0 "files: [file 1  'S' 6 lines] [file 2  'SAMPLE' entry 7000h] [file 3  5 lines]"
expect 0 "tabs: [Binary] [Analysis] [Basic]"
expect 0 "status: OK L2 BAS"
expect 1 "status: OK HI SYS"
expect 1 "tabs: [Binary] [Analysis] [Disassembly] [Raw]"
expect 2 "first: <header>"
expect 3 "status: OK L1 BAS"
expect 4 "tab: Basic"
expect 6 "zoom: 1:1"
close_window "^Bitloom - $name\$" " after the steps"

# Shots and their parts. A window's client area lies inside the frame Wine
# draws: as wide a border on every side, the caption above.
shot() { park_pointer; sleep 0.2; import -window root "$out/$1.png" || fail "screenshot $1"; }
client_origin() {  # client width and height -> the client area's top left on the screen
  # (xwininfo, as xdotool counts a window inside the Wine desktop's twice)
  local g x y w h
  g=$(xwininfo -id "$win")
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$g"); y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$g")
  w=$(sed -n 's/^ *Width: *//p' <<<"$g"); h=$(sed -n 's/^ *Height: *//p' <<<"$g")
  local border=$(( (w - $1) / 2 ))
  echo $(( x + border )) $(( y + h - $2 - border ))
}
on_screen() {  # "x y w h" in the client, client width, height -> the same on the screen
  local r=($1) o
  o=($(client_origin "$2" "$3"))
  echo $(( o[0] + r[0] )) $(( o[1] + r[1] )) "${r[2]}" "${r[3]}"
}

steps="$out/long_steps"
rm -rf "$steps"
mkdir -p "$steps"
long_name=$(basename "$long")
BITLOOM_SMOKE_STEPS=$(winpath "$steps") BITLOOM_SMOKE_SCRIPT=long \
  launch "$scripted" "^Bitloom - $long_name\$" "$(winpath "$long")"
wait_state 0  # the listing tab, at its top
grep -qF "tab: Basic" "$steps/state-0.txt" || fail "long listing: not on the listing tab"
[ "$(state 0 top)" = 0 ] || fail "long listing: does not start at its top"
[ "$(state 0 lines)" -ge 245 ] || fail "long listing: $(state 0 lines) lines, not the program's 245"
read -r tw th <<<"$(state 0 client)"
template_strip=$(state 0 strip)  # the main window's, at its template size
template_list=$(state 0 list)
list=$(on_screen "$(state 0 list)" "$tw" "$th")
shot long_top
region long_top "$list"
read -r cx cy < <(centre_of "$list")
xdotool mousemove "$cx" "$cy" click 1 sleep 0.2 click 5 click 5 click 5
sleep 0.5
shot long_wheel
region long_wheel "$list"
differ long_top long_wheel || fail "the wheel did not scroll the list"
go 0

wait_state 1
[ "$(state 1 top)" -gt 0 ] || fail "the list's top line did not move with the wheel"
xdotool key Next key Next
sleep 0.5
shot long_pagedown
region long_pagedown "$list"
differ long_wheel long_pagedown || fail "Page Down did not scroll the list"
go 1

wait_state 2
[ "$(state 2 top)" -gt "$(state 1 top)" ] || fail "Page Down did not move the list's top line"
for _ in $(seq 30); do xdotool key Right; done
sleep 0.5
shot long_right
region long_right "$list"
differ long_pagedown long_right || fail "the arrow key did not scroll the list sideways"
for _ in $(seq 30); do xdotool key Left; done  # back to the lines' start
sleep 0.3
# The scroll bars: a click low in the vertical one's trough moves the list
# on; the horizontal one's takes it sideways and back.
read -r lx ly lw lh <<<"$list"
xdotool mousemove $(( lx + lw - 8 )) $(( ly + lh - 40 )) click 1
sleep 0.5
shot long_hbar_left
region long_hbar_left "$list"
xdotool mousemove $(( lx + lw - 44 )) $(( ly + lh - 8 )) click 1
sleep 0.5
shot long_hbar_right
region long_hbar_right "$list"
differ long_hbar_left long_hbar_right || fail "the horizontal scroll bar did not scroll the list"
xdotool mousemove $(( lx + 24 )) $(( ly + lh - 8 )) click 1
sleep 0.5
shot long_hbar_back
region long_hbar_back "$list"
differ long_hbar_right long_hbar_back || fail "the horizontal scroll bar did not scroll the list back"
go 2

wait_state 3
[ "$(state 3 top)" -gt "$(state 2 top)" ] || fail "the vertical scroll bar did not move the list on"
# A click high in its trough, above the thumb, takes the list back.
xdotool mousemove $(( lx + lw - 8 )) $(( ly + 22 )) click 1
sleep 0.5
go 3

wait_state 4
[ "$(state 4 top)" -lt "$(state 3 top)" ] || fail "the vertical scroll bar did not move the list back"
go 4

wait_state 5  # scrolled to the middle of the listing, at template size
shot win32_long_listing_template_size
go 5

wait_state 6
xdotool windowfocus --sync "$win" key alt+space
sleep 0.3
xdotool key x
sleep 1
go 6

wait_state 7  # maximised on the Wine desktop
read -r mw mh <<<"$(state 7 client)"
[ "$mw" -gt 1000 ] && [ "$mh" -gt 700 ] || fail "maximised, the window's client is only $mw x $mh"
read -r lx2 ly2 _ _ <<<"$(state 7 list)"
expect_room_taken 7 "$tw $th"
shot win32_long_listing_maximised
expect_strip_edge win32_long_listing_maximised "$(on_screen "$(state 7 strip)" "$mw" "$mh")"
# A double-click on the listing's top line moves the strip to its bytes.
read -r px py _ _ <<<"$(on_screen "$(( lx2 + 40 )) $(( ly2 + 6 )) 0 0" "$mw" "$mh")"
xdotool mousemove "$px" "$py" click --repeat 2 --delay 80 1
sleep 0.5
go 7

wait_state 8
expect_line_jump 8
shot win32_long_line_jump
xdotool windowfocus --sync "$win" key alt+space
sleep 0.3
xdotool key r
sleep 0.8
go 8

wait_state 9
[ "$(state 9 client)" = "$tw $th" ] || fail "restored, the window's client is $(state 9 client), not $tw $th"
go 9
wait_done
close_window "^Bitloom - $long_name\$" " on the long listing"

# Save, from a copy of the sample in a folder of its own, where the save
# dialog starts. Enter presses the default "&Save"; in the setup dialog the
# file list has the focus: Home, Shift+End choose every file, Enter its
# "&Save"; in the save dialog Enter takes the proposed name.
tapes="$out/tapes"
rm -rf "$tapes"
mkdir -p "$tapes"
cp "$sample" "$tapes/$name"
proposal=$(cd "$tapes" && wine "$cli" save "$name" --files all | tr -d '\r') || fail "bitloom-cli.exe save"
[ -f "$tapes/$proposal" ] || fail "bitloom-cli.exe wrote no $proposal"
mv "$tapes/$proposal" "$out/reference.cas"
launch "$shipped" "^Bitloom - $name\$" "$(winpath "$tapes/$name")"
sleep 1  # the load runs once the window is up
strip=$(on_screen "$template_strip" "$tw" "$th")
shot win32_before_maximise
region win32_before_maximise "$strip"
# Maximised from the system menu, the window fills the desktop; restored, it
# is as it was, the strip drawn whole at its old size.
width() { xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p'; }
normal=$(width)
xdotool windowfocus --sync "$win" key alt+space
sleep 0.3
xdotool key x
sleep 1
shot win32_maximised
[ "$(width)" -gt "$normal" ] || fail "Maximize did not grow the window ($normal px wide)"
xdotool windowfocus --sync "$win" key alt+space
sleep 0.3
xdotool key r
sleep 0.8
[ "$(width)" -eq "$normal" ] || fail "Restore did not give the window its size back"
shot win32_restored
region win32_restored "$strip"
differ win32_before_maximise win32_restored && fail "restored, the strip is not drawn as before"

save_once() {  # what the save dialog is answered with, after its screenshot
  xdotool windowfocus --sync "$win" key Return
  local dlg fdlg said
  dlg=$(wait_window '^Setup of Save$' 10) || fail "Save opened no setup dialog"
  sleep 0.3
  xdotool windowfocus --sync "$dlg" key Home shift+End
  sleep 0.3
  shot win32_save_setup
  xdotool key Return
  fdlg=$(wait_window '^Open \(file to save to\)$' 10) || fail "no save dialog"
  sleep 1
  shot "$1"
  xdotool windowfocus --sync "$fdlg" key Return
  if [ -n "${2:-}" ]; then  # the question before the file is replaced: a window beside the dialog
    local ask="" deadline=$(( $(now_ms) + 10000 ))
    while [ -z "$ask" ]; do
      [ "$(now_ms)" -lt "$deadline" ] || fail "the save dialog did not ask before replacing the file"
      sleep 0.1
      ask=$(xdotool search --onlyvisible --name "$2" 2>/dev/null | grep -vx "$fdlg" | head -n 1)
    done
    sleep 0.3
    shot win32_replace_question
    xdotool windowfocus --sync "$ask" key alt+y
  fi
  wait_gone '^Open \(file to save to\)$' 10 || fail "the save dialog stayed"
  wait_gone '^Setup of Save$' 10 || fail "the setup dialog stayed"
  xdotool search --onlyvisible --name '^Bitloom WHAT' >/dev/null 2>&1 && fail "the save failed"
  # The box that says what was saved where.
  said=$(wait_window '^Bitloom$' 10) || fail "no box says what was saved"
  sleep 0.3
  shot win32_saved_box
  xdotool windowfocus --sync "$said" key Return
  wait_gone '^Bitloom$' 5 || fail "the saved box stayed"
}
save_once win32_save_dialog
cas="$tapes/$proposal"
[ -f "$cas" ] || fail "no CAS file was written under the proposed name $proposal"
cmp "$cas" "$out/reference.cas" || fail "the saved CAS is not what bitloom-cli.exe saves"
printf 'an older file' >"$cas"
save_once win32_save_dialog_again '^Open \(file to save to\)$'
cmp "$cas" "$out/reference.cas" || fail "the replaced CAS is not what bitloom-cli.exe saves"
# The right-click menu (the desktop here has no system menu to offer): its
# Copy takes the selected lines, as Ctrl+C does after Ctrl+A; F1 opens the
# about box.
require_tools xclip
read -r lx ly lw lh <<<"$(on_screen "$template_list" "$tw" "$th")"
xdotool mousemove $(( lx + 60 )) $(( ly + 6 )) click 1
sleep 0.3
xdotool mousemove $(( lx + 60 )) $(( ly + 6 )) click 3
sleep 0.6
import -window root "$out/win32_context_menu.png" || fail "screenshot of the right-click menu"
xdotool key Down Return
sleep 0.5
first_line=$(wine "$cli" show "$(winpath "$tapes/$name")" | tr -d '\r' | head -n 1)
[ "$(xclip -o -selection clipboard 2>/dev/null | tr -d '\r')" = "$first_line" ] ||
  fail "the right-click menu's Copy did not put the selected line \"$first_line\" on the clipboard"
xdotool mousemove $(( lx + 60 )) $(( ly + 6 )) click 1 key ctrl+a key ctrl+c
sleep 0.5
wine "$cli" show "$(winpath "$tapes/$name")" | tr -d '\r' >"$out/win32_expected_copy.txt"
xclip -o -selection clipboard 2>/dev/null | tr -d '\r' >"$out/win32_copied.txt"
[ -s "$out/win32_copied.txt" ] && diff <(sed -e '$a\' "$out/win32_copied.txt") "$out/win32_expected_copy.txt" >/dev/null ||
  fail "Ctrl+A, Ctrl+C did not copy the list's lines (see win32_copied.txt)"
shot win32_lines_selected
# The wheel over the strip zooms in around the pointer.
region win32_lines_selected "$strip"
read -r sx sy sw sh <<<"$strip"
xdotool mousemove $(( sx + sw / 2 )) $(( sy + sh / 2 )) click 4
sleep 0.6
shot win32_wheel_zoomed
region win32_wheel_zoomed "$strip"
differ win32_lines_selected win32_wheel_zoomed || fail "the wheel over the strip did not zoom in"
xdotool windowfocus --sync "$win" key F1
about=$(wait_window '^About Bitloom$' 10) || fail "F1 opened no about box"
xdotool windowfocus --sync "$about" key Return
wait_gone '^About Bitloom$' 5 || fail "OK did not close the about box opened by F1"
close_panel() {  # window: a click on its Close button
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove --window "$1" $(( WIDTH * 855 / 1000 )) $(( HEIGHT * 89 / 100 )) click 1
}
# F5 opens the record panel and F6 the play panel (through the save setup);
# each closes with its Close button, at the foot on the right of its template.
xdotool windowfocus --sync "$win" key F5
panel=$(wait_window '^Record$' 10) || fail "F5 opened no record panel"
sleep 0.5
shot win32_record_panel
close_panel "$panel"
wait_gone '^Record$' 5 || fail "Close did not close the record panel"
xdotool windowfocus --sync "$win" key F6
setup=$(wait_window '^Setup of Save$' 10) || fail "F6 opened no save setup"
xdotool windowfocus --sync "$setup" key Return
panel=$(wait_window '^Play$' 10) || fail "the save setup led to no play panel"
sleep 0.5
shot win32_play_panel
close_panel "$panel"
wait_gone '^Play$' 5 || fail "Close did not close the play panel"
close_window "^Bitloom - $name\$" " on the sample"

# The Windows shell leaves wildcards to the program: bitloom-cli.exe expands them.
cp "$sample" "$tapes/second copy.wav"
scanned=$(wine "$cli" scan "$(winpath "$tapes")\\*.WAV" 2>&1 | tr -d '\r')
[ "$(grep -c '^==> ' <<<"$scanned")" = 2 ] || fail "scan of *.WAV did not list the folder's two recordings: $scanned"
grep -qF "second copy.wav <==" <<<"$scanned" || fail "the expanded names lack the one with a blank: $scanned"
echo "PASS: $(stat -c %s "$cas") bytes saved as $proposal; screenshots in $out"
