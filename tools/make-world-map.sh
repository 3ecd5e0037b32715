#!/usr/bin/env bash
# Makes shared/assets/images/mapa_tierra.png: an 800 × 515 equirectangular picture of the Earth
# (longitude −180…180 across, latitude 90…−90 down) with land in white on a black sea. The globe
# of the sign-in pages samples it every 10 pixels, so the picture leaves out Antarctica (south of
# 60° S), which would otherwise crowd the south pole with rings of points.
#
# Source: the low-resolution GSHHG shorelines packaged for GMT in Debian. Needs:
#   apt-get install gmt gmt-gshhg-low imagemagick
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=shared/assets/images/mapa_tierra.png
CONVERT=/usr/bin/convert   # the real ImageMagick, whatever else is on PATH
command -v gmt >/dev/null || { echo "missing gmt: apt-get install gmt gmt-gshhg-low" >&2; exit 1; }
[[ -x $CONVERT ]] || { echo "missing $CONVERT: apt-get install imagemagick" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Land white, sea black, no frame; features under 5000 km² dropped. GMT draws on a white page,
# so trimming the page leaves exactly the map.
export GMT_SESSION_NAME=zn-world-map-$$
(cd "$work" && gmt begin map png && gmt coast -Rd -JX8i/5.15i -Gwhite -Sblack -Dl -A5000 && gmt end) >/dev/null
mkdir -p "$(dirname "$OUT")"
# Rows below 60° S are 515 × 150/180 ≈ 429 and down.
"$CONVERT" "$work/map.png" -trim +repage -resize '800x515!' -colorspace Gray -threshold 50% \
  -fill black -draw 'rectangle 0,429 799,514' \
  -define png:color-type=2 -strip "$OUT"
echo "wrote $OUT"
