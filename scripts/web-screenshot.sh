#!/usr/bin/env bash
# Pictures of a published page in headless Chromium at a phone's and a desktop's width, to look
# at what quorvex-cli publish wrote. Chromium is installed here when missing, for these pictures
# only; the program itself never needs it.
#   scripts/web-screenshot.sh PAGE.html OUTPREFIX     (writes OUTPREFIX-390.png, OUTPREFIX-1280.png)
# WIDTHS="390 1280" and HEIGHT=1400 change the sizes.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 PAGE.html OUTPREFIX" >&2
  exit 2
fi
page=$(realpath "$1")
prefix=$(realpath -m "$2")
[ -f "$page" ] || { echo "no such page: $page" >&2; exit 2; }

missing=()
command -v chromium >/dev/null || missing+=(chromium)
fc-list | grep -qi "WenQuanYi Zen Hei" || missing+=(fonts-wqy-zenhei)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

mkdir -p "$(dirname "$prefix")"
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
for width in ${WIDTHS:-390 1280}; do
  # --no-sandbox: root in a container has no user namespaces for Chromium's sandbox.
  chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir="$profile" \
    --force-device-scale-factor=1 --window-size="$width,${HEIGHT:-1400}" \
    --screenshot="$prefix-$width.png" "file://$page" 2>"$profile/log" ||
    { cat "$profile/log" >&2; exit 1; }
  [ -s "$prefix-$width.png" ] || { cat "$profile/log" >&2; echo "no picture written" >&2; exit 1; }
  echo "$prefix-$width.png"
done
