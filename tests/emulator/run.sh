#!/usr/bin/env bash
# Runs Node tests against the emulated TRS-80: tests/emulator/run.sh FILE.test.mjs [args for node --test]
# Installs tests/node_modules from the lock file when it is missing or older than the lock
# (under a lock, since CTest runs several of these at once). Without node it is skipped
# (exit 77), or fails when BITLOOM_REQUIRE_SMOKE is set (CI), where a skip would hide it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "SKIP: node and npm are not installed (build.sh installs them)"
  [ -n "${BITLOOM_REQUIRE_SMOKE:-}" ] && exit 1
  exit 77
fi
(
  flock -x 9
  if [ ! -f "$here/node_modules/.package-lock.json" ] ||
     [ "$here/package-lock.json" -nt "$here/node_modules/.package-lock.json" ]; then
    (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
  fi
) 9<"$here/package-lock.json"
exec node --test "$@"
