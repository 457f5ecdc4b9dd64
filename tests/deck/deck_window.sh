#!/usr/bin/env bash
# The window at the tape deck, as a user works it, on a virtual X server with
# a PulseAudio daemon of the test's own: F5 opens the record panel, Record
# starts a take while paplay plays the sample into the sink, the first file
# shows in the selector while the take goes on, Stop makes the take the
# current recording (same files as the sample); F6 and the save setup choose
# a file, the play panel plays it while parecord records the sink.
# Screenshots of each step land in WORK_DIR.
#   deck_window.sh BITLOOM BITLOOM_CLI SAMPLE_WAV WORK_DIR
set -uo pipefail
app=$(readlink -f "$1")
cli=$(readlink -f "$2")
sample=$(readlink -f "$3")
work=$4
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work/takes"
work=$(readlink -f "$work")
source "$here/pulse_daemon.sh"
start_pulse "$work/pulse" || exit 1
source "$here/../smoke/virtual_display.sh"
# The daemon first: cleanup waits for every child that is left.
trap 'stop_pulse; cleanup' EXIT
require_tools Xvfb xdotool import openbox
start_display 1024x768
start_wm "$work/wm"
same() { python3 "$here/same_files.py" "$1" "$2" || fail "$3"; }
shot() { import -window root "$work/$1.png"; }
window_named() {  # name: waits for a window of this exact name (search ignores case)
  local id _
  for _ in $(seq 100); do
    for id in $(xdotool search --name "^$1\$" 2>/dev/null); do
      [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ] && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
click_at() {  # window x-fraction y-fraction: a click at that place of the window
  local id=$1 x y w h
  eval "$(xdotool getwindowgeometry --shell "$id")"
  x=$(python3 -c "print(int($WIDTH * $2))")
  y=$(python3 -c "print(int($HEIGHT * $3))")
  xdotool mousemove --window "$id" "$x" "$y" click 1
}
# The panels' buttons, as places in their templates (210 x 98 dialog units).
record_button() { click_at "$1" 0.595 0.878; }
stop_button() { click_at "$1" 0.857 0.878; }

"$cli" scan --json "$sample" >"$work/sample.json"
cd "$work/takes"
"$app" >"$work/app.log" 2>&1 &
app_pid=$!
main=$(window_named Bitloom) || fail "the window did not open"
sleep 1.5
# Focus by a click on the content list: a click on the strip would choose the file under it.
click_at "$main" 0.48 0.70
xdotool key F5
panel=$(window_named Record) || fail "F5 opened no record panel"
sleep 0.5
shot 1-record-panel
record_button "$panel"
sleep 1
paplay "$sample" &
player=$!
sleep 3
shot 2-level
sleep 4
shot 3-recording
name=$(xdotool getwindowname "$main")
[[ "$name" == "Bitloom - take "* ]] || fail "the window does not show the take: $name"
wait "$player"
sleep 1.5
shot 4-recorded
stop_button "$panel"
sleep 1.5
shot 5-stopped
take=$(ls "$work/takes"/take*.wav 2>/dev/null | head -n1)
[ -n "$take" ] || fail "no take was written"
"$cli" scan --json "$take" >"$work/take.json"
same "$work/sample.json" "$work/take.json" "the take"
stop_button "$panel"  # now Close
sleep 0.5
xdotool search --name "^Record\$" >/dev/null 2>&1 && fail "Close left the record panel open"

# Focus by a click on the content list: a click on the strip would choose the file under it.
click_at "$main" 0.48 0.70
xdotool key F6
setup=$(window_named "Setup of Save") || fail "F6 opened no save setup"
sleep 0.3
xdotool key Return
play=$(window_named Play) || fail "the save setup led to no play panel"
sleep 0.5
shot 6-play-panel
parecord --channels=1 --rate=44100 --format=s16le --file-format=wav "$work/played.wav" &
recorder=$!
sleep 0.5
record_button "$play"  # Play sits where Record does
sleep 4
shot 7-playing
sleep 6
shot 8-played
kill "$recorder"
wait "$recorder" 2>/dev/null
"$cli" scan --json "$work/played.wav" >"$work/played.json"
python3 -c "import json,sys; d=json.load(open(sys.argv[1])); d['files']=d['files'][:1]; json.dump(d, open(sys.argv[2],'w'))" \
  "$work/sample.json" "$work/first.json"
same "$work/first.json" "$work/played.json" "the file played"
stop_button "$play"  # Close
xdotool key Escape
echo "deck window passed; screenshots in $work"
