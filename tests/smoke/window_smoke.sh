#!/usr/bin/env bash
# Starts the real window program under a virtual X server, checks that its
# window comes up with the title "Bitloom", opens and closes the about box
# (F1), saves screenshots, and closes the window with Escape. Then starts it
# on the sample recording: the title names it, the selector lists its files,
# and a short script of toolkit calls (BITLOOM_SMOKE_STEPS) steps through the
# files and tabs and to a 1:1 view, with a screenshot after every step.
#   window_smoke.sh PATH/TO/bitloom OUTPUT_DIR [SAMPLE.wav]
# Exit status 77 (skipped) when no virtual X server or helper is installed,
# unless BITLOOM_REQUIRE_SMOKE is set (CI), where a skip would hide a failure.
set -u
bin=$1
out=$2
sample=${3:-}
skip_status=77
[ -n "${BITLOOM_REQUIRE_SMOKE:-}" ] && skip_status=1
for tool in Xvfb xdotool import; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (apt-get install xvfb xdotool imagemagick)"
    exit $skip_status
  fi
done
mkdir -p "$out"

display=""
for n in $(seq 91 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "SKIP: no free X display number"; exit $skip_status; }

xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# Waits up to $2 seconds for a visible window named $1; prints its id.
wait_window() {
  local deadline=$(( $(now_ms) + $2 * 1000 )) id
  while [ "$(now_ms)" -lt "$deadline" ]; do
    id=$(DISPLAY=$display xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.02
  done
  return 1
}
wait_gone() {
  local deadline=$(( $(now_ms) + $2 * 1000 ))
  while [ "$(now_ms)" -lt "$deadline" ]; do
    DISPLAY=$display xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.05
  done
  return 1
}

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
ready=""
for _ in $(seq 100); do  # up once it answers a request
  DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1 && { ready=1; break; }
  sleep 0.05
done
[ -n "$ready" ] || { echo "SKIP: Xvfb did not start"; exit $skip_status; }
# Park the pointer off the window, so no tooltip covers what the screenshots show.
DISPLAY=$display xdotool mousemove 1020 764 >/dev/null 2>&1 || true

start=$(now_ms)
DISPLAY=$display "$bin" >"$out/bitloom_smoke.log" 2>&1 &
app_pid=$!
win=$(wait_window '^Bitloom$' 10) || fail "no window titled Bitloom"
up=$(( $(now_ms) - start ))
echo "window up after ${up} ms"
sleep 0.5  # let it paint
DISPLAY=$display import -window root "$out/bitloom_window.png" || fail "screenshot"

DISPLAY=$display xdotool windowfocus --sync "$win" key F1
about=$(wait_window '^About Bitloom$' 5) || fail "F1 opened no about box"
sleep 0.3
DISPLAY=$display import -window root "$out/bitloom_about.png" || fail "screenshot of the about box"
DISPLAY=$display xdotool windowfocus --sync "$about" key Return
wait_gone '^About Bitloom$' 5 || fail "OK did not close the about box"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended with the about box"

DISPLAY=$display xdotool windowfocus --sync "$win" key Escape
for _ in $(seq 100); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$app_pid" 2>/dev/null && fail "Escape did not end the program"
wait "$app_pid"
status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "exit status $status"

if [ -n "$sample" ]; then
  steps="$out/steps"
  rm -rf "$steps"
  mkdir -p "$steps"
  name=$(basename "$sample")
  BITLOOM_SMOKE_STEPS="$steps" DISPLAY=$display "$bin" "$sample" >"$out/bitloom_sample.log" 2>&1 &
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
    DISPLAY=$display import -window "$win" "$out/bitloom_step$n.png" || fail "screenshot of step $n"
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
  DISPLAY=$display xdotool windowfocus --sync "$win" key Escape
  for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$app_pid" 2>/dev/null && fail "Escape did not end the program on the sample"
  wait "$app_pid"
  status=$?
  app_pid=""
  [ "$status" -eq 0 ] || fail "exit status $status on the sample"
fi
echo "PASS: screenshots in $out"
