#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the demo need,
# and generates the Russian locale. One line per step; the details go to the
# setup log (SETUP_LOG, else build/setup.log), which a failure names. Changes
# nothing about what starts at boot.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  libomniorb4-dev libomnithread4-dev omniidl omniorb omniorb-nameserver
  libssl-dev openssl faketime haproxy
  qt6-base-dev libgl-dev libxkbcommon-dev fonts-wine
  libsqlite3-dev sqlite3
  libpq-dev postgresql
  libpugixml-dev
  prometheus-cpp-dev libcivetweb-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth
  locales
  help2man dpkg-dev debhelper fakeroot lintian adduser systemd systemd-container man-db
)

export SETUP_LOG="${SETUP_LOG:-$(cd "$(dirname "$0")/.." && pwd)/build/setup.log}"
"$(dirname "$0")/install-packages.sh" --no-services "${PACKAGES[@]}"

# A Russian locale: the demo runs in it, and the locale-dependent texts can be
# checked (and chosen by an operator) on a fresh machine.
if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  echo "setup: generating the ru_RU.UTF-8 locale ..."
  mkdir -p "$(dirname "$SETUP_LOG")"
  if ! $SUDO localedef -i ru_RU -f UTF-8 ru_RU.UTF-8 >>"$SETUP_LOG" 2>&1; then
    echo "setup: could not generate ru_RU.UTF-8; the details are in $SETUP_LOG" >&2
  fi
fi
