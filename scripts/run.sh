#!/usr/bin/env bash
# Sets up, builds and runs k7asm with the given arguments (for example: scripts/run.sh /a prog.asm). Without
# arguments it works on a copy of the bundled example, examples/DEMO7688.ASM with its pin rules and its LCD model,
# under out/examples/: when a display is available ($DISPLAY or $WAYLAND_DISPLAY) it opens the main window with the
# example; otherwise it builds the example with /a and lists the files the build wrote. The exit status is the
# program's.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

. "$root/scripts/progress.sh"

step "Setting up (scripts/setup.sh)" "$root/scripts/setup.sh" >&2
step "Configuring the release build (out/)" \
  cmake -S "$root" -B "$root/out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DK7_BUILD_TESTS=OFF >/dev/null
# The first build takes a while (README says how long); ninja's status line shows how far it is.
step "Building k7asm (out/)" cmake --build "$root/out" --target k7asm -j "$(nproc)" >&2
program="$root/out/bin/k7asm"

if [ $# -gt 0 ]; then
  # The arguments name files relative to the caller's folder: run from there.
  exec "$program" "$@"
fi

name=DEMO7688
work="$root/out/examples"
mkdir -p "$work"
# A fresh copy of the source, without the outputs of an earlier run.
rm -f "$work/$name".*
cp "$root/examples/$name.ASM" "$root/examples/$name.PIN" "$root/examples/$name.LCD" "$work/"
cd "$work"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "k7asm $name.ASM (in $work)"
  exec "$program" "$name.ASM"
fi

echo "k7asm /a $name.ASM (in $work)"
status=0
"$program" /a "$name.ASM" || status=$?
echo
echo "Files written:"
for f in "$name".*; do
  case "$f" in "$name.ASM" | "$name.PIN" | "$name.LCD") continue ;; esac
  printf '  %-16s %8d bytes\n' "$f" "$(stat -c %s "$f")"
done
exit "$status"
