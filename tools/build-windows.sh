#!/usr/bin/env bash
# Cross-compiles the native Windows build into build-win/: vellora.exe (one file, system DLLs
# only), its behaviour tests and the test window of the end-to-end run under Wine. The pipeline
# decodes each kind of picture with its library on both faces: for Windows, libjpeg-turbo (with
# its SIMD code, nasm), zlib, libspng, libwebp, giflib and libtiff are built here, static, from
# Debian's source packages, each once.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
toolchain="$root/cmake/mingw-w64.cmake"
jobs=$(($(nproc) < 4 ? $(nproc) : 4))
jpeg="$root/build-win/libjpeg-turbo"
decoders="$root/build-win/decoders"
prefix="$decoders/install"

# Unpacks Debian's source package $2 into $1/source. apt-get has checked the files against the
# archive's signed index, so dpkg-source need not look for the uploader's key.
fetch_source() {
  rm -rf "$1"
  mkdir -p "$1"
  (cd "$1" && apt-get source --download-only "$2" >/dev/null 2>&1 &&
    dpkg-source --no-check -x "$2"_*.dsc source >/dev/null)
}

# Configures the CMake project in $1 into $2 for Windows, static and optimised.
configure_for_windows() {
  local source="$1" build="$2"
  shift 2
  cmake -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$prefix" -Wno-deprecated "$@" >/dev/null
}

build_libjpeg() {
  fetch_source "$jpeg" libjpeg-turbo
  cmake -S "$jpeg/source" -B "$jpeg/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
    -DWITH_SIMD=ON -DCMAKE_INSTALL_PREFIX="$jpeg/install" >/dev/null
  cmake --build "$jpeg/build" -j"$jobs" --target jpeg-static >/dev/null
  # The library and the headers a program includes (jconfig.h is made by the build).
  install -D -m 644 "$jpeg/build/libjpeg.a" "$jpeg/install/lib/libjpeg.a"
  install -D -m 644 -t "$jpeg/install/include" "$jpeg/source/"{jpeglib.h,jmorecfg.h,jerror.h} \
    "$jpeg/build/jconfig.h"
}

# Deflate for PNG and TIFF; zconf.h is made by the build.
build_zlib() {
  local dir="$decoders/zlib"
  fetch_source "$dir" zlib
  configure_for_windows "$dir/source" "$dir/build"
  cmake --build "$dir/build" -j"$jobs" --target zlibstatic >/dev/null
  install -D -m 644 "$dir/build/libzlibstatic.a" "$prefix/lib/libz.a"
  install -D -m 644 -t "$prefix/include" "$dir/source/zlib.h" "$dir/build/zconf.h"
}

# Its CMakeLists.txt sets the shared target's include path even when that target is off, so the
# shared one stays configured and only the static one is built.
build_libspng() {
  local dir="$decoders/libspng"
  fetch_source "$dir" libspng
  configure_for_windows "$dir/source" "$dir/build" -DSPNG_SHARED=ON -DSPNG_STATIC=ON \
    -DBUILD_EXAMPLES=OFF -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a"
  cmake --build "$dir/build" -j"$jobs" --target spng_static >/dev/null
  install -D -m 644 "$dir/build/libspng_static.a" "$prefix/lib/libspng.a"
  install -D -m 644 -t "$prefix/include" "$dir/source/spng/spng.h"
}

# libwebp and libwebpdemux, without the tools and the picture libraries they link (which
# WEBP_LINK_STATIC looks for); this libwebp holds its sharp YUV code itself.
build_libwebp() {
  local dir="$decoders/libwebp" tool without_tools=()
  for tool in ANIM_UTILS CWEBP DWEBP GIF2WEBP IMG2WEBP VWEBP WEBPINFO LIBWEBPMUX WEBPMUX EXTRAS; do
    without_tools+=("-DWEBP_BUILD_$tool=OFF")
  done
  fetch_source "$dir" libwebp
  configure_for_windows "$dir/source" "$dir/build" "${without_tools[@]}" -DWEBP_LINK_STATIC=OFF
  cmake --build "$dir/build" -j"$jobs" >/dev/null
  cmake --install "$dir/build" >/dev/null
}

# giflib has only a Makefile; its library is these few files.
build_giflib() {
  local dir="$decoders/giflib"
  fetch_source "$dir" giflib
  mkdir -p "$dir/build"
  (cd "$dir/build" &&
    x86_64-w64-mingw32-gcc-posix -O2 -c ../source/{dgif_lib,egif_lib,gifalloc,gif_err,gif_hash}.c \
      ../source/{openbsd-reallocarray,quantize}.c &&
    x86_64-w64-mingw32-ar rcs libgif.a ./*.o)
  install -D -m 644 "$dir/build/libgif.a" "$prefix/lib/libgif.a"
  install -D -m 644 -t "$prefix/include" "$dir/source/gif_lib.h"
}

# libtiff with Deflate (zlib) and JPEG (libjpeg-turbo) and its own codecs, nothing else.
build_libtiff() {
  local dir="$decoders/tiff"
  fetch_source "$dir" tiff
  configure_for_windows "$dir/source" "$dir/build" -Dtiff-tools=OFF -Dtiff-tests=OFF \
    -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dcxx=OFF -Dtiff-opengl=OFF \
    -Dzlib=ON -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -Djpeg=ON -DJPEG_INCLUDE_DIR="$jpeg/install/include" -DJPEG_LIBRARY="$jpeg/install/lib/libjpeg.a" \
    -Djpeg12=OFF -Dzstd=OFF -Dlzma=OFF -Dwebp=OFF -Djbig=OFF -Dlerc=OFF -Dlibdeflate=OFF
  cmake --build "$dir/build" -j"$jobs" >/dev/null
  cmake --install "$dir/build" >/dev/null
}

[ -f "$jpeg/install/lib/libjpeg.a" ] || build_libjpeg
[ -f "$prefix/lib/libz.a" ] || build_zlib
[ -f "$prefix/lib/libspng.a" ] || build_libspng
[ -f "$prefix/lib/libwebpdemux.a" ] || build_libwebp
[ -f "$prefix/lib/libgif.a" ] || build_giflib
[ -f "$prefix/lib/libtiff.a" ] || build_libtiff
cmake -S "$root" -B "$root/build-win" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DVELLORA_WIN_LIBJPEG="$jpeg/install" -DVELLORA_WIN_DECODERS="$prefix" >/dev/null
cmake --build "$root/build-win" -j"$jobs" "$@"
