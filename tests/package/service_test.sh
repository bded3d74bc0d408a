#!/usr/bin/env bash
# Installs the Debian package on a booted system and checks what an operator
# sees: `apt install` alone leaves the service dravel5 enabled, running and
# serving, `dravel-client providers` with no option reaches it, its log is in
# the journal, and `systemctl stop` ends it cleanly.
#
#   service_test.sh PACKAGE_DIR        (as root; PACKAGE_DIR holds dravel5_*.deb)
#
# The system is the throw-away root (throwaway_root.sh) booted with
# systemd-nspawn: systemd as its PID 1, a network of its own (loopback only,
# so the service's fixed port 5905 meets no other test) and no services of
# this machine but the basic ones. Commands run in it through nsenter.
set -euo pipefail

# shellcheck source=throwaway_root.sh
source "$(dirname "$0")/throwaway_root.sh"
if [[ ${1:-} != --inside ]]; then
  [[ $# -eq 1 ]] || { echo "usage: $0 PACKAGE_DIR" >&2; exit 2; }
  outside_namespace "$0" "$1"
fi
DEB=$2
T=$3
throwaway_root "$T"
cp "$DEB" "$R/root/"
umount "$R/run" "$R/tmp"
umount -R "$R/dev"
umount "$R/proc"

nspawn_pid=""
power_off_on_exit() {
  [[ -n $nspawn_pid ]] || return 0
  kill -TERM "$nspawn_pid" 2>/dev/null || true  # nspawn asks the system to power off
  for _ in $(seq 300); do
    kill -0 "$nspawn_pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$nspawn_pid" 2>/dev/null || true
}
trap power_off_on_exit EXIT

systemd-nspawn --quiet --directory="$R" --boot --register=no --keep-unit --private-network \
  --machine="dravel5-test-$$" systemd.unit=basic.target >"$T/boot.log" 2>&1 &
nspawn_pid=$!

# The system's PID 1: the systemd that nspawn starts.
leader=""
for _ in $(seq 300); do  # a safety net only
  leader="$(pgrep -P "$nspawn_pid" -x systemd || true)"
  [[ -n $leader ]] && break
  kill -0 "$nspawn_pid" 2>/dev/null || { cat "$T/boot.log" >&2; fail "systemd-nspawn ended"; }
  sleep 0.1
done
[[ -n $leader ]] || { cat "$T/boot.log" >&2; fail "the booted system's systemd did not show"; }

# in_system COMMAND...: runs on the booted system.
in_system() {
  nsenter --target "$leader" --all -- /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 "$@"
}
# wait_for DESCRIPTION COMMAND...: until the command succeeds (a minute at most).
wait_for() {
  local what=$1
  shift
  for _ in $(seq 600); do
    if "$@" >/dev/null 2>&1; then
      echo "ok: $what"
      return 0
    fi
    sleep 0.1
  done
  fail "$what"
}
booted() { [[ $(in_system systemctl is-system-running 2>/dev/null || true) =~ ^(running|degraded)$ ]]; }
wait_for "the system has booted" booted

in_system apt-get install -y --no-install-recommends "/root/$(basename "$DEB")" || fail "apt-get install of the package"
check "the service is enabled" test "$(in_system systemctl is-enabled dravel5)" = enabled
wait_for "the service is active" in_system systemctl is-active dravel5
# The server serves once it has written its IOR.
wait_for "the server has written Dravel5.ior" test -s "$R/var/lib/dravel5/Dravel5.ior"

providers="$(in_system dravel-client providers)" || fail "dravel-client providers, with no option"
check "dravel-client reaches the service at once and lists the 32 providers" \
  test "$(wc -l <<<"$providers") $(head -1 <<<"$providers")" = "32 AdHocProvider"
check "the service runs as dravel" test "$(in_system systemctl show -P User dravel5)" = dravel
main_pid="$(in_system systemctl show -P MainPID dravel5)"
check "its main process is Dravel5" grep -qx Dravel5 <<<"$(in_system cat "/proc/$main_pid/comm")"

in_system dravel-client fetch Provider99 >/dev/null 2>&1 && fail "a fetch of an unknown provider succeeded"
logged() { in_system journalctl -u dravel5 -o cat | grep -q 'outcome=failed.*Provider99'; }
wait_for "the failed call is in journalctl -u dravel5" logged

in_system systemctl stop dravel5
check "systemctl stop ends it" test "$(in_system systemctl is-active dravel5 || true)" = inactive
check "it ended with code 0" test "$(in_system systemctl show -P ExecMainStatus dravel5)" = 0
echo "PASS"
