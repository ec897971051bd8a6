#!/usr/bin/env bash
# Sets up, builds and runs every test: the sanitized test build under build/test (ctest runs each test program
# whole or in a few shards, and replays the seed corpus of every fuzz target through the g++ replay driver), and a
# release build of the program and the benchmarks under out/ so that they keep compiling. The clang build of the
# fuzz targets and its replay of the seed corpora is scripts/fuzz.sh --replay: it compiles the tree a third time,
# for minutes, to replay the same corpora that ctest replays here in seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/progress.sh

step "Setting up (scripts/setup.sh)" scripts/setup.sh

jobs=$(nproc)
# A compiler cache, where there is one, makes the next run after a small change quick; a first run works without.
if command -v ccache >/dev/null && [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
fi

step "Configuring the test build (build/test)" cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DK7_SANITIZE=ON -DK7_BUILD_TESTS=ON -DK7_BUILD_BENCH=OFF >/dev/null
step "Configuring the release build (out/)" cmake -S . -B out -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DK7_BUILD_TESTS=OFF -DK7_BUILD_BENCH=ON >/dev/null

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The two builds run at once, so that no core waits while either build's last files and links finish. The release
# build comes first (the sanitized one runs at a lower priority): the bundled example and the window's main road,
# which need the release program and use little of the processor (the road mostly waits for the window to answer),
# then run beside the rest of the sanitized build and the tests. Their output is kept apart in out/road.log and
# shown at the end. The release program is linked differently from the sanitized one (it carries its own C++
# library): it must build the bundled example too. The main road runs the window on a real X display (an Xvfb of
# its own).
mkdir -p out
road_log=out/road.log
(
    step "Building the release build with the benchmarks (out/)" cmake --build out -j "$jobs" &&
        step "Building the bundled example with the release program" \
            env -u DISPLAY -u WAYLAND_DISPLAY scripts/run.sh >/dev/null &&
        step "Walking the window's main road" scripts/main_road_test.sh out/bin/k7asm out/main_road
) >"$road_log" 2>&1 &
road=$!
echo "== The release build, the bundled example and the window's main road run beside the test build (out/road.log)" >&2

status=0
step "Building the test build (build/test)" nice -n 5 cmake --build build/test -j "$jobs" || status=$?
if [ "$status" -eq 0 ]; then
    step "Running the tests (ctest)" ctest --test-dir build/test --output-on-failure -j "$jobs" || status=$?
fi
wait "$road" || status=$?
cat "$road_log" >&2
exit "$status"
