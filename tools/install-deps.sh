#!/usr/bin/env bash
# Installs what building, running and testing Vellora needs on Debian 12, skipping what is there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang libclang-rt-14-dev dpkg-dev desktop-file-utils appstream
  qt6-base-dev libjpeg62-turbo-dev libxcb1-dev libxcb-shape0-dev libxcb-xtest0-dev libxcb-damage0-dev
  libspng-dev libwebp-dev libgif-dev libtiff-dev zlib1g-dev
  libgtest-dev googletest libbenchmark-dev
  fonts-wqy-microhei
  xvfb openbox picom xdotool xclip x11-utils x11-xserver-utils imagemagick libjpeg-turbo-progs python3
  dbus python3-dbus python3-gi
  kwin-wayland mutter xwayland qt6-wayland
  pipewire wireplumber gstreamer1.0-pipewire gstreamer1.0-tools gstreamer1.0-plugins-base
  g++-mingw-w64-x86-64-posix nasm wine wine64
)

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

# The Windows build makes its picture libraries from Debian's source packages, security updates
# included (tools/build-windows.sh).
sources=/etc/apt/sources.list.d/vellora-src.sources
if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  $sudo tee "$sources" >/dev/null <<'APT'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
APT
  $sudo apt-get update -q
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
