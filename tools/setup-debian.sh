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
  libxcb1-dev libxcb-randr0-dev libxcb-xkb-dev libxkbcommon-x11-dev x11-xkb-utils xvfb dbus-daemon
  qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  gstreamer1.0-plugins-bad timgm6mb-soundfont pulseaudio lame
  # PDF pages, web pages, and LibreOffice without its user interface for
  # office and presentation files.
  qt6-pdf-dev qt6-webengine-dev libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui
  nginx iputils-ping openssl
  libwmf-bin fonts-urw-base35
  qt6-translations-l10n
  fcitx5 fcitx5-chinese-addons fcitx5-frontend-qt6 xdotool
)
# nginx also serves one row of the client's hostile-server tests; libwmf's
# wmf2gd (which needs the URW fonts) is the metafile tests' reference
# rendering of WMF files. Fcitx 5 with its Chinese input methods is the
# input-method framework the X11 input-method tests switch; its Qt 6 input
# context is how the program types with it. xdotool types and clicks in the
# test that uses the program as a person would.
if [ "${1:-}" = "--bench" ]; then
  packages+=(wrk curl)
fi

# npm fetches the Flash runtime below; a machine that already has npm
# (another Node.js build) keeps its own.
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The Flash runtime: one pinned build of the WebAssembly Flash player from
# the npm registry, checked against its integrity hash, unpacked into a
# folder the build copies beside the program (its "ruffle" folder). Nothing
# is fetched at run time.
flash_package="@ruffle-rs/ruffle@0.6.0"
flash_integrity="sha512-P2X1zDENBoiLt2ZjPcsUzaDxoR7fVF2e1U/bi7hbIAQEjkykxljSoG8AgbywHvlVVzL9Y5tIZMRqDwIm31jgPA=="
flash_dir="${PW_FLASH_RUNTIME_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/pagewright/ruffle-0.6.0}"
if [ ! -f "$flash_dir/ruffle.js" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && npm pack --silent "$flash_package" >/dev/null)
  tarball=$(ls "$work"/*.tgz)
  got="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)"
  if [ "$got" != "$flash_integrity" ]; then
    echo "setup-debian: $flash_package does not match its pinned integrity hash" >&2
    exit 1
  fi
  mkdir -p "$work/unpacked" "$(dirname "$flash_dir")"
  tar -xzf "$tarball" -C "$work/unpacked" --no-same-owner
  rm -f "$work"/unpacked/package/*.map
  rm -rf "$flash_dir"
  mv "$work/unpacked/package" "$flash_dir"
  echo "Flash runtime: $flash_dir"
fi
