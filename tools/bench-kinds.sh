#!/usr/bin/env bash
# PNG and WebP pictures as the user sees them, on one private 1920x1080 X display with openbox, in
# interleaved rounds (ROUNDS, 5 by default; medians with their range): against feh, start to the
# picture drawn sharp on the screen and peak memory for 24 and 100 megapixel PNGs and a 24
# megapixel WebP (quality 90), noise on every pixel; for the 100 MP PNG, how long its window shows
# nothing of it, from the window's mapping to the first part of the picture on the screen; an
# arrow step onto a PNG and a WebP read ahead until the next shows sharp (step_through = all);
# peak memory for a 20000 x 20000 PNG (a smooth field with a fine grain) and for two files of about
# a kilobyte whose headers claim 65500 x 65500 (PNG) and 16383 x 16383 (WebP, its largest), next
# to a 2 MP JPEG's. Then, when the Windows build is there and newer than its decoder libraries,
# the Windows build under Wine next to the Qt build, in rounds of their own: start to sharp for the
# same pictures and one wheel step on the 24 MP PNG until the window settles. Each figure is
# printed next to its anchor, with its goal met or missed. A picture counts as on the screen once
# a block near the bottom of the screen shows it sharp: its rows come top first, drawn as they come.
#
# BUILD is the Qt build to measure (built with tools/build.sh into build/ when not given),
# WIN_BUILD the folder of the Windows build's vellora.exe (build-win/; used as it is, not built).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ -z "${BUILD:-}" ]; then
  "$root/tools/install-deps.sh"
  "$root/tools/build.sh"
fi
build="${BUILD:-$root/build}"
win_build="${WIN_BUILD:-$root/build-win}"
rounds="${ROUNDS:-5}"
for tool in feh pnmtopng pngtopnm cwebp dwebp; do
  command -v "$tool" >/dev/null ||
    { echo "bench-kinds: $tool is missing: apt-get install feh netpbm webp (tools/bench.sh does)" >&2; exit 1; }
done

work="$(mktemp -d)"
export WINEPREFIX="$work/wine" WINEDEBUG=-all
# The program's settings and cache are the bench's own, not the user's.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
trap 'wineserver -k 2>/dev/null || true; kill ${xvfb:-} ${wm:-} 2>/dev/null || true; rm -rf "$work"' EXIT
. "$root/tools/private-display.sh"
start_private_display 1920x1080
. "$root/tools/bench-common.sh"

# The Windows build counts once it is newer than the decoder libraries it is linked with.
win_exe="$win_build/vellora.exe"
win_libs="$win_build/decoders/install/lib/libspng.a"
win_ready=""
if [ -f "$win_exe" ] && [ -f "$win_libs" ] && [ "$win_exe" -nt "$win_libs" ]; then win_ready=yes; fi

echo "== making the pictures"
# kinds/<picture>/a red and b blue, as make_step_folders makes the JPEGs.
pictures="png24:6000x4000:png png100:12000x8400:png webp24:6000x4000:webp"
make_png() {  # path width height red|blue
  noise_ppm "$2" "$3" "$4" | pnmtopng > "$1"
}
make_webp() {  # path width height red|blue (cwebp takes a PPM with its header on three lines)
  noise_ppm "$2" "$3" "$4" | ppmtoppm | cwebp -quiet -q 90 -o "$1" -- -
}
mkdir -p "$work/home/.config/vellora" "$work/kinds" "$work/jpeg" "$work/huge" "$work/bad/png" "$work/bad/webp"
# The 24 levels of grain of make_field_jpeg's field, lossless, make a PNG over the 512 MiB a
# picture file may have (614 MB); ten keep it within (497 MB) and still tell a sharp drawing of it.
# It takes the longest: made meanwhile.
field_ppm 20000 20000 red 10 | pnmtopng > "$work/huge/a.png" &
making_huge=$!
for entry in $pictures; do
  IFS=: read -r name size kind <<< "$entry"
  mkdir "$work/kinds/$name"
  "make_$kind" "$work/kinds/$name/a.$kind" "${size%x*}" "${size#*x}" red
  "make_$kind" "$work/kinds/$name/b.$kind" "${size%x*}" "${size#*x}" blue
done
make_jpeg "$work/jpeg/a.jpg" 1920 1080 red

# A kilobyte whose header claims a picture of that size: a small picture's bytes, its size patched.
claiming_png() {  # png width height
  python3 - "$@" <<'PY'
import struct, sys, zlib
data = bytearray(open(sys.argv[1], "rb").read())
assert data[12:16] == b"IHDR"  # the first chunk, after the signature: width, height, ..., CRC
data[16:24] = struct.pack(">II", int(sys.argv[2]), int(sys.argv[3]))
data[29:33] = struct.pack(">I", zlib.crc32(data[12:29]))
sys.stdout.buffer.write(data)
PY
}
claiming_webp() {  # webp width height
  python3 - "$@" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
assert data[12:16] == b"VP8 " and data[23:26] == b"\x9d\x01\x2a"  # lossy: a key frame's start code
data[26:30] = struct.pack("<HH", int(sys.argv[2]), int(sys.argv[3]))  # 14-bit sides, no scaling
sys.stdout.buffer.write(data)
PY
}
make_png "$work/bad/small.png" 16 16 red
claiming_png "$work/bad/small.png" 65500 65500 > "$work/bad/png/a.png"
make_webp "$work/bad/small.webp" 40 40 red
claiming_webp "$work/bad/small.webp" 16383 16383 > "$work/bad/webp/a.webp"

# The detail a sharp picture shows at the probed block, per picture: the top-left of libpng's or
# libwebp's full decode, scaled by ImageMagick as sharp_detail scales libjpeg's.
png_detail() {  # png width height
  pngtopnm "$1" 2>/dev/null | pamcut -left 0 -top 0 -width 512 -height 512 | detail_scaled_to_window ppm:- "$2" "$3"
}
webp_detail() {  # webp width height
  dwebp -quiet -crop 0 0 512 512 -ppm -o - "$1" | detail_scaled_to_window ppm:- "$2" "$3"
}
declare -A detail
for entry in $pictures; do
  IFS=: read -r name size kind <<< "$entry"
  detail[$name]=$("${kind}_detail" "$work/kinds/$name/a.$kind" "${size%x*}" "${size#*x}")
done
wait "$making_huge"
detail[huge]=$(png_detail "$work/huge/a.png" 20000 20000)
detail[jpeg]=$(sharp_detail "$work/jpeg/a.jpg" 1920 1080)

# Each side's program in a folder of its own, which also holds its last-file file; the arrows
# step through PNGs and WebPs only with step_through = all in the settings.
mkdir "$work/qt" "$work/win"
cp "$build/vellora" "$work/qt/"
printf 'step_through = all\n' > "$XDG_CONFIG_HOME/vellora/settings.ini"
program() {  # face picture: the command that starts that face on the picture, last-file file written
  if [ "$1" = qt ]; then
    printf '%s' "$2" > "$work/qt/上次文件.txt"
    echo "$work/qt/vellora"
  else
    printf 'Z:%s' "${2//\//\\}" > "$work/win/上次文件.txt"
    echo "wine $work/win/vellora.exe"
  fi
}
# Each figure's samples go to $work/<side>-<figure>-<picture>, one line per round; a run that
# failed leaves no line.
record() {  # file command...: appends the command's output, when it succeeded
  local out
  if out=$(timeout 120 "${@:2}" 2>/dev/null); then echo "$out" >> "$1"; fi
  sleep 0.5
}
right=114  # the Right arrow's X keycode on Xvfb
# Where the picture is probed: its rows come top first and are drawn as they come, so the
# picture is on the screen, sharp, once a block near the bottom of the screen is; and something
# of it shows once the top of the window does. The windows stand at 50, 50.
last=(100 1000) first=(100 100)

# What the program holds a few seconds after it was started on a picture it may not show, or
# "crashed": the JPEG bad-input rows of tools/bench.sh measure the same way.
peak_opened() {  # file picture: appends the peak KiB
  printf '%s' "$2" > "$work/qt/上次文件.txt"
  "$work/qt/vellora" 2>/dev/null &
  local pid=$!
  sleep 3
  if kill -0 "$pid" 2>/dev/null; then
    awk '/VmHWM/ { print $2 }' "/proc/$pid/status" >> "$1"
    kill "$pid"
  else
    echo crashed >> "$1"
  fi
  wait "$pid" 2>/dev/null || true
}

echo "== measuring against feh ($rounds rounds)"
for _ in $(seq "$rounds"); do
  for entry in $pictures; do
    IFS=: read -r name _ kind <<< "$entry"
    # shellcheck disable=SC2046
    record "$work/vellora-$name" "$build/first_paint" --sharp "${detail[$name]}" --step $right "${last[@]}" \
      $(program qt "$work/kinds/$name/a.$kind")
    record "$work/feh-$name" "$build/first_paint" --sharp "${detail[$name]}" "${last[@]}" feh "$work/kinds/$name/a.$kind"
  done
  # shellcheck disable=SC2046
  record "$work/vellora-mapped-png100" "$build/first_paint" --mapped "${first[@]}" $(program qt "$work/kinds/png100/a.png")
  # shellcheck disable=SC2046
  record "$work/vellora-huge" "$build/first_paint" --sharp "${detail[huge]}" "${last[@]}" $(program qt "$work/huge/a.png")
  # shellcheck disable=SC2046
  record "$work/vellora-jpeg" "$build/first_paint" --sharp "${detail[jpeg]}" "${last[@]}" $(program qt "$work/jpeg/a.jpg")
  peak_opened "$work/vellora-bad-png" "$work/bad/png/a.png"
  peak_opened "$work/vellora-bad-webp" "$work/bad/webp/a.webp"
done

if [ -n "$win_ready" ]; then
  echo "== measuring the two faces ($rounds rounds)"
  cp "$win_exe" "$work/win/"
  wineboot -i >/dev/null 2>&1
  wineserver -w
  setsid wineserver -p -f >/dev/null 2>&1 &
  sleep 1
  # Windows keeps its settings in %APPDATA%\Vellora: the same as the Qt build's.
  appdata=$(winepath -u "$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')" 2>/dev/null)
  mkdir -p "$appdata/Vellora"
  printf 'step_through = all\n' > "$appdata/Vellora/settings.ini"
  for _ in $(seq "$rounds"); do
    for face in qt win; do
      # The first start after a while wakes what the face's system keeps running (Wine's services,
      # as Windows keeps its own): not measured.
      # shellcheck disable=SC2046
      record /dev/null "$build/first_paint" 100 100 $(program "$face" "$work/jpeg/a.jpg")
      for entry in $pictures; do
        IFS=: read -r name _ kind <<< "$entry"
        # shellcheck disable=SC2046
        record "$work/$face-start-$name" "$build/first_paint" --sharp "${detail[$name]}" "${last[@]}" \
          $(program "$face" "$work/kinds/$name/a.$kind")
      done
      # shellcheck disable=SC2046
      record "$work/$face-wheel-png24" "$build/wheel_settle" 4 0 100 100 $(program "$face" "$work/kinds/png24/a.png")
    done
  done
fi

# "median (low-high)" of a column of a figure's samples, in MiB for KiB; "-" when none; the
# number of samples when some runs failed.
summary() {  # file column [KiB]
  local values
  [ -s "$1" ] || { echo "-"; return; }
  values=$(cut -d' ' -f"$2" "$1" | grep -v crashed | awk -v kib="${3:-}" '{ if (kib) printf "%.0f\n", $1 / 1024; else print $1 }')
  [ -n "$values" ] || { echo crashed; return; }
  local m s n
  m=$(median <<< "$values")
  s=$(sort -n <<< "$values" | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s-%s", lo, hi }')
  n=$(wc -l <<< "$values")
  if [ "$n" -lt "$rounds" ]; then echo "$m ($s, $n of $rounds)"; else echo "$m ($s)"; fi
}
value() { echo "${1%% *}"; }
ratio() {  # value anchor
  awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || a == "crashed" || b + 0 == 0) print "-"; else printf "%.2fx", a / b }'
}
verdict() {  # value limit: met or missed (a figure not measured is missed)
  awk -v v="$1" -v l="$2" 'BEGIN { print (v != "-" && v != "crashed" && v + 0 <= l + 0) ? "met" : "missed" }'
}
row() {  # picture figure value anchor-label anchor ratio goal verdict
  printf '  %-15s %-48s %-24s %-26s %7s  %-14s %s\n' "$@"
}
# Against an anchor measured in the same rounds: the goal is a share of it.
against() {  # picture figure ours anchor-name anchor share
  local r
  r=$(ratio "$(value "$3")" "$(value "$5")")
  row "$1" "$2" "$3" "$4: $5" "$r" "<= ${6}x $4" "$(verdict "${r%x}" "$6")"
}
# Against a fixed goal.
within() {  # picture figure ours limit unit [anchor-name anchor]
  local anchor="goal: $4 $5" r
  r=$(ratio "$(value "$3")" "$4")
  [ -n "${6:-}" ] && { anchor="$6: $7"; r=$(ratio "$(value "$3")" "$(value "$7")"); }
  row "$1" "$2" "$3" "$anchor" "$r" "<= $4 $5" "$(verdict "$(value "$3")" "$4")"
}

echo
echo "== picture kinds (medians of $rounds interleaved rounds, with their range; 1920x1080 Xvfb + openbox)"
row picture figure Vellora anchor ratio goal ""
against "png 24mp" "start -> sharp picture on screen, ms" "$(summary "$work/vellora-png24" 1)" feh \
  "$(summary "$work/feh-png24" 1)" 0.8
against "png 24mp" "peak memory, MiB" "$(summary "$work/vellora-png24" 2 KiB)" feh \
  "$(summary "$work/feh-png24" 2 KiB)" 0.8
against "png 100mp" "start -> sharp picture on screen, ms" "$(summary "$work/vellora-png100" 1)" feh \
  "$(summary "$work/feh-png100" 1)" 0.8
against "png 100mp" "peak memory, MiB" "$(summary "$work/vellora-png100" 2 KiB)" feh \
  "$(summary "$work/feh-png100" 2 KiB)" 0.4
within "png 100mp" "window mapped -> picture shows, ms" "$(summary "$work/vellora-mapped-png100" 3)" 100 ms
against "webp 24mp" "start -> sharp picture on screen, ms" "$(summary "$work/vellora-webp24" 1)" feh \
  "$(summary "$work/feh-webp24" 1)" 0.8
against "webp 24mp" "peak memory, MiB" "$(summary "$work/vellora-webp24" 2 KiB)" feh \
  "$(summary "$work/feh-webp24" 2 KiB)" 0.6
within "png 24mp" "arrow key, read ahead -> next picture sharp, ms" "$(summary "$work/vellora-png24" 3)" 16 ms
within "webp 24mp" "arrow key, read ahead -> next picture sharp, ms" "$(summary "$work/vellora-webp24" 3)" 16 ms
jpeg_peak=$(summary "$work/vellora-jpeg" 2 KiB)
within "png 20000x20000" "peak memory, opened sharp, MiB" "$(summary "$work/vellora-huge" 2 KiB)" 400 MiB
within "bad png" "peak memory, 1 KB claiming 65500 x 65500, MiB" "$(summary "$work/vellora-bad-png" 1 KiB)" 400 MiB \
  "2 MP JPEG" "$jpeg_peak"
within "bad webp" "peak memory, 1 KB claiming 16383 x 16383, MiB" "$(summary "$work/vellora-bad-webp" 1 KiB)" 400 MiB \
  "2 MP JPEG" "$jpeg_peak"

echo
echo "== the Windows build under Wine next to the Qt build (medians of $rounds interleaved rounds, with their range)"
row picture figure "Windows under Wine" anchor ratio goal ""
if [ -z "$win_ready" ]; then
  echo "  not measured: $win_exe is not there, or not newer than $win_libs"
  exit 0
fi
for entry in $pictures; do
  name=${entry%%:*}
  against "$(sed -E 's/([a-z]+)([0-9]+)/\1 \2mp/' <<< "$name")" "start -> sharp picture on screen, ms" \
    "$(summary "$work/win-start-$name" 1)" Qt "$(summary "$work/qt-start-$name" 1)" 2
done
against "png 24mp" "wheel step -> settled, ms" "$(summary "$work/win-wheel-png24" 2)" Qt \
  "$(summary "$work/qt-wheel-png24" 2)" 3
