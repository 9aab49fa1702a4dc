#!/usr/bin/env bash
# Installs the Debian packages that are missing for one use:
#   install-deps.sh run    building the module and the reference host, and running them
#   install-deps.sh test   all of that, and the test suite, benchmarks and sanitizers (default)
# Runs as root (CI) or through sudo; with neither it names the command to run and fails.
set -euo pipefail
profile=${1:-test}

# Building and running.
packages=(
  build-essential cmake ninja-build pkg-config git
  libsqlite3-dev sqlite3 libcrypt-dev
  postgresql-15 libpq-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-charts-dev libqt6opengl6-dev
  fonts-wqy-zenhei fonts-noto-cjk fontconfig
  libreoffice-writer-nogui qt6-translations-l10n xdg-utils
)

# Testing only: the test and benchmark libraries, the readers and converters the tests check
# what is written with, the real display the window test drives, and the compiler of the fuzz
# targets and sanitizer runs.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  libreoffice-calc-nogui pandoc abiword poppler-utils
  python3 python3-xlrd
  clang-14 libclang-rt-14-dev
  xvfb xdotool openbox x11-utils imagemagick
)

case "$profile" in
  run) wanted=("${packages[@]}") ;;
  test) wanted=("${packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: install-deps.sh [run|test]" >&2
    exit 1
    ;;
esac

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    {
      echo "install-deps: these Debian packages are missing: ${missing[*]}"
      echo "install-deps: this is not root and sudo is not installed; as root, run:"
      echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}"
      echo "then run this script again."
    } >&2
    exit 1
  fi
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
