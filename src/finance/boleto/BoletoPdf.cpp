// The slip drawn with libharu: positions in millimetres from the page's top left corner, texts in the standard
// Helvetica fonts with the Windows-1252 encoding (which holds every Portuguese letter).
#include "finance/boleto/BoletoPdf.h"

#include <hpdf.h>
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "finance/boleto/Intercalado25.h"
#include "pages/Rotinas.h"
#include "platform/Text.h"

namespace tarvex::boleto {
namespace {

// 72 points to the inch and 25.4 mm to the inch, so 1 mm is about 2.835 points; every position
// below is in mm and is multiplied by this only when it is handed to libharu.
constexpr double kPontosPorMm = 72.0 / 25.4;
// The height of an A4 page in mm, used to turn distances from the top into libharu's distances
// from the bottom.
constexpr double kAlturaPagina = 297.0;
// A 12 mm margin and 186 mm of width put the right edge at 198 mm, which leaves 12 mm on the right
// of the 210 mm A4 page.
constexpr double kEsquerda = 12.0, kLargura = 186.0, kDireita = kEsquerda + kLargura;
constexpr double kColunaDireita = 46.0;  // the right column of the compensation slip
// For the 44 digits of a barcode the symbol is 4 units of start, 22 pairs of 18 units and 5 units
// of stop, 405 units in all, so at 0.25 mm it is 101.25 mm wide.
constexpr double kModuloBarras = 0.25;   // narrow element of the barcode, mm
constexpr double kAlturaBarras = 13.0;

// UTF-8 to Windows-1252; a character the encoding lacks becomes its closest form or "?".
std::string Win1252(const std::string& utf8) {
  iconv_t conversor = iconv_open("WINDOWS-1252//TRANSLIT", "UTF-8");
  // When the conversion cannot be opened, the UTF-8 bytes are returned unchanged.
  if (conversor == reinterpret_cast<iconv_t>(-1)) return utf8;
  std::string saida(utf8.size() * 2 + 4, '\0');
  char* entrada = const_cast<char*>(utf8.data());
  char* destino = saida.data();
  std::size_t restaEntrada = utf8.size(), restaSaida = saida.size();
  // iconv returns -1 at a byte it cannot convert. That byte is written as one '?' and skipped, and
  // the loop resumes. A character whose bytes all fail in turn therefore leaves one '?' for each
  // of its bytes.
  while (restaEntrada > 0 && iconv(conversor, &entrada, &restaEntrada, &destino, &restaSaida) == static_cast<std::size_t>(-1)) {
    // With no room left in the output the loop stops and keeps what was already converted.
    if (restaSaida == 0) break;
    *destino++ = '?';  // a byte that is not UTF-8, or a character with no form in the encoding
    --restaSaida;
    ++entrada;
    --restaEntrada;
  }
  iconv_close(conversor);
  // Cuts the buffer down to the bytes that were actually written.
  saida.resize(saida.size() - restaSaida);
  return saida;
}

// The first error libharu reported; later calls on the document are then checked once, before saving.
struct Erro {
  HPDF_STATUS codigo = HPDF_OK, detalhe = 0;
};

// Registered with HPDF_New, this is called for each libharu error. Only the first one is kept, so
// the message that is finally thrown names the original failure.
void RegistraErro(HPDF_STATUS codigo, HPDF_STATUS detalhe, void* dados) {
  auto* erro = static_cast<Erro*>(dados);
  if (erro->codigo == HPDF_OK) *erro = {codigo, detalhe};
}

enum class Alinha { kEsquerda, kDireita, kCentro };

// One page, drawn in millimetres from its top left corner.
class Folha {
 public:
  // WinAnsiEncoding matches the Windows-1252 bytes that Win1252 produces for every text drawn on
  // the page.
  Folha(HPDF_Doc pdf, HPDF_Page pagina)
      : pagina_(pagina),
        normal_(HPDF_GetFont(pdf, "Helvetica", "WinAnsiEncoding")),
        negrito_(HPDF_GetFont(pdf, "Helvetica-Bold", "WinAnsiEncoding")) {}

  // A text whose baseline is at `y`; with kDireita `x` is where it ends, with kCentro its middle.
  void Texto(double x, double y, double tamanho, const std::string& texto, bool negrito = false,
             Alinha alinha = Alinha::kEsquerda) {
    // The text is converted before it is measured, so the width is that of the bytes actually
    // drawn.
    const std::string win = Win1252(texto);
    HPDF_Page_SetFontAndSize(pagina_, negrito ? negrito_ : normal_, static_cast<HPDF_REAL>(tamanho));
    double px = x * kPontosPorMm;
    const double largura = HPDF_Page_TextWidth(pagina_, win.c_str());
    // The width is in points, as is px. A text 20 points wide that is right-aligned at 198 mm
    // starts 20 points to the left of 561.3 points.
    if (alinha == Alinha::kDireita) px -= largura;
    if (alinha == Alinha::kCentro) px -= largura / 2;
    HPDF_Page_BeginText(pagina_);
    HPDF_Page_TextOut(pagina_, static_cast<HPDF_REAL>(px), Y(y), win.c_str());
    HPDF_Page_EndText(pagina_);
  }

  // The text broken into lines of at most `largura` mm at the font size.
  std::vector<std::string> Quebra(const std::string& texto, double tamanho, double largura) {
    // Lines are always measured in the regular font, which is the font Instrucoes draws them in.
    HPDF_Page_SetFontAndSize(pagina_, normal_, static_cast<HPDF_REAL>(tamanho));
    std::vector<std::string> linhas;
    std::istringstream palavras(texto);
    std::string palavra, linha;
    // Words are split on whitespace, so runs of blanks collapse to one. A single word wider than
    // `largura` stays whole on a line of its own, because the first word of a line is never
    // tested.
    while (palavras >> palavra) {
      const std::string tentativa = linha.empty() ? palavra : linha + " " + palavra;
      if (!linha.empty() && HPDF_Page_TextWidth(pagina_, Win1252(tentativa).c_str()) > largura * kPontosPorMm) {
        linhas.push_back(linha);
        linha = palavra;
      } else {
        linha = tentativa;
      }
    }
    if (!linha.empty()) linhas.push_back(linha);
    return linhas;
  }

  void Linha(double x1, double y1, double x2, double y2, double espessura = 0.5) {
    HPDF_Page_SetLineWidth(pagina_, static_cast<HPDF_REAL>(espessura));
    HPDF_Page_MoveTo(pagina_, static_cast<HPDF_REAL>(x1 * kPontosPorMm), Y(y1));
    HPDF_Page_LineTo(pagina_, static_cast<HPDF_REAL>(x2 * kPontosPorMm), Y(y2));
    HPDF_Page_Stroke(pagina_);
  }

  void Tracejada(double x1, double x2, double y) {
    // The dash pattern is 3 points drawn and 2 points blank.
    const HPDF_UINT16 traco[] = {3, 2};
    HPDF_Page_SetDash(pagina_, traco, 2, 0);
    Linha(x1, y, x2, y);
    // The dash is reset so that lines drawn later are solid.
    HPDF_Page_SetDash(pagina_, nullptr, 0, 0);
  }

  void Retangulo(double x, double y, double largura, double altura) {
    // libharu places a rectangle by its lower left corner, so the bottom edge, y + altura measured
    // from the top, is flipped.
    HPDF_Page_Rectangle(pagina_, static_cast<HPDF_REAL>(x * kPontosPorMm), Y(y + altura),
                        static_cast<HPDF_REAL>(largura * kPontosPorMm), static_cast<HPDF_REAL>(altura * kPontosPorMm));
  }
  // Fills every rectangle added since the last fill, so Barras draws all of its bars with a single
  // fill.
  void Preenche() { HPDF_Page_Fill(pagina_); }

  // The picture fitted inside the box, keeping its proportions.
  void Imagem(HPDF_Image imagem, double x, double y, double largura, double altura) {
    const double w = HPDF_Image_GetWidth(imagem), h = HPDF_Image_GetHeight(imagem);
    if (w <= 0 || h <= 0) return;
    // The smaller of the two scales keeps the proportions. A 400 × 100 picture in a 40 × 9 box
    // gets min(0.1, 0.09) = 0.09 mm per pixel and is drawn 36 × 9 mm.
    const double escala = std::min(largura / w, altura / h);
    HPDF_Page_DrawImage(pagina_, imagem, static_cast<HPDF_REAL>(x * kPontosPorMm), Y(y + h * escala),
                        static_cast<HPDF_REAL>(w * escala * kPontosPorMm), static_cast<HPDF_REAL>(h * escala * kPontosPorMm));
  }

 private:
  // Turns mm from the top into points from the bottom: y = 0 gives 841.9 points, the top of the
  // page.
  static HPDF_REAL Y(double y) { return static_cast<HPDF_REAL>((kAlturaPagina - y) * kPontosPorMm); }
  HPDF_Page pagina_;
  HPDF_Font normal_, negrito_;
};

std::string Moeda(Currency valor) { return pages::FormataNumero(valor, 2, true); }

// A picture that does not load leaves the bank's name: its error is forgotten, by libharu and in `erro`.
HPDF_Image CarregaLogo(HPDF_Doc pdf, const std::filesystem::path& logo, Erro& erro) {
  // An empty path means no logo, and the bank's name is drawn instead.
  if (logo.empty()) return nullptr;
  const Erro antes = erro;
  // The extension is compared in lower case, so ".PNG" loads too. Any extension other than png,
  // jpg or jpeg leaves the image null.
  const std::string extensao = platform::AsciiLower(logo.extension().string());
  HPDF_Image imagem = nullptr;
  if (extensao == ".png") imagem = HPDF_LoadPngImageFromFile(pdf, logo.c_str());
  if (extensao == ".jpg" || extensao == ".jpeg") imagem = HPDF_LoadJpegImageFromFile(pdf, logo.c_str());
  if (!imagem) {
    HPDF_ResetError(pdf);
    // A failed load has already reached RegistraErro, so the earlier state is restored. Otherwise
    // GravaPdf would refuse to save a page that only lacks its logo.
    erro = antes;
  }
  return imagem;
}

// The slip's parts: each draws below a top edge given in millimetres.
class Desenho {
 public:
  // Only references are kept, so the page, the slip and its codes must outlive the drawing; in
  // GravaPdf they are all locals of the same call.
  Desenho(Folha& f, const Boleto& b, const Codigos& c, HPDF_Image logo) : f_(f), b_(b), c_(c), logo_(logo) {}

  void Recibo(double y) {
    Cabecalho(y, "Recibo do Pagador", true);
    const Titulo& t = b_.titulo;
    // Starting from y = 12, the header ends at 22 and the four 9 mm rows end at 58. The
    // authentication text sits at 62, above the cut at 78.
    y += 10;
    // The widths of every row add up to kLargura: here 100 + 40 + 46 = 186.
    Linha(y, 9, {{100, "Beneficiário", b_.beneficiario.nome}, {40, "CPF/CNPJ", b_.beneficiario.cnpj},
                 {kColunaDireita, "Vencimento", t.vencimento.ToBrazilian(), true}});
    y += 9;
    Linha(y, 9, {{60, "Agência/Código do Beneficiário", c_.agenciaCodigo}, {40, "Nosso número", c_.nossoNumero},
                 {40, "Nº do documento", t.numeroDocumento}, {kColunaDireita, "Valor do documento", Moeda(t.valor), true}});
    y += 9;
    Linha(y, 9, {{kLargura, "Endereço do Beneficiário", b_.beneficiario.endereco}});
    y += 9;
    Linha(y, 9, {{kLargura - kColunaDireita, "Pagador", t.pagador.nome}, {kColunaDireita, "(=) Valor cobrado", "", true}});
    f_.Texto(kDireita, y + 13, 6, "Autenticação mecânica", false, Alinha::kDireita);
  }

  void Corte(double y) {
    f_.Texto(kDireita, y - 1.5, 5.5, "Corte na linha pontilhada", false, Alinha::kDireita);
    f_.Tracejada(kEsquerda, kDireita, y);
  }

  void Ficha(double y) {
    Cabecalho(y, c_.linhaDigitavel, false);
    const Titulo& t = b_.titulo;
    const Beneficiario& ben = b_.beneficiario;
    // The left part is 140 mm wide, and the right column of 46 mm lines up with the right column
    // of each row.
    const double esquerda = kLargura - kColunaDireita;
    y += 10;
    Linha(y, 9, {{esquerda, "Local de pagamento", t.localPagamento},
                 {kColunaDireita, "Vencimento", t.vencimento.ToBrazilian(), true}});
    y += 9;
    Linha(y, 12, {{esquerda, "Beneficiário", ben.nome + (ben.cnpj.empty() ? "" : " - CNPJ " + ben.cnpj)},
                  {kColunaDireita, "Agência/Código do Beneficiário", c_.agenciaCodigo, true}});
    f_.Texto(kEsquerda + 1, y + 11, 7, ben.endereco);
    // This row is 12 mm high rather than 9 so that the beneficiary's address fits under its name
    // at y + 11.
    y += 12;
    // 26 + 34 + 22 + 14 + 44 + 46 = 186.
    Linha(y, 9, {{26, "Data do documento", t.dataDocumento.ToBrazilian()}, {34, "Nº do documento", t.numeroDocumento},
                 {22, "Espécie doc.", t.especieDocumento}, {14, "Aceite", t.aceite},
                 {44, "Data processamento", t.dataProcessamento.ToBrazilian()},
                 {kColunaDireita, "Nosso número", c_.nossoNumero, true}});
    y += 9;
    Linha(y, 9, {{26, "Uso do banco", ""}, {20, "Carteira", ben.carteira}, {16, "Espécie", "R$"},
                 {34, "Quantidade", ""}, {44, "(x) Valor", ""}, {kColunaDireita, "(=) Valor do documento", Moeda(t.valor), true}});
    y += 9;
    Instrucoes(y, esquerda);
    // Starting from y = 86, the rows end at 135 and the instructions at 175. The payer's box ends
    // at 191, and the barcode runs from 193 to 206.
    y += 40;
    PagadorFicha(y);
    y += 16;
    f_.Linha(kEsquerda, y, kDireita, y);
    f_.Texto(kDireita, y + 3.5, 6, "Autenticação mecânica - Ficha de Compensação", true, Alinha::kDireita);
    // The barcode is drawn 2 mm below the closing line.
    Barras(kEsquerda, y + 2);
  }

 private:
  struct Campo {
    double largura;
    std::string rotulo, valor;
    bool direita = false;
  };

  // The bank's logo or name, its code and the title, over a thick line.
  void Cabecalho(double y, const std::string& titulo, bool tituloPequeno) {
    // A logo is fitted into a 40 × 9 mm box; without one, the bank's name is printed in bold
    // instead.
    if (logo_) f_.Imagem(logo_, kEsquerda, y + 0.5, 40, 9);
    else f_.Texto(kEsquerda, y + 8, 10, b_.beneficiario.nomeBanco, true);
    f_.Linha(kEsquerda + 42, y + 2, kEsquerda + 42, y + 10, 1.2);
    f_.Linha(kEsquerda + 62, y + 2, kEsquerda + 62, y + 10, 1.2);
    // The bank's code is centred at 52 mm, midway between the two thick bars at 42 mm and 62 mm.
    f_.Texto(kEsquerda + 52, y + 8, 13, CodigoBanco(b_.beneficiario.banco), true, Alinha::kCentro);
    f_.Texto(kDireita, y + 8, tituloPequeno ? 10 : 10.5, titulo, true, Alinha::kDireita);
    f_.Linha(kEsquerda, y + 10, kDireita, y + 10, 1.2);
  }

  // A row of labelled boxes from the left margin, closed by a line under it.
  void Linha(double y, double altura, const std::vector<Campo>& campos) {
    double x = kEsquerda;
    for (const Campo& campo : campos) {
      // Each box except the first is separated from the one before by a vertical line. The line
      // closing the row always runs to the right edge, whatever the widths add up to.
      if (x > kEsquerda) f_.Linha(x, y, x, y + altura);
      f_.Texto(x + 1, y + 2.4, 5.5, campo.rotulo);
      if (campo.direita) f_.Texto(x + campo.largura - 1, y + 7, 8.5, campo.valor, true, Alinha::kDireita);
      else f_.Texto(x + 1, y + 7, 8.5, campo.valor);
      x += campo.largura;
    }
    f_.Linha(kEsquerda, y + altura, kDireita, y + altura);
  }

  void Instrucoes(double y, double largura) {
    constexpr double kAltura = 40, kCaixa = 8;
    f_.Texto(kEsquerda + 1, y + 2.4, 5.5, "Instruções (texto de responsabilidade do beneficiário)");
    std::vector<std::string> linhas;
    for (const std::string& paragrafo : b_.titulo.mensagem)
      for (std::string& linha : f_.Quebra(paragrafo, 8, largura - 2)) linhas.push_back(std::move(linha));
    // Lines are drawn 3.4 mm apart from 6.5 mm below the top, and only while their baseline stays
    // more than 1 mm above the bottom of the 40 mm box. That allows ten lines (6.5 to 37.1); any
    // further lines are dropped.
    double base = y + 6.5;
    for (std::size_t i = 0; i < linhas.size() && base < y + kAltura - 1; ++i, base += 3.4)
      f_.Texto(kEsquerda + 1, base, 8, linhas[i]);
    const double x = kEsquerda + largura;
    f_.Linha(x, y, x, y + kAltura);
    const char* caixas[] = {"(-) Desconto / Abatimento", "(-) Outras deduções", "(+) Mora / Multa",
                            "(+) Outros acréscimos", "(=) Valor cobrado"};
    // Five boxes of 8 mm fill the right column, which is exactly the 40 mm height of the
    // instructions.
    for (int i = 0; i < 5; ++i) {
      f_.Texto(x + 1, y + i * kCaixa + 2.4, 5.5, caixas[i]);
      f_.Linha(x, y + (i + 1) * kCaixa, kDireita, y + (i + 1) * kCaixa);
    }
  }

  void PagadorFicha(double y) {
    const Pagador& p = b_.titulo.pagador;
    f_.Texto(kEsquerda + 1, y + 2.4, 5.5, "Pagador");
    f_.Texto(kEsquerda + 12, y + 3.5, 8.5, p.nome + (p.documento.empty() ? "" : " - CPF/CNPJ: " + p.documento), true);
    f_.Texto(kEsquerda + 12, y + 7.5, 8, p.endereco);
    std::string cidade = p.bairro;
    // Separators are written only between parts that are present. For example, an empty district
    // with the city "Campinas" and the state "SP" gives "Campinas/SP".
    if (!p.cidade.empty()) cidade += (cidade.empty() ? "" : " - ") + p.cidade + (p.uf.empty() ? "" : "/" + p.uf);
    if (!p.cep.empty()) cidade += (cidade.empty() ? "" : " - ") + std::string("CEP ") + p.cep;
    f_.Texto(kEsquerda + 12, y + 11.5, 8, cidade);
    f_.Texto(kEsquerda + 1, y + 15, 5.5, "Sacador/Avalista");
  }

  void Barras(double x, double y) {
    // The widths alternate bar and space, starting with a bar. Only bars become rectangles; a
    // space just moves x along by its width.
    for (bool barra = true; int largura : Intercalado25(c_.codigoBarras)) {
      if (barra) f_.Retangulo(x, y, largura * kModuloBarras, kAlturaBarras);
      x += largura * kModuloBarras;
      barra = !barra;
    }
    f_.Preenche();
  }

  Folha& f_;
  const Boleto& b_;
  const Codigos& c_;
  HPDF_Image logo_;
};

}  // namespace

void GravaPdf(const Boleto& boleto, const Codigos& codigos, const std::filesystem::path& logo,
              const std::filesystem::path& arquivo) {
  Erro erro;
  // The unique_ptr frees the document on every path out of this function, including the throws.
  std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, decltype(&HPDF_Free)> pdf(HPDF_New(RegistraErro, &erro), HPDF_Free);
  if (!pdf) throw std::runtime_error("Não foi possível iniciar o documento PDF.");
  HPDF_SetCompressionMode(pdf.get(), HPDF_COMP_ALL);
  HPDF_SetInfoAttr(pdf.get(), HPDF_INFO_TITLE, Win1252("Boleto " + boleto.titulo.numeroDocumento).c_str());
  HPDF_Page pagina = HPDF_AddPage(pdf.get());
  HPDF_Page_SetSize(pagina, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
  Folha folha(pdf.get(), pagina);
  // The logo is loaded before anything is drawn, and a load that fails leaves `erro` as it was.
  Desenho desenho(folha, boleto, codigos, CarregaLogo(pdf.get(), logo, erro));
  // The receipt starts at 12 mm, the cut line at 78 mm and the compensation slip at 86 mm from the
  // top.
  desenho.Recibo(12);
  desenho.Corte(78);
  desenho.Ficha(86);
  // Nothing is saved once an error has been recorded. A failure while saving also goes through
  // RegistraErro, so `erro` is tested again afterwards.
  if (erro.codigo == HPDF_OK) HPDF_SaveToFile(pdf.get(), arquivo.c_str());
  if (erro.codigo != HPDF_OK) {
    char texto[96];
    // The message carries libharu's error code in hexadecimal and its detail number.
    std::snprintf(texto, sizeof texto, "Erro ao gerar o PDF do boleto (libharu 0x%04X, %u).",
                  static_cast<unsigned>(erro.codigo), static_cast<unsigned>(erro.detalhe));
    throw std::runtime_error(texto);
  }
}

}  // namespace tarvex::boleto
