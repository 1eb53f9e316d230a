#!/bin/sh
# Writes casewright.ico, the icon of the window and of casewright.exe, from the
# program's icon drawn in ui/icons (16, 32 and 48 pixel images). Needs
# ImageMagick. The .ico is kept in the tree, so the build does not need this.
set -eu
cd "$(dirname "$0")"
icons=../../icons
convert "$icons/casewright-16.png" "$icons/casewright-32.png" "$icons/casewright-48.png" casewright.ico
