#!/usr/bin/env bash
# Holds the pipeline's PNG and WebP decoders against ImageMagick's on the formats' own test
# files (tools/conformance.py): libpng's PngSuite, its test pictures of each colour type, depth,
# gamma and transparency, and the broken files it must survive; libwebp's test pictures, and a
# few more made with cwebp and img2webp (lossy, lossless, with alpha, animated) where the webp
# package is installed. The files come from Debian's source packages, fetched with apt-get source
# and kept under build/conformance/ (VELLORA_CONFORMANCE_CACHE to keep them elsewhere).
#
#   tools/conformance.sh [BUILD_DIR]   # decode_picture built there (VELLORA_BENCH, not Windows)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
cache=${VELLORA_CONFORMANCE_CACHE:-$repo/build/conformance}
decoder=$build/decode_picture

if [ ! -x "$decoder" ]; then
  echo "No $decoder: cmake --build $build --target decode_picture" >&2
  exit 2
fi
for tool in apt-get dpkg-source convert python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/install-deps.sh)" >&2; exit 2; }
done

# The source package's tree, fetched and unpacked once under the cache.
unpacked() {
  local package=$1 dir=$cache/$1
  if [ ! -d "$dir/src" ]; then
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && apt-get source --download-only -qq "$package" >/dev/null && dpkg-source -x --no-check ./*.dsc src >/dev/null)
  fi
  echo "$dir/src"
}

png=$(unpacked libpng1.6)
webp=$(unpacked libwebp)

# WebP files of the kinds libwebp's own test pictures leave out, made from PngSuite's.
made=$cache/made
if command -v cwebp >/dev/null && command -v img2webp >/dev/null; then
  mkdir -p "$made"
  suite=$png/contrib/pngsuite
  [ -f "$made/lossy.webp" ] || cwebp -quiet -q 75 "$webp/examples/test_ref.ppm" -o "$made/lossy.webp"
  [ -f "$made/lossless-alpha.webp" ] || cwebp -quiet -lossless -exact "$suite/basn6a08.png" -o "$made/lossless-alpha.webp"
  [ -f "$made/lossy-alpha.webp" ] || cwebp -quiet -q 80 -alpha_q 100 "$suite/basn6a08.png" -o "$made/lossy-alpha.webp"
  [ -f "$made/lossy-cut.webp" ] || cwebp -quiet -q 75 -crop 3 5 101 77 "$webp/examples/test_ref.ppm" -o "$made/lossy-cut.webp"
  [ -f "$made/animated.webp" ] ||
    img2webp -loop 0 -lossless -d 100 "$suite/basn6a08.png" -d 250 "$suite/basn2c08.png" -o "$made/animated.webp" 2>/dev/null
else
  echo "cwebp and img2webp are missing (Debian's webp package): only libwebp's own WebP files are checked" >&2
fi

mapfile -t files < <(
  ls "$png"/contrib/pngsuite/*.png "$png"/contrib/pngsuite/interlaced/*.png \
     "$png"/contrib/testpngs/*.png "$png"/contrib/testpngs/crashers/*.png
  find "$webp" -name '*.webp' | sort
  [ -d "$made" ] && ls "$made"/*.webp
)
cd "$cache"
exec python3 "$repo/tools/conformance.py" "$decoder" "${files[@]}"
