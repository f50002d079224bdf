#!/usr/bin/env bash
# Cross-compiles the native Windows build into build-win/: vellora.exe (one file, system DLLs
# only), its behaviour tests and the test window of the end-to-end run under Wine. JPEG is
# decoded by libjpeg-turbo on both faces: for Windows it is built here, static and with its SIMD
# code (nasm), from Debian's source package, once.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jpeg="$root/build-win/libjpeg-turbo"
if [ ! -f "$jpeg/install/lib/libjpeg.a" ]; then
  rm -rf "$jpeg"
  mkdir -p "$jpeg"
  (cd "$jpeg" && apt-get source --download-only libjpeg-turbo >/dev/null 2>&1 &&
    dpkg-source -x libjpeg-turbo_*.dsc source >/dev/null)
  cmake -S "$jpeg/source" -B "$jpeg/build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
    -DWITH_SIMD=ON -DCMAKE_INSTALL_PREFIX="$jpeg/install" >/dev/null
  cmake --build "$jpeg/build" -j"$(nproc)" --target jpeg-static >/dev/null
  # The library and the headers a program includes (jconfig.h is made by the build).
  install -D -m 644 "$jpeg/build/libjpeg.a" "$jpeg/install/lib/libjpeg.a"
  for header in jpeglib.h jmorecfg.h jerror.h; do
    install -D -m 644 "$jpeg/source/$header" "$jpeg/install/include/$header"
  done
  install -D -m 644 "$jpeg/build/jconfig.h" "$jpeg/install/include/jconfig.h"
fi
cmake -S "$root" -B "$root/build-win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DVELLORA_WIN_LIBJPEG="$jpeg/install" >/dev/null
cmake --build "$root/build-win" -j"$(nproc)" "$@"
