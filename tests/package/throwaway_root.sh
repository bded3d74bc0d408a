# Sourced by the package tests: a throw-away root to install the package in.
#
# throwaway_root SCRATCH_DIR: makes $R, a copy-on-write overlay of this
# machine's / on a tmpfs at SCRATCH_DIR, with /proc, /dev, /run and /tmp of
# its own. Call it inside a mount namespace of the test's own (unshare
# --mount --propagation private): the mounts, and whatever is installed in
# the root, go with the namespace. Then it removes an earlier installation
# of the package and its user from the root, so that it starts as a machine
# that never had them.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# check DESCRIPTION COMMAND...: the command must succeed.
check() {
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else fail "$what"; fi
}

# in_root COMMAND...: runs in the root with a clean environment.
in_root() { chroot "$R" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 "$@"; }

throwaway_root() {
  local scratch=$1
  mount -t tmpfs tmpfs "$scratch"
  mkdir "$scratch/upper" "$scratch/work" "$scratch/root"
  mount -t overlay overlay -o "lowerdir=/,upperdir=$scratch/upper,workdir=$scratch/work" "$scratch/root"
  R="$scratch/root"
  mount -t proc proc "$R/proc"
  mount --rbind /dev "$R/dev"
  mount -t tmpfs tmpfs "$R/run"
  mount -t tmpfs tmpfs "$R/tmp"
  # A fresh machine lets packages start their services (a container image
  # or an installation under way may forbid it here).
  rm -f "$R/usr/sbin/policy-rc.d"
  if in_root dpkg-query -W dravel5 >/dev/null 2>&1; then in_root dpkg --purge dravel5 >/dev/null; fi
  if in_root getent passwd dravel >/dev/null; then in_root userdel dravel; fi
  if in_root getent group dravel >/dev/null; then in_root groupdel dravel; fi
}

# outside_namespace SCRIPT PACKAGE_DIR [lint]: the part of a test before its
# namespace: finds the one package in PACKAGE_DIR, runs lintian on it when
# asked, then runs SCRIPT again as "SCRIPT --inside PACKAGE SCRATCH_DIR" in a
# mount namespace of its own, and exits with its status.
outside_namespace() {
  local script=$1 dir=$2 lint=${3:-}
  [[ $(id -u) -eq 0 ]] || fail "the test needs root (a mount namespace and chroot)"
  shopt -s nullglob
  local debs=("$dir"/dravel5_*.deb)
  [[ ${#debs[@]} -eq 1 ]] || fail "expected one dravel5_*.deb in $dir (scripts/package.sh builds it), found ${#debs[@]}"
  local deb
  deb="$(realpath "${debs[0]}")"
  echo "package: $deb"
  if [[ $lint == lint ]]; then
    lintian --fail-on error,warning --tag-display-limit 0 "$deb" || fail "lintian reports errors or warnings"
    echo "ok: lintian"
  fi
  local scratch status=0
  scratch="$(mktemp -d "${TMPDIR:-/tmp}/dravel5-root.XXXXXX")"
  unshare --mount --propagation private -- "$script" --inside "$deb" "$scratch" || status=$?
  rmdir "$scratch"
  exit "$status"
}
