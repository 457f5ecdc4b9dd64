#!/usr/bin/env bash
# The Windows leg of the test command: the mingw-w64 cross build (bitloom.exe,
# bitloom-cli.exe, the test programs), every test program under Wine, the
# Windows build's sample recording against the Linux build's, bitloom-cli.exe
# against the Linux bitloom-cli on recordings made here, its record and play
# through Wine's PulseAudio driver, and bitloom.exe
# under Wine on a virtual X server.
#   tests/windows/run.sh LINUX_BUILD_DIR
# The cross build lands in build-windows/ (the preset's folder), with the
# .exe files in build-windows/app/ and build-windows/cli/.
set -euo pipefail
cd "$(dirname "$0")/../.."
linux=$(readlink -f "${1:-build}")
build=build-windows
jobs=${BITLOOM_JOBS:-6}
start=$(date +%s)
# The Z80 tools the disassembler's tests compare with are Linux programs,
# which a Windows test program cannot start: those tests skip here, as the
# Linux build runs them.
unset BITLOOM_REQUIRE_TOOLS

# One Wine prefix for the whole run, in the build folder: its first start is
# the slow part, and a kept server makes every later start quick. Wine's own
# .NET and HTML engines are not needed (and would ask to be downloaded).
mkdir -p "$build"
export WINEPREFIX=$PWD/$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
# The Win32 backend's tests make real windows: Wine needs an X server from
# its first start on.
export BITLOOM_REQUIRE_SMOKE=1
source tests/smoke/virtual_display.sh
trap 'cleanup; wineserver -k 2>/dev/null || true' EXIT
start_display 221
wineserver -k 2>/dev/null || true  # one kept from before would know no display
mkdir -p "$WINEPREFIX"
wineserver -p
wineboot -i >/dev/null 2>&1
# A program that crashes under Wine would otherwise wait for a click on the
# crash dialog on the virtual screen, holding the whole run; without the
# dialog it prints its backtrace and fails, and is run once more below.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
# Debian's Wine keeps its own fonts (the window frame's symbols among them)
# outside a new prefix; the prefix's font folder is where it looks.
cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
echo "Wine prefix ready after $(( $(date +%s) - start )) s"

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
# Wine on a busy machine now and then fails to start a test program, which
# then fails at once with nothing printed, or faults inside Wine's own DLLs:
# a test that fails runs once more.
# (The Linux build runs every one of these tests, except the Win32 backend's,
# without a second chance.)
# A test that hangs is cut off and counts as failed (no test here needs
# more than a few seconds on its own).
ctest --preset windows -j "$jobs" --repeat until-pass:2 --timeout 300

# Linked statically: the programs import from Windows' own DLLs and no other
# (no C++ runtime or thread library to ship beside them).
for exe in "$build/app/bitloom.exe" "$build/cli/bitloom-cli.exe"; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
  [ -n "$dlls" ] || { echo "FAIL: no imports read from $exe"; exit 1; }
  others=$(grep -vxE 'kernel32|user32|gdi32|comctl32|comdlg32|shell32|advapi32|winmm|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+' \
    <<<"${dlls//.dll/}" || true)
  [ -z "$others" ] || { echo "FAIL: $exe needs DLLs Windows does not have: $others"; exit 1; }
  echo "$(basename "$exe") imports only from: $(echo $dlls)"
done

for made in sample long_listing; do
  cmp "$build/sample/$made.wav" "$linux/sample/$made.wav" ||
    { echo "FAIL: the Windows build writes another $made recording"; exit 1; }
done
tests/windows/compare_cli.sh "$linux/cli/bitloom-cli" "$build/cli/bitloom-cli.exe" "$linux/sample/sample.wav" \
  "$build/compare_cli"
# Record and Play of the Windows build through Wine's PulseAudio driver.
tests/windows/deck_sound.sh "$build/cli/bitloom-cli.exe" "$linux/cli/bitloom-cli" "$linux/sample/sample.wav" \
  "$build/deck_sound"
tests/windows/window_smoke.sh "$build/app/bitloom.exe" "$build/tests/smoke/bitloom-smoke.exe" \
  "$build/cli/bitloom-cli.exe" "$linux/sample/sample.wav" "$linux/sample/long_listing.wav" "$build/smoke"
echo "Windows leg passed in $(( $(date +%s) - start )) s"
