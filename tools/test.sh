#!/usr/bin/env bash
# Builds Vellora and passes every test: the behaviour tests on the in-memory surface (also
# built with AddressSanitizer and UndefinedBehaviorSanitizer, where any report fails), then the
# end-to-end tests of the real program on Xvfb with openbox and picom (one of them on its
# sanitized build), the native Windows build's behaviour and end-to-end tests under Wine, and a
# minute of random use of the sanitized program as an unprivileged user (tools/monkey.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
"$root/tools/build-windows.sh"

echo "== behaviour tests"
ctest --test-dir "$root/build" --output-on-failure -j"$(nproc)"

echo "== behaviour tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLORA_SANITIZE=ON \
  -DVELLORA_BENCH=OFF >/dev/null
cmake --build "$root/build-asan" -j"$(nproc)" --target vellora_tests vellora
ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$root/build-asan/vellora_tests" --gtest_brief=1

echo "== coverage-guided fuzzing (libFuzzer)"
"$root/tools/fuzz.sh" 30

echo "== end-to-end tests"
cd "$root/e2e"
VELLORA_BUILD="$root/build" VELLORA_ASAN_BUILD="$root/build-asan" VELLORA_WIN_BUILD="$root/build-win" python3 -m unittest discover -s "$root/e2e" -p 'test_*.py' -v

echo "== random use of the real program, sanitized, as an unprivileged user (60 s)"
"$root/tools/monkey.sh" 60
