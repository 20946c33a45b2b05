#!/bin/sh
# Installs what Tolvane needs on Debian 12. Run as root.
#   scripts/setup.sh          build dependencies
#   scripts/setup.sh --test   build dependencies and the tools the tests run
set -eu
export DEBIAN_FRONTEND=noninteractive
packages="build-essential cmake pkg-config zlib1g-dev libssl-dev"
if [ "${1:-}" = "--test" ]; then
    # pdfinfo (poppler-utils) and qpdf are the peers the agreement test asks.
    packages="$packages libgtest-dev googletest poppler-utils qpdf"
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "scripts/setup.sh: run as root (apt-get install)" >&2
    exit 1
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends $packages >/dev/null
