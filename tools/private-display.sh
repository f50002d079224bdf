# Sourced by the tools that need a display of their own: start_private_display WIDTHxHEIGHT
# starts Xvfb on a free display number with openbox on it, exports DISPLAY and leaves the two
# process ids in $xvfb and $wm for the caller's clean-up. It returns once openbox manages the
# display, or fails saying which of the two did not start.
start_private_display() {
  local told number=""
  # Xvfb picks the number itself (-displayfd): it takes the first one whose lock file it can
  # make, so a run starting beside this one never gets the same, and it writes the number once
  # it takes clients.
  told=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$told" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 1200); do
    read -r number <"$told" && break
    number=""
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$told"
  if [ -z "$number" ]; then
    echo "private display: Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$number"
  openbox --config-file "$root/e2e/openbox-rc.xml" >/dev/null 2>&1 &
  wm=$!
  # A window manager that runs has put its check window on the root window.
  for _ in $(seq 1200); do
    case $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) in *"(WINDOW)"*) return 0 ;; esac
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.1
  done
  echo "private display: openbox did not start on $DISPLAY" >&2
  return 1
}
