#!/usr/bin/env bash
# Random use of the real program, built with AddressSanitizer and UndefinedBehaviorSanitizer, on
# a private Xvfb with openbox: for SECONDS, seeded random keys, clicks, drags, mouse moves, wheel
# steps, drops and pastes over good and bad pictures, and every few events a check that the
# program answers a window manager's ping within 2 s, that its picture or its red dot is on the
# screen and that its last-file file names one picture (tools/monkey.py). A crash, a sanitizer
# report, a hang (no answer for 2 minutes) or a lost window is reported with the events that led
# to it, and the program is started again until the time is up; an answer later than 2 s is told
# as a slow answer. The logs land in build-asan/monkey-reports/; the exit status is 1 when
# anything but slow answers was found.
#   tools/monkey.sh 600                   ten minutes
#   MONKEY_SEED=1234 tools/monkey.sh 60   the same choices as the run that printed seed 1234
# Random input does whatever a user can, the file dialog's Delete + Y among it, so none of it
# runs as root or as you: it runs as the unprivileged user vellora-monkey (made here when it is
# missing), which owns nothing but a scratch tree of its own that holds the program's folder,
# its home, its configuration, cache, runtime and temporary folders and the pictures.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:?usage: tools/monkey.sh SECONDS}"
build="$root/build-asan"
user=vellora-monkey

# Root's rights make the user and hand it the scratch tree: sudo when not root, never a password.
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  echo "monkey: needs root or passwordless sudo to run the program as the user $user;" \
    "it never runs random input as you" >&2
  exit 1
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLORA_SANITIZE=ON \
  -DVELLORA_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target vellora drag_source window_probe >/dev/null

id "$user" >/dev/null 2>&1 ||
  "${as_root[@]}" useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
# An X server run by a user puts its socket here; made by root, as a system would.
[ -d /tmp/.X11-unix ] || "${as_root[@]}" install -d -m 1777 /tmp/.X11-unix

as_user() {
  "${as_root[@]}" setpriv --reuid="$user" --regid="$user" --init-groups --no-new-privs "$@"
}

# The user must not be able to change the project or the invoking user's files, nor move the
# project away (a folder above it that anyone may write to must keep others' names: sticky).
parent="$(dirname "$root")"
writable=$(as_user find "$root" "$HOME" -writable -print -quit 2>/dev/null || true)
if [ -z "$writable" ] && as_user test -w "$parent" && ! test -k "$parent"; then
  writable="$parent"
fi
if [ -n "$writable" ]; then
  echo "monkey: refusing to run: $user could change $writable" >&2
  exit 1
fi

scratch=$(mktemp -d /tmp/vellora-monkey.XXXXXX)
reports="$build/monkey-reports/$(date +%Y%m%d-%H%M%S)"
# The logs are kept, also from a run cut short; the rest of the scratch tree goes.
# shellcheck disable=SC2317  # run by the trap
keep_logs() {
  if "${as_root[@]}" find "$scratch/logs" -mindepth 1 -print -quit 2>/dev/null | grep -q .; then
    mkdir -p "$reports"
    "${as_root[@]}" cp -r "$scratch/logs/." "$reports/"
    "${as_root[@]}" chown -R "$(id -u):$(id -g)" "$reports"
    echo "monkey: logs in $reports"
  fi
  "${as_root[@]}" rm -rf "$scratch"
}
trap keep_logs EXIT
mkdir -p "$scratch"/{program,tools,home/.config,home/.cache,home/.local/share,runtime,tmp,pictures,logs}
chmod 700 "$scratch/runtime"
# Copies, so that the user reads them without reading the build folder, and so that the program
# keeps its last-file file beside itself in a folder of its own.
cp "$build/vellora" "$scratch/program/"
cp "$build/drag_source" "$build/window_probe" "$root/tools/monkey.py" "$root/e2e/openbox-rc.xml" \
  "$scratch/tools/"
"${as_root[@]}" chown -R "$user:$user" "$scratch"

status=0
as_user env -i PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 HOME="$scratch/home" \
  XDG_CONFIG_HOME="$scratch/home/.config" XDG_CACHE_HOME="$scratch/home/.cache" \
  XDG_DATA_HOME="$scratch/home/.local/share" XDG_RUNTIME_DIR="$scratch/runtime" \
  TMPDIR="$scratch/tmp" DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/runtime/no-bus" \
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:halt_on_error=1:handle_abort=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 MONKEY_SEED="${MONKEY_SEED:-}" \
  /usr/bin/python3 -B "$scratch/tools/monkey.py" "$seconds" "$scratch" || status=$?
exit "$status"
