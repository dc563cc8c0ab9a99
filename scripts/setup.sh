#!/usr/bin/env bash
# Installs the Debian packages that are missing: those that the build, the
# tests and the program need, and those of the groups named as arguments:
#   display  a virtual X display (scripts/run.sh without a display,
#            scripts/pictures.sh)
#   bench    Google Benchmark and CLP (scripts/bench.sh)
#   fuzz     clang with its fuzzing and sanitizer runtimes (scripts/fuzz.sh)
#   designer Qt Designer's libraries and a virtual X display
#            (scripts/designer.sh)
# Quiet and quick when everything is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qtbase5-dev qtbase5-dev-tools qttools5-dev-tools
  libqwt-qt5-dev
  googletest libgtest-dev libgmock-dev
)
for group in "$@"; do
  case "$group" in
    display) packages+=(xvfb xauth) ;;
    bench) packages+=(libbenchmark-dev coinor-libclp-dev) ;;
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    designer) packages+=(qttools5-dev xvfb xauth) ;;
    *) echo "setup.sh: unknown package group '$group' (display, bench, fuzz, designer)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
