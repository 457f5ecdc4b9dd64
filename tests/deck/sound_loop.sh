#!/usr/bin/env bash
# Record and Play through a real sound server: a PulseAudio daemon of this
# test's own with a null sink, ALSA's default routed to it.
#   sound_loop.sh BITLOOM_CLI SAMPLE_WAV WORK_DIR [SECONDS_OF_SILENCE_AFTER]
# - paplay plays the sample into the sink while `bitloom-cli record` records
#   its monitor: every file is reported while recording, with the sample's
#   bytes, and the take scans to the same files;
# - `bitloom-cli play` plays the sample (and its files at high speed, the
#   other polarity, 6 dB down) while parecord records the monitor: the
#   recordings scan to the same files as the sample and as the clean WAV the
#   save writes at that speed.
set -euo pipefail
cli=$(readlink -f "$1")
sample=$(readlink -f "$2")
work=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
work=$(readlink -f "$work")
source "$here/pulse_daemon.sh"
trap 'stop_pulse' EXIT
start_pulse "$work/pulse"

fail() { echo "FAIL: $*"; exit 1; }
same() { python3 "$here/same_files.py" "$1" "$2" || fail "$3"; }

"$cli" scan --json "$sample" >"$work/sample.json"
length=$(python3 -c "import json,sys; d=json.load(open(sys.argv[1])); print(d['sampleCount']/d['sampleRate'])" \
  "$work/sample.json")
"$cli" devices >"$work/devices.txt"
grep -q "(default input)" "$work/devices.txt" || fail "devices names no default input: $(cat "$work/devices.txt")"

echo "== record: paplay into the sink, bitloom-cli record from its monitor"
seconds=$(python3 -c "print(int($length) + 4)")
"$cli" record "$work/take.wav" --seconds "$seconds" --json >"$work/record.json" 2>"$work/record.err" &
recorder=$!
sleep 1
paplay "$sample"
wait "$recorder" || fail "record exited with $?: $(cat "$work/record.err")"
cat "$work/record.err"
grep -q " 0 overruns" "$work/record.err" || fail "the recorder reports overruns"
same "$work/sample.json" "$work/record.json" "the files reported while recording"
"$cli" scan --json "$work/take.wav" >"$work/take.json"
same "$work/sample.json" "$work/take.json" "the take as written"
same "$work/take.json" "$work/record.json" "the files reported against the take"

play_and_record() {  # out.wav play-arguments...
  local out=$1
  shift
  parecord --channels=1 --rate=44100 --format=s16le --file-format=wav "$out" &
  local recorder=$!
  sleep 0.5
  "$cli" play "$@" 2>"$out.err" || { kill "$recorder"; fail "play exited with $?: $(cat "$out.err")"; }
  kill "$recorder"
  wait "$recorder" || true
  cat "$out.err"
  grep -q " 0 underruns" "$out.err" || fail "the player reports underruns"
}

echo "== play: bitloom-cli play into the sink, parecord from its monitor"
play_and_record "$work/played.wav" "$sample"
"$cli" scan --json "$work/played.wav" >"$work/played.json"
same "$work/sample.json" "$work/played.json" "the files played"

echo "== play at high speed, the other polarity, 6 dB down"
play_and_record "$work/played_hi.wav" "$sample" --files 1,2 --speed HI --invert --volume -6
"$cli" save "$sample" "$work/saved_hi.wav" --files 1,2 --wav --speed HI >/dev/null
"$cli" scan --json "$work/saved_hi.wav" >"$work/saved_hi.json"
"$cli" scan --json "$work/played_hi.wav" >"$work/played_hi.json"
same "$work/saved_hi.json" "$work/played_hi.json" "the files played at high speed"
# The decoders read either polarity; the one they found tells --invert worked.
python3 - "$work/saved_hi.json" "$work/played_hi.json" <<'PY' || fail "--invert did not turn the signal over"
import json, sys
saved, played = (json.load(open(p))["files"] for p in sys.argv[1:])
sys.exit(0 if all(s["polarity"] != p["polarity"] for s, p in zip(saved, played)) else 1)
PY

echo "== refusals"
if "$cli" play "$sample" --device "no such device" 2>"$work/nodevice.err"; then fail "an unknown device played"; fi
grep -q 'No output device named "no such device"' "$work/nodevice.err" || fail "unknown device: $(cat "$work/nodevice.err")"
if "$cli" play "$sample" --files 9 2>/dev/null; then fail "a missing file played"; fi
echo "sound loop passed"
