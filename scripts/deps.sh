#!/usr/bin/env bash
# The Debian packages Glimmerhull needs to build, run, test and fuzz, installed when missing.
# Sourced by scripts/play and scripts/test; one list for both.
GLIMMERHULL_PACKAGES=(
  cmake g++ pkg-config
  # Box2D is built from the source package of the installed libbox2d-dev's version, with the game's
  # maths (cmake/Box2D.cmake); dpkg-dev unpacks it, patch maps its maths.
  libbox2d-dev dpkg-dev patch
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libfontconfig-dev fonts-liberation2
  libepoxy-dev libegl1 libgl1-mesa-dri
  libpugixml-dev nlohmann-json3-dev zlib1g-dev
  libenet-dev libsodium-dev libminiupnpc-dev libnatpmp-dev
  iproute2 nftables vde2
  libgtest-dev libgmock-dev libbenchmark-dev
  desktop-file-utils appstream
  clang libclang-rt-14-dev
)

glimmerhull_install_deps() {
  glimmerhull_install_packages "${GLIMMERHULL_PACKAGES[@]}"
}

# Installs the named Debian packages that are missing (scripts/package adds its own few).
glimmerhull_install_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q || return 1
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}
