#!/usr/bin/env bash
# Writes a DVD image of a laid-out ZEPA folder (scripts/make-bundle.sh calls it for --image):
#   bash scripts/make-image.sh FOLDER IMAGE.iso
# ISO 9660 with Rock Ridge, which keeps the execute bits and the long Japanese names. zisofs
# compresses each file in blocks that Linux (and fuseiso) reads on demand: a drive then reads
# little more than half of the bytes it would before the first page.
set -euo pipefail
if [ $# -ne 2 ] || [ ! -d "$1" ]; then
    echo "usage: $0 FOLDER IMAGE.iso" >&2
    exit 2
fi
rm -f "$2"
xorriso -no_rc -report_about SORRY -outdev "$2" -blank as_needed \
    -volid ZEPA -joliet off -rockridge on -zisofs level=6:block_size=32k \
    -map "$1" / -set_filter_r --zisofs / -- \
    -chown_r 0 / -- -chgrp_r 0 / --
