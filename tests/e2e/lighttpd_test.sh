#!/usr/bin/env bash
# The program behind lighttpd, with the configuration the demo uses: pages come back completed.
#   lighttpd_test.sh SOURCE_DIR BINARY
set -euo pipefail
source "$(dirname "$0")/servidor.sh"
inicia_servidor "${1:?}" "${2:?}"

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

check "login page" "</BODY></HTML>" "$base"
check "status" "HTTP/1.1 200 OK" "$base/Manutencao"
check "login post reaches its action" "ATENÇÃO: Usuário e/ou senha incorretos!" -d "NOME=x&SAZUN=y" "$base/LOGAUSUARIO"
check "demo administrator logs in" "Menu principal" -d "NOME=admin&SAZUN=123456" "$base/logausuario"
check "bad percent-encoding is refused" "HTTP/1.1 400" -d "A=%zz" "$base/MenuPrincipal"
check "unknown content type is refused" "HTTP/1.1 400" -H "Content-Type: application/json" -d "{}" "$base/"
