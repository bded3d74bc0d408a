#!/usr/bin/env bash
# Installs what the benchmark needs beyond the build's packages: the
# PostgreSQL 15 server and client (the peer of the comparison; pgbench comes
# with the server package). --profilers adds perf and valgrind.
# Idempotent: installs only what is missing. CI never runs it.
set -euo pipefail

PACKAGES=(postgresql-15 postgresql-client-15)
if [[ ${1:-} == --profilers ]]; then
  PACKAGES+=(linux-perf valgrind)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "bench setup: installing ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  # The package would start a cluster of its own; the benchmark starts one in
  # a temporary directory instead, so keep services from starting meanwhile.
  if [[ ! -e /usr/sbin/policy-rc.d ]]; then
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
    $SUDO chmod +x /usr/sbin/policy-rc.d
    trap '$SUDO rm -f /usr/sbin/policy-rc.d' EXIT
  fi
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
