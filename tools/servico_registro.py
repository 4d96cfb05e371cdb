#!/usr/bin/env python3
"""Stand-in for the vendor's two registry web services (SOAP 1.1, document style), for tests and the demo.

    servico_registro.py DADOS.json

Listens on 127.0.0.1 on a port the system picks and prints that port on the first line of its output.
It answers POSTs to /ws2/wsCadEmpresas.asmx and /ws2/wsCadPessoas.asmx. DADOS.json holds:
  "tokens":   {"PesquisaCNPJ": "...", "PesquisaCPF": "...", "IncluiEmpresa": "...", "IncluiPessoa": "..."}
  "empresas": {"<14 digits>": {"RazaoSocial": "...", ...}}   the fields of the record Dados
  "pessoas":  {"<11 digits>": "<name in 50 characters><dd/mm/yyyy>"}
  "falhas":   {"<number>": "<fault text>"}                 answered with a SOAP fault
  "demoras":  {"<number>": <seconds>}                      answered that late
A wrong token or SOAPAction is answered with a SOAP fault.
"""
import http.server
import json
import sys
import time
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

NS = "http://tempuri.org/"
SOAP = "http://schemas.xmlsoap.org/soap/envelope/"
CAMPOS_DADOS = ("RazaoSocial", "NomeFantasia", "Logradouro", "Numero", "Complemento", "Bairro", "UF", "Cidade",
                "CEP", "Telefone", "Email", "Situacao", "InscricaoEstadual")
OPERACOES = {
    "/ws2/wsCadEmpresas.asmx": {"PesquisaCNPJ": ("TokenPesq", "CNPJ"), "IncluiEmpresa": ("Token", "CNPJ")},
    "/ws2/wsCadPessoas.asmx": {"PesquisaCPF": ("Token", "CPF"), "IncluiPessoa": ("Token", "CPF")},
}


def envelope(corpo):
    return ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="%s" '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema">'
            '<soap:Body>%s</soap:Body></soap:Envelope>' % (SOAP, corpo)).encode("utf-8")


def falha(texto):
    return envelope("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>%s</faultstring></soap:Fault>"
                    % escape(texto))


class Servico(http.server.BaseHTTPRequestHandler):
    dados = {}

    def log_message(self, *args):
        pass

    def responde(self, status, corpo):
        self.send_response(status)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(corpo)))
        self.end_headers()
        self.wfile.write(corpo)

    def do_POST(self):
        operacoes = OPERACOES.get(self.path)
        pedido = ET.fromstring(self.rfile.read(int(self.headers["Content-Length"])))
        chamada = pedido.find("{%s}Body" % SOAP)[0]
        operacao = chamada.tag.replace("{%s}" % NS, "")
        argumentos = {filho.tag.replace("{%s}" % NS, ""): filho.text or "" for filho in chamada}
        if operacoes is None or operacao not in operacoes:
            return self.responde(500, falha("Operação desconhecida: " + operacao))
        if self.headers.get("SOAPAction") != '"%s%s"' % (NS, operacao):
            return self.responde(500, falha("SOAPAction inválida"))
        campo_token, campo_numero = operacoes[operacao]
        if argumentos.get(campo_token) != self.dados.get("tokens", {}).get(operacao):
            return self.responde(500, falha("Token inválido"))
        numero = argumentos.get(campo_numero, "")
        if numero in self.dados.get("falhas", {}):
            return self.responde(500, falha(self.dados["falhas"][numero]))
        time.sleep(self.dados.get("demoras", {}).get(numero, 0))
        if operacao == "PesquisaCNPJ":
            empresa = self.dados.get("empresas", {}).get(numero)
            resultado = "" if empresa is None else "".join(
                "<%s>%s</%s>" % (campo, escape(empresa.get(campo, "")), campo) for campo in CAMPOS_DADOS)
        elif operacao == "PesquisaCPF":
            resultado = escape(self.dados.get("pessoas", {}).get(numero, ""))
        else:
            resultado = "1"
        self.responde(200, envelope('<%sResponse xmlns="%s"><%sResult>%s</%sResult></%sResponse>'
                                    % (operacao, NS, operacao, resultado, operacao, operacao)))


def main():
    with open(sys.argv[1], encoding="utf-8") as arquivo:
        Servico.dados = json.load(arquivo)
    servidor = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Servico)
    servidor.daemon_threads = True
    print(servidor.server_address[1], flush=True)
    servidor.serve_forever()


if __name__ == "__main__":
    main()
