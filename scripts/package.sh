#!/usr/bin/env bash
# Builds the Debian package of the server: build/package/dravel5_VERSION_ARCH.deb
# (with its debug symbols beside it), VERSION being the project's version in
# CMakeLists.txt. Install it with `apt install ./build/package/dravel5_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
OUT="$PWD/build/package"
SOURCE="$OUT/source"
VERSION="$(sed -n 's/^project(Dravel5 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
if [[ -z "$VERSION" ]]; then
  echo "package: CMakeLists.txt names no project VERSION" >&2
  exit 1
fi

# dpkg-buildpackage writes the packages beside the source tree it builds, so
# it builds a copy of this one (file times kept, so that the Release tree in
# build/package/cmake, kept between runs, rebuilds only what changed).
rm -rf "$SOURCE"
mkdir -p "$SOURCE"
tar -c --exclude=./build --exclude=./.git . | tar -x -C "$SOURCE"

# The changelog names the version; its date is the last commit's, so that the
# same tree gives the same package.
EPOCH="$(git log -1 --format=%ct 2>/dev/null || date +%s)"
MAINTAINER="$(sed -n 's/^Maintainer: //p' debian/control)"
cat >"$SOURCE/debian/changelog" <<END
dravel5 ($VERSION) unstable; urgency=medium

  * Dravel5 $VERSION.

 -- $MAINTAINER  $(LC_ALL=C date -u -R -d "@$EPOCH")
END

rm -f "$OUT"/dravel5*_"$VERSION"_* "$OUT"/dravel5_*.deb "$OUT"/dravel5-dbgsym_*
# debhelper gives the build a HOME of its own: keep the compiler cache.
if command -v ccache >/dev/null; then
  export CCACHE_DIR="${CCACHE_DIR:-$(ccache -k cache_dir)}"
fi
# -nc: the copy is clean already, and cleaning would remove the Release tree.
# The build's own output goes to a log that a failure names.
BUILD_LOG="$OUT/build.log"
echo "package: building dravel5 $VERSION (the build's output: $BUILD_LOG) ..."
if ! (cd "$SOURCE" && DRAVEL_BUILD_DIR="$OUT/cmake" dpkg-buildpackage -b -nc -us -uc -j"$(nproc)") \
  >"$BUILD_LOG" 2>&1; then
  tail -n 30 "$BUILD_LOG" >&2
  echo "package: the build failed; the whole output is in $BUILD_LOG" >&2
  exit 1
fi
echo "package: $(ls "$OUT"/dravel5_"$VERSION"_*.deb)"
