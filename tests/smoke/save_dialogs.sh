# Sourced by the smoke tests that save through the real dialogs, after
# virtual_display.sh: the main window's start, the clicks in the setup dialog
# and the steps from the save dialog to the box that says what was written
# where.

# Clicks the middle of a control of the setup dialog given in dialog units
# (x y width height). Template 130 is 186 x 138 units; the window's size gives
# the scale whatever the font.
click_du() {
  local dlg=$1 x=$2 y=$3 w=$4 h=$5 geo px py pw ph
  geo=$(xdotool getwindowgeometry --shell "$dlg") || return 1
  px=$(sed -n 's/^X=//p' <<<"$geo"); py=$(sed -n 's/^Y=//p' <<<"$geo")
  pw=$(sed -n 's/^WIDTH=//p' <<<"$geo"); ph=$(sed -n 's/^HEIGHT=//p' <<<"$geo")
  xdotool mousemove $(( px + (2 * x + w) * pw / 372 )) $(( py + (2 * y + h) * ph / 276 )) click 1
}

# Types path $2 over the proposed name in save dialog $1; an empty path keeps
# the proposal as it stands.
type_target() {
  [ -n "$2" ] || return 0
  xdotool windowfocus --sync "$1" key ctrl+a
  sleep 0.2
  xdotool type --delay 5 "$2"
  sleep 0.3
}

# Once the save dialog has been answered: both dialogs gone, no failure box,
# and the box that says what was saved shown (screenshot $3), then closed,
# with the program ($app_pid) still running. $1 names the run in failures,
# $2 what it did ("save", "export").
expect_saved() {
  local name=$1 what=$2 box
  wait_gone '^Open \(file to save to\)$' 5 || fail "$name: the save dialog stayed"
  wait_gone '^Setup of Save$' 5 || fail "$name: the setup dialog stayed"
  xdotool search --onlyvisible --name '^Bitloom WHAT' >/dev/null 2>&1 && fail "$name: the $what failed"
  box=$(wait_window '^Bitloom$' 5) || fail "$name: no word on what was saved"
  sleep 0.3
  import -window root "$3" || fail "screenshot"
  xdotool windowfocus --sync "$box" key Return
  wait_gone '^Bitloom$' 5 || fail "$name: the saved box stayed"
  kill -0 "$app_pid" 2>/dev/null || fail "$name: the program ended"
}

# Starts the window program $1 on recording $2, its output in $3, and waits
# for its main window ($win) to have loaded it.
open_main_window() {
  "$1" "$2" >"$3" 2>&1 &
  app_pid=$!
  win=$(wait_window '^Bitloom' 20) || fail "no main window"
  sleep 1  # the load runs once the window is up
}
