#!/usr/bin/env bash
# Makes a CA, a server certificate and a client certificate for trying
# Dravel5 over TLS (docs/SECURITY.md):
#
#   scripts/make-test-certs.sh DIR [SERVER_NAME]
#
# DIR/ca.pem          the CA's certificate (--tls-ca on both sides)
# DIR/ca.key          the CA's key (keep it away from the servers)
# DIR/server.pem      the server's certificate (--tls-cert); SERVER_NAME
#                     (default: this host's name) and localhost/127.0.0.1 in it
# DIR/server.key      its key, mode 0600 (--tls-key)
# DIR/client.pem, DIR/client.key   a client certificate signed by the CA
#
# Certificates are valid for DAYS days (default 825; set DAYS to change).
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "usage: $0 DIR [SERVER_NAME]" >&2
  exit 1
fi
dir=$1
name=${2:-$(hostname -f 2>/dev/null || hostname)}
days=${DAYS:-825}
mkdir -p "$dir"
umask 077

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$dir/ca.key" -out "$dir/ca.pem" -days "$days" \
  -subj "/CN=Dravel5 test CA" -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null

# One certificate signed by the CA: name, subject, extensions.
sign() {
  local who=$1 subject=$2 extensions=$3
  openssl req -newkey rsa:2048 -nodes -keyout "$dir/$who.key" -out "$dir/$who.csr" -subj "$subject" 2>/dev/null
  openssl x509 -req -in "$dir/$who.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial \
    -days "$days" -out "$dir/$who.pem" -extfile <(printf '%s\n' "$extensions") 2>/dev/null
  rm -f "$dir/$who.csr"
}

sign server "/CN=$name" "subjectAltName=DNS:$name,DNS:localhost,IP:127.0.0.1
extendedKeyUsage=serverAuth"
sign client "/CN=Dravel5 client" "extendedKeyUsage=clientAuth"
rm -f "$dir/ca.srl"
chmod 644 "$dir/ca.pem" "$dir/server.pem" "$dir/client.pem"
echo "Made $dir/ca.pem, $dir/server.pem + server.key, $dir/client.pem + client.key"
