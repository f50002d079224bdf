#!/usr/bin/env bash
# Cross-compiles the native Windows build into build-win/: vellora.exe (one file, system DLLs
# only), its behaviour tests and the test window of the end-to-end run under Wine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$root" -B "$root/build-win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build-win" -j"$(nproc)" "$@"
