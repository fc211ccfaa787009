#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and running Mirel needs.
# Idempotent: packages already present are skipped. Works as root or through sudo.
set -euo pipefail

BUILD_PKGS=(
  g++ cmake ninja-build pkg-config git
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  nlohmann-json3-dev libcurl4-openssl-dev libsqlite3-dev libcli11-dev libspdlog-dev
  zlib1g-dev libfontconfig-dev fonts-dejavu-core librsvg2-dev gnome-cards-data
  libcpp-httplib-dev libssl-dev libpq-dev dpkg-dev
  gettext  # msgfmt compiles the catalogues and merges them into the desktop files; xgettext, msgmerge
  appstream  # the rules (ITS) by which msgfmt and xgettext find the texts of the AppStream metadata
)
TEST_PKGS=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool imagemagick openssl clang libclang-rt-14-dev
  postgresql  # initdb and pg_ctl: the server tests run a throw-away cluster of their own
  wrk  # bench/server_wrk.sh drives the real mirel-server with it
  openbox desktop-file-utils
  file    # CPack's DEB generator reads the installed binaries' kind with it (the .deb test)
  tzdata  # the zones the tests and CI's second run of the app tests set through TZ
  x11-utils  # xwininfo: a window test finds the game's message box by its title
)

missing=()
for p in "${BUILD_PKGS[@]}" "${TEST_PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1
  fi
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
