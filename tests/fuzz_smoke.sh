#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into BUILD_DIR (the "fuzz" preset),
# writes their seed corpora there, and runs every target for SECONDS at once,
# one worker each. Fails when a target does not build or any run finds a
# crash, a leak, a broken invariant or a timeout. Needs clang and its runtime
# (libclang-rt-N-dev for clang N; build.sh installs both).
#   tests/fuzz_smoke.sh BUILD_DIR [SECONDS]
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "usage: $0 BUILD_DIR [SECONDS]" >&2
  exit 2
fi
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$1"
seconds="${2:-60}"
targets=(wav decode save analysis disasm export)

cmake -S "$source_dir" --preset fuzz -B "$build_dir" >/dev/null
build_targets=(bitloom_fuzz_seeds bitloom_analysis_fuzz_seeds)
for t in "${targets[@]}"; do build_targets+=("bitloom_${t}_fuzz"); done
cmake --build "$build_dir" --target "${build_targets[@]}" -j "${BITLOOM_JOBS:-$(nproc)}"

run_dir="$build_dir/fuzz-smoke"
rm -rf "$run_dir"
for t in "${targets[@]}"; do mkdir -p "$run_dir/$t/seeds" "$run_dir/$t/corpus"; done
"$build_dir/fuzz/bitloom_fuzz_seeds" "$run_dir/wav/seeds" "$run_dir/decode/seeds" "$run_dir/save/seeds"
"$build_dir/fuzz/bitloom_analysis_fuzz_seeds" "$run_dir/analysis/seeds"
# Origin 5200h, entry 5200h, then a little code with every prefix.
printf '\x00\x52\x00\x52\x21\x00\x3c\xcd\x33\x00\xdd\xcb\x05\x06\xed\xb0\xfd\x7e\xfb\xcb\x30\x18\xf0' \
  >"$run_dir/disasm/seeds/code"
cp "$run_dir/analysis/seeds/"* "$run_dir/export/seeds/"

# Longest inputs: a recording needs room for a leader and a few bytes; the
# writers multiply their input by up to 672, so theirs stay short.
declare -A max_len=([wav]=65536 [decode]=65536 [save]=16384 [analysis]=70000 [disasm]=70000 [export]=70000)
pids=()
for t in "${targets[@]}"; do
  dir="$run_dir/$t"
  "$build_dir/fuzz/bitloom_${t}_fuzz" "$dir/corpus" "$dir/seeds" -max_total_time="$seconds" \
    -max_len="${max_len[$t]}" -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 \
    -artifact_prefix="$dir/" >"$dir/log.txt" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then
    summary="$(grep -E '^#[0-9]+.*(cov|DONE)' "$run_dir/$t/log.txt" | tail -1 || true)"
    echo "fuzz $t: ok  $summary"
  else
    status=1
    echo "fuzz $t: FAILED (log: $run_dir/$t/log.txt)" >&2
    grep -E 'ERROR|SUMMARY|Test unit written|fuzz\.cpp:[0-9]+:' "$run_dir/$t/log.txt" | head -20 >&2 || true
  fi
done
exit "$status"
