#!/usr/bin/env python3
"""SMTP server for tests and the demo: keeps every message it receives, decoded, in a folder.

    servidor_smtp.py PASTA [--usuario U --senha S] [--certificado CERT --chave KEY]

Listens on 127.0.0.1 on a port the system picks and prints that port on the first line of its output.
With a user it requires a login with that user and password; with a certificate it offers STARTTLS and
refuses mail before it. A message a strict reader finds fault with is refused (550, the faults in the reply): one
that Python's strict e-mail policy cannot read or finds a defect in, one without a Message-ID, a header line holding
an encoded word past 76 characters, no plain-text body or one that is HTML. Each message it accepts becomes a folder
PASTA/msgNNN, numbered after those already there, holding:
  envelope.txt    the sender of the envelope, then one recipient per line
  cabecalhos.txt  Message-ID, From, Sender, Reply-To, To, Subject and X-Mailer, decoded ("Name: value")
  estrutura.txt   one line per MIME part, indented by depth: type, disposition, file name, the charset of a file,
                  content id
  texto.txt, html.html   the first plain-text and HTML bodies
  anexos/NOME     every part with a file name, decoded
  mensagem.eml    the message as received
"""
import argparse
import asyncio
import email
import email.policy
import itertools
import logging
import os
import re
import ssl
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

CABECALHOS = ("Message-ID", "From", "Sender", "Reply-To", "To", "Subject", "X-Mailer")


def grava(caminho, conteudo):
    with open(caminho, "wb") as arquivo:
        arquivo.write(conteudo if isinstance(conteudo, bytes) else conteudo.encode("utf-8"))


def estrutura(parte, nivel=0):
    linha = "  " * nivel + parte.get_content_type()
    if parte.get_content_disposition():
        linha += " " + parte.get_content_disposition()
    if parte.get_filename():
        linha += " " + parte.get_filename()
        if parte.get_param("charset"):
            linha += " charset=" + parte.get_param("charset")
    if parte["Content-ID"]:
        linha += " cid=" + parte["Content-ID"]
    linhas = [linha]
    if parte.is_multipart():
        for filha in parte.iter_parts():
            linhas += estrutura(filha, nivel + 1)
    return linhas


def corpo(mensagem, tipo):
    """The first body of type text/TIPO that is no attachment, or None."""
    return next((p for p in mensagem.walk() if p.get_content_type() == "text/" + tipo
                 and p.get_content_disposition() is None), None)


def faltas(bruta):
    """What a strict reader finds wrong in the message as received; empty when nothing."""
    try:
        mensagem = email.message_from_bytes(bruta, policy=email.policy.strict)
        achadas = ["%s: %s" % (nome, defeito.__class__.__name__)
                   for nome, valor in mensagem.items() for defeito in getattr(valor, "defects", ())]
        texto = corpo(mensagem, "plain")
        texto = texto.get_content() if texto is not None else None
    except Exception as erro:  # the strict policy raises the first defect it meets
        return ["ilegível: %s %s" % (erro.__class__.__name__, erro)]
    if not mensagem["Message-ID"]:
        achadas.append("sem Message-ID")
    for linha in bruta.split(b"\r\n\r\n", 1)[0].split(b"\n"):
        if b"=?" in linha and len(linha.rstrip(b"\r")) > 76:
            achadas.append("linha de %d caracteres" % len(linha.rstrip(b"\r")))
    if texto is None:
        achadas.append("sem texto simples")
    elif re.search(r"<\s*(html|body|p|br|table)\b", texto, re.IGNORECASE):
        achadas.append("texto simples em HTML")
    return achadas


class Guarda:
    def __init__(self, pasta):
        self.pasta = pasta
        guardadas = [int(nome[3:]) for nome in os.listdir(pasta) if nome.startswith("msg") and nome[3:].isdigit()]
        self.numeros = itertools.count(max(guardadas, default=0) + 1)

    async def handle_DATA(self, server, session, envelope):
        achadas = faltas(envelope.original_content)
        if achadas:
            return "550 5.6.0 " + "; ".join(achadas)[:400]
        destino = os.path.join(self.pasta, "msg%03d" % next(self.numeros))
        os.makedirs(os.path.join(destino, "anexos"))
        mensagem = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
        grava(os.path.join(destino, "mensagem.eml"), envelope.original_content)
        grava(os.path.join(destino, "envelope.txt"), "\n".join([envelope.mail_from] + envelope.rcpt_tos) + "\n")
        grava(os.path.join(destino, "cabecalhos.txt"),
              "".join("%s: %s\n" % (nome, mensagem[nome]) for nome in CABECALHOS if mensagem[nome] is not None))
        grava(os.path.join(destino, "estrutura.txt"), "\n".join(estrutura(mensagem)) + "\n")
        for tipo, arquivo in (("plain", "texto.txt"), ("html", "html.html")):
            parte = corpo(mensagem, tipo)
            if parte is not None:
                grava(os.path.join(destino, arquivo), parte.get_content())
        for parte in mensagem.walk():
            if parte.get_filename():
                grava(os.path.join(destino, "anexos", os.path.basename(parte.get_filename())),
                      parte.get_payload(decode=True))
        return "250 OK"


def main():
    argumentos = argparse.ArgumentParser()
    argumentos.add_argument("pasta")
    argumentos.add_argument("--usuario")
    argumentos.add_argument("--senha")
    argumentos.add_argument("--certificado")
    argumentos.add_argument("--chave")
    opcoes = argumentos.parse_args()
    logging.disable(logging.CRITICAL)  # refused handshakes are part of the tests
    warnings.simplefilter("ignore")  # a login without TLS is what the plain tests ask for

    contexto = None
    if opcoes.certificado:
        contexto = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        contexto.load_cert_chain(opcoes.certificado, opcoes.chave)

    def autentica(servidor, sessao, envelope, mecanismo, dados):
        certo = (isinstance(dados, LoginPassword) and dados.login.decode() == opcoes.usuario
                 and dados.password.decode() == opcoes.senha)
        return AuthResult(success=certo, handled=False)

    guarda = Guarda(opcoes.pasta)

    def novo_servidor():
        return SMTP(guarda, hostname="localhost", tls_context=contexto, require_starttls=contexto is not None,
                    authenticator=autentica if opcoes.usuario else None, auth_required=bool(opcoes.usuario),
                    auth_require_tls=contexto is not None)

    async def serve():
        servidor = await asyncio.get_running_loop().create_server(novo_servidor, host="127.0.0.1", port=0)
        print(servidor.sockets[0].getsockname()[1], flush=True)
        await servidor.serve_forever()

    asyncio.run(serve())


if __name__ == "__main__":
    main()
