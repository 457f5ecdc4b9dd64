#!/usr/bin/env bash
# Starts the real window program under a virtual X server, checks that its
# window comes up with the title "Bitloom", opens and closes the about box
# (F1), saves screenshots, and closes the window with Escape. Then starts it
# on the sample recording: the title names it, the selector lists its files,
# and a short script of toolkit calls (BITLOOM_SMOKE_STEPS, run by the test
# program bitloom-smoke) steps through the files and tabs and to a 1:1 view,
# with a screenshot after every step.
# With a long listing (LONG.wav, a 245-line BASIC program) on a 1920x1080
# screen it checks on the window's pixels that the content list scrolls with
# the wheel, the keyboard and both scroll bars, that the list's tooltip goes
# by itself rather than stay over the lines, that the window resizes and maximises with the
# list and the strip taking the room, that the strip fills its control, that
# a double-click on a list line moves the strip there, and that the window
# cannot be made smaller than its template; screenshots at template size and
# maximised show the listing scrolled to its middle.
# With a worn tape (WORN.wav: a SYSTEM tape with a failed block, then a
# program) it works the strip with the mouse as a user does: the wheel zooms
# in around the pointer, a click moves the focus and selects the file there,
# a double-click on the red line of the failed checksum goes to its block,
# Ctrl+A, Ctrl+C put the list's lines on the clipboard, and a double click on
# the strip zooms in where it was made.
#   window_smoke.sh PATH/TO/bitloom PATH/TO/bitloom-smoke OUTPUT_DIR [SAMPLE.wav [LONG.wav [WORN.wav]]]
# Skipped (77) without a virtual X server; see virtual_display.sh.
set -u
bin=$1
smoke_bin=$2
out=$3
sample=${4:-}
long=${5:-}
worn=${6:-}
source "$(dirname "$0")/virtual_display.sh"
source "$(dirname "$0")/step_driver.sh"
require_tools Xvfb xdotool import convert xprop xwininfo
[ -z "$worn" ] || require_tools xclip
mkdir -p "$out"
start_display 1920x1080
start_wm "$out/wm"

start=$(now_ms)
"$bin" >"$out/bitloom_smoke.log" 2>&1 &
app_pid=$!
win=$(wait_window '^Bitloom$' 10) || fail "no window titled Bitloom"
up=$(( $(now_ms) - start ))
echo "window up after ${up} ms"
sleep 0.5  # let it paint
import -window root "$out/bitloom_window.png" || fail "screenshot"

xdotool windowfocus --sync "$win" key F1
about=$(wait_window '^About Bitloom$' 5) || fail "F1 opened no about box"
sleep 0.3
import -window root "$out/bitloom_about.png" || fail "screenshot of the about box"
xdotool windowfocus --sync "$about" key Return
wait_gone '^About Bitloom$' 5 || fail "OK did not close the about box"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended with the about box"

close_with_escape "$win" ""

if [ -n "$sample" ]; then
  steps="$out/steps"
  rm -rf "$steps"
  mkdir -p "$steps"
  name=$(basename "$sample")
  BITLOOM_SMOKE_STEPS="$steps" "$smoke_bin" "$sample" >"$out/bitloom_sample.log" 2>&1 &
  app_pid=$!
  win=$(wait_window "^Bitloom - $name\$" 10) || fail "no window titled Bitloom - $name"
  step_shot() { import -window "$win" "$out/bitloom_step$1.png" || fail "screenshot of step $1"; }
  run_steps step_shot
  expect 0 "title: Bitloom - $name"
  expect 0 "files: [file 1  'S' 6 lines] [file 2  'SAMPLE' entry 7000h] [file 3  5 lines]"
  expect 0 "selected: file 1"
  expect 0 "tabs: [Binary] [Analysis] [Basic]"
  expect 0 "tab: Analysis"
  expect 0 "status: OK L2 BAS"
  expect 0 "zoom: All"
  expect 1 "selected: file 2"
  expect 1 "status: OK HI SYS"
  expect 1 "tabs: [Binary] [Analysis] [Disassembly] [Raw]"
  expect 2 "first: <header>"
  expect 3 "status: OK L1 BAS"
  expect 4 "tab: Basic"
  expect 6 "zoom: 1:1"
  cp "$out/bitloom_step0.png" "$out/bitloom_all_view.png"
  cp "$out/bitloom_step6.png" "$out/bitloom_one_to_one.png"
  close_with_escape "$win" " on the sample"
fi

if [ -n "$long" ]; then
  steps="$out/long_steps"
  rm -rf "$steps"
  mkdir -p "$steps"
  BITLOOM_SMOKE_STEPS="$steps" BITLOOM_SMOKE_SCRIPT=long "$smoke_bin" "$long" >"$out/bitloom_long.log" 2>&1 &
  app_pid=$!
  win=$(wait_window "^Bitloom - $(basename "$long")\$" 10) || fail "no window for the long listing"
  shot_here() { import -window "$win" "$out/$1.png" || fail "screenshot $1"; }  # the pointer where it is
  shot() { park_pointer; sleep 0.2; shot_here "$1"; }
  # The client's top-left on the screen. (xdotool's geometry counts the
  # window manager's frame offset twice, so it is asked of the server.)
  origin() { xwininfo -id "$win" | sed -n 's/^ *Absolute upper-left [XY]: *//p' | tr '\n' ' '; }
  client_point() {  # client x y -> screen x y
    local o=($(origin)); echo $(( o[0] + $1 )) $(( o[1] + $2 ))
  }
  glide() {  # to screen x y in small moves, as a hand brings the pointer to rest
    local i
    for i in 5 4 3 2 1 0; do
      xdotool mousemove $(( $1 - i )) $(( $2 - i ))
      sleep 0.05
    done
  }
  thumb_middle() {  # shot x y height: the middle row of the scroll-bar thumb in that column
    convert "$out/$1.png" -crop "1x$4+$2+$3" +repage -colorspace gray -depth 8 txt:- |
      awk -F'[ ,:()]+' -v top="$3" 'NR > 1 && $5 < 170 { if (first == "") first = $2; last = $2 }
        END { if (first != "") print top + int((first + last) / 2) }'
  }

  wait_state 0  # the listing tab, at its top
  grep -qF "tab: Basic" "$steps/state-0.txt" || fail "long listing: not on the listing tab"
  [ "$(state 0 top)" = 0 ] || fail "long listing: does not start at its top"
  [ "$(state 0 lines)" -ge 245 ] || fail "long listing: $(state 0 lines) lines, not the program's 245"
  list=$(state 0 list)
  read -r lx ly lw lh <<<"$list"
  template_client=$(state 0 client)
  shot long_top
  region long_top "$list"
  read -r cx cy < <(client_point $(centre_of "$list"))
  # The list's own tip shows while the pointer rests on it, and goes by
  # itself a few seconds later, as the system's tooltips do, so that it does
  # not stay over the lines being read.
  glide "$cx" "$cy"
  sleep 1.5
  shot_here long_tip
  region long_tip "$list"
  differ long_top long_tip || fail "no tooltip over the list while the pointer rests there"
  sleep 5.5
  shot_here long_tip_gone
  region long_tip_gone "$list"
  differ long_top long_tip_gone && fail "the list's tooltip stays over its lines"
  xdotool mousemove "$cx" "$cy" click 5 click 5 click 5
  sleep 0.4
  shot long_wheel
  region long_wheel "$list"
  differ long_top long_wheel || fail "the wheel did not scroll the list"
  go 0

  wait_state 1
  [ "$(state 1 top)" -gt 0 ] || fail "the list's top line did not move with the wheel"
  xdotool mousemove "$cx" "$cy" click 1 key Next key Next
  sleep 0.4
  shot long_pagedown
  region long_pagedown "$list"
  differ long_wheel long_pagedown || fail "Page Down did not scroll the list"
  go 1

  wait_state 2
  [ "$(state 2 top)" -gt "$(state 1 top)" ] || fail "Page Down did not move the list's top line"
  for _ in $(seq 30); do xdotool key Right; done
  sleep 0.4
  shot long_right
  region long_right "$list"
  differ long_pagedown long_right || fail "the arrow key did not scroll the list sideways"
  for _ in $(seq 30); do xdotool key Left; done  # back to the lines' start
  sleep 0.4
  # The scroll bars: a click low in the vertical one's trough moves the list
  # on, and the horizontal one's takes it sideways and back.
  bar_x=$(( lx + lw - 6 ))
  read -r px py < <(client_point "$bar_x" $(( ly + lh - 40 )))
  xdotool mousemove "$px" "$py" click 1
  sleep 0.4
  shot_here long_hbar_left
  region long_hbar_left "$list"
  read -r px py < <(client_point $(( lx + lw - 40 )) $(( ly + lh - 6 )))
  xdotool mousemove "$px" "$py" click 1
  sleep 0.4
  shot_here long_hbar_right
  region long_hbar_right "$list"
  differ long_hbar_left long_hbar_right || fail "the horizontal scroll bar did not scroll the list"
  read -r px py < <(client_point $(( lx + 20 )) $(( ly + lh - 6 )))
  xdotool mousemove "$px" "$py" click 1
  sleep 0.4
  shot_here long_hbar_back
  region long_hbar_back "$list"
  differ long_hbar_right long_hbar_back || fail "the horizontal scroll bar did not scroll the list back"
  for _ in $(seq 30); do xdotool key Left; done  # the lines' start, for the screenshots
  sleep 0.2
  go 2

  wait_state 3
  [ "$(state 3 top)" -gt "$(state 2 top)" ] || fail "the vertical scroll bar did not move the list on"
  # Its thumb dragged up takes the list back towards its top.
  shot_here long_vbar
  thumb=$(thumb_middle long_vbar "$bar_x" "$ly" $(( lh - 16 )))
  [ -n "$thumb" ] || fail "no thumb found in the list's vertical scroll bar"
  read -r px py < <(client_point "$bar_x" "$thumb")
  xdotool mousemove "$px" "$py" mousedown 1
  for step in 1 2 3 4 5 6; do
    xdotool mousemove "$px" $(( py - step * 20 ))
    sleep 0.05
  done
  xdotool mouseup 1
  sleep 0.4
  go 3

  wait_state 4
  [ "$(state 4 top)" -lt "$(state 3 top)" ] || fail "dragging the thumb did not move the list back"
  go 4

  wait_state 5  # scrolled to the middle of the listing, at template size
  shot long_template_size
  go 5

  wait_state 6
  xdotool windowfocus --sync "$win" key super+Up
  sleep 1
  go 6

  wait_state 7  # maximised
  read -r mw mh <<<"$(state 7 client)"
  [ "$mw" -ge 1800 ] && [ "$mh" -ge 900 ] || fail "maximised, the window's client is only $mw x $mh"
  expect_room_taken 7 "$template_client"
  shot long_maximised
  expect_strip_edge long_maximised "$(state 7 strip)"
  # A double-click on the listing's top line moves the strip to its bytes.
  read -r mlx mly _ _ <<<"$(state 7 list)"
  read -r px py < <(client_point $(( mlx + 40 )) $(( mly + 6 )))
  xdotool mousemove "$px" "$py" click --repeat 2 --delay 80 1
  sleep 0.5
  go 7

  wait_state 8
  expect_line_jump 8
  shot long_line_jump
  xdotool windowfocus --sync "$win" key super+Down
  sleep 0.8
  xdotool windowsize "$win" 200 150  # below the template: held at its size
  sleep 0.8
  go 8

  wait_state 9
  [ "$(state 9 client)" = "$template_client" ] ||
    fail "the window shrank below its template: $(state 9 client), not $template_client"
  go 9
  wait_done
  cp "$out/long_template_size.png" "$out/bitloom_long_listing_template_size.png"
  cp "$out/long_maximised.png" "$out/bitloom_long_listing_maximised.png"
  close_with_escape "$win" " on the long listing"
fi
if [ -n "$worn" ]; then
  steps="$out/worn_steps"
  rm -rf "$steps"
  mkdir -p "$steps"
  BITLOOM_SMOKE_STEPS="$steps" BITLOOM_SMOKE_SCRIPT=worn "$smoke_bin" "$worn" >"$out/bitloom_worn.log" 2>&1 &
  app_pid=$!
  win=$(wait_window "^Bitloom - $(basename "$worn")\$" 10) || fail "no window for the worn tape"
  shot() { import -window "$win" "$out/$1.png" || fail "screenshot $1"; }
  origin() { xwininfo -id "$win" | sed -n 's/^ *Absolute upper-left [XY]: *//p' | tr '\n' ' '; }
  client_point() { local o=($(origin)); echo $(( o[0] + $1 )) $(( o[1] + $2 )); }

  wait_state 0
  grep -qF "status: Bad L2 SYS" "$steps/state-0.txt" || fail "worn tape: file 1 is not shown Bad"
  [ "$(state 0 fault-line)" != none ] || fail "worn tape: no line of the analysis is drawn red"
  [ "$(state 0 zoom)" = All ] || fail "worn tape: not loaded in All"
  shot worn_loaded
  read -r sx sy sw sh <<<"$(state 0 strip)"
  # The wheel turned away from the user over the strip's right half zooms in.
  read -r px py < <(client_point $(( sx + sw * 3 / 4 )) $(( sy + sh / 2 )))
  xdotool mousemove "$px" "$py" sleep 0.2 click 4
  sleep 0.5
  go 0

  wait_state 1
  [ "$(state 1 zoom)" != All ] || fail "the wheel over the strip did not zoom in"
  shot worn_wheel
  # Back out, then a click on the second file's part of the strip selects it.
  xdotool mousemove "$px" "$py" click 5
  sleep 0.4
  read -r px py < <(client_point $(( sx + sw * 9 / 10 )) $(( sy + sh / 2 )))
  xdotool mousemove "$px" "$py" sleep 0.2 click 1
  sleep 0.6
  go 1

  wait_state 2
  [ "$(state 2 zoom)" = All ] || fail "the wheel towards the user did not zoom back out"
  grep -qF "selected: file 2" "$steps/state-2.txt" || fail "a click on the strip did not select the file there"
  [ "$(state 2 focus)" != "$(state 0 focus)" ] || fail "a click on the strip did not move the focus"
  shot worn_click
  # Back to file 1, whose red line the script puts at the list's top.
  read -r px py < <(client_point $(( sx + sw / 10 )) $(( sy + sh / 2 )))
  xdotool mousemove "$px" "$py" sleep 0.2 click 1
  sleep 0.6
  go 2

  wait_state 3
  grep -qF "selected: file 1" "$steps/state-3.txt" || fail "a click on the strip did not select file 1 again"
  read -r lx ly _ _ <<<"$(state 3 list)"
  read -r px py < <(client_point $(( lx + 40 )) $(( ly + 6 )))
  xdotool mousemove "$px" "$py" click --repeat 2 --delay 80 1
  sleep 0.6
  go 3

  wait_state 4
  [ "$(state 4 zoom)" = "10:1" ] || fail "a double-click on the red line did not zoom in: $(state 4 zoom)"
  [ "$(state 4 focus)" = "$(state 0 fault-sample)" ] ||
    fail "the double-click on the red line went to $(state 4 focus), not its block at $(state 0 fault-sample)"
  shot worn_fault
  # Every line selected and copied, as text.
  xdotool key ctrl+a
  sleep 0.3
  xdotool key ctrl+c
  sleep 0.5
  xclip -o -selection clipboard >"$out/worn_copied.txt" 2>/dev/null || fail "nothing on the clipboard"
  [ "$(wc -l <"$out/worn_copied.txt")" = "$(state 4 lines)" ] ||
    fail "the clipboard holds $(wc -l <"$out/worn_copied.txt") lines, not the list's $(state 4 lines)"
  grep -qF "bad!" "$out/worn_copied.txt" || fail "the copied lines lack the failed checksum"
  shot worn_copied
  go 4

  # A double click on the strip zooms in around the sample under the pointer;
  # its clicks move nothing.
  wait_state 5
  [ "$(state 5 zoom)" = All ] || fail "worn tape: not back in All"
  column=$(( sw / 4 * 450 / sw ))
  read -r px py < <(client_point $(( sx + (column * sw + 449) / 450 )) $(( sy + sh / 2 )))
  xdotool mousemove "$px" "$py" sleep 0.3 click --repeat 2 --delay 80 1
  sleep 0.6
  go 5

  wait_state 6
  [ "$(state 6 zoom)" != All ] || fail "a double click on the strip did not zoom in"
  expected=$(awk -v n="$(state 6 samples)" -v c="$column" 'BEGIN { printf "%d", n * c / 450 }')
  [ "$(state 6 focus)" = "$expected" ] ||
    fail "a double click on strip column $column put the focus at $(state 6 focus), not $expected"
  shot worn_double_click
  go 6
  wait_done
  close_with_escape "$win" " on the worn tape"
fi
echo "PASS: screenshots in $out"
