#!/usr/bin/env bash
# An installation made as README.md says under "Behind a web server", its blocks read from README.md itself: the
# commands run and each web server's block served on a copy of Debian's own configuration of that server, on a free
# port of 127.0.0.1, with the server's own user when run as root. Each must answer the login page at "/", a
# picture, no folder listing, a printed bank slip kept by no cache and an unpaged listing sent as it is written.
#   instalacao_test.sh SOURCE_DIR BINARY
set -euo pipefail
export PATH="/usr/bin:/usr/sbin:/bin:/sbin:$PATH"
source_dir=$(cd "${1:?}" && pwd)
binary=$(realpath "${2:?}")
readme=$source_dir/README.md

work=$(mktemp -d /tmp/tarvex-instalacao-XXXXXX)
chmod 755 "$work"  # the web server's user reaches the installation inside
root=$work/srv/tarvex
servidor_pid=""

para_servidor() {
  if [[ -n "$servidor_pid" ]]; then
    kill "$servidor_pid" 2>/dev/null || true
    wait "$servidor_pid" 2>/dev/null || true
    servidor_pid=""
  fi
}
trap 'para_servidor; rm -rf "$work"' EXIT

falha() {  # falha TEXT [FILE...]: the failure, with the files that tell why
  echo "FAIL: $1"
  shift
  local arquivo
  for arquivo in "$@"; do
    [[ -f "$arquivo" ]] && { echo "--- $arquivo"; tail -20 "$arquivo"; }
  done
  exit 1
}

# bloco NAME: the indented block after the README's "<!-- installation: NAME -->" line, unindented, with the
# installation's places moved into $work and the port 80 to $port.
bloco() {
  local texto
  texto=$(awk -v marca="<!-- installation: $1 -->" '
    $0 == marca { achou = 1; next }
    achou && /^    / { dentro = 1; print substr($0, 5); next }
    achou && dentro && /[^ ]/ { exit }
  ' "$readme")
  [[ -n "$texto" ]] || falha "README.md has no block marked '<!-- installation: $1 -->'"
  sed -e "s#/srv/tarvex#$root#g" -e "s#/usr/lib/cgi-bin#$work/cgi-bin#g" -e "s#build/tarvex#$binary#g" \
      -e "s#\*:80>#*:$port>#" <<<"$texto"
}

# comandos NAME: runs the README's commands with the system's services and configuration left alone: the
# configuration is the copy in $work, a restart is the start below, and only root may give the folder away.
comandos() {
  local script
  script=$(bloco "$1")
  cd "$source_dir"  # as from a clone: the README names build/ and assets/ from there
  APACHE_CONFDIR=$work/apache2 APACHE_STATE_DIRECTORY=$work/apache2-a2enmod LIGHTTPD_CONF=$work/lighttpd \
    bash -c '
      set -euo pipefail
      systemctl() { :; }
      chown() { if [[ $(id -u) == 0 ]]; then command chown "$@"; fi; }
      lighty-enable-mod() {  # what Debian'"'"'s script does: each module'"'"'s file linked into conf-enabled
        local modulo arquivo
        for modulo in "$@"; do
          arquivo=$(cd "$LIGHTTPD_CONF/conf-available" && echo ??-"$modulo".conf)
          ln -sf "../conf-available/$arquivo" "$LIGHTTPD_CONF/conf-enabled/$arquivo"
        done
      }
      '"$script" > "$work/comandos-$1.log" 2>&1 || falha "the commands of '$1' failed" "$work/comandos-$1.log"
}

# copia_configuracao FOLDER: Debian's configuration of a server copied into $work, Debian's CGI folder in it moved
# there as the blocks' is.
copia_configuracao() {
  cp -a "/etc/$1" "$work/$1"
  grep -rlZ /usr/lib/cgi-bin "$work/$1" | xargs -0 -r sed -i "s#/usr/lib/cgi-bin#$work/cgi-bin#g"
}

# inicia NAME WRITE-CONFIGURATION COMMAND...: the server on a free port, tried on another port when that one is
# taken meanwhile; ready when its own Server header answers.
inicia() {
  local nome=$1 configura=$2 resposta
  shift 2
  for _ in $(seq 5); do
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    "$configura"
    "$@" > "$work/$nome.out" 2>&1 &
    servidor_pid=$!
    for _ in $(seq 100); do
      kill -0 "$servidor_pid" 2>/dev/null || break
      resposta=$(curl -sI --max-time 2 "http://127.0.0.1:$port/" || true)
      [[ "${resposta,,}" == *"server: $nome"* ]] && return 0
      sleep 0.1
    done
    para_servidor
  done
  falha "$nome did not start" "$work/$nome.out" "$work/$nome-estado/error.log"
}

confere() {  # confere DESCRIPTION EXPECTED-TEXT CURL-ARGS...: the answer, headers and body, holds the text
  local descricao=$1 esperado=$2 resposta
  shift 2
  resposta=$(curl -s -i --max-time 60 "$@" || true)
  if [[ "$resposta" != *"$esperado"* ]]; then
    echo "FAIL: $servidor: $descricao: expected '$esperado' in:"
    head -20 <<<"$resposta"
    exit 1
  fi
  echo "ok: $servidor: $descricao"
}

# The pages the README's installation must serve, as staff reach them from the server's own address.
confere_instalacao() {
  local base="http://127.0.0.1:$port" login validador slip resposta
  resposta=$(curl -s --max-time 60 -o /dev/null -w '%{http_code} %{redirect_url}' "$base/" || true)
  [[ "$resposta" == "302 $base/cgi-bin/tarvex" ]] || falha "$servidor: / does not lead to the program: $resposta"
  confere "the login page at /" 'NAME="SAZUN"' -L "$base/"
  confere "a picture is served" "Content-Type: image/gif" -I "$base/imagens/ok.gif"
  resposta=$(curl -s --max-time 60 -o /dev/null -w '%{http_code}' "$base/imagens/" || true)
  [[ "$resposta" == 403 || "$resposta" == 404 ]] || falha "$servidor: the pictures' folder is listed ($resposta)"
  echo "ok: $servidor: no folder listing ($resposta)"

  login=$(curl -s --max-time 60 -d "NOME=admin&SAZUN=123456" "$base/cgi-bin/tarvex/logausuario" || true)
  validador=$(grep -o -m1 'NAME="VALIDADOR" VALUE="[0-9]*"' <<<"$login" | grep -o '[0-9]\{30\}' || true)
  [[ -n "$validador" ]] || falha "$servidor: the demo administrator does not log in" "$root/tarvex/erros_tarvex.txt"
  slip=$(curl -s --max-time 60 -d "VALIDADOR=$validador&CONTROLECR1=5" "$base/cgi-bin/tarvex/Boleto" |
         grep -o '<embed src="[^"]*"' | cut -d'"' -f2 || true)
  [[ "$slip" == "$base/imagens/boletos/"*.pdf ]] || falha "$servidor: the slip page embeds no slip: '$slip'" \
    "$root/tarvex/erros_tarvex.txt"
  resposta=$(curl -s --max-time 60 -D - -o /dev/null "$slip" || true)
  if [[ "$resposta" != "HTTP/1.1 200 OK"*"Content-Type: application/pdf"* ||
        "${resposta,,}" != *"cache-control: no-store"* ]]; then
    falha "$servidor: the printed slip is not served as a PDF kept by no cache: $resposta"
  fi
  echo "ok: $servidor: the printed slip is served, with Cache-Control: no-store"

  # Sent as it is written: chunked, with no length known before its end, and whole.
  resposta=$(curl -s -i --max-time 60 "$base/cgi-bin/tarvex/Contasr" \
             -d "VALIDADOR=$validador&DATAINICIAL=01/01/2000&DATAFINAL=31/12/2099&NAOPAGINAR=ON" || true)
  if [[ "${resposta,,}" != *"transfer-encoding: chunked"* || "${resposta,,}" == *"content-length:"* ||
        "$resposta" != *"</BODY></HTML>" ]]; then
    echo "FAIL: $servidor: the unpaged listing is not sent as it is written, or not whole:"
    head -12 <<<"$resposta"
    tail -c 300 <<<"$resposta"
    exit 1
  fi
  echo "ok: $servidor: an unpaged listing is sent as it is written, to its end"
}

configura_lighttpd() {
  local conf=$work/lighttpd
  # Written anew from Debian's file at each try: one port, bound to 127.0.0.1 only, its state in $work.
  sed -e "s#^server.port .*#server.port = $port\nserver.bind = \"127.0.0.1\"#" \
      -e "s#^server.errorlog .*#server.errorlog = \"$work/lighttpd-estado/error.log\"#" \
      -e "s#^server.pid-file .*#server.pid-file = \"$work/lighttpd-estado/lighttpd.pid\"#" \
      -e "s#^server.upload-dirs .*#server.upload-dirs = ( \"$work/lighttpd-estado\" )#" \
      -e "s#/etc/lighttpd/#$conf/#g" -e '/use-ipv6.pl/d' /etc/lighttpd/lighttpd.conf > "$conf/lighttpd.conf"
}

configura_apache() {
  local conf=$work/apache2
  bloco apache > "$conf/sites-available/tarvex.conf"
  printf 'Listen 127.0.0.1:%s\n' "$port" > "$conf/ports.conf"
}

# Debian's apache2 with the variables of its envvars file, its run, lock and log folders moved into $work.
apache() {
  export APACHE_CONFDIR=$work/apache2
  # shellcheck disable=SC1091
  source "$APACHE_CONFDIR/envvars"
  export APACHE_PID_FILE=$work/apache-estado/apache2.pid APACHE_RUN_DIR=$work/apache-estado \
         APACHE_LOCK_DIR=$work/apache-estado APACHE_LOG_DIR=$work/apache-estado
  exec apache2 -d "$APACHE_CONFDIR" -DFOREGROUND
}

# The README's installation, with the demo's settings files and database, installed and given away by its commands.
port=80
comandos folders
"$source_dir/scripts/demo-root" "$work/demo" >/dev/null
cp "$work/demo/tarvex/tarvex.ini" "$work/demo/tarvex/tarvex.db" "$root/tarvex/"
cp "$work/demo/ProgramData/QUORIN/quorin.ini" "$root/ProgramData/QUORIN/"
comandos program
[[ -x "$work/cgi-bin/tarvex" ]] || falha "the commands do not install the program"

servidor=lighttpd
copia_configuracao lighttpd
mkdir -p "$work/lighttpd-estado"  # its log, opened as the server's user
if [[ $(id -u) == 0 ]]; then chown www-data: "$work/lighttpd-estado"; fi
bloco lighttpd > "$work/lighttpd/conf-available/50-tarvex.conf"
comandos "lighttpd commands"
inicia lighttpd configura_lighttpd lighttpd -D -f "$work/lighttpd/lighttpd.conf"
confere_instalacao
para_servidor

servidor=apache
copia_configuracao apache2
mkdir -p "$work/apache-estado/socks" "$work/apache2-a2enmod"  # as apache2ctl makes them: its CGI daemon's socket
if [[ $(id -u) == 0 ]]; then chown www-data: "$work/apache-estado/socks"; fi
port=80
configura_apache
comandos "apache commands"
inicia apache configura_apache apache
confere_instalacao
para_servidor
