#!/usr/bin/env bash
# Sets up, builds the test build (ASan + UBSan) and runs every test.
# DRAVEL_SANITIZE=thread scripts/test.sh runs the same under TSan.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
SANITIZE="${DRAVEL_SANITIZE:-address}"
BUILD="build/test-${SANITIZE}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDRAVEL_SANITIZE="$SANITIZE" -DDRAVEL_TESTS=ON
cmake --build "$BUILD" -j "$(nproc)"
# The Debian package, which the test package_install installs into a throw-away root.
scripts/package.sh
export QT_QPA_PLATFORM=offscreen
# The same texts and dates on every machine (docs/TESTING.md, "Chance").
export LC_ALL=C.UTF-8 TZ=UTC
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp:${TSAN_OPTIONS:-}"
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)"
