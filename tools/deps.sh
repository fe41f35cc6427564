#!/usr/bin/env bash
# Installs the Debian packages cellsim needs to build, run and test; only what is missing.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  liballegro4-dev libinih-dev libspng-dev libgif-dev
  libgtest-dev libbenchmark-dev libxml2-dev nettle-dev
  clang-14 libclang-rt-14-dev
  xvfb xfonts-base xauth xdotool x11-utils x11-apps imagemagick procps xclip
  golly
  libopenmpi-dev openmpi-bin time
  pybind11-dev python3-dev python3-numpy python3-pytest python3-matplotlib
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  SUDO=; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
