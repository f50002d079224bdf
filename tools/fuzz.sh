#!/usr/bin/env bash
# Coverage-guided fuzzing with libFuzzer (clang), under AddressSanitizer and
# UndefinedBehaviorSanitizer: picture bytes through the codec, the headers that decide a
# picture's size, the last-file file through start-up, what a web page offers for an image, and
# bytes straight into each of the pipeline's own decoders (PNG, WebP, GIF, TIFF).
# Each target runs SECONDS (default 30) from the seeds in fuzz/seeds/<target>, growing its own corpus in build-fuzz/corpus/<target>;
# a finding stops the run and leaves the input that caused it in build-fuzz/. A run may hold 1.5 GB
# at most: one decode may take its pixel budget (1 GiB) and a tenth more, the sanitizers the rest,
# so a decode that holds a picture at full size beside its result is a finding.
#   tools/fuzz.sh            the short run of the test command
#   tools/fuzz.sh 14400      four hours per target
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-30}"
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLORA_FUZZ=ON \
  -DVELLORA_TESTS=OFF -DVELLORA_BENCH=OFF >/dev/null
targets="picture_bytes picture_header last_file offered_text png_decoder webp_decoder gif_decoder tiff_decoder"
for target in $targets; do
  cmake --build "$build" -j"$(nproc)" --target "${target}_fuzz" >/dev/null
done
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
for target in $targets; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  (cd "$build" && "./${target}_fuzz" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=1536 \
    -max_len=16384 -print_final_stats=1 "$corpus" "$root/fuzz/seeds/$target" 2> "$build/$target.log") || {
    tail -40 "$build/$target.log"
    echo "fuzz: $target found a fault; the input is in $build" >&2
    exit 1
  }
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$target.log")
  echo "fuzz: $target: $runs inputs in ${seconds} s, no finding"
done
