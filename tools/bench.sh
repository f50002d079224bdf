#!/usr/bin/env bash
# Measures Vellora: the benchmarks (each figure against its anchor, measured in the same run),
# then the whole program against feh, side by side on a private X display: start to picture on
# the screen and peak memory, medians of interleaved rounds; then the Windows build under Wine
# next to the Qt build (tools/bench-faces.sh); last, PNG and WebP pictures the same ways
# (tools/bench-kinds.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh"
# feh to compare with; netpbm's pnmtopng and webp's cwebp make the PNG and WebP test pictures.
if ! command -v feh >/dev/null || ! command -v pnmtopng >/dev/null || ! command -v cwebp >/dev/null; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends feh netpbm webp >/dev/null
fi
"$root/tools/build.sh"
rounds="${ROUNDS:-5}"

echo "== benchmarks"
"$root/build/vellora_bench" --benchmark_report_aggregates_only=true | sed -n '/^Ratios/,$p'

work="$(mktemp -d)"
trap 'kill ${xvfb:-} ${wm:-} 2>/dev/null || true; rm -rf "$work"' EXIT
. "$root/tools/private-display.sh"
start_private_display 1920x1080

# a.jpg red and b.jpg blue in one folder per size, so that a step from the one to the other can
# be seen.
. "$root/tools/bench-common.sh"
make_step_folders "$work"
# The 2 MP picture again, among 50 000 other files: start-up must not wait for the folder.
mkdir "$work/crowded"
cp "$work/2mp/a.jpg" "$work/2mp/b.jpg" "$work/crowded/"
python3 -c "
import sys
for i in range(50000): open(sys.argv[1] + '/f%05d.jpg' % i, 'wb').write(b'x' * 600)" "$work/crowded"
mkdir "$work/program"
cp "$root/build/vellora" "$work/program/"
right=114  # the Right arrow's X keycode on Xvfb

measure() {  # viewer picture: appends "start_ms peak_kib step_ms" to $work/<viewer>-<picture>
  local viewer=$1 picture=$2
  if [ "$viewer" = vellora ]; then
    printf '%s' "$work/$picture/a.jpg" > "$work/program/上次文件.txt"
    "$root/build/first_paint" --step $right 100 100 "$work/program/vellora" 2>/dev/null >> "$work/$viewer-$picture"
  else
    "$root/build/first_paint" --step $right 100 100 feh "$work/$picture/a.jpg" "$work/$picture/b.jpg" \
      2>/dev/null >> "$work/$viewer-$picture"
  fi
  sleep 0.3
}

# The longest the user interface keeps the user waiting, from the first picture through an
# arrow step pressed at once, onto a picture not read ahead yet (feh answers no pings).
measure_block() {  # picture: appends "<longest ms> <pings>" to $work/block-<picture>
  printf '%s' "$work/$1/a.jpg" > "$work/program/上次文件.txt"
  "$root/build/longest_block" $right 100 100 "$work/program/vellora" 2>/dev/null >> "$work/block-$1"
  sleep 0.3
}

# One wheel step on the 24 MP picture until the window has settled: its last drawing, sharp
# parts decoded anew included. Button 4 turns away from the user (smaller), 5 toward (larger);
# 55 steps away first make the window 1600 wide, inside the screen (a negative count turns the
# other way first).
wheel_cases="own-smaller:4:0 own-larger:5:0 fitted-smaller:4:55 fitted-larger:5:-55"
measure_wheel() {  # case button before: appends "<drawn ms> <settled ms> <widths>" to $work/wheel-<case>
  printf '%s' "$work/24mp/a.jpg" > "$work/program/上次文件.txt"
  "$root/build/wheel_settle" "$2" "$3" 100 100 "$work/program/vellora" 2>/dev/null >> "$work/wheel-$1"
  sleep 0.3
}

# Once: a wheel step at every fourth size from the picture's own size down to inside the screen,
# away from the user and toward: the worst of them, and where.
sweep() {  # button sign: appends to $work/wheel-sweep-<button>, as measure_wheel does
  for before in $(seq 0 4 56); do
    measure_wheel "sweep-$1" "$1" "$2$before"
  done
}

for _ in $(seq "$rounds"); do
  for entry in $sizes; do
    for viewer in vellora feh; do measure "$viewer" "${entry%%:*}"; done
    measure_block "${entry%%:*}"
  done
  measure vellora crowded
  for entry in $wheel_cases; do
    IFS=: read -r name button before <<< "$entry"
    measure_wheel "$name" "$button" "$before"
  done
done

sweep 4 ""
sweep 5 -

# Bad input: a few kilobytes whose JPEG header claims 65500 x 65500, opened, stepped onto from the
# 2 MP picture, and three of them stepped through; pictures too narrow for both size bounds.
claiming() {  # jpeg width height: the JPEG's bytes with its frame header claiming that size
  python3 - "$@" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
at = 2
while data[at + 1] not in (0xC0, 0xC1, 0xC2):
    at += 2 + (data[at + 2] << 8 | data[at + 3])
data[at + 5:at + 7] = int(sys.argv[3]).to_bytes(2, "big")
data[at + 7:at + 9] = int(sys.argv[2]).to_bytes(2, "big")
sys.stdout.buffer.write(data)
PY
}
mkdir "$work/bad" "$work/bad/one" "$work/bad/three" "$work/bad/narrow"
convert -size 128x128 plasma:fractal -quality 90 "$work/bad/small.jpg"
claiming "$work/bad/small.jpg" 65500 65500 > "$work/bad/huge.jpg"
cp "$work/2mp/a.jpg" "$work/bad/one/a.jpg"
cp "$work/bad/huge.jpg" "$work/bad/one/b.jpg"
cp "$work/2mp/a.jpg" "$work/bad/three/a.jpg"
for n in b c d; do cp "$work/bad/huge.jpg" "$work/bad/three/$n.jpg"; done
convert -size 1x410 xc:red -quality 100 "$work/bad/narrow/b.jpg"
cp "$work/2mp/a.jpg" "$work/bad/narrow/a.jpg"

bad_peak() {  # name picture right_presses: appends the peak KiB, or "crashed", to $work/bad-<name>
  printf '%s' "$2" > "$work/program/上次文件.txt"
  "$work/program/vellora" 2>/dev/null &
  local pid=$! window
  sleep 3
  window=$(xdotool search --pid "$pid" --name '^Vellora' | tail -1)
  for _ in $(seq "$3"); do
    xdotool windowactivate --sync "$window" key Right 2>/dev/null || true
    sleep 3
  done
  if kill -0 "$pid" 2>/dev/null; then
    awk '/VmHWM/ { print $2 }' "/proc/$pid/status" >> "$work/bad-$1"
    kill "$pid"
  else
    echo crashed >> "$work/bad-$1"
  fi
  wait "$pid" 2>/dev/null || true
}
bad_cases="opened:bad/huge.jpg:0 stepped-onto:bad/one/a.jpg:1 three-stepped:bad/three/a.jpg:3 narrow-opened:bad/narrow/b.jpg:0 narrow-stepped:bad/narrow/a.jpg:1"
for _ in $(seq "$rounds"); do
  for entry in $bad_cases; do
    IFS=: read -r name picture presses <<< "$entry"
    bad_peak "$name" "$work/$picture" "$presses"
  done
done

echo
echo "== whole program against feh (medians of $rounds interleaved rounds, 1920x1080 Xvfb + openbox)"
printf '  %-7s %-40s %10s %10s %8s\n' picture figure Vellora feh ratio
for entry in $sizes; do
  picture=${entry%%:*}
  for column in 1 2 3; do
    case $column in
      1) figure="start -> picture on screen, ms" ;;
      2) figure="peak memory, MiB" ;;
      3) figure="arrow key -> next picture on screen, ms" ;;
    esac
    v=$(cut -d' ' -f$column "$work/vellora-$picture" | median)
    f=$(cut -d' ' -f$column "$work/feh-$picture" | median)
    if [ $column = 2 ]; then
      v=$(awk -v k="$v" 'BEGIN { printf "%.0f", k / 1024 }')
      f=$(awk -v k="$f" 'BEGIN { printf "%.0f", k / 1024 }')
    fi
    printf '  %-7s %-40s %10s %10s %7.2fx\n' "$picture" "$figure" "$v" "$f" "$(awk -v a="$v" -v b="$f" 'BEGIN { print a / b }')"
  done
done
v=$(cut -d' ' -f1 "$work/vellora-crowded" | median)
a=$(cut -d' ' -f1 "$work/vellora-2mp" | median)
printf '  %-7s %-40s %10s %10s %7.2fx\n' crowded "start, 2 MP among 50 000 files, ms" "$v" "alone: $a" "$(awk -v a="$v" -v b="$a" 'BEGIN { print a / b }')"
for entry in $sizes; do
  picture=${entry%%:*}
  v=$(cut -d' ' -f1 "$work/block-$picture" | median)
  printf '  %-7s %-40s %10s %10s %7.2fx\n' "$picture" "longest wait for the UI, step at once, ms" "$v" "goal: 100" "$(awk -v a="$v" 'BEGIN { print a / 100 }')"
done
for entry in $wheel_cases; do
  name=${entry%%:*}
  v=$(cut -d' ' -f2 "$work/wheel-$name" | median)
  printf '  %-7s %-40s %10s %10s %7.2fx\n' 24mp "wheel step -> settled, $name, ms" "$v" "goal: 50" "$(awk -v a="$v" 'BEGIN { print a / 50 }')"
done
for button in 4 5; do
  direction=$([ "$button" = 4 ] && echo smaller || echo larger)
  v=$(cut -d' ' -f2 "$work/wheel-sweep-$button" | median)
  worst=$(sort -k2 -n "$work/wheel-sweep-$button" | tail -1)
  printf '  %-7s %-40s %10s %10s %7.2fx
' 24mp "wheel step $direction, 15 sizes, median, ms" "$v" "goal: 50" "$(awk -v a="$v" 'BEGIN { print a / 50 }')"
  printf '  %-7s %-40s %10s %10s %7.2fx
' 24mp "  worst: $(echo "$worst" | cut -d' ' -f3) -> $(echo "$worst" | cut -d' ' -f4) px" "$(echo "$worst" | cut -d' ' -f2)" "goal: 50" "$(awk -v a="$(echo "$worst" | cut -d' ' -f2)" 'BEGIN { print a / 50 }')"
done
whole=$(cut -d' ' -f2 "$work/vellora-2mp" | median)
for entry in $bad_cases; do
  name=${entry%%:*}
  if grep -q crashed "$work/bad-$name"; then
    printf '  %-7s %-40s %10s\n' bad "peak memory, $name, MiB" "crashed"
    continue
  fi
  v=$(median < "$work/bad-$name" | awk '{ printf "%.0f", $1 / 1024 }')
  a=$(awk -v k="$whole" 'BEGIN { printf "%.0f", k / 1024 }')
  printf '  %-7s %-40s %10s %10s %7.2fx\n' bad "peak memory, $name, MiB" "$v" "2 MP: $a" "$(awk -v a="$v" -v b="$a" 'BEGIN { print a / b }')"
done

# The Windows build under Wine next to the Qt build.
ROUNDS="$rounds" "$root/tools/bench-faces.sh" | sed -n '/^== the two faces/,$p'

# PNG and WebP, against feh and on both faces.
BUILD="$root/build" ROUNDS="$rounds" "$root/tools/bench-kinds.sh" | sed -n '/^== picture kinds/,$p'
