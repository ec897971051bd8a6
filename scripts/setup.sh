#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run (clang and its run-time libraries, of
# which libFuzzer is one, build the fuzz targets). Idempotent: packages already present
# are left alone, and apt is only consulted when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential
  cmake
  ninja-build
  g++
  libgtest-dev
  libusb-1.0-0-dev    # the USB emulator and the USB-to-printer-port adapter
  pkg-config          # finds libusb for the build
  libgmock-dev
  libbenchmark-dev
  qt6-base-dev        # the windowed program (Qt 6 Widgets) and its tests (Qt Test)
  qt6-qpa-plugins     # the window system plug-ins, among them "offscreen" for the tests without a display
  fonts-dejavu-core   # a font for the windows when no desktop provides one (offscreen tests, bare X servers)
  clang
  libclang-rt-14-dev
  srecord             # srec_cat: the tools' tests read the Intel HEX files back with it
  binutils            # objcopy: the same, with the other standard reader
  xvfb                # the real-display test of the window's main road: an X server without a screen,
  openbox             # a window manager on it (focus, activation and closing as a desktop does them),
  xdotool             # real key and mouse events sent to the program,
  x11-utils           # xprop, to wait for the window manager,
  imagemagick         # `import`, which saves a screenshot of each step, and `convert`, which draws its picture
  xclip               # and another program's text on the clipboard, pasted into the editor
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
