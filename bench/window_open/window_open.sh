#!/usr/bin/env bash
# window_open.sh [-n runs] [-s source] program...
#
# How long each program takes from its start to the first image of its window on the screen: wall time, CPU time
# and page faults, measured by first_image_probe.so (beside this script) on a private X server (Xvfb, with openbox
# as the window manager when it is installed). The programs take turns run by run, so that a machine whose speed
# drifts treats them alike; at the end each gets its best and its median.
#
#   out/window_open/window_open.sh -n 10 -s SMALL.ASM out/bin/k7asm out/window_open/bare_window
#
# A program named k7asm runs from a copy of its program folder with settings files of its own (the first run's
# settings, the same every run); the source (none by default) is copied beside it and named on the command line.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
probe="${K7_OPEN_PROBE:-$here/first_image_probe.so}"
runs=5
source=
while getopts "n:s:" opt; do
  case "$opt" in
    n) runs="$OPTARG" ;;
    s) source="$(realpath "$OPTARG")" ;;
    *) echo "usage: $0 [-n runs] [-s source] program..." >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { echo "usage: $0 [-n runs] [-s source] program..." >&2; exit 2; }
[ -f "$probe" ] || { echo "$0: the probe $probe is missing (build the benchmarks)" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "$0: needs Xvfb" >&2; exit 2; }

work="$(mktemp -d /tmp/window_open.XXXXXX)"
cleanup() { kill $(jobs -p) 2>/dev/null; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "$0: Xvfb did not start" >&2; exit 2; }
export DISPLAY=":$(cat "$work/display")"
if command -v openbox >/dev/null; then
  openbox --sm-disable >/dev/null 2>&1 &
  sleep 0.5
fi

# Each program gets a folder of its own; k7asm a copy of its program folder without the test and benchmark
# programs, and settings that say the program has run before.
programs=()
for i in $(seq $#); do
  program="$(realpath "${!i}")"
  mkdir "$work/p$i"
  if [ "$(basename "$program")" = k7asm ]; then
    for f in "$(dirname "$program")"/*; do
      case "$f" in *_bench|*_tests|*/bare_window) ;; *) cp -a "$f" "$work/p$i/" ;; esac
    done
    rm -f "$work/p$i/K7ASM.INI" "$work/p$i/K7ASM.IN2"
    printf '[INI]\nVERSION=k7asm\n' >"$work/p$i/K7ASM.INI"
    programs+=("$work/p$i/k7asm")
  else
    programs+=("$program")
  fi
  [ -n "$source" ] && cp "$source" "$work/p$i/$(basename "$source")"
done

# One run: the program in its folder, the source named when there is one; prints the probe's line.
run_once() {
  local i="$1" program="$2" args=()
  [ -n "$source" ] && args=("$work/p$i/$(basename "$source")")
  rm -f "$work/out.txt"
  (cd "$work/p$i" && K7_OPEN_T0=$(date +%s%N) K7_OPEN_OUT="$work/out.txt" LD_PRELOAD="$probe" \
     exec "$program" "${args[@]}") >/dev/null 2>&1
  if [ -s "$work/out.txt" ]; then cat "$work/out.txt"; else echo "first_image none"; fi
}

for r in $(seq "$runs"); do
  for i in $(seq ${#programs[@]}); do
    line="$(run_once "$i" "${programs[$((i - 1))]}")"
    echo "run $r $(basename "${!i}"): $line"
    echo "$line" >>"$work/results.$i"
    sleep 0.3
  done
done

# Best and median of each figure, per program.
echo
for i in $(seq ${#programs[@]}); do
  awk -v name="${!i}" '
    function field(key,   k) { for (k = 1; k <= NF; ++k) if (index($k, key "=") == 1) return substr($k, length(key) + 2); return "" }
    function summary(label, v, n,   i, j, t) {
      for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
      return sprintf("%s best %s median %s", label, v[1], (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2)
    }
    /wall_ms=/ { ++n; wall[n] = field("wall_ms") + 0; cpu[n] = field("cpu_ms") + 0; flt[n] = field("minor_faults") + 0 }
    END {
      if (n == 0) { printf "%s: no run reached its first image\n", name; exit 1 }
      printf "%s (%d runs): %s; %s; %s\n", name, n, summary("wall ms", wall, n), summary("cpu ms", cpu, n),
             summary("minor faults", flt, n)
    }' "$work/results.$i"
done
