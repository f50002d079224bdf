# Sourced by the tools that need a display of their own: start_private_display WIDTHxHEIGHT
# starts Xvfb on a free display number with openbox on it, exports DISPLAY and leaves the two
# process ids in $xvfb and $wm for the caller's clean-up.
start_private_display() {
  local number
  number=$(for n in $(seq 90 199); do [ -e "/tmp/.X$n-lock" ] || { echo "$n"; break; }; done)
  export DISPLAY=":$number"
  Xvfb "$DISPLAY" -screen 0 "$1x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  openbox --config-file "$root/e2e/openbox-rc.xml" >/dev/null 2>&1 &
  wm=$!
  sleep 0.5
}
