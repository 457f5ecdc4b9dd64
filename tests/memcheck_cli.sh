#!/usr/bin/env bash
# Runs bitloom-cli scan, show, save (with either decoder) and extract on the
# bundled sample recording under valgrind's memcheck, failing on any memory
# error or leak. Configures and
# builds bitloom-cli and the sample in BUILD_DIR first (the "memcheck" preset:
# no sanitizers, as memcheck wants a plain build). Needs valgrind.
#   tests/memcheck_cli.sh BUILD_DIR
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$1"

cmake -S "$source_dir" --preset memcheck -B "$build_dir" >/dev/null
cmake --build "$build_dir" --target bitloom-cli bitloom_sample -j "${BITLOOM_JOBS:-$(nproc)}"

cli="$build_dir/cli/bitloom-cli"
sample="$build_dir/sample/sample.wav"
out_dir="$build_dir/memcheck"
rm -rf "$out_dir"
mkdir -p "$out_dir"

status=0
run() {
  local name="$1"
  shift
  if valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
      --track-origins=yes --quiet --log-file="$out_dir/$name.valgrind" "$cli" "$@" >"$out_dir/$name.out" 2>&1; then
    echo "memcheck $name: ok"
  else
    status=1
    echo "memcheck $name: FAILED (exit $?)" >&2
    cat "$out_dir/$name.valgrind" "$out_dir/$name.out" >&2
  fi
}

run scan scan "$sample"
run scan-json scan --json "$sample"
count="$(grep -o '"name"' "$out_dir/scan-json.out" | wc -l)"
for ((n = 1; n <= count; ++n)); do
  run "show-$n" show "$sample" --file "$n"
  run "show-$n-tabs" show "$sample" --file "$n" --tabs
done
run show-hex show "$sample" --tab 0
run show-disassembly show "$sample" --file 2 --tab Disassembly
run save-cas save "$sample" "$out_dir/out.cas" --files all
run save-wav save "$sample" "$out_dir/out.wav" --files all --wav --pause 1
run scan-saved scan "$out_dir/out.wav"
# The rescue decoder, on the sample and on its clean WAV (threads included).
run rescue-scan scan --json --rescue "$sample"
run rescue-show show "$sample" --file 1 --rescue
run rescue-save save "$sample" "$out_dir/rescue.cas" --files all --rescue
run save-converted save "$sample" "$out_dir/converted.wav" --files 1,2 --wav --speed HI
run save-kinds save "$sample" "$out_dir/kinds" --files all --as bin --name tape
run save-asm save "$sample" "$out_dir/out.asm" --files 2 --as asm --pc-text --verbose --timing
# Several recordings at once: each in a process of its own, all checked.
run extract extract "$sample" "$out_dir/out.wav" --out "$out_dir/extract" -j 2
run scan-many scan "$sample" "$out_dir/out.wav" -j 2
exit "$status"
