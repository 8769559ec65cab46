#!/usr/bin/env bash
# Renders a workbook as the printer would see it: LibreOffice headless converts it to PDF, and
# pdftoppm turns the pages into PNG. One page gives OUT.png; more give OUT-1.png, OUT-2.png, ...
# Needs LibreOffice Calc and poppler-utils (not installed by scripts/install-deps.sh; on Debian:
# apt-get install libreoffice-calc-nogui poppler-utils, and fonts-noto-cjk for Chinese).
#   scripts/render-sheet.sh BOOK.xlsx OUT.png [DPI]
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 BOOK.xlsx OUT.png [DPI]" >&2
  exit 2
fi
book=$(realpath "$1")
out=$(realpath -m "$2")
dpi=${3:-80}
[ -f "$book" ] || { echo "no such workbook: $book" >&2; exit 2; }
office=$(command -v soffice || command -v libreoffice || true)
if [ -z "$office" ]; then
  echo "LibreOffice is not installed: this script needs it (soffice) to render workbooks" >&2
  exit 3
fi
command -v pdftoppm >/dev/null || { echo "pdftoppm (poppler-utils) is not installed" >&2; exit 3; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A profile of its own, so a running LibreOffice of the user is neither used nor disturbed.
"$office" -env:UserInstallation="file://$work/profile" --headless --convert-to pdf --outdir "$work" "$book" \
  >"$work/convert.log" 2>&1 || { cat "$work/convert.log" >&2; exit 1; }
pdf="$work/$(basename "${book%.*}").pdf"
[ -f "$pdf" ] || { cat "$work/convert.log" >&2; exit 1; }
pdftoppm -png -r "$dpi" "$pdf" "$work/page"
pages=("$work"/page*.png)
if [ ${#pages[@]} -eq 1 ]; then
  mv "${pages[0]}" "$out"
  echo "$out"
else
  i=1
  for p in "${pages[@]}"; do
    mv "$p" "${out%.png}-$i.png"
    echo "${out%.png}-$i.png"
    i=$((i + 1))
  done
fi
