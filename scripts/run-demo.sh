#!/usr/bin/env bash
# Sets up, builds the server and starts it on the demo working directory.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
BUILD="build/release"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAVEL_TESTS=OFF
cmake --build "$BUILD" -j "$(nproc)"
# The demo working directory (DRAVEL_DEMO_DIR to choose another) is made
# once; later runs keep what the server wrote into it.
DEMO_DIR="${DRAVEL_DEMO_DIR:-build/demo-work}"
if [[ ! -f "$DEMO_DIR/dir.txt" ]]; then
  "$BUILD/demo/dravel-demo" "$DEMO_DIR"
fi
SERVER="$PWD/$BUILD/src/host/Dravel5"
cd "$DEMO_DIR"
exec "$SERVER" "$@"
