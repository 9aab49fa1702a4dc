#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the reference host need.
# Installs only what is missing; runs as root (CI) or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libsqlite3-dev sqlite3 libcrypt-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-charts-dev libqt6opengl6-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-zenhei fontconfig
  libreoffice-writer-nogui libreoffice-calc-nogui pandoc abiword poppler-utils
  python3 python3-xlrd
  clang-14 libclang-rt-14-dev
  xvfb xdotool qt6-translations-l10n xdg-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
