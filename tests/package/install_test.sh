#!/usr/bin/env bash
# Installs the Debian package into a throw-away root and checks what it gives
# a fresh machine: lintian's verdict, the user dravel, the files with their
# owners and modes, the working directory with empty databases, the
# configuration file as a conffile, the unit (systemd-analyze verify), the
# server started from the unit's command line serving dravel-client, and
# that an upgrade keeps the configuration and the data, removing keeps the
# data and purging removes it.
#
#   install_test.sh PACKAGE_DIR        (as root; PACKAGE_DIR holds dravel5_*.deb)
#
# The root is a copy-on-write overlay of this machine's own system in a mount
# namespace of its own: the package's dependencies are this machine's, and
# whatever the package and its maintainer scripts do stays in the overlay,
# which is gone when the test ends. No systemd runs there, so the unit's
# command line is run the way systemd runs it: as its user, in its working
# directory, with its environment and its environment file.
set -euo pipefail

# shellcheck source=throwaway_root.sh
source "$(dirname "$0")/throwaway_root.sh"
if [[ ${1:-} != --inside ]]; then
  [[ $# -eq 1 ]] || { echo "usage: $0 PACKAGE_DIR" >&2; exit 2; }
  outside_namespace "$0" "$1" lint
fi
DEB=$2
T=$3
throwaway_root "$T"

server_pid=""
stop_server_on_exit() {
  if [[ -n $server_pid ]]; then kill -KILL "$server_pid" 2>/dev/null || true; fi
}
trap stop_server_on_exit EXIT

# owner_mode PATH: "user:group mode" of PATH in the root.
owner_mode() { in_root stat -c '%U:%G %a' "$1"; }
# table_rows DATABASE: "TABLE=ROWS" for each table of the SQLite file, sorted.
table_rows() {
  local table
  for table in $(in_root sqlite3 "$1" "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"); do
    echo "$table=$(in_root sqlite3 "$1" "SELECT count(*) FROM \"$table\"")"
  done
}

# --- Installation ---------------------------------------------------------
cp "$DEB" "$R/tmp/"
in_root apt-get install -y --no-install-recommends "/tmp/$(basename "$DEB")" || fail "apt-get install of the package"
echo "ok: installed"

IFS=: read -r _ _ uid _ _ home shell <<<"$(in_root getent passwd dravel)" || fail "no user dravel"
check "dravel is a system user ($uid)" test "$uid" -lt 1000
check "dravel's home is the working directory" test "$home" = /var/lib/dravel5
check "dravel cannot log in ($shell)" test "$shell" = /usr/sbin/nologin
check "dravel's group is dravel" test "$(in_root id -gn dravel)" = dravel

# PATH  OWNER:GROUP MODE
while read -r path expected_owner expected_mode; do
  [[ -z $path || $path == \#* ]] && continue
  got="$(owner_mode "$path" 2>/dev/null)" || fail "$path is missing"
  check "$path is $expected_owner $expected_mode" test "$got" = "$expected_owner $expected_mode"
done <<'END'
/usr/bin/Dravel5                                   root:root 755
/usr/bin/dravel-client                             root:root 755
/usr/bin/dravel-demo                               root:root 755
/usr/libexec/dravel5/dravel5-locale                root:root 755
/lib/systemd/system/dravel5.service                root:root 644
/etc/dravel5/dravel5.conf                          root:root 644
/usr/share/man/man1/Dravel5.1.gz                   root:root 644
/usr/share/man/man1/dravel-client.1.gz             root:root 644
/usr/share/man/man1/dravel-demo.1.gz               root:root 644
/usr/share/doc/dravel5/copyright                   root:root 644
/usr/share/doc/dravel5/OPERATIONS.md.gz            root:root 644
/var/lib/dravel5                                   dravel:dravel 750
/var/lib/dravel5/dir.txt                           dravel:dravel 644
/var/lib/dravel5/engine.conf                       dravel:dravel 644
/var/lib/dravel5/Registr.txt                       dravel:dravel 644
/var/lib/dravel5/List.txt                          dravel:dravel 644
/var/lib/dravel5/DB/dravel.sqlite                  dravel:dravel 644
/var/lib/dravel5/DBU/dravel.sqlite                 dravel:dravel 644
/var/lib/dravel5/DB/1/dravel.sqlite                dravel:dravel 644
/var/lib/dravel5/DBU/1/dravel.sqlite               dravel:dravel 644
END

W="$R/var/lib/dravel5"
check "dir.txt names the two database folders (CR LF)" \
  test "$(od -An -c "$W/dir.txt" | tr -s ' \n' ' ')" = \
  "$(printf '/var/lib/dravel5/DB/\r\n/var/lib/dravel5/DBU/\r\n' | od -An -c | tr -s ' \n' ' ')"
check "engine.conf points at DB/ and DBU/" \
  test "$(grep -v '^#' "$W/engine.conf" | tr -d '\r' | tr '\n' ' ')" = "DB=DB/ DBU=DBU/ "
check "Registr.txt and List.txt are empty" test ! -s "$W/Registr.txt" -a ! -s "$W/List.txt"
db_tables="$(table_rows /var/lib/dravel5/DB/dravel.sqlite | tr '\n' ' ')"
check "DB holds its 14 tables, no rows ($db_tables)" \
  test "$db_tables" = "B0=0 FIN=0 S0=0 S1=0 S10=0 S11=0 S2=0 S3=0 S4=0 S5=0 S6=0 S7=0 S8=0 S9=0 "
dbu_tables="$(table_rows /var/lib/dravel5/DBU/dravel.sqlite | tr '\n' ' ')"
check "DBU holds its 16 tables, no rows ($dbu_tables)" \
  test "$dbu_tables" = "AUD=0 DSngr=0 DSwp=0 Dab=0 RASP2=0 Rasp1=0 Rasp3=0 STUDENT=0 Tip=0 U90=0 U900=0 U91=0 Uplan=0 UplanZ=0 Uspec=0 WEDOM=0 "
check "the archive folders hold their tables" \
  test "$(table_rows /var/lib/dravel5/DB/1/dravel.sqlite | wc -l) $(table_rows /var/lib/dravel5/DBU/1/dravel.sqlite | wc -l)" = "1 7"

check "dravel5.conf is a conffile" \
  grep -q '^ /etc/dravel5/dravel5.conf ' <<<"$(in_root dpkg-query -W -f='${Conffiles}\n' dravel5)"
check "the service is enabled" \
  test "$(readlink "$R/etc/systemd/system/multi-user.target.wants/dravel5.service")" = /lib/systemd/system/dravel5.service
check "the man page is the server's --help" \
  grep -qF 'log\-level\fR LEVEL' <<<"$(zcat "$R/usr/share/man/man1/Dravel5.1.gz")"
check "man dravel5 finds the server's page" \
  test "$(in_root man -w dravel5)" = /usr/share/man/man1/Dravel5.1.gz
check "man dravel-client finds the client's page" \
  test "$(in_root man -w dravel-client)" = /usr/share/man/man1/dravel-client.1.gz
check "systemd-analyze verify passes the unit" in_root systemd-analyze verify /lib/systemd/system/dravel5.service

# --- The server, started from the unit's command line ----------------------
unit="$R/lib/systemd/system/dravel5.service"
setting() { sed -n "s/^$1=//p" "$unit"; }
exec_start="$(setting ExecStart)"
user="$(setting User)"
group="$(setting Group)"
work_dir="$(setting WorkingDirectory)"
env_file="$(setting EnvironmentFile)"
runtime_dir="/run/$(setting RuntimeDirectory)"
mapfile -t unit_env < <(setting Environment)
[[ -n $exec_start && -n $user && -n $work_dir && -n $env_file ]] || fail "the unit lacks a setting the test reads"

# As an operator would: the server on this machine, on a port the system
# picks (the test runs beside others); an upgrade must keep this edit.
sed -i 's/giop:tcp::5905/giop:tcp:127.0.0.1:0/' "$R$env_file"
check "the configuration names the endpoint to edit" grep -q 'giop:tcp:127.0.0.1:0' "$R$env_file"
in_root install -d -o "$user" -g "$group" -m 0700 "$runtime_dir"

start_server() {
  rm -f "$W/Dravel5.ior"
  # systemd reads the environment file, then expands $NAME in ExecStart into
  # words split at blanks, as sh does.
  chroot "$R" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "${unit_env[@]}" \
    setpriv --reuid="$user" --regid="$group" --init-groups \
    /bin/sh -c "cd '$work_dir' && set -a && . '$env_file' && set +a && exec $exec_start" >>"$T/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 600); do  # up to a minute, a safety net only
    [[ -s $W/Dravel5.ior ]] && return 0
    kill -0 "$server_pid" 2>/dev/null || { cat "$T/server.log" >&2; fail "the server ended at start"; }
    sleep 0.1
  done
  cat "$T/server.log" >&2
  fail "the server wrote no Dravel5.ior"
}
stop_server() {
  kill -TERM "$server_pid"
  local code=0
  wait "$server_pid" || code=$?
  server_pid=""
  check "the server ends with code 0 on SIGTERM" test "$code" -eq 0
}
client() { in_root dravel-client --server /var/lib/dravel5/Dravel5.ior "$@"; }

start_server
check "the server runs as uid $uid" test "$(awk '/^Uid:/ { print $2 }' "/proc/$server_pid/status")" = "$uid"
check "the server runs in $work_dir" test "$(readlink "/proc/$server_pid/cwd")" = "$R$work_dir"
server_env="$(tr '\0' '\n' <"/proc/$server_pid/environ")"
if in_root locale -a | grep -qix 'ru_RU\.utf-\{0,1\}8'; then expected_lang=ru_RU.UTF-8; else expected_lang=C.UTF-8; fi
check "the server's locale is $expected_lang" grep -qx "LANG=$expected_lang" <<<"$server_env"
check "the window is offscreen" grep -qx 'QT_QPA_PLATFORM=offscreen' <<<"$server_env"
check "the server is Dravel5" test "$(readlink "/proc/$server_pid/exe")" = "$R/usr/bin/Dravel5"

providers="$(client providers)" || fail "dravel-client providers"
check "dravel-client lists the 32 providers" \
  test "$(wc -l <<<"$providers") $(head -1 <<<"$providers") $(tail -1 <<<"$providers")" = "32 AdHocProvider ProvZikl"
client fetch Provider99 >/dev/null 2>&1 && fail "a fetch of an unknown provider succeeded"
client insert Provider1 --set P0=7 --set NAIM=Kept --set SOKR=K >/dev/null || fail "dravel-client insert"
stop_server
check "the failed call is in the server's log" grep -q 'outcome=failed.*Provider99' "$T/server.log"
check "the inserted row is in the database" \
  test "$(in_root sqlite3 /var/lib/dravel5/DB/dravel.sqlite "SELECT NAIM FROM S1 WHERE P0 = 7")" = Kept
printf '127.0.0.1/SRV kept\r\n' >"$W/Registr.txt"

# --- Upgrade: the same package with a later version ------------------------
version="$(dpkg-deb -f "$DEB" Version)"
dpkg-deb -R "$DEB" "$T/next"
sed -i "s/^Version: .*/Version: $version+1/" "$T/next/DEBIAN/control"
dpkg-deb --root-owner-group -b "$T/next" "$R/tmp/next.deb" >/dev/null
in_root dpkg -i /tmp/next.deb || fail "the upgrade"
check "the upgrade installed $version+1" test "$(in_root dpkg-query -W -f='${Version}' dravel5)" = "$version+1"
check "the upgrade keeps the edited configuration" grep -q 'giop:tcp:127.0.0.1:0' "$R$env_file"
check "the upgrade keeps the rows" \
  test "$(in_root sqlite3 /var/lib/dravel5/DB/dravel.sqlite "SELECT NAIM FROM S1 WHERE P0 = 7")" = Kept
check "the upgrade keeps Registr.txt" grep -q 'kept' "$W/Registr.txt"
check "the upgrade keeps the user" test "$(in_root id -u dravel)" = "$uid"
start_server
check "the upgraded server serves the kept row" grep -q 'Kept' <<<"$(client fetch Provider1 --where P0=7)"
stop_server

# --- The locale the service runs in ----------------------------------------
# DRAVEL5_LOCALE  ru_RU installed  LANG
while read -r chosen has_ru expected; do
  [[ $has_ru == no ]] && in_root localedef --delete-from-archive ru_RU.utf8 2>/dev/null
  env_args=()
  [[ $chosen != - ]] && env_args=("DRAVEL5_LOCALE=$chosen")
  got="$(in_root env "${env_args[@]}" LC_TIME=POSIX /usr/libexec/dravel5/dravel5-locale sh -c 'echo "$LANG ${LC_ALL:-} ${LC_TIME:-}"')"
  check "DRAVEL5_LOCALE=$chosen, ru_RU installed: $has_ru -> LANG=$expected" test "$got" = "$expected  "
done <<'END'
de_DE.UTF-8  yes  de_DE.UTF-8
-            yes  ru_RU.UTF-8
-            no   C.UTF-8
END

# --- Removal and purge -----------------------------------------------------
in_root dpkg --remove dravel5 >/dev/null || fail "dpkg --remove"
check "removal takes the programs" test ! -e "$R/usr/bin/Dravel5"
check "removal keeps the databases" test -s "$W/DB/dravel.sqlite" -a -s "$W/DBU/dravel.sqlite"
check "removal keeps the configuration" test -f "$R$env_file"
in_root dpkg --purge dravel5 >/dev/null || fail "dpkg --purge"
check "purging removes the working directory" test ! -e "$W"
check "purging removes /etc/dravel5" test ! -e "$R/etc/dravel5"
check "purging removes the service's enablement" test ! -L "$R/etc/systemd/system/multi-user.target.wants/dravel5.service"
check "the user dravel stays after purging" in_root getent passwd dravel
echo "PASS"
