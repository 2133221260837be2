#!/usr/bin/env bash
# Installs the Debian 12 packages the suite needs to build, run and test.
# Safe to run again: it installs only what is missing.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins libgl-dev libgl1-mesa-dri
  # fonts with the metrics of the faces the windows declare
  fonts-liberation2 fonts-dejavu-core fontconfig
  # real-window tests and screenshots
  xvfb xauth x11-utils xdotool openbox imagemagick
  # print checks
  poppler-utils
  # benchmarks (dbus-daemon: the session bus a desktop has, for start-up)
  libvips-tools libx11-dev dbus-daemon
  # the browser window's engine
  qt6-webengine-dev
  # the picture decoder process: decoders, metafiles, system-call filter, fuzzing
  libjpeg62-turbo-dev libpng-dev libgif-dev libuemf-dev libseccomp-dev
  clang libfuzzer-14-dev
  # tests write large PNGs a row at a time
  zlib1g-dev
  # packaging, accessibility and Wayland checks
  dpkg-dev desktop-file-utils appstream qt6-wayland weston at-spi2-core python3-pyatspi
  # manual pages made from each program's --help
  help2man
  # compiler cache: repeated builds on one machine
  ccache
  # a loop-mounted btrfs for the file copier's clone test and benchmark
  btrfs-progs
  # metafile fixtures written by real drawing programs
  inkscape fig2dev
  # Debian's package checker, run by the package test
  lintian
  # the metafile benchmark's reference: libwmf's wmf2gd
  libwmf-bin
  # the metafile decoder asks fontconfig which folders hold fonts
  libfontconfig-dev
  # the pictographs of the Wingdings and Webdings faces, for metafile text in them
  fonts-symbola
  # the source layout (.clang-format)
  clang-format-19
  # more picture kinds in the picture decoder, and colour profiles
  libwebp-dev libheif-dev libde265-dev libtiff-dev liblcms2-dev
  # test pictures of those kinds written by the real tools
  webp libheif-examples libtiff-tools
  # a mount that never answers, for the dialogs' stalled-mount test
  fuse3 libfuse3-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=()
[ "$(id -u)" -eq 0 ] || SUDO=(sudo)
echo "Installing: ${missing[*]}"
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
