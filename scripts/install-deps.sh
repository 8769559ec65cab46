#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the screenshot tools need.
# Runs apt as root, or through sudo for apt alone.
set -euo pipefail
pkgs=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libsqlite3-dev libxlsxwriter-dev libzip-dev libpugixml-dev libfreexl-dev libsodium-dev
  libgtest-dev
  xvfb xauth imagemagick fonts-wqy-zenhei
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then apt_=(apt-get); else apt_=(sudo apt-get); fi
export DEBIAN_FRONTEND=noninteractive
"${apt_[@]}" update -qq
"${apt_[@]}" install -y -qq --no-install-recommends "${missing[@]}"
