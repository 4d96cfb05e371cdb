#!/usr/bin/env bash
# One browser road against its own demo behind lighttpd: headless Chromium driven by playwright-core. Card sales
# go to the stand-in card program as in the demo, its answer looked for every 250 ms (7 s in all).
#   browser_test.sh SOURCE_DIR BINARY ROAD      runs tests/e2e/browser/ROAD.mjs
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/servidor.sh"
if [[ ! -x /usr/bin/chromium ]]; then
  echo "chromium is not installed (scripts/deps installs it)"
  exit 1
fi
inicia_servidor "${1:?}" "${2:?}" "TARVEX_PAGCARTAO=$1/tools/pagcartao.py" "TARVEX_PAGCARTAO_INTERVALO=250"
node "$here/browser/${3:?}.mjs" "$base" "$work"
# Whatever the road wrote, every date column holds dates alone.
python3 "$1/tests/support/datas_com_hora.py" "$work/root/tarvex/tarvex.db"
