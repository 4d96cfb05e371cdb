// QR-code pictures: the code of a text drawn one pixel per module, saved as a BMP file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvex::pages {

// Black and white pixels, rows from the top.
struct Bitmap {
  int largura = 0;
  int altura = 0;
  std::vector<bool> pretos;  // row by row
  bool Preto(int x, int y) const { return pretos[static_cast<std::size_t>(y * largura + x)]; }
};

// How the text is given to the encoder: UTF-8, or UTF-8 preceded by its byte-order mark, which tells
// readers the bytes are UTF-8.
enum class CodificacaoQR { UTF8, UTF8BOM };

// The QR code of the text (error correction level L, byte mode), one pixel per module, with a quiet
// zone of one module. Throws std::runtime_error when the text does not fit in a QR code.
Bitmap GeraBitmapQRCode(std::string_view texto, CodificacaoQR codificacao);

// The picture as a 24-bit uncompressed BMP file: black 000000, white FFFFFF.
std::string BMP(const Bitmap& imagem);

}  // namespace tarvex::pages
