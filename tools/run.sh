#!/usr/bin/env bash
# Builds and runs Vellora. The first start shows the bundled sample picture. Without a display
# it runs on a private Xvfb, saves a screenshot once the picture shows, prints its path and ends.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh"
"$root/tools/build.sh" --target vellora

last_file="$root/build/上次文件.txt"
[ -e "$last_file" ] || printf '%s' "$root/assets/sample.jpg" > "$last_file"

if [ -n "${DISPLAY:-}" ]; then
  exec "$root/build/vellora"
fi

trap 'kill ${app:-} ${wm:-} ${xvfb:-} 2>/dev/null || true' EXIT
. "$root/tools/private-display.sh"
start_private_display 1280x800
"$root/build/vellora" &
app=$!
for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^Vellora －' >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 0.5
shot="$root/build/vellora-screenshot.png"
import -window root "$shot"
echo "Vellora ran on a private display (no DISPLAY was set); screenshot: $shot"
