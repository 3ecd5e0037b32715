#!/usr/bin/env bash
# Makes shared/assets/images/mapa_tierra.png: an 800 × 515 equirectangular picture of the Earth
# with land (and polar ice) in white on a black sea. The globe of the sign-in pages samples it.
#
# Source: the NASA Visible Earth day image shipped by Debian's xplanet-images package (not
# copyrighted, see /usr/share/doc/xplanet-images/README). Needs imagemagick.
#   apt-get install xplanet-images imagemagick
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=${1:-/usr/share/xplanet/images/earth.jpg}
OUT=shared/assets/images/mapa_tierra.png
CONVERT=/usr/bin/convert   # the real ImageMagick, whatever else is on PATH

[[ -r $SRC ]] || { echo "missing $SRC: apt-get install xplanet-images" >&2; exit 1; }
[[ -x $CONVERT ]] || { echo "missing $CONVERT: apt-get install imagemagick" >&2; exit 1; }
mkdir -p "$(dirname "$OUT")"
# Sea pixels are clearly bluer than red and about as blue as green; everything else is land or ice.
"$CONVERT" "$SRC" -resize '800x515!' \
  -fx '(b > r*1.15 && b >= g*0.9) ? 0 : 1' \
  -colorspace Gray -threshold 50% -morphology Open Disk:1 \
  -define png:color-type=2 -strip "$OUT"
echo "wrote $OUT"
