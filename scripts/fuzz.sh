#!/usr/bin/env bash
# Fuzzes the file readers with libFuzzer (clang):
#   scripts/fuzz.sh [target] [seconds] [--runs=N] [--jobs=N] [--keep]
#   scripts/fuzz.sh --replay [target]
# target   a fuzz target: the <name> of tests/fuzz/<name>_fuzz.cpp (asm, bol, editor_document, errinfo, inc, ini,
#          module, pin, scr, sym), or "all" (the default), which runs each in turn
# seconds  how long each target runs (default 60)
# --runs=N each target runs N executions instead, however long they take (the clean-run check of every target:
#          scripts/fuzz.sh all --runs=1000000 --jobs=3)
# --jobs=N fuzzes N targets at the same time (default 1); each then writes its output to
#          build/fuzz/logs/<target>.log, and a line tells when it ends
# --keep   afterwards merges the new inputs that add coverage into the seed corpus tests/fuzz/corpus/<target>/
# --replay builds the whole tree with clang, runs each target once over its seed corpus and tries nothing new
#          (scripts/test.sh replays the corpora in its g++ build; this is the clang build's replay)
#
# The fuzz build lives in build/fuzz. The seed corpus is read but never written: new inputs go to
# build/fuzz/corpus/<target>/, and an input that crashes or breaks a check is saved in
# build/fuzz/artifacts/<target>/ (rerun it with build/fuzz/bin/k7_fuzz_<target> <file>; once the fault is fixed,
# copy it into tests/fuzz/corpus/<target>/ so that every test run replays it). The exit status is 1 when a target
# found something.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

target=all
seconds=60
runs=0
jobs=1
keep=0
replay=0
positional=()
for arg in "$@"; do
  case "$arg" in
    --keep) keep=1 ;;
    --replay) replay=1 ;;
    --runs=*) runs="${arg#--runs=}" ;;
    --jobs=*) jobs="${arg#--jobs=}" ;;
    -h|--help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) positional+=("$arg") ;;
  esac
done
[ ${#positional[@]} -ge 1 ] && target="${positional[0]}"
[ ${#positional[@]} -ge 2 ] && seconds="${positional[1]}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "fuzz.sh: seconds must be a number of at least 1, not '$seconds'" >&2
  exit 2
fi
for value in "$runs" "$jobs"; do
  if ! [[ "$value" =~ ^[0-9]+$ ]]; then
    echo "fuzz.sh: --runs and --jobs take a number, not '$value'" >&2
    exit 2
  fi
done
if [ "$jobs" -lt 1 ]; then
  echo "fuzz.sh: --jobs must be at least 1" >&2
  exit 2
fi

scripts/setup.sh
if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ is needed (scripts/setup.sh installs it)" >&2
  exit 2
fi

targets=()
for src in tests/fuzz/*_fuzz.cpp; do
  name="$(basename "$src" _fuzz.cpp)"
  if [ "$target" = all ] || [ "$target" = "$name" ]; then
    targets+=("$name")
  fi
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz.sh: no fuzz target '$target'; the targets are:" $(basename -a -s _fuzz.cpp tests/fuzz/*_fuzz.cpp) >&2
  exit 2
fi

build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DK7_FUZZ=ON -DK7_BUILD_TESTS=OFF -DK7_BUILD_BENCH=OFF >/dev/null
if [ "$replay" = 1 ]; then
  # Everything the tree holds, so that the clang build of the whole program is tried as well.
  nice cmake --build "$build" -j "$(nproc)"
else
  nice cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/k7_fuzz_}"
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
# The targets' work folders go under TMPDIR: in memory when the system offers it and nothing else was chosen, since
# the savers they run force every file to disk, which on a disk costs more than the rest of an execution.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
found=0
if [ "$replay" = 1 ]; then
  for name in "${targets[@]}"; do
    echo "== replaying the seed corpus of $name"
    if ! "$build/bin/k7_fuzz_$name" -runs=0 "$root/tests/fuzz/corpus/$name"; then
      echo "== $name fails on its seed corpus" >&2
      found=1
    fi
  done
  exit "$found"
fi
# Fuzzes one target; its exit status is 1 when it found something.
fuzz_one() {
  local name="$1"
  local program="$build/bin/k7_fuzz_$name"
  # Absolute paths: a target may change the current folder.
  local seeds="$root/tests/fuzz/corpus/$name"
  local work="$root/$build/corpus/$name"
  local artifacts="$root/$build/artifacts/$name"
  mkdir -p "$work" "$artifacts" "$seeds"
  local dict=()
  [ -f "tests/fuzz/$name.dict" ] && dict=(-dict="$root/tests/fuzz/$name.dict")
  local limit=(-max_total_time="$seconds")
  local what="for $seconds s"
  if [ "$runs" -gt 0 ]; then
    limit=(-runs="$runs")
    what="for $runs executions"
  fi
  echo "== fuzzing $name $what (new inputs in $work, findings in $artifacts)"
  if ! nice "$program" "${limit[@]}" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "${dict[@]}" "$work" "$seeds"; then
    echo "== $name found a fault: see $artifacts/" >&2
    return 1
  fi
  if [ "$keep" = 1 ]; then
    echo "== merging the new inputs of $name into $seeds"
    nice "$program" -merge=1 "$seeds" "$work"
  fi
}

if [ "$jobs" = 1 ]; then
  for name in "${targets[@]}"; do
    fuzz_one "$name" || found=1
  done
  exit "$found"
fi
logs="$root/$build/logs"
mkdir -p "$logs"
declare -A pids=()
wait_for_one() {
  local pid status=0
  wait -n -p pid || status=$?
  echo "== ${pids[$pid]} ended with status $status (its output: $logs/${pids[$pid]}.log)"
  [ "$status" = 0 ] || found=1
  unset "pids[$pid]"
}
for name in "${targets[@]}"; do
  [ "${#pids[@]}" -ge "$jobs" ] && wait_for_one
  fuzz_one "$name" >"$logs/$name.log" 2>&1 &
  pids[$!]="$name"
done
while [ "${#pids[@]}" -gt 0 ]; do
  wait_for_one
done
exit "$found"
