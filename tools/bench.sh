#!/usr/bin/env bash
# Measures Vellora: the benchmarks (each figure against its anchor, measured in the same run),
# then the whole program against feh, side by side on a private X display: start to picture on
# the screen and peak memory, medians of interleaved rounds.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh"
if ! command -v feh >/dev/null; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends feh >/dev/null
fi
"$root/tools/build.sh"
rounds="${ROUNDS:-5}"

echo "== benchmarks"
"$root/build/vellora_bench" --benchmark_report_aggregates_only=true | sed -n '/^Ratios/,$p'

work="$(mktemp -d)"
number=$(for n in $(seq 90 199); do [ -e "/tmp/.X$n-lock" ] || { echo "$n"; break; }; done)
export DISPLAY=":$number"
Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb ${wm:-} 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox --config-file "$root/e2e/openbox-rc.xml" >/dev/null 2>&1 &
wm=$!
sleep 0.5

# Red pictures with noise, so they compress like photos: streamed into cjpeg row by row.
make_jpeg() {  # path width height
  python3 - "$2" "$3" <<'PY' | cjpeg -quality 90 > "$1"
import os, sys
w, h = int(sys.argv[1]), int(sys.argv[2])
high = bytes(160 + b % 96 for b in range(256))
low = bytes(b % 64 for b in range(256))
out = sys.stdout.buffer
out.write(b"P6 %d %d 255\n" % (w, h))
row = bytearray(3 * w)
for _ in range(h):
    row[0::3] = os.urandom(w).translate(high)
    row[1::3] = os.urandom(w).translate(low)
    row[2::3] = os.urandom(w).translate(low)
    out.write(row)
PY
}
make_jpeg "$work/2mp.jpg" 1920 1080
make_jpeg "$work/24mp.jpg" 6000 4000
make_jpeg "$work/100mp.jpg" 12000 8400
mkdir "$work/program"
cp "$root/build/vellora" "$work/program/"

measure() {  # name picture -> appends "ms kib" to $work/<name>-<picture>
  local name=$1 picture=$2
  if [ "$name" = vellora ]; then
    printf '%s' "$work/$picture.jpg" > "$work/program/上次文件.txt"
    "$root/build/first_paint" 100 100 "$work/program/vellora" >> "$work/$name-$picture"
  else
    "$root/build/first_paint" 100 100 feh "$work/$picture.jpg" >> "$work/$name-$picture"
  fi
  sleep 0.3
}

for _ in $(seq "$rounds"); do
  for picture in 2mp 24mp 100mp; do
    for name in vellora feh; do measure "$name" "$picture"; done
  done
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo
echo "== whole program against feh (medians of $rounds interleaved rounds, 1920x1080 Xvfb + openbox)"
printf '  %-7s %-28s %10s %10s %8s\n' picture figure Vellora feh ratio
for picture in 2mp 24mp 100mp; do
  for column in 1 2; do
    figure=$([ $column = 1 ] && echo "start -> picture on screen, ms" || echo "peak memory, MiB")
    v=$(cut -d' ' -f$column "$work/vellora-$picture" | median)
    f=$(cut -d' ' -f$column "$work/feh-$picture" | median)
    if [ $column = 2 ]; then v=$(awk -v k="$v" 'BEGIN { printf "%.0f", k / 1024 }'); f=$(awk -v k="$f" 'BEGIN { printf "%.0f", k / 1024 }'); fi
    printf '  %-7s %-28s %10s %10s %7.2fx\n' "$picture" "$figure" "$v" "$f" "$(awk -v a="$v" -v b="$f" 'BEGIN { print a / b }')"
  done
done
