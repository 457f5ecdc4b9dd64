#!/usr/bin/env bash
# Runs bitloom-cli.exe under Wine and the Linux bitloom-cli over the same
# recordings and compares everything they print and write, byte for byte:
# scan (text and JSON), show (every file, its tabs, every tab, also as raw
# Windows-1252), save (CAS and clean WAV) and the exit statuses. The
# recordings are made here from the sample with sox: other depths, rates,
# channels, speeds, polarity, level and noise, files that are no WAV, and a
# .cas tape, a load module and BASIC text.
#   compare_cli.sh LINUX_CLI WINDOWS_CLI.exe SAMPLE.wav OUTPUT_DIR
set -u
linux=$(readlink -f "$1")
windows=$(readlink -f "$2")
sample=$(readlink -f "$3")
out=$4
fail() { echo "FAIL: $*"; exit 1; }
command -v sox >/dev/null || fail "sox is not installed"
command -v wine >/dev/null || fail "wine is not installed"
export LC_ALL=C.UTF-8  # Wine passes the arguments on as UTF-16 from UTF-8
rm -rf "$out"
mkdir -p "$out/inputs"
out=$(readlink -f "$out")
in=$out/inputs

cp "$sample" "$in/sample.wav"
cp "$sample" "$in/b$(printf '\xc3\xa4')nd.wav"  # a name beyond ASCII
( cd "$in" || exit 1
  sox -V1 sample.wav -b 8 -e unsigned s8.wav
  sox -V1 sample.wav -b 24 b24.wav
  sox -V1 sample.wav -e floating-point -b 32 f32.wav
  sox -V1 sample.wav -c 2 stereo.wav
  sox -V1 sample.wav -r 22050 r22k.wav
  sox -V1 sample.wav -r 48000 r48k.wav
  sox -V1 sample.wav fast.wav speed 1.04
  sox -V1 sample.wav slow.wav speed 0.96
  sox -V1 sample.wav inv.wav vol -1
  sox -V1 sample.wav quiet.wav vol 0.25
  sox -V1 sample.wav noise.raw.wav synth whitenoise vol 0.04
  sox -V1 -m sample.wav noise.raw.wav noisy.wav
  rm noise.raw.wav
  head -c 20000 sample.wav > cut.wav
  printf 'not a recording\n' > junk.wav
  : > empty.wav
  # The other ways in, under a recording's name: their kind is told by their content.
  "$linux" save sample.wav tapes.wav --files all >/dev/null
  "$linux" save sample.wav module.wav --files 2 --as cmd >/dev/null
  printf '10 print "Hi"\r\n20 ? a:goto 10 else 30\r\n' > text.wav ) || fail "making the recordings"

# one OUT ERR ARGS...: one run of the tool, what it prints in OUT and its
# errors in ERR (the same file for both in one), then its status in ERR.
# Wine on a busy machine now and then fails to start a program, which then
# ends at once with status 1 and nothing printed (bitloom-cli always says
# why it fails): such a run is made once more, and counted.
one() {
  local o=$1 e=$2 rc tries=0
  shift 2
  while :; do
    if [ "$o" = "$e" ]; then "${run[@]}" "$@" >"$o" 2>&1; else "${run[@]}" "$@" >"$o" 2>"$e"; fi
    rc=$?
    if [ "$rc" -eq 1 ] && [ "${run[0]}" = wine ] && [ ! -s "$o" ] && [ ! -s "$e" ] && [ "$tries" -eq 0 ]; then
      tries=1
      echo "$*" >>"$out/restarted"
      continue
    fi
    echo "rc=$rc" >>"$e"
    return
  done
}

# record RUNNER DIR: every output of one build, in DIR.
record() {
  local dir=$1; shift
  local run=("$@") w b n f t
  mkdir -p "$dir"
  cd "$in" || exit 1
  for w in *.wav; do
    b=${w%.wav}
    one "$dir/$b.scan" "$dir/$b.scan.err" scan "$w"
    one "$dir/$b.json" "$dir/$b.json.err" scan --json "$w"
    n=$(grep -c "^file " "$out/linux/$b.scan" 2>/dev/null)
    for f in $(seq 1 $((n + 1))); do
      one "$dir/$b.f$f.tabs" "$dir/$b.f$f.tabs" show "$w" --file "$f" --tabs
      for t in 0 1 2 3; do
        one "$dir/$b.f$f.t$t" "$dir/$b.f$f.t$t" show "$w" --file "$f" --tab "$t"
      done
      one "$dir/$b.f$f.cp1252" "$dir/$b.f$f.cp1252" show "$w" --file "$f" --cp1252
    done
    one "$dir/$b.cas.log" "$dir/$b.cas.log" save "$w" "out-$b.cas" --files all
    one "$dir/$b.wav.log" "$dir/$b.wav.log" save "$w" "out-$b.wav" --files all --wav --pause 1
    for f in "out-$b.cas" "out-$b.wav"; do [ -f "$f" ] && mv "$f" "$dir/"; done
  done
  one "$dir/proposed.log" "$dir/proposed.log" save sample.wav
  for f in *.cas; do [ -f "$f" ] && mv "$f" "$dir/proposed-$f"; done
  one "$dir/missing" "$dir/missing" scan missing.wav
  one "$dir/usage" "$dir/usage" show sample.wav --file x
  cd - >/dev/null || exit 1
}

start=$(date +%s)
record "$out/linux" "$linux"
record "$out/windows" wine "$windows"
files=$(find "$out/linux" -type f | wc -l)
if ! diff -r "$out/linux" "$out/windows" >"$out/diff.txt"; then
  head -50 "$out/diff.txt"
  fail "the Windows build prints or writes otherwise (all in $out/diff.txt)"
fi
[ "$(find "$out/linux" -name '*.cas' -size +0 | wc -l)" -gt 10 ] || fail "too few CAS files were written"
[ -f "$out/restarted" ] && echo "NOTE: Wine did not start $(wc -l <"$out/restarted") of the runs at first; each ran again"
echo "PASS: $files outputs over $(ls "$in" | wc -l) recordings agree byte for byte ($(( $(date +%s) - start )) s)"
