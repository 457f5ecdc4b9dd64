#!/usr/bin/env bash
# The Windows build at the tape deck, under Wine, through Wine's PulseAudio
# driver into a PulseAudio daemon of this test's own (a null sink): paplay
# into the sink while bitloom-cli.exe records its monitor, and bitloom-cli.exe
# playing while parecord records it; each take scans (with the Linux
# bitloom-cli) to the sample's files with the same bytes.
#   deck_sound.sh BITLOOM_CLI_EXE LINUX_BITLOOM_CLI SAMPLE_WAV WORK_DIR
# Runs inside tests/windows/run.sh, whose Wine prefix it uses.
set -euo pipefail
exe=$(readlink -f "$1")
cli=$(readlink -f "$2")
sample=$(readlink -f "$3")
work=$4
deck=$(cd "$(dirname "$0")/../deck" && pwd)
rm -rf "$work"
mkdir -p "$work"
work=$(readlink -f "$work")
source "$deck/pulse_daemon.sh"
trap 'stop_pulse' EXIT
start_pulse "$work/pulse"
fail() { echo "FAIL: $*"; exit 1; }
same() { python3 "$deck/same_files.py" "$1" "$2" || fail "$3"; }
winpath() { echo "Z:${1//\//\\}"; }

"$cli" scan --json "$sample" >"$work/sample.json"
wine "$exe" devices >"$work/devices.txt" 2>&1 || fail "devices: $(cat "$work/devices.txt")"
grep -q "(default input)" "$work/devices.txt" || fail "Wine offers no input: $(cat "$work/devices.txt")"

echo "== record under Wine"
wine "$exe" record "$(winpath "$work/take.wav")" --seconds 21 --json >"$work/record.json" 2>"$work/record.err" &
recorder=$!
sleep 2
paplay "$sample"
wait "$recorder" || fail "record exited with $?: $(cat "$work/record.err")"
cat "$work/record.err"
grep -q " 0 overruns" "$work/record.err" || fail "the recorder reports overruns"
"$cli" scan --json "$work/take.wav" >"$work/take.json"
same "$work/sample.json" "$work/take.json" "the take recorded under Wine"
same "$work/sample.json" "$work/record.json" "the files reported under Wine"

echo "== play under Wine"
parecord --channels=1 --rate=44100 --format=s16le --file-format=wav "$work/played.wav" &
recorder=$!
sleep 0.5
wine "$exe" play "$(winpath "$sample")" 2>"$work/play.err" || { kill "$recorder"; fail "play: $(cat "$work/play.err")"; }
kill "$recorder"
wait "$recorder" || true
cat "$work/play.err"
"$cli" scan --json "$work/played.wav" >"$work/played.json"
same "$work/sample.json" "$work/played.json" "the files played under Wine"
echo "Wine sound loop passed"
