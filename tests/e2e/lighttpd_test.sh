#!/usr/bin/env bash
# The program behind lighttpd, with the configuration the demo uses: a page comes back completed.
#   lighttpd_test.sh SOURCE_DIR BINARY
set -euo pipefail
source_dir=${1:?} binary=${2:?}

work=$(mktemp -d /tmp/tarvex-e2e-XXXXXX)
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
"$source_dir/scripts/demo-root" "$work/root" >/dev/null
"$source_dir/scripts/lighttpd-conf" "$work/root" "$binary" "$port" "$work" > "$work/lighttpd.conf"
lighttpd -D -f "$work/lighttpd.conf" &
pid=$!

for _ in $(seq 50); do
  curl -s -o /dev/null "http://127.0.0.1:$port/" && break
  sleep 0.1
done

check() {  # check DESCRIPTION EXPECTED-TEXT CURL-ARGS...
  local description=$1 expected=$2
  shift 2
  local answer
  answer=$(curl -s -i "$@")
  if [[ "$answer" != *"$expected"* ]]; then
    echo "FAIL: $description: expected '$expected' in:"
    echo "$answer" | head -20
    exit 1
  fi
  echo "ok: $description"
}

base="http://127.0.0.1:$port/cgi-bin/tarvex"
check "default page" "</BODY></HTML>" "$base"
check "status" "HTTP/1.1 200 OK" "$base/MenuPrincipal"
check "posted form reaches an action" "</BODY></HTML>" -d "VALIDADOR=1&NOME=x" "$base/LOGAUSUARIO"
check "bad percent-encoding is refused" "HTTP/1.1 400" -d "A=%zz" "$base/MenuPrincipal"
check "unknown content type is refused" "HTTP/1.1 400" -H "Content-Type: application/json" -d "{}" "$base/"
