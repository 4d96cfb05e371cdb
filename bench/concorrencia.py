#!/usr/bin/env python3
"""Writers do not wait for readers: while the slowest report of the catalogue runs over a year of the scale
database, another user's cash entry is timed.

    bench/concorrencia.py BINARY [--pasta DIR] [--relatorios 0,1,3,...]

Builds (or reuses) a demo installation in DIR (default build/bench-concorrencia) filled by
tools/gerar_escala.py, runs each report alone over the last year printing all its rows (NAOPAGINAR), then
runs the slowest one again and, 0.2 s after it started, records a cash entry as another user; prints both
times and whether the report was still running when the entry was recorded.
"""
import argparse
import datetime
import os
import re
import subprocess
import sys
import time
import urllib.parse

TOPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def pede(binario, raiz, caminho, campos, saida=subprocess.PIPE):
    corpo = urllib.parse.urlencode(campos).encode("utf-8")
    ambiente = {"TARVEX_ROOT": raiz, "REQUEST_METHOD": "POST", "PATH_INFO": caminho, "SCRIPT_NAME": "/cgi-bin/tarvex",
                "HTTP_HOST": "localhost", "CONTENT_TYPE": "application/x-www-form-urlencoded",
                "CONTENT_LENGTH": str(len(corpo)), "PATH": os.environ.get("PATH", "")}
    return subprocess.Popen([binario], env=ambiente, stdin=subprocess.PIPE, stdout=saida), corpo


def executa(binario, raiz, caminho, campos):
    processo, corpo = pede(binario, raiz, caminho, campos)
    saida, _ = processo.communicate(corpo)
    return saida.decode("utf-8", "replace")


def entra(binario, raiz, nome, senha):
    pagina = executa(binario, raiz, "/logausuario", {"NOME": nome, "SAZUN": senha})
    achado = re.search(r'NAME="VALIDADOR" VALUE="(\d{30})"', pagina)
    if not achado:
        sys.exit("login de %s falhou" % nome)
    return achado.group(1)


def cronometra(binario, raiz, caminho, campos):
    inicio = time.monotonic()
    pagina = executa(binario, raiz, caminho, campos)
    return time.monotonic() - inicio, pagina


def main():
    args = argparse.ArgumentParser()
    args.add_argument("binario")
    args.add_argument("--pasta", default=os.path.join(TOPO, "build", "bench-concorrencia"))
    args.add_argument("--relatorios", default="0,1,2,3,4,5,6,7,8,9,10,11,12,13")
    opcoes = args.parse_args()
    raiz = os.path.abspath(opcoes.pasta)
    banco = os.path.join(raiz, "tarvex", "tarvex.db")
    if not os.path.exists(banco):
        subprocess.run([os.path.join(TOPO, "scripts", "demo-root"), raiz], check=True, stdout=subprocess.DEVNULL)
        subprocess.run([sys.executable, os.path.join(TOPO, "tools", "gerar_escala.py"), banco], check=True)
    binario = os.path.abspath(opcoes.binario)
    hoje = datetime.date.today()
    periodo = {"DATAINICIAL": (hoje - datetime.timedelta(days=365)).strftime("%d/%m/%Y"),
               "DATAFINAL": hoje.strftime("%d/%m/%Y"), "NAOPAGINAR": "1"}
    leitor, escritor = entra(binario, raiz, "ADMIN", "123456"), entra(binario, raiz, "MARIA", "222222")

    tempos = {}
    for codigo in opcoes.relatorios.split(","):
        campos = dict(periodo, VALIDADOR=leitor, CODRELAT=codigo)
        tempos[codigo] = cronometra(binario, raiz, "/Consulta", campos)[0]
        print("relatório %3s sozinho: %7.0f ms" % (codigo, tempos[codigo] * 1000))
    pior = max(tempos, key=tempos.get)

    lancamento = {"VALIDADOR": escritor, "GRAVAR": "1", "DATA": hoje.strftime("%d/%m/%Y"), "HISTORICO": "Teste",
                  "VALOR": "1,00", "LKCX2": "1", "LKCX3": "1"}
    relatorio, corpo = pede(binario, raiz, "/Consulta", dict(periodo, VALIDADOR=leitor, CODRELAT=pior),
                            subprocess.DEVNULL)
    inicio = time.monotonic()
    relatorio.stdin.write(corpo)
    relatorio.stdin.close()
    time.sleep(0.2)
    duracao, pagina = cronometra(binario, raiz, "/CaixaLanc", lancamento)
    if "O lançamento foi gravado" not in pagina:
        sys.exit("o lançamento não foi gravado:\n" + pagina[-600:])
    ainda = relatorio.poll() is None
    relatorio.wait()
    print("relatório %s (%.0f ms) em curso: lançamento de caixa em %.0f ms%s"
          % (pior, (time.monotonic() - inicio) * 1000, duracao * 1000,
             "" if ainda else " (o relatório terminou antes)"))


if __name__ == "__main__":
    main()
