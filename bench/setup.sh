#!/usr/bin/env bash
# Installs what the benchmark needs beyond the build's packages: the
# PostgreSQL 15 server and client (the peer of the comparison; pgbench comes
# with the server package), and matplotlib, which draws the curves.
# --profilers adds perf and valgrind.
# Idempotent: installs only what is missing. CI never runs it.
set -euo pipefail

PACKAGES=(postgresql-15 postgresql-client-15 python3-matplotlib)
if [[ ${1:-} == --profilers ]]; then
  PACKAGES+=(linux-perf valgrind)
fi

# The package would start a cluster of its own; the benchmark starts one in a
# temporary directory instead, so services stay off while it installs.
"$(dirname "$0")/../scripts/install-packages.sh" --no-services "${PACKAGES[@]}"
