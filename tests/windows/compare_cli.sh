#!/usr/bin/env bash
# Runs bitloom-cli.exe under Wine and the Linux bitloom-cli over the same
# recordings and compares everything they print and write, byte for byte:
# scan (text and JSON), show (every file, its tabs, every tab, also as raw
# Windows-1252), save (CAS and clean WAV) and the exit statuses. The
# recordings are made here from the sample with sox: other depths, rates,
# channels, speeds, polarity, level and noise, and files that are no WAV.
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
  : > empty.wav ) || fail "making the recordings"

# record RUNNER DIR: every output of one build, in DIR.
record() {
  local dir=$1; shift
  local run=("$@") w b n f t
  mkdir -p "$dir"
  cd "$in" || exit 1
  for w in *.wav; do
    b=${w%.wav}
    "${run[@]}" scan "$w" >"$dir/$b.scan" 2>"$dir/$b.scan.err"; echo "rc=$?" >>"$dir/$b.scan.err"
    "${run[@]}" scan --json "$w" >"$dir/$b.json" 2>"$dir/$b.json.err"; echo "rc=$?" >>"$dir/$b.json.err"
    n=$(grep -c "^file " "$out/linux/$b.scan" 2>/dev/null)
    for f in $(seq 1 $((n + 1))); do
      "${run[@]}" show "$w" --file "$f" --tabs >"$dir/$b.f$f.tabs" 2>&1; echo "rc=$?" >>"$dir/$b.f$f.tabs"
      for t in 0 1 2 3; do
        "${run[@]}" show "$w" --file "$f" --tab "$t" >"$dir/$b.f$f.t$t" 2>&1; echo "rc=$?" >>"$dir/$b.f$f.t$t"
      done
      "${run[@]}" show "$w" --file "$f" --cp1252 >"$dir/$b.f$f.cp1252" 2>&1; echo "rc=$?" >>"$dir/$b.f$f.cp1252"
    done
    "${run[@]}" save "$w" "out-$b.cas" --files all >"$dir/$b.cas.log" 2>&1; echo "rc=$?" >>"$dir/$b.cas.log"
    "${run[@]}" save "$w" "out-$b.wav" --files all --wav --pause 1 >"$dir/$b.wav.log" 2>&1
    echo "rc=$?" >>"$dir/$b.wav.log"
    for f in "out-$b.cas" "out-$b.wav"; do [ -f "$f" ] && mv "$f" "$dir/"; done
  done
  "${run[@]}" save sample.wav >"$dir/proposed.log" 2>&1; echo "rc=$?" >>"$dir/proposed.log"
  for f in *.cas; do [ -f "$f" ] && mv "$f" "$dir/proposed-$f"; done
  "${run[@]}" scan missing.wav >"$dir/missing" 2>&1; echo "rc=$?" >>"$dir/missing"
  "${run[@]}" show sample.wav --file x >"$dir/usage" 2>&1; echo "rc=$?" >>"$dir/usage"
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
echo "PASS: $files outputs over $(ls "$in" | wc -l) recordings agree byte for byte ($(( $(date +%s) - start )) s)"
