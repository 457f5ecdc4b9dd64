#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Bitloom and runs it.
#   ./build.sh run     build, then open the bundled sample recording
#   ./build.sh test    build, then pass every test (also under ASan/UBSan), a
#                      short run of every fuzz target, bitloom-cli under memcheck,
#                      and the Windows build (mingw-w64) tested under Wine
set -euo pipefail
cd "$(dirname "$0")"
mode=${1:-run}

packages=(build-essential cmake ninja-build pkg-config clang clang-format
          libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev
          libwxgtk3.2-dev xvfb xdotool imagemagick x11-utils openbox valgrind python3 sox
          z80dasm pasmo libz80ex-dev g++-mingw-w64-x86-64-posix wine wine64 fonts-wine googletest
          libliquid-dev libsox-fmt-all xclip mame-tools
          portaudio19-dev pulseaudio pulseaudio-utils libasound2-plugins)

install_missing() {  # packages...
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The sanitizer and fuzzer runtime of the clang that is installed, whichever
# version the release ships.
clang_runtime() {
  local version
  version=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
  [ -n "$version" ] || { echo "cannot tell the version of clang" >&2; exit 1; }
  echo "libclang-rt-$version-dev"
}

jobs=${BITLOOM_JOBS:-$(nproc 2>/dev/null || echo 2)}  # BITLOOM_JOBS: fewer on a shared machine

# The configurations are the presets of CMakePresets.json.
configure_and_build() {  # preset
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
}

install_missing "${packages[@]}"
# Node for the emulator tests: Debian's nodejs and npm, unless a node that
# bundles its own npm is installed already (its package conflicts with npm).
command -v node >/dev/null || install_missing nodejs
command -v npm >/dev/null || install_missing npm
install_missing "$(clang_runtime)"

case "$mode" in
  run)
    # The same configuration as the tests, so switching between the two
    # commands rebuilds nothing; only the programs and the sample are built.
    cmake --preset default >/dev/null
    cmake --build --preset default -j "$jobs" --target bitloom bitloom-cli bitloom_sample
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "No display: decoding the sample without the window."
      exec build/cli/bitloom-cli scan build/sample/sample.wav
    fi
    if [ -f build/sample/sample.wav ]; then
      exec build/app/bitloom build/sample/sample.wav
    fi
    exec build/app/bitloom
    ;;
  test)
    configure_and_build default
    export BITLOOM_REQUIRE_SMOKE=1
    # The disassembler's tests compare with z80dasm, assemble with pasmo and
    # time with the libz80ex emulator.
    export BITLOOM_REQUIRE_TOOLS=1
    ctest --preset default -j "$jobs"
    # The Windows programs, cross-built, tested under Wine and compared with these.
    BITLOOM_JOBS=$jobs tests/windows/run.sh build
    # The same suite once more under AddressSanitizer and UndefinedBehaviorSanitizer.
    configure_and_build sanitizers
    ctest --preset sanitizers -j "$jobs"
    # Every fuzz target for a short while, so a regression shows, and the
    # command-line tool on the sample under valgrind's memcheck.
    tests/fuzz_smoke.sh build-fuzz "${BITLOOM_FUZZ_SECONDS:-60}"
    tests/memcheck_cli.sh build-memcheck
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 64
    ;;
esac
