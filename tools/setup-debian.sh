#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need;
# with --bench also the tools the HTTP benchmark runs beside our server
# (bench/http/run.sh). Idempotent: when everything is there it only checks
# and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang lld libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins libqt6svg6
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libdeflate-dev nettle-dev libarchive-dev libsqlite3-dev libpq-dev postgresql-15 libxml2-dev libgif-dev libpng-dev liblcms2-dev
  fonts-noto-cjk fonts-liberation2
  desktop-file-utils shared-mime-info
  libxcb1-dev libxcb-randr0-dev xvfb
  qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  nginx iputils-ping
  qt6-translations-l10n
)
# nginx also serves one row of the client's hostile-server tests.
if [ "${1:-}" = "--bench" ]; then
  packages+=(wrk curl)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
