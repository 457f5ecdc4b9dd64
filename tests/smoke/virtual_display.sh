# Sourced by the smoke tests: a virtual X server of their own and helpers to
# wait for windows. A missing tool or server skips the test (status 77), or
# fails it when BITLOOM_REQUIRE_SMOKE is set (CI), where a skip would hide a
# failure.

skip_status=77
[ -n "${BITLOOM_REQUIRE_SMOKE:-}" ] && skip_status=1
skip() { echo "SKIP: $*"; exit "$skip_status"; }
fail() { echo "FAIL: $*"; exit 1; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (apt-get install xvfb xdotool imagemagick)"
  done
}

xvfb_pid=""
wm_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

# Starts Xvfb with a screen of $1 (default 1024x768) and exports DISPLAY.
# The server picks a free display number itself and tells it through a file
# descriptor (-displayfd), so tests started side by side, from this build or
# another, never race for the same number. A leading display number, as older
# callers pass, is accepted and ignored.
start_display() {
  [[ "${1:-}" =~ ^[0-9]+$ ]] && shift
  local screen=${1:-1024x768}
  local number_file
  number_file=$(mktemp "${TMPDIR:-/tmp}/bitloom-display.XXXXXX") || skip "no temporary file for the display number"
  # -noreset: by default the server resets when its last client leaves, and
  # drops whoever connects meanwhile: the program starting just after the
  # check below (or after a helper's xdotool call) would lose its display.
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  local _ number=""
  for _ in $(seq 200); do  # the number is written once the server accepts connections
    # A whole line: the number and its newline.
    [ "$(wc -l <"$number_file" 2>/dev/null)" -ge 1 ] && { number=$(head -n1 "$number_file"); break; }
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  rm -f "$number_file"
  [[ "$number" =~ ^[0-9]+$ ]] || skip "Xvfb did not start"
  export DISPLAY=":$number"
  for _ in $(seq 100); do  # up once it answers a request
    xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  skip "Xvfb did not answer on $DISPLAY"
}

# Starts openbox on the display, so that size hints are honoured and windows
# can be resized and maximised; Super+Up maximises the focused window and
# Super+Down restores it. $1 is a
# directory for its configuration.
start_wm() {
  require_tools openbox
  mkdir -p "$1"
  cat >"$1/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard>
    <keybind key="W-Up"><action name="Maximize"/></keybind>
    <keybind key="W-Down"><action name="Unmaximize"/></keybind>
  </keyboard>
</openbox_config>
XML
  openbox --config-file "$1/rc.xml" >"$1/openbox.log" 2>&1 &
  wm_pid=$!
  local _
  for _ in $(seq 100); do  # up once it owns the screen's window-manager selection
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.05
  done
  skip "openbox did not start"
}

# Waits up to $2 seconds for a visible window named $1; prints its id. The
# pointer is then parked in a corner, off the windows, so that no tooltip
# covers a screenshot (the server takes no pointer move before a window is up).
wait_window() {
  local deadline=$(( $(now_ms) + $2 * 1000 )) id
  while [ "$(now_ms)" -lt "$deadline" ]; do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1)
    if [ -n "$id" ]; then
      park_pointer
      echo "$id"
      return 0
    fi
    sleep 0.02
  done
  return 1
}

# Moves the pointer to the screen's bottom-right corner.
park_pointer() {
  local w h
  read -r w h < <(xdotool getdisplaygeometry 2>/dev/null) || return 0
  xdotool mousemove $((w - 4)) $((h - 4)) >/dev/null 2>&1 || true
}

wait_gone() {
  local deadline=$(( $(now_ms) + $2 * 1000 ))
  while [ "$(now_ms)" -lt "$deadline" ]; do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.05
  done
  return 1
}

# Presses Escape in window $1 and expects the program ($app_pid) to end with
# status 0 within five seconds; $2 names the run in the failure.
close_with_escape() {
  local _ status
  xdotool windowfocus --sync "$1" key Escape
  for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$app_pid" 2>/dev/null && fail "Escape did not end the program$2"
  wait "$app_pid"
  status=$?
  app_pid=""
  [ "$status" -eq 0 ] || fail "exit status $status$2"
}
