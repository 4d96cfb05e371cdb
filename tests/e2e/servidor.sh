# Sourced by the end-to-end tests: a demo installation served by lighttpd on a free port of 127.0.0.1, with the
# demo's peers (registry-service stub, SMTP server keeping mail in $work/mail), as scripts/run serves it.
#   inicia_servidor SOURCE_DIR BINARY [NAME=VALUE...]   sets $work, $port and $base; all stop when the script
#                                                        exits; each NAME=VALUE is one more setting of the program
# Debian's python3 with the packages scripts/deps installs, ahead of any other python3 (a version manager's shim
# costs a second a call).
export PATH="/usr/bin:$PATH"

inicia_servidor() {
  local source_dir=$1 binary=$2
  shift 2
  work=$(mktemp -d /tmp/tarvex-e2e-XXXXXX)
  servidor_pid=""
  source "$source_dir/scripts/demo-peers"
  trap para_servidor EXIT
  "$source_dir/scripts/demo-root" "$work/root" >/dev/null
  start_demo_peers "$work/root/tarvex/tarvex.db" "$work" "$work/mail"
  # A free port can be taken again before lighttpd binds it (by a peer here or another test's server): the
  # start counts only when lighttpd itself answers, else it is tried on another port.
  for _ in $(seq 5); do
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    "$source_dir/scripts/lighttpd-conf" "$work/root" "$binary" "$port" "$work" "${demo_settings[@]}" "$@" \
      > "$work/lighttpd.conf"
    lighttpd -D -f "$work/lighttpd.conf" &
    servidor_pid=$!
    for _ in $(seq 50); do
      kill -0 "$servidor_pid" 2>/dev/null || break
      curl -sI "http://127.0.0.1:$port/" | grep -i '^server: lighttpd' >/dev/null && break
      sleep 0.1
    done
    kill -0 "$servidor_pid" 2>/dev/null && break
    wait "$servidor_pid" 2>/dev/null || true
    servidor_pid=""
  done
  base="http://127.0.0.1:$port/cgi-bin/tarvex"
}

para_servidor() {
  if [[ -n "${servidor_pid:-}" ]]; then
    kill "$servidor_pid" 2>/dev/null || true
    wait "$servidor_pid" 2>/dev/null || true
  fi
  stop_demo_peers
  rm -rf "${work:-/nonexistent}"
}
