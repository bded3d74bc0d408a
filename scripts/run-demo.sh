#!/usr/bin/env bash
# Sets up, builds the server and starts it on the demo working directory.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
BUILD="build/release"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAVEL_TESTS=OFF
cmake --build "$BUILD" -j "$(nproc)"
exec "$BUILD/src/host/Dravel5" "$@"
