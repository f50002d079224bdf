#!/usr/bin/env bash
# Builds Vellora and passes every test: the behaviour tests on the in-memory surface, then the
# end-to-end tests of the real program on Xvfb with openbox and picom.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh"
"$root/tools/build.sh"

echo "== behaviour tests"
ctest --test-dir "$root/build" --output-on-failure -j"$(nproc)"

echo "== end-to-end tests"
cd "$root/e2e"
VELLORA_BUILD="$root/build" python3 -m unittest discover -s "$root/e2e" -p 'test_*.py' -v
