# Sourced by the benchmark tools: test pictures with detail on every pixel, streamed row by row
# into cjpeg, how much of that detail a sharp drawing of them shows, and the median of samples.

# The median of the numbers on standard input, one a line; "-" when there are none.
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Noise on every pixel, so that it compresses like a photo and a preview is told from the
# picture: red all over, or blue all over, so that a step from the one to the other can be seen.
# Streamed as a PPM, row by row, for an encoder to take.
noise_ppm() {  # width height red|blue
  python3 - "$1" "$2" "$3" <<'PY'
import os, sys
w, h, colour = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
high = bytes(160 + b % 96 for b in range(256))
low = bytes(b % 64 for b in range(256))
first, last = (high, low) if colour == "red" else (low, high)
out = sys.stdout.buffer
out.write(b"P6 %d %d 255\n" % (w, h))
row = bytearray(3 * w)
for _ in range(h):
    row[0::3] = os.urandom(w).translate(first)
    row[1::3] = os.urandom(w).translate(low)
    row[2::3] = os.urandom(w).translate(last)
    out.write(row)
PY
}
make_jpeg() {  # path width height red|blue
  noise_ppm "$2" "$3" "$4" | cjpeg -quality 90 > "$1"
}

# The pictures of the step figures, 2, 24 and 100 MP: a.jpg red and b.jpg blue in a folder per
# size, named as in $sizes.
sizes="2mp:1920x1080 24mp:6000x4000 100mp:12000x8400"
make_step_folders() {  # work folder
  local entry name size
  for entry in $sizes; do
    name=${entry%%:*} size=${entry#*:}
    mkdir "$1/$name"
    make_jpeg "$1/$name/a.jpg" "${size%x*}" "${size#*x}" red
    make_jpeg "$1/$name/b.jpg" "${size%x*}" "${size#*x}" blue
  done
}

# A smooth, photo-like field with a fine grain, red or blue: for pictures so large that noise on
# every pixel would make a file larger than any photo. Streamed as a PPM, as noise_ppm is; the
# grain spans 24 levels unless told fewer (a lossless file of it is smaller).
field_ppm() {  # width height red|blue [grain levels]
  python3 - "$1" "$2" "$3" "${4:-24}" <<'PY'
import math, os, sys
w, h, colour = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
grain = bytes(b % int(sys.argv[4]) for b in range(256))
wave = bytes(int(40 + 40 * math.sin(x * 6.283 / 1777)) for x in range(w))
out = sys.stdout.buffer
out.write(b"P6 %d %d 255\n" % (w, h))
row = bytearray(3 * w)
for y in range(h):
    shade = int(40 * math.cos(y * 6.283 / 1333))
    strong = bytes(180 + shade // 2 + g for g in os.urandom(w).translate(grain))
    first, last = (strong, wave) if colour == "red" else (wave, strong)
    row[0::3] = first
    row[1::3] = os.urandom(w).translate(grain)
    row[2::3] = last
    out.write(row)
PY
}
make_field_jpeg() {  # path width height red|blue
  field_ppm "$2" "$3" "$4" | cjpeg -quality 90 > "$1"
}

# Three quarters of the detail (first_paint's measure: the mean difference between horizontal
# neighbours over a 64 x 64 block) that the picture shows scaled to the window it opens in: its
# own size, or 8192 on its longer side. Measured on the top-left of libjpeg's full decode, scaled
# by ImageMagick.
sharp_detail() {  # jpeg width height
  djpeg -crop 512x512+0+0 "$1" | detail_scaled_to_window ppm:- "$2" "$3"
}

# The same measure on the top-left of ImageMagick's own decode of any picture it reads (a PNG, a
# WebP), or of a PPM on standard input (ppm:-).
detail_scaled_to_window() {  # picture width height
  local scale
  scale=$(awk -v w="$2" -v h="$3" 'BEGIN { m = w > h ? w : h; print (m > 8192) ? 8192 / m : 1 }')
  convert "$1" -crop 512x512+0+0 +repage \
    -resize "$(awk -v s="$scale" 'BEGIN { printf "%.4f%%", 100 * s }')" -crop 64x64+8+8 +repage rgb:- |
    python3 -c '
import sys
data, n, total = sys.stdin.buffer.read(), 64, 0
for r in range(n):
    for c in range(n - 1):
        for k in range(3):
            total += abs(data[(r * n + c) * 3 + k] - data[(r * n + c + 1) * 3 + k])
print("%.2f" % (0.75 * total / (3 * n * (n - 1))))'
}
