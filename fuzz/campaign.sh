#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for a while with N workers each,
# starting from the kept corpus in fuzz/corpus/<target> and the generated
# seeds, merges what the workers found back into the kept corpus, and prints
# per target: executions, executions per second and worker, edge coverage
# (cov), features (ft), corpus size and findings. Fails when any worker finds
# a crash, a leak, a broken invariant, a timeout or runs out of memory.
#
#   fuzz/campaign.sh [-w WORKERS] [-t TIME] [-e EXECUTIONS] [-b BUILD_DIR]
#                    [-o OUT_DIR] [-n] [TARGET[:WORKERS]]...
#
#   -w  workers per target (default 1); TARGET:WORKERS sets it for one target
#   -t  how long each worker runs: 90s, 30m, 2h (default 10m, or no limit
#       with -e)
#   -e  stop a target after about this many executions, shared by its workers
#   -b  build folder for the "fuzz" preset (default build-fuzz)
#   -o  where logs, new inputs and findings go (default BUILD_DIR/campaign)
#   -n  leave fuzz/corpus as it is (no merge)
# Needs clang and its runtime (build.sh installs both); BITLOOM_JOBS limits
# the build's jobs on a shared machine.
set -euo pipefail

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=targets.sh
source "$source_dir/fuzz/targets.sh"

workers=1
duration=
executions=0
build_dir=$source_dir/build-fuzz
out_dir=
merge=1
usage() {
  sed -n '9,18p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
while getopts "w:t:e:b:o:nh" opt; do
  case "$opt" in
    w) workers=$OPTARG ;;
    t) duration=$OPTARG ;;
    e) executions=$OPTARG ;;
    b) build_dir=$OPTARG ;;
    o) out_dir=$OPTARG ;;
    n) merge=0 ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
out_dir=${out_dir:-$build_dir/campaign}
if [[ -z "$duration" ]]; then
  duration=10m
  [[ "$executions" -gt 0 ]] && duration=0
fi

case "$duration" in
  *s) seconds=${duration%s} ;;
  *m) seconds=$((${duration%m} * 60)) ;;
  *h) seconds=$((${duration%h} * 3600)) ;;
  *) seconds=$duration ;;
esac
[[ "$seconds" =~ ^[0-9]+$ && "$workers" =~ ^[1-9][0-9]*$ && "$executions" =~ ^[0-9]+$ ]] || usage

declare -A count=()
selected=()
args=("$@")
[[ ${#args[@]} -eq 0 ]] && args=("${fuzz_targets[@]}")
for arg in "${args[@]}"; do
  t=${arg%%:*}
  n=$workers
  [[ "$arg" == *:* ]] && n=${arg#*:}
  if [[ -z "${fuzz_max_len[$t]:-}" ]]; then
    echo "unknown target $t (known: ${fuzz_targets[*]})" >&2
    exit 2
  fi
  [[ "$n" =~ ^[1-9][0-9]*$ ]] || usage
  selected+=("$t")
  count[$t]=$n
done

cmake -S "$source_dir" --preset fuzz -B "$build_dir" >/dev/null
# shellcheck disable=SC2046
cmake --build "$build_dir" --target $(fuzz_build_targets) -j "${BITLOOM_JOBS:-$(nproc)}"

mkdir -p "$out_dir"
out_dir="$(cd "$out_dir" && pwd)"
build_dir="$(cd "$build_dir" && pwd)"
fuzz_write_seeds "$build_dir" "$out_dir"

start=$(date +%s)
pids=()
for t in "${selected[@]}"; do
  dir="$out_dir/$t"
  rm -rf "$dir/new" "$dir/findings" "$dir"/worker-*.log
  mkdir -p "$dir/new" "$dir/findings" "$source_dir/fuzz/corpus/$t"
  runs=()
  [[ "$executions" -gt 0 ]] && runs=(-runs=$(((executions + count[$t] - 1) / count[$t])))
  read -r -a flags <<<"${fuzz_flags[$t]:-}"
  for ((w = 1; w <= count[$t]; ++w)); do
    # Workers share the folder of new inputs and pick up each other's finds.
    "$build_dir/fuzz/bitloom_${t}_fuzz" "$dir/new" "$source_dir/fuzz/corpus/$t" "$dir/seeds" \
      -dict="$source_dir/fuzz/${fuzz_dict[$t]}" -max_len="${fuzz_max_len[$t]}" "${flags[@]}" \
      -max_total_time="$seconds" "${runs[@]}" -seed="$w" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$dir/findings/" >"$dir/worker-$w.log" 2>&1 &
    pids+=("$t:$w:$!")
  done
done

declare -A failed=()
for entry in "${pids[@]}"; do
  IFS=: read -r t w pid <<<"$entry"
  wait "$pid" || failed[$t]=1
done
wall=$(($(date +%s) - start))

status=0
printf '%-10s %14s %8s %6s %7s %16s %s\n' target executions "exec/s" cov ft corpus findings
for t in "${selected[@]}"; do
  dir="$out_dir/$t"
  executed=$(cat "$dir"/worker-*.log | sed -n 's/^stat::number_of_executed_units: *//p' |
    awk '{ s += $1 } END { print s + 0 }')
  rate=$((executed / (wall > 0 ? wall : 1) / count[$t]))
  findings=$(find "$dir/findings" -type f | wc -l)
  corpus="$source_dir/fuzz/corpus/$t"
  measured=("$corpus" "$dir/new" "$dir/seeds")
  if [[ $merge -eq 1 ]]; then
    # The merge keeps the smallest inputs that together reach every feature.
    rm -rf "$dir/merged" && mkdir -p "$dir/merged"
    if "$build_dir/fuzz/bitloom_${t}_fuzz" -merge=1 "$dir/merged" "$corpus" "$dir/new" "$dir/seeds" \
      -max_len="${fuzz_max_len[$t]}" -timeout=10 -rss_limit_mb=2048 >"$dir/merge.log" 2>&1; then
      rm -rf "$corpus" && mv "$dir/merged" "$corpus"
      measured=("$corpus")
    else
      failed[$t]=1
    fi
  fi
  # Coverage and features of what is kept, as one run over it reports them.
  "$build_dir/fuzz/bitloom_${t}_fuzz" -runs=0 "${measured[@]}" -max_len="${fuzz_max_len[$t]}" \
    >"$dir/corpus.log" 2>&1 || failed[$t]=1
  read -r cov ft < <(sed -n 's/.*INITED cov: \([0-9]*\) ft: \([0-9]*\).*/\1 \2/p' "$dir/corpus.log" | tail -1)
  bytes=$(find "${measured[@]}" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
  size="$(find "${measured[@]}" -type f | wc -l)/$((bytes / 1024))K"
  printf '%-10s %14s %8s %6s %7s %16s %s\n' "$t" "$executed" "$rate" "${cov:-?}" "${ft:-?}" "$size" "$findings"
  if [[ -n "${failed[$t]:-}" || "$findings" -gt 0 ]]; then
    status=1
    echo "fuzz $t: FAILED (logs and findings: $dir)" >&2
    grep -hE 'ERROR|SUMMARY|Test unit written|fuzz\.cpp:[0-9]+:' "$dir"/worker-*.log | head -20 >&2 || true
  fi
done
exit "$status"
