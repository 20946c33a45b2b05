#!/bin/sh
# Installs what Tolvane needs on Debian 12. Run as root.
#   scripts/setup.sh          build dependencies
#   scripts/setup.sh --test   build dependencies and the tools the tests run
set -eu
export DEBIAN_FRONTEND=noninteractive
# libgs-common holds the CMYK profile DeviceCMYK colours are drawn through;
# poppler-data the CJK CMaps composite fonts name instead of embedding.
packages="build-essential cmake pkg-config zlib1g-dev libssl-dev libicu-dev qt6-base-dev libjpeg62-turbo-dev libgif-dev libdeflate-dev libfreetype-dev liblcms2-dev libjbig2dec0-dev libopenjp2-7-dev libgs-common poppler-data fonts-liberation fonts-dejavu-core fonts-droid-fallback"
if [ "${1:-}" = "--test" ]; then
    # Peers the tests run on our output: pdfinfo (poppler-utils) and qpdf
    # for the reader, pngcheck for PNG files, wmf2svg (libwmf-bin) for WMF
    # files, LibreOffice Draw for EMF files, xmllint (libxml2-utils) and
    # rsvg-convert (librsvg2-bin) for SVG files, tiffinfo (libtiff-tools) and
    # Qt's TIFF reader (qt6-image-formats-plugins) for TIFF files, giftext
    # (giflib-tools) for GIF files; mutool (mupdf-tools) with pdftoppm draws
    # the pictures shadings are compared with; desktop-file-validate
    # (desktop-file-utils) for the installed desktop entry; python3 runs the
    # layer check.
    packages="$packages python3 libgtest-dev googletest poppler-utils qpdf pngcheck libwmf-bin libreoffice-draw-nogui libxml2-utils librsvg2-bin libtiff-tools qt6-image-formats-plugins giflib-tools mupdf-tools desktop-file-utils"
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "scripts/setup.sh: run as root (apt-get install)" >&2
    exit 1
fi
apt-get update -qq
apt-get install -y -qq $packages >/dev/null
