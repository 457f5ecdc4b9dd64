# A PulseAudio daemon of the test's own, with a null sink "tape" whose monitor
# is the default source, and ALSA's default routed to it. Sourced by the
# tests; start_pulse DIR starts it, stop_pulse stops it by its PID.
#   PULSE_PID  the daemon's PID once started
start_pulse() {  # dir
  local dir=$1
  mkdir -p "$dir/runtime" "$dir/home"
  chmod 700 "$dir/runtime"
  export XDG_RUNTIME_DIR=$dir/runtime HOME=$dir/home
  unset PULSE_SERVER DISPLAY
  cat >"$HOME/.asoundrc" <<'ASOUND'
pcm.!default { type pulse }
ctl.!default { type pulse }
ASOUND
  # No network module, no autospawn: it talks only on its own socket.
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no --log-target=file:"$dir/pulse.log" \
    --load=module-native-protocol-unix \
    --load="module-null-sink sink_name=tape rate=44100 channels=1" \
    --load="module-always-sink" &
  PULSE_PID=$!
  local i
  for i in $(seq 50); do
    if pactl info >/dev/null 2>&1; then
      pactl set-default-sink tape
      pactl set-default-source tape.monitor
      return 0
    fi
    kill -0 "$PULSE_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "the PulseAudio daemon did not start:"; cat "$dir/pulse.log" 2>/dev/null
  return 1
}

stop_pulse() {
  [ -n "${PULSE_PID:-}" ] || return 0
  kill "$PULSE_PID" 2>/dev/null || true
  wait "$PULSE_PID" 2>/dev/null || true
  PULSE_PID=
}
