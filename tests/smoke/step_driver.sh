# Sourced by the window smoke tests, after virtual_display.sh: the handshake
# with bitloom-smoke's step driver, and the checks both backends share. The
# program writes $steps/state-N.txt once step N is done and waits for go-N
# before the next; done.txt once its script has ended. step_timeout_ms,
# step_poll and step_paint are how long a step may take, how often to look
# and how long to let it paint; a slower host (Wine) raises them. Shots are
# $out/NAME.png.
step_timeout_ms=10000
step_poll=0.02
step_paint=0.4

# Runs the whole script, calling "$@" N once step N has painted (a
# screenshot), then letting the next step go.
run_steps() {
  local n=0 deadline
  while :; do
    deadline=$(( $(now_ms) + step_timeout_ms ))
    until [ -f "$steps/state-$n.txt" ] || [ -f "$steps/done.txt" ]; do
      [ "$(now_ms)" -lt "$deadline" ] || fail "step $n did not finish"
      sleep "$step_poll"
    done
    [ -f "$steps/done.txt" ] && break
    sleep "$step_paint"  # let it paint
    "$@" "$n"
    touch "$steps/go-$n"
    n=$((n + 1))
  done
}

expect() {  # step, text that its state must hold
  grep -qF -- "$2" "$steps/state-$1.txt" || { cat "$steps/state-$1.txt"; fail "step $1 lacks: $2"; }
}
# Step $1's value of $2 (Windows' line ends dropped).
state() { sed -n "s/^$2: //p" "$steps/state-$1.txt" | tr -d '\r'; }
wait_state() {
  local deadline=$(( $(now_ms) + step_timeout_ms ))
  until [ -f "$steps/state-$1.txt" ]; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "long listing: step $1 did not finish"
    sleep "$step_poll"
  done
  sleep "$step_paint"  # let it paint
}
go() { touch "$steps/go-$1"; }
wait_done() {
  local deadline=$(( $(now_ms) + step_timeout_ms ))
  until [ -f "$steps/done.txt" ]; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "long listing: the script did not end"
    sleep 0.05
  done
}

region() {  # shot, "x y w h" in it: its raw pixels, for comparing two shots
  local r=($2)
  convert "$out/$1.png" -crop "${r[2]}x${r[3]}+${r[0]}+${r[1]}" +repage "rgb:$out/$1.rgb"
}
differ() { ! cmp -s "$out/$1.rgb" "$out/$2.rgb"; }
centre_of() { local r=($1); echo $(( r[0] + r[2] / 2 )) $(( r[1] + r[3] / 2 )); }

# Maximised at step $1 from the template client "$2" (w h): the list takes all
# the extra room, the strip all the extra width.
expect_room_taken() {
  local tw th mw mh lw lh lw2 lh2 sw sh sw2 sh2
  read -r tw th <<<"$2"
  read -r mw mh <<<"$(state "$1" client)"
  read -r _ _ lw lh <<<"$(state 0 list)"
  read -r _ _ lw2 lh2 <<<"$(state "$1" list)"
  # A third of the extra height goes to the strip, the rest to the list.
  local share=$(( (mh - th) / 3 ))
  [ $(( lw2 - lw )) -eq $(( mw - tw )) ] && [ $(( lh2 - lh )) -eq $(( mh - th - share )) ] ||
    fail "the list did not take the extra room: $lw x $lh -> $lw2 x $lh2"
  read -r _ _ sw sh <<<"$(state 0 strip)"
  read -r _ _ sw2 sh2 <<<"$(state "$1" strip)"
  [ $(( sw2 - sw )) -eq $(( mw - tw )) ] && [ $(( sh2 - sh )) -eq "$share" ] ||
    fail "the strip did not take the extra width and its share of the height: $sw x $sh -> $sw2 x $sh2"
}

# The file runs to the recording's end: in shot $1 the last columns of the
# strip at "$2" (x y w h) are drawn in its colour, not left as background,
# right up to the control's edge.
expect_strip_edge() {
  local strip=($2) colours
  colours=$(convert "$out/$1.png" -crop "6x$(( strip[3] - 8 ))+$(( strip[0] + strip[2] - 8 ))+$(( strip[1] + 4 ))" \
    +repage -format %c histogram:info:-)
  grep -qi "#FFFF00" <<<"$colours" || fail "the strip's right edge shows no trace: $colours"
}

# After a double-click on the listing's top line (step $1): the strip zoomed
# in on that line's first byte.
expect_line_jump() {
  [ "$(state "$1" top-line-sample)" != none ] || fail "the top line describes no byte with a place on the tape"
  [ "$(state "$1" zoom)" = "10:1" ] || fail "a double-click on a line did not zoom in: $(state "$1" zoom)"
  [ "$(state "$1" focus)" = "$(state "$1" top-line-sample)" ] ||
    fail "the focus $(state "$1" focus) is not the top line's first byte $(state "$1" top-line-sample)"
}
