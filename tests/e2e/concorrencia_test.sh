#!/usr/bin/env bash
# Concurrent clients against the demo behind lighttpd (see concorrencia.py), card sales going to the stand-in card
# program as in the demo.
#   concorrencia_test.sh SOURCE_DIR BINARY
set -euo pipefail
source "$(dirname "$0")/servidor.sh"
inicia_servidor "${1:?}" "${2:?}" "TARVEX_PAGCARTAO=$1/tools/pagcartao.py" "TARVEX_PAGCARTAO_INTERVALO=50"
python3 "$(dirname "$0")/concorrencia.py" "$base" "$work" "$1"
