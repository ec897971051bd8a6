#!/usr/bin/env bash
# Sets up, builds and runs every test: the sanitized test build under build/test (ctest, which also replays the
# seed corpus of every fuzz target), a release build of the program and the benchmarks under out/ so that they keep
# compiling, and the fuzz targets built with clang for libFuzzer (build/fuzz), which replay their seed corpora too.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

jobs=$(nproc)

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DK7_SANITIZE=ON -DK7_BUILD_TESTS=ON -DK7_BUILD_BENCH=OFF
cmake --build build/test -j "$jobs"

cmake -S . -B out -G Ninja -DCMAKE_BUILD_TYPE=Release -DK7_BUILD_TESTS=OFF -DK7_BUILD_BENCH=ON
cmake --build out -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/test --output-on-failure -j "$jobs"

# The release program is linked differently from the sanitized one (it carries its own C++ library): it must build
# the bundled example too.
env -u DISPLAY -u WAYLAND_DISPLAY scripts/run.sh >/dev/null
scripts/main_road_test.sh out/bin/k7asm out/main_road  # the window's main road on a real X display (Xvfb)

scripts/fuzz.sh --replay
