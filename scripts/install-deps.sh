#!/usr/bin/env bash
# Installs the Debian packages that are missing for one use:
#   install-deps.sh run    running the program (an installed copy or the Debian package): Qt's
#                          run-time, libpq, SQLite, the Chinese font and Qt's translations
#   install-deps.sh build  that, and the compilers and headers that building needs; what
#                          scripts/run-main.sh uses, since it builds the program first
#   install-deps.sh test   all of that, and the test suite, benchmarks, sanitizers and the
#                          install and package checks (default)
# Runs as root (CI) or through sudo; with neither it names the command to run and fails.
set -euo pipefail
profile=${1:-test}

# Running: what the program's libraries link and what it loads by name (the font its window
# and reports use, Qt's own translations, xdg-open for links and files, wmf2gd for the
# description's WMF pictures).
run_packages=(
  libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libqt6charts6 libqt6xml6
  libpq5 libsqlite3-0
  fonts-wqy-zenhei qt6-translations-l10n xdg-utils
  libwmf-bin
)

# Building: the compilers, CMake and the headers of every library.
build_packages=(
  build-essential cmake ninja-build pkg-config git
  libsqlite3-dev libcrypt-dev libpq-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-charts-dev libqt6opengl6-dev
)

# Testing only: the test and benchmark libraries; the PostgreSQL server the server-store tests
# start their own throwaway cluster with; LibreOffice, which the Word documents are read and
# written with; the readers and converters the tests check what is written with; the fonts
# of Chinese desktops; the real display the window test drives; the compiler of the fuzz
# targets and sanitizer runs; and the validators and tools of the install and package checks.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  postgresql-15
  libreoffice-writer-nogui libreoffice-calc-nogui
  pandoc abiword poppler-utils python3 python3-xlrd sqlite3 jq
  fonts-noto-cjk fontconfig
  clang-format-14
  xvfb xdotool openbox x11-utils imagemagick
  clang-14 libclang-rt-14-dev
  desktop-file-utils appstream lintian man-db shared-mime-info libglib2.0-bin dpkg-dev
  latex2rtf python3-docx python3-docutils
)

case "$profile" in
  run) wanted=("${run_packages[@]}") ;;
  build) wanted=("${run_packages[@]}" "${build_packages[@]}") ;;
  test) wanted=("${run_packages[@]}" "${build_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: install-deps.sh [run|build|test]" >&2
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
