#!/usr/bin/env bash
# Installs the Debian packages named as arguments that are not installed yet;
# runs `apt-get update` once, and only when something is missing. Prints one
# line; the package manager's output goes to the setup log (SETUP_LOG, else
# build/setup.log), which a failure names.
# --no-services: keep packages from starting services while they install, and
# from enabling any at boot (what starts at boot stays as it was).
set -euo pipefail

no_services=0
if [[ ${1:-} == --no-services ]]; then
  no_services=1
  shift
fi

missing=()
for p in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
((${#missing[@]})) || exit 0

SETUP_LOG="${SETUP_LOG:-$(cd "$(dirname "$0")/.." && pwd)/build/setup.log}"
mkdir -p "$(dirname "$SETUP_LOG")"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi

# Runs a command with its output into the log; on failure says where to look.
logged() {
  echo "+ $*" >>"$SETUP_LOG"
  if ! "$@" >>"$SETUP_LOG" 2>&1 </dev/null; then
    echo "setup: failed: $*" >&2
    echo "setup: the details are in $SETUP_LOG" >&2
    exit 1
  fi
}

# What starts at boot: the systemd units' links and the SysV start links.
boot_links() {
  find /etc/systemd/system /etc/rc2.d /etc/rc3.d /etc/rc4.d /etc/rc5.d -type l 2>/dev/null | sort
}

# Undoes what the installation added to the boot: each unit or init script
# that a new link starts is disabled, so that an upgrade of the package does
# not enable it again. A link that cannot be undone is reported, not fatal.
disable_new_boot_links() {
  local link unit
  while IFS= read -r link; do
    [[ -n $link && -L $link ]] || continue
    [[ $(readlink "$link") != /dev/null ]] || continue  # a mask starts nothing
    case "$link" in
      /etc/rc*) unit="$(basename "$(readlink "$link")")" ;;  # S01name -> ../init.d/name
      *@*) unit="$(basename "$link")" ;;                     # an instance of a template
      *) unit="$(basename "$(readlink "$link")")" ;;         # the unit, not an alias of it
    esac
    echo "+ keeping $unit from starting at boot ($link)" >>"$SETUP_LOG"
    # systemctl disables a unit offline too; the package system then counts
    # it as disabled and leaves it so on upgrades.
    if [[ $link == /etc/rc* ]]; then
      $SUDO update-rc.d "$unit" disable >>"$SETUP_LOG" 2>&1 || true
    elif command -v systemctl >/dev/null; then
      $SUDO systemctl disable "$unit" >>"$SETUP_LOG" 2>&1 || true
    fi
    if [[ -L $link && $link != /etc/rc* ]]; then $SUDO rm -f "$link"; fi
    if [[ -L $link && $(basename "$link") == S* ]]; then
      echo "setup: could not keep $unit from starting at boot; the details are in $SETUP_LOG" >&2
    fi
  done < <(comm -13 <(printf '%s\n' "$1") <(boot_links))
}

if ((${#missing[@]} == 1)); then echo "setup: installing 1 package ..."; else echo "setup: installing ${#missing[@]} packages ..."; fi
echo "setup: $(date -u +%FT%TZ) installing ${missing[*]}" >>"$SETUP_LOG"
logged $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update
if ((no_services)) && [[ ! -e /usr/sbin/policy-rc.d ]]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod +x /usr/sbin/policy-rc.d
  trap '$SUDO rm -f /usr/sbin/policy-rc.d' EXIT
fi
links_before="$(boot_links)"
logged $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y \
  --no-install-recommends "${missing[@]}"
if ((no_services)); then
  disable_new_boot_links "$links_before"
fi
