#!/usr/bin/env bash
# One browser road against its own demo behind lighttpd: headless Chromium driven by playwright-core.
#   browser_test.sh SOURCE_DIR BINARY ROAD      runs tests/e2e/browser/ROAD.mjs
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/servidor.sh"
if [[ ! -x /usr/bin/chromium ]]; then
  echo "chromium is not installed (scripts/deps installs it)"
  exit 1
fi
inicia_servidor "${1:?}" "${2:?}"
node "$here/browser/${3:?}.mjs" "$base" "$work"
