#!/bin/sh
# Writes casewright.ico, the icon of the window and of casewright.exe, from the
# program's icon drawn in ui/icons: 16, 32 and 48 pixel images as bitmaps and
# a 256 pixel one, which ImageMagick stores as PNG, as Windows Vista and later
# read it. Needs ImageMagick. The .ico is kept in the tree, so the build does
# not need this.
set -eu
cd "$(dirname "$0")"
icons=../../icons
convert "$icons/casewright-16.png" "$icons/casewright-32.png" "$icons/casewright-48.png" \
    "$icons/casewright-256.png" casewright.ico
