// QR-code pictures with libqrencode, written as BMP files under the web root's imagens\qrcode folder.
#include "pages/QRCode.h"

#include <qrencode.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "core/Caminhos.h"
#include "core/TwMain.h"
#include "pages/Escapa.h"
#include "platform/Biblioteca.h"
#include "platform/Folders.h"
#include "platform/LogFile.h"

namespace tarvex {
namespace pages {
namespace {

// libqrencode, loaded on first use: only the pages that draw a QR code need it.
struct QRencodeApi {
  // Each pointer has exactly the type of the library's own declaration, so the loaded functions
  // are called with their declared signatures.
  decltype(&::QRcode_encodeData) encodeData;
  decltype(&::QRcode_free) free;
};

// Both statics are set up once, on the first call. The library object is declared first, so it is
// already loaded when the lambda looks up the two functions. Later calls reuse the same table.
const QRencodeApi& QRencode() {
  static const platform::Biblioteca biblioteca("libqrencode.so.4");
  static const QRencodeApi api = [] {
    QRencodeApi funcoes{};
    biblioteca.Carrega("QRcode_encodeData", funcoes.encodeData);
    biblioteca.Carrega("QRcode_free", funcoes.free);
    return funcoes;
  }();
  return api;
}

// Lets std::unique_ptr hand the encoded symbol back to the library's own free function instead of
// delete.
struct QRcodeDeleter {
  void operator()(QRcode* codigo) const { QRencode().free(codigo); }
};

// One white module on every side, so a code 21 modules wide becomes a picture 23 pixels wide.
constexpr int kZonaQuieta = 1;
constexpr std::string_view kBOM = "\xEF\xBB\xBF";

// Writes the low byte first, as the BMP header fields expect: 0x0118 is written as 0x18, 0x01.
void Escreve16(std::string& saida, std::uint16_t valor) {
  saida += static_cast<char>(valor & 0xFF);
  saida += static_cast<char>(valor >> 8);
}

void Escreve32(std::string& saida, std::uint32_t valor) {
  for (int i = 0; i < 4; ++i) saida += static_cast<char>(valor >> (8 * i) & 0xFF);
}

// A file name of the caller, kept inside the QR folder.
void VerificaNomeArquivo(const std::string& nome) {
  if (nome.empty() || nome == "." || nome == ".." || nome.find_first_of("/\\") != std::string::npos ||
      nome.find('\0') != std::string::npos)
    throw std::invalid_argument("Nome de arquivo inválido para o QR code: " + nome);
}

}  // namespace

// The optional mark goes before the text's bytes. Version 0 lets the library pick the smallest
// symbol that holds the data.
Bitmap GeraBitmapQRCode(std::string_view texto, CodificacaoQR codificacao) {
  std::string dados = (codificacao == CodificacaoQR::UTF8BOM ? std::string(kBOM) : std::string()) + std::string(texto);
  std::unique_ptr<QRcode, QRcodeDeleter> codigo(QRencode().encodeData(
      static_cast<int>(dados.size()), reinterpret_cast<const unsigned char*>(dados.data()), 0, QR_ECLEVEL_L));
  // A null symbol from the library becomes an exception carrying errno's text.
  if (!codigo) throw std::runtime_error(std::string("Não foi possível gerar o QR code: ") + std::strerror(errno));
  Bitmap imagem;
  imagem.largura = imagem.altura = codigo->width + 2 * kZonaQuieta;
  imagem.pretos.assign(static_cast<std::size_t>(imagem.largura * imagem.altura), false);
  // Only a module whose low bit is set is drawn black. It is shifted right and down by the quiet
  // zone; every other pixel stays white.
  for (int y = 0; y < codigo->width; ++y)
    for (int x = 0; x < codigo->width; ++x)
      if (codigo->data[y * codigo->width + x] & 1)
        imagem.pretos[static_cast<std::size_t>((y + kZonaQuieta) * imagem.largura + x + kZonaQuieta)] = true;
  return imagem;
}

std::string BMP(const Bitmap& imagem) {
  constexpr std::uint32_t kCabecalhos = 14 + 40;
  // Each row takes 3 bytes per pixel, rounded up to a multiple of 4. A width of 23 gives 69 bytes,
  // padded to 72.
  auto bytesLinha = static_cast<std::uint32_t>((imagem.largura * 3 + 3) / 4 * 4);  // rows end on 4 bytes
  std::uint32_t tamanhoPixels = bytesLinha * static_cast<std::uint32_t>(imagem.altura);
  std::string saida = "BM";
  Escreve32(saida, kCabecalhos + tamanhoPixels);
  Escreve32(saida, 0);
  Escreve32(saida, kCabecalhos);
  Escreve32(saida, 40);
  Escreve32(saida, static_cast<std::uint32_t>(imagem.largura));
  Escreve32(saida, static_cast<std::uint32_t>(imagem.altura));  // positive: rows stored from the bottom
  Escreve16(saida, 1);
  Escreve16(saida, 24);
  // The remaining six info-header fields: only the second, the pixel data size, is non-zero;
  // compression, resolutions and colour counts are 0.
  for (int i = 0; i < 6; ++i) Escreve32(saida, i == 1 ? tamanhoPixels : 0);
  // The bitmap's top row is written last, because the positive height makes the file store rows
  // bottom-up.
  for (int y = imagem.altura - 1; y >= 0; --y) {
    std::string linha;
    for (int x = 0; x < imagem.largura; ++x) linha.append(3, imagem.Preto(x, y) ? '\x00' : '\xFF');
    linha.resize(bytesLinha, '\0');
    saida += linha;
  }
  return saida;
}

}  // namespace pages

std::string TwMain::ImagemQRCode(const std::string& texto, const std::string& nomeArquivo, int largura, int altura) {
  // The name is checked first, so a rejected name throws before any folder or file is touched.
  pages::VerificaNomeArquivo(nomeArquivo);
  std::filesystem::path pasta = platform::MapPath(std::string(caminhos::kRaizWeb) + "imagens\\qrcode");
  std::string arquivo = nomeArquivo + ".bmp";
  std::filesystem::create_directories(pasta);
  // The new picture replaces an older one of the same name at once.
  platform::ReplaceFile(pasta / arquivo, pages::BMP(pages::GeraBitmapQRCode(texto, pages::CodificacaoQR::UTF8BOM)));
  std::string tamanho;
  // Width and height attributes are written only when both are positive; otherwise the browser
  // uses the picture's own size.
  if (largura > 0 && altura > 0)
    tamanho = " width=\"" + std::to_string(largura) + "\" height=\"" + std::to_string(altura) + "\"";
  return "<P><img src=\"" + pages::EscapaAtributo(URLBase + "/imagens/qrcode/" + arquivo) + "\"" + tamanho + "></P>";
}

}  // namespace tarvex
