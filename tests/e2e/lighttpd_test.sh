#!/usr/bin/env bash
# The program behind lighttpd, with the configuration and peers the demo uses: pages come back completed, "/"
# leads to the program, the pictures are served, registration look-ups and e-mail reach the demo's peers.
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
check "/ leads to the program" "Location: /cgi-bin/tarvex" "http://127.0.0.1:$port/"
for imagem in "$1"/assets/imagens/*; do
  check "picture ${imagem##*/} is served" "Content-Type: image/" -I "http://127.0.0.1:$port/imagens/${imagem##*/}"
done

# The page is read whole first: a grep that stops at its first match would break curl's pipe under pipefail.
login=$(curl -s -d "NOME=admin&SAZUN=123456" "$base/logausuario")
validador=$(grep -o -m1 'NAME="VALIDADOR" VALUE="[0-9]*"' <<<"$login" | grep -o '[0-9]\{30\}')
# An unpaged listing is sent as it is written, without a length: lighttpd passes it on to its end.
check "an unpaged listing arrives to its end" "</BODY></HTML>" \
  -d "VALIDADOR=$validador&DATAINICIAL=01/01/2000&DATAFINAL=31/12/2099&NAOPAGINAR=ON" "$base/Contasr"
check "registration look-up answered by the registry stub" 'VALUE="Ferragens Ipiranga Ltda"' \
  -d "VALIDADOR=$validador&CGC=45812736000100" "$base/CadastrarNovoCliente"
check "statement e-mailed through the demo's SMTP server" "O e-mail foi enviado com sucesso." \
  -d "VALIDADOR=$validador&CONTROLECLIENTE=1&ACAO=ENVIAREMAIL&EMAIL=cliente@example.com" "$base/ExtratoDetalhadoCRV"
recebido=$(cat "$work"/mail/msg001/envelope.txt "$work"/mail/msg001/cabecalhos.txt 2>&1 || true)
if [[ "$recebido" != *"cliente@example.com"*"Subject: Comercial Exemplo Ltda - Extrato do cliente"* ]]; then
  echo "FAIL: the demo's mail folder holds no statement:"
  echo "$recebido"
  exit 1
fi
echo "ok: the message is kept in the demo's mail folder"

# Bank slips: the page embeds the PDF's address, which lighttpd serves; its barcode reads back; an order's slips go
# by e-mail to the customer.
boleto=$(curl -s -d "VALIDADOR=$validador&CONTROLECR1=5" "$base/Boleto" | grep -o '<embed src="[^"]*"' | cut -d'"' -f2)
if [[ "$boleto" != "http://127.0.0.1:$port/imagens/boletos/"*"/boleto-000121-"*.pdf ]]; then
  echo "FAIL: the slip page embeds no slip: '$boleto'"
  exit 1
fi
check "the embed address returns the PDF" "Content-Type: application/pdf" "$boleto"
curl -s -o "$work/boleto.pdf" "$boleto"
pdftoppm -r 300 -gray -png -f 1 -l 1 "$work/boleto.pdf" "$work/boleto"
barras=$(zbarimg --nodbus -q --raw "$work"/boleto-1.png)
if [[ ! "$barras" =~ ^0019[0-9]{40}$ ]]; then
  echo "FAIL: the slip's barcode does not read back: '$barras'"
  exit 1
fi
echo "ok: the slip's barcode reads back ($barras)"
check "an order's slips e-mailed through the demo's SMTP server" \
  "Foi enviado um e-mail para compras@horizonteconstrutora.com.br contendo Boletos referentes ao pedido 1" \
  -d "VALIDADOR=$validador&LKEST3A=1" "$base/EnviarBoletos"
anexos=$(ls "$work"/mail/msg002/anexos)
if [[ "$anexos" != $'boleto-000121.pdf\nboleto-000122.pdf' ]]; then
  echo "FAIL: the slips' message holds: $anexos"
  exit 1
fi
echo "ok: the message holds both slips"

# A slip is kept by no cache, and lives no longer than its session: a session ended by inactivity (its last
# request, and its slip, 44 minutes old) has its slips deleted by the next request that comes, whoever makes it.
boleto=$(curl -s -d "VALIDADOR=$validador&CONTROLECR1=6" "$base/Boleto" | grep -o '<embed src="[^"]*"' | cut -d'"' -f2)
check "the slip is served with no-store" "Cache-Control: no-store" "$boleto"
check "the slip answers while its session lasts" "HTTP/1.1 200" -I "$boleto"
sqlite3 "$work/root/tarvex/tarvex.db" "update TabTARVEX set Fim=time('now','localtime','-44 minutes'), \
  DataFim=date('now','localtime','-44 minutes') where Validador='$validador'"
pasta="$work/root/inetpub/wwwroot/imagens/boletos/${boleto#*/imagens/boletos/}"
touch -d '-44 minutes' "$pasta" "${pasta%/*}"
check "a public page answers" "</BODY></HTML>" "$base/Info"
# (lighttpd may answer from its cache of the file's state for a moment after the file is deleted.)
for _ in $(seq 20); do
  [[ $(curl -s -o /dev/null -w '%{http_code}' "$boleto") == 404 ]] && break
  sleep 0.25
done
check "the slip of the session ended by inactivity is gone" "HTTP/1.1 404" -I "$boleto"
