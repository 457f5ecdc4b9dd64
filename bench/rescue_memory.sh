#!/usr/bin/env bash
# Peak memory of a whole load with the exact and with the rescue decoder, on
# the rescue benchmark's 30-minute recording (mono) and on a stereo copy of it
# whose right channel is inverted.
#   bench/rescue_memory.sh BUILD_DIR     (a Release build with bitloom-cli and the benchmarks)
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR}
mono=${TMPDIR:-/tmp}/bitloom-load-bench-1800s.wav
[ -f "$mono" ] || "$build/bench/bitloom_rescue_bench" --benchmark_filter=ReadOnly >/dev/null
stereo=${TMPDIR:-/tmp}/bitloom-rescue-bench-stereo.wav
[ -f "$stereo" ] || sox "$mono" -c 2 "$stereo" remix 1 1v-1
for wav in "$mono" "$stereo"; do
  for mode in "" --rescue; do
    peak=$(/usr/bin/time -v "$build/cli/bitloom-cli" scan $mode "$wav" 2>&1 >/dev/null |
           sed -n 's/.*Maximum resident set size (kbytes): //p')
    echo "$(basename "$wav") ${mode:---rules} peak $((peak / 1024)) MiB"
  done
done
