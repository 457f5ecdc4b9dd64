#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into BUILD_DIR (the "fuzz" preset)
# and runs every target for SECONDS at once, one worker each, from the kept
# corpus in fuzz/corpus and the generated seeds; the kept corpus is left as it
# is. Fails when a target does not build or any run finds a crash, a leak, a
# broken invariant or a timeout. Needs clang and its runtime (libclang-rt-N-dev
# for clang N; build.sh installs both).
#   tests/fuzz_smoke.sh BUILD_DIR [SECONDS]
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "usage: $0 BUILD_DIR [SECONDS]" >&2
  exit 2
fi
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$1"
seconds="${2:-60}"

"$source_dir/fuzz/campaign.sh" -n -w 1 -t "${seconds}s" -b "$build_dir" -o "$build_dir/fuzz-smoke"
