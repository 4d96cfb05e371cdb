#!/usr/bin/python3
"""Draws the pictures the pages show from the web root's /imagens/ folder (Debian python3-pil), and the logos
of the demo's banks that the printed slips carry.

    desenha_imagens.py [PASTA [LOGOS]]   default: assets/imagens and assets/logos beside this folder

The files are kept in the project; run this again only to change a drawing.
"""
import math
import os
import sys

from PIL import Image, ImageDraw, ImageFont

ESCALA = 8  # drawn this many times larger, then reduced: smooth edges
FONTE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"  # fonts-dejavu-core


def tela(largura, altura, fundo=(0, 0, 0, 0)):
    imagem = Image.new("RGBA", (largura * ESCALA, altura * ESCALA), fundo)
    return imagem, ImageDraw.Draw(imagem)


def p(*valores):
    """Points of the final picture in the drawing's scale."""
    return [v * ESCALA for v in valores]


def reduz(imagem, largura, altura):
    return imagem.resize((largura, altura), Image.LANCZOS)


def grava_gif(imagem, caminho):
    """GIF keeps one transparent colour: the pixels under half opaque become it."""
    opaca = Image.new("RGB", imagem.size, (255, 255, 255))
    opaca.paste(imagem, mask=imagem.getchannel("A"))
    paleta = opaca.convert("P", palette=Image.ADAPTIVE, colors=255)
    transparente = 255
    pixels = paleta.load()
    alfa = imagem.getchannel("A").load()
    for y in range(imagem.height):
        for x in range(imagem.width):
            if alfa[x, y] < 128:
                pixels[x, y] = transparente
    paleta.save(caminho, transparency=transparente)


def grava_jpg(imagem, caminho):
    opaca = Image.new("RGB", imagem.size, (255, 255, 255))
    opaca.paste(imagem, mask=imagem.getchannel("A"))
    opaca.save(caminho, quality=92)


def ok():
    """A green disc with a white tick: confirm or open the row."""
    imagem, d = tela(16, 16)
    d.ellipse(p(0.5, 0.5, 15.5, 15.5), fill=(46, 139, 60), outline=(24, 94, 36), width=ESCALA)
    d.line(p(4, 8.5, 7, 11.5, 12, 5), fill="white", width=2 * ESCALA, joint="curve")
    return reduz(imagem, 16, 16)


def lixo():
    """A grey bin with its lid: delete the row."""
    imagem, d = tela(16, 16)
    d.rectangle(p(6, 1, 10, 3), outline=(70, 70, 70), width=ESCALA)
    d.rectangle(p(2, 3, 14, 5), fill=(110, 110, 110))
    d.polygon(p(3.5, 5, 12.5, 5, 11.5, 15, 4.5, 15), fill=(150, 150, 150), outline=(70, 70, 70))
    for x in (6, 8, 10):
        d.line(p(x, 7, x, 13), fill=(80, 80, 80), width=ESCALA)
    return reduz(imagem, 16, 16)


def edit():
    """A yellow pencil writing on a line: change the row."""
    imagem, d = tela(16, 16)
    d.line(p(1, 15, 15, 15), fill=(60, 90, 170), width=ESCALA)
    d.polygon(p(11, 1, 14.5, 4.5, 6, 13, 2.5, 9.5), fill=(240, 190, 40), outline=(150, 100, 0))
    d.polygon(p(11, 1, 14.5, 4.5, 13, 6, 9.5, 2.5), fill=(230, 120, 140))
    d.polygon(p(2.5, 9.5, 6, 13, 1.5, 14), fill=(240, 220, 180))
    d.polygon(p(1.5, 14, 3, 12.5, 1, 12), fill=(40, 40, 40))
    return reduz(imagem, 16, 16)


def imprime():
    """A printer with a sheet coming out: print the row's document."""
    imagem, d = tela(16, 16)
    d.rectangle(p(4, 1, 12, 6), fill="white", outline=(90, 90, 90), width=ESCALA)
    d.rounded_rectangle(p(1, 5, 15, 12), radius=2 * ESCALA, fill=(120, 130, 145), outline=(60, 65, 75), width=ESCALA)
    d.rectangle(p(12, 7, 13, 8), fill=(90, 220, 90))
    d.rectangle(p(4, 10, 12, 15), fill="white", outline=(90, 90, 90), width=ESCALA)
    for y in (12, 13.5):
        d.line(p(5.5, y, 10.5, y), fill=(150, 150, 150), width=ESCALA // 2)
    return reduz(imagem, 16, 16)


def desconto():
    """A red price tag with a white percent sign: the line is sold below its list price."""
    imagem, d = tela(16, 16)
    d.polygon(p(1, 8, 6, 2, 15, 2, 15, 14, 6, 14), fill=(200, 30, 30), outline=(130, 10, 10))
    d.ellipse(p(3, 7, 5, 9), fill="white")
    d.ellipse(p(7.5, 4, 10, 6.5), fill="white")
    d.ellipse(p(11, 9.5, 13.5, 12), fill="white")
    d.line(p(12.5, 4.5, 8, 11.5), fill="white", width=ESCALA * 3 // 2)
    return reduz(imagem, 16, 16)


def ver():
    """A magnifying glass: view the row's document."""
    imagem, d = tela(16, 16)
    d.line(p(9.5, 9.5, 14.5, 14.5), fill=(90, 60, 30), width=3 * ESCALA)
    d.ellipse(p(1, 1, 11, 11), fill=(200, 230, 250), outline=(60, 65, 75), width=2 * ESCALA)
    d.arc(p(3, 3, 9, 9), 180, 270, fill="white", width=ESCALA)
    return reduz(imagem, 16, 16)


def email():
    """A closed envelope: send the row's document by e-mail."""
    imagem, d = tela(16, 16)
    d.rectangle(p(1, 3.5, 15, 13), fill=(250, 245, 225), outline=(110, 100, 80), width=ESCALA)
    d.line(p(1.5, 4, 8, 9.5, 14.5, 4), fill=(110, 100, 80), width=ESCALA, joint="curve")
    return reduz(imagem, 16, 16)


def simbolo(tamanho):
    """The program's mark: a white T on a dark blue tile."""
    imagem, d = tela(tamanho, tamanho)
    d.rounded_rectangle(p(0, 0, tamanho, tamanho), radius=tamanho * ESCALA // 6, fill=(28, 52, 110))
    u = tamanho / 16
    d.rectangle(p(3 * u, 3 * u, 13 * u, 5.5 * u), fill="white")
    d.rectangle(p(6.75 * u, 3 * u, 9.25 * u, 13 * u), fill="white")
    d.rectangle(p(10 * u, 11 * u, 13 * u, 13 * u), fill=(250, 180, 40))
    return reduz(imagem, tamanho, tamanho)


def roda_dentada(tamanho):
    """A grey gear: the settings."""
    imagem, d = tela(tamanho, tamanho)
    c, raio, dente = tamanho / 2, tamanho * 0.34, tamanho * 0.14
    cor = (90, 100, 120)
    d.ellipse(p(c - raio, c - raio, c + raio, c + raio), fill=cor)
    for k in range(8):
        a = math.radians(45 * k)
        pontos = []
        for raio_ponto, desvio in ((raio - 1, -0.22), (raio + dente, -0.13), (raio + dente, 0.13), (raio - 1, 0.22)):
            pontos += p(c + raio_ponto * math.cos(a + desvio), c + raio_ponto * math.sin(a + desvio))
        d.polygon(pontos, fill=cor)
    furo = raio * 0.4
    d.ellipse(p(c - furo, c - furo, c + furo, c + furo), fill=(0, 0, 0, 0))
    return reduz(imagem, tamanho, tamanho)


def fonte(tamanho):
    try:
        return ImageFont.truetype(FONTE, tamanho)
    except OSError:
        return ImageFont.load_default()


def faixa(subtitulo, engrenagem):
    """The 700 x 225 picture under the quick menu."""
    largura, altura = 700, 225
    imagem = Image.new("RGB", (largura, altura))
    d = ImageDraw.Draw(imagem)
    for y in range(altura):  # light blue fading to white
        t = y / altura
        d.line([(0, y), (largura, y)], fill=(int(214 + 41 * t), int(228 + 27 * t), 255))
    marca = simbolo(120)
    imagem.paste(marca, (40, 52), marca)
    d.text((190, 58), "TARVEX", font=fonte(64), fill=(28, 52, 110))
    d.text((194, 136), subtitulo, font=fonte(22), fill=(70, 80, 100))
    d.line([(190, 128), (660, 128)], fill=(250, 180, 40), width=4)
    if engrenagem:
        marca = roda_dentada(56)
        imagem.paste(marca, (600, 140), marca)
    return imagem


def logo_banco(numero, nome, cor):
    """A plain badge for the demo's slips: the bank's number in a coloured square and its name."""
    largura, altura = 400, 90
    imagem = Image.new("RGB", (largura, altura), "white")
    d = ImageDraw.Draw(imagem)
    d.rounded_rectangle([4, 4, altura - 4, altura - 4], radius=12, fill=cor)
    d.text((altura / 2, altura / 2), numero, font=fonte(30), fill="white", anchor="mm")
    d.text((altura + 14, altura / 2), nome, font=fonte(34), fill=cor, anchor="lm")
    return imagem


def main():
    ativos = os.path.join(os.path.dirname(__file__), "..", "assets")
    pasta = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ativos, "imagens")
    logos = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ativos, "logos")
    os.makedirs(pasta, exist_ok=True)
    os.makedirs(logos, exist_ok=True)
    logo_banco("001", "Banco do Brasil", (20, 60, 140)).save(os.path.join(logos, "001.png"))
    logo_banco("341", "Itaú", (236, 112, 0)).save(os.path.join(logos, "341.png"))
    grava_gif(ok(), os.path.join(pasta, "ok.gif"))
    grava_gif(imprime(), os.path.join(pasta, "print.gif"))
    grava_gif(desconto(), os.path.join(pasta, "desconto.gif"))
    grava_gif(ver(), os.path.join(pasta, "ver.gif"))
    grava_gif(email(), os.path.join(pasta, "email.gif"))
    grava_jpg(lixo(), os.path.join(pasta, "lixo.jpg"))
    grava_jpg(edit(), os.path.join(pasta, "edit.jpg"))
    simbolo(32).save(os.path.join(pasta, "favicon.ico"), sizes=[(16, 16), (32, 32)])
    faixa("Menu rápido", False).save(os.path.join(pasta, "LogoMenuRapido1.jpg"), quality=90)
    faixa("Menu rápido - configuração", True).save(os.path.join(pasta, "LogoMenuRapidoCfg.jpg"), quality=90)


if __name__ == "__main__":
    main()
