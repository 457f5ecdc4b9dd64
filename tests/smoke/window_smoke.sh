#!/usr/bin/env bash
# Starts the real window program under a virtual X server, checks that its
# window comes up with the title "Bitloom", opens and closes the about box
# (F1), saves screenshots, and closes the window with Escape. Then starts it
# on the sample recording: the title names it, the selector lists its files,
# and a short script of toolkit calls (BITLOOM_SMOKE_STEPS, run by the test
# program bitloom-smoke) steps through the files and tabs and to a 1:1 view,
# with a screenshot after every step.
#   window_smoke.sh PATH/TO/bitloom PATH/TO/bitloom-smoke OUTPUT_DIR [SAMPLE.wav]
# Skipped (77) without a virtual X server; see virtual_display.sh.
set -u
bin=$1
smoke_bin=$2
out=$3
sample=${4:-}
source "$(dirname "$0")/virtual_display.sh"
require_tools Xvfb xdotool import
mkdir -p "$out"
start_display 91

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
  n=0
  while :; do
    deadline=$(( $(now_ms) + 10000 ))
    until [ -f "$steps/state-$n.txt" ] || [ -f "$steps/done.txt" ]; do
      [ "$(now_ms)" -lt "$deadline" ] || fail "step $n did not finish"
      sleep 0.02
    done
    [ -f "$steps/done.txt" ] && break
    sleep 0.4  # let it paint
    import -window "$win" "$out/bitloom_step$n.png" || fail "screenshot of step $n"
    touch "$steps/go-$n"
    n=$((n + 1))
  done
  expect() {  # step, text that its state must hold
    grep -qF -- "$2" "$steps/state-$1.txt" || { cat "$steps/state-$1.txt"; fail "step $1 lacks: $2"; }
  }
  expect 0 "title: Bitloom - $name"
  expect 0 "files: [file 1] [file 2] [file 3]"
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
echo "PASS: screenshots in $out"
