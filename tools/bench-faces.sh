#!/usr/bin/env bash
# The two faces side by side, on one private 1920x1080 X display with openbox, in interleaved
# rounds (ROUNDS, 5 by default; medians): the Qt build, and the Windows build under Wine (one
# wineserver kept running, as Windows keeps its own). For each, start to the picture drawn sharp
# on the screen and peak memory at 2, 24 and 100 MP and 20000 x 20000; an arrow step onto a
# picture read ahead until the next picture shows sharp; the longest the user interface keeps the
# user waiting through a step pressed at once; one wheel step on 24 MP until the window settles.
# "Sharp" means a 64 x 64 block of the screen shows at least three quarters of the fine detail
# the picture itself shows scaled to the window (ImageMagick's scaling of libjpeg's full decode),
# where a preview shows a tenth of it. Each goal is printed as met or missed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
"$root/tools/build-windows.sh"
rounds="${ROUNDS:-5}"

work="$(mktemp -d)"
export WINEPREFIX="$work/wine" WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null || true; kill ${xvfb:-} ${wm:-} 2>/dev/null || true; rm -rf "$work"' EXIT
. "$root/tools/private-display.sh"
start_private_display 1920x1080
. "$root/tools/bench-common.sh"

echo "== making the pictures and the Wine prefix"
make_step_folders "$work"
mkdir "$work/huge"
make_field_jpeg "$work/huge/a.jpg" 20000 20000 red
mkdir "$work/qt" "$work/win"
cp "$root/build/vellora" "$work/qt/"
cp "$root/build-win/vellora.exe" "$work/win/"
wineboot -i >/dev/null 2>&1
wineserver -w
setsid wineserver -p -f >/dev/null 2>&1 &
sleep 1

# The detail a sharp picture shows at the probed block, per picture.
declare -A detail
for entry in $sizes huge:20000x20000; do
  name=${entry%%:*} size=${entry#*:}
  detail[$name]=$(sharp_detail "$work/$name/a.jpg" "${size%x*}" "${size#*x}")
done

right=114  # the Right arrow's X keycode on Xvfb
program() {  # face picture: the command that starts that face on the picture, last-file file written
  if [ "$1" = qt ]; then
    printf '%s' "$2" > "$work/qt/上次文件.txt"
    echo "$work/qt/vellora"
  else
    printf 'Z:%s' "${2//\//\\}" > "$work/win/上次文件.txt"
    echo "wine $work/win/vellora.exe"
  fi
}
# Each figure's samples go to $work/<face>-<figure>-<picture>, one line per round; a run that
# failed leaves no line.
record() {  # file command...: appends the command's output, when it succeeded
  local out
  if out=$(timeout 120 "${@:2}" 2>/dev/null); then echo "$out" >> "$1"; fi
  sleep 0.5
}
for _ in $(seq "$rounds"); do
  for face in qt win; do
    # The first start after a while wakes what the face's system keeps running (Wine's services,
    # as Windows keeps its own): not measured.
    # shellcheck disable=SC2046
    record /dev/null "$root/build/first_paint" 100 100 $(program "$face" "$work/2mp/a.jpg")
    for entry in $sizes; do
      name=${entry%%:*}
      # shellcheck disable=SC2046
      record "$work/$face-start-$name" "$root/build/first_paint" --sharp "${detail[$name]}" --step $right 100 100 \
        $(program "$face" "$work/$name/a.jpg")
      # shellcheck disable=SC2046
      record "$work/$face-block-$name" "$root/build/longest_block" $right 100 100 $(program "$face" "$work/$name/a.jpg")
    done
    # shellcheck disable=SC2046
    record "$work/$face-start-huge" "$root/build/first_paint" --sharp "${detail[huge]}" 100 100 \
      $(program "$face" "$work/huge/a.jpg")
    # shellcheck disable=SC2046
    record "$work/$face-wheel-24mp" "$root/build/wheel_settle" 4 0 100 100 $(program "$face" "$work/24mp/a.jpg")
  done
done

spread() { sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { if (NR) printf "%s-%s", lo, hi }'; }
figure() {  # face figure picture column [KiB]: "median (low-high)"
  local file="$work/$1-$2-$3" m s
  [ -s "$file" ] || { echo "-"; return; }
  if [ "${5:-}" = KiB ]; then
    m=$(cut -d' ' -f"$4" "$file" | awk '{ printf "%.0f\n", $1 / 1024 }' | median)
    s=$(cut -d' ' -f"$4" "$file" | awk '{ printf "%.0f\n", $1 / 1024 }' | spread)
  else
    m=$(cut -d' ' -f"$4" "$file" | median)
    s=$(cut -d' ' -f"$4" "$file" | spread)
  fi
  echo "$m ($s)"
}
value() { echo "${1%% *}"; }
verdict() {  # value limit: met or missed (a figure not measured is missed)
  awk -v v="$1" -v l="$2" 'BEGIN { print (v != "-" && v + 0 <= l + 0) ? "met" : "missed" }'
}

echo
echo "== the two faces (medians of $rounds interleaved rounds, with their range; 1920x1080 Xvfb + openbox)"
printf '  %-6s %-50s %-22s %-22s\n' picture figure "Qt" "Windows under Wine"
for name in 2mp 24mp 100mp huge; do
  printf '  %-6s %-50s %-22s %-22s\n' "$name" "start -> picture on screen, sharp, ms" \
    "$(figure qt start $name 1)" "$(figure win start $name 1)"
  printf '  %-6s %-50s %-22s %-22s\n' "$name" "peak memory, MiB" \
    "$(figure qt start $name 2 KiB)" "$(figure win start $name 2 KiB)"
  [ "$name" = huge ] && continue
  printf '  %-6s %-50s %-22s %-22s\n' "$name" "arrow key, read ahead -> next picture sharp, ms" \
    "$(figure qt start $name 3)" "$(figure win start $name 3)"
  printf '  %-6s %-50s %-22s %-22s\n' "$name" "longest UI wait, step pressed at once, ms" \
    "$(figure qt block $name 1)" "$(figure win block $name 1)"
done
printf '  %-6s %-50s %-22s %-22s\n' 24mp "wheel step -> settled, ms" \
  "$(figure qt wheel 24mp 2)" "$(figure win wheel 24mp 2)"

echo
echo "== goals"
goal() {  # description value limit
  printf '  %-62s %10s  <= %-8s %s\n' "$1" "$2" "$3" "$(verdict "$2" "$3")"
}
win_2mp=$(value "$(figure win start 2mp 1)")
goal "Windows: 24 MP start, ms (1.3x its 2 MP start)" "$(value "$(figure win start 24mp 1)")" \
  "$(awk -v a="$win_2mp" 'BEGIN { printf "%.0f", 1.3 * a }')"
goal "Windows: 100 MP start, ms (1.6x its 2 MP start)" "$(value "$(figure win start 100mp 1)")" \
  "$(awk -v a="$win_2mp" 'BEGIN { printf "%.0f", 1.6 * a }')"
goal "Windows: peak memory at 100 MP, MiB" "$(value "$(figure win start 100mp 2 KiB)")" 200
goal "Windows: peak memory at 20000 x 20000, MiB" "$(value "$(figure win start huge 2 KiB)")" 400
for name in 2mp 24mp 100mp; do
  goal "Windows: step to a sharp picture read ahead, $name, ms" "$(value "$(figure win start $name 3)")" 50
  goal "Windows: longest UI wait, $name, ms" "$(value "$(figure win block $name 1)")" 100
done
for name in 2mp 24mp 100mp; do
  goal "Qt: step to a sharp picture read ahead, $name, ms" "$(value "$(figure qt start $name 3)")" 16
  goal "Qt: longest UI wait, $name, ms" "$(value "$(figure qt block $name 1)")" 50
done
