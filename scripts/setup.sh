#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the demo need.
# Idempotent: installs only what is missing, runs `apt-get update` once then.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  libomniorb4-dev libomnithread4-dev omniidl omniorb omniorb-nameserver
  qt6-base-dev libgl-dev
  libsqlite3-dev sqlite3
  libpugixml-dev
  prometheus-cpp-dev libcivetweb-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth
  locales
)

"$(dirname "$0")/install-packages.sh" "${PACKAGES[@]}"

# A Russian locale, so that the locale-dependent texts can be checked (and
# chosen by an operator) on a fresh machine.
if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  $SUDO localedef -i ru_RU -f UTF-8 ru_RU.UTF-8 || echo "setup: could not generate ru_RU.UTF-8" >&2
fi
