#!/usr/bin/env bash
# Packs a build as a .deb (cpack -G DEB), installs it with apt as a school's IT would, uses the
# installed programs, and removes the package again.
#   scripts/check-deb.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
(cd "$build" && rm -f quorvex_*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$build"/quorvex_*.deb)
echo "package: $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"
dpkg-deb --info "$deb" | grep -E "^ (Depends|Recommends):" || true
if [ "$(id -u)" -eq 0 ]; then apt_=(apt-get); else apt_=(sudo apt-get); fi
export DEBIAN_FRONTEND=noninteractive
"${apt_[@]}" install -y -qq --no-install-recommends "$deb" >/dev/null
trap '"${apt_[@]}" remove -y -qq quorvex >/dev/null || true' EXIT
dpkg -L quorvex | grep -E "bin/|\.desktop$|help/0\.html$"
bash scripts/use-installed.sh /usr/bin
