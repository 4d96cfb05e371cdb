// QR pictures: the modules drawn one pixel each with a one-module quiet zone, the BMP form, and the
// picture read back by a real decoder (zbarimg).
#include <gtest/gtest.h>

#include "pages/QRCode.h"
#include "support/Processo.h"
#include "support/TempDir.h"

using namespace tarvex;

namespace {

// What zbarimg reads in the picture file.
std::string Decodifica(const std::filesystem::path& arquivo) {
  test::Processo zbar({"/usr/bin/zbarimg", "--nodbus", "--raw", "-q", arquivo.string()});
  return zbar.LeAteOFim(20);
}

std::uint32_t Le32(const std::string& bytes, std::size_t posicao) {
  std::uint32_t valor = 0;
  for (int i = 3; i >= 0; --i) valor = valor << 8 | static_cast<unsigned char>(bytes[posicao + static_cast<std::size_t>(i)]);
  return valor;
}

TEST(QRCode, OnePixelPerModuleWithAQuietZoneOfOne) {
  pages::Bitmap imagem = pages::GeraBitmapQRCode("TARVEX", pages::CodificacaoQR::UTF8);
  ASSERT_EQ(imagem.largura, 21 + 2);  // version 1 has 21 modules a side
  ASSERT_EQ(imagem.altura, imagem.largura);
  for (int i = 0; i < imagem.largura; ++i) {
    EXPECT_FALSE(imagem.Preto(i, 0));
    EXPECT_FALSE(imagem.Preto(0, i));
    EXPECT_FALSE(imagem.Preto(i, imagem.altura - 1));
    EXPECT_FALSE(imagem.Preto(imagem.largura - 1, i));
  }
  // The top-left finder pattern: a 7-module black ring from pixel 1 to 7, then the white separator.
  EXPECT_TRUE(imagem.Preto(1, 1));
  EXPECT_TRUE(imagem.Preto(7, 7));
  EXPECT_FALSE(imagem.Preto(2, 2));
  EXPECT_TRUE(imagem.Preto(3, 3));
  EXPECT_FALSE(imagem.Preto(8, 8));
}

TEST(QRCode, BmpIs24BitsWithRowsPaddedToFourBytes) {
  pages::Bitmap imagem{3, 2, {true, false, true, false, false, true}};
  std::string bmp = pages::BMP(imagem);
  ASSERT_EQ(bmp.size(), 54u + 2 * 12);  // 3 pixels of 3 bytes, padded to 12
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(Le32(bmp, 2), bmp.size());
  EXPECT_EQ(Le32(bmp, 10), 54u);
  EXPECT_EQ(Le32(bmp, 18), 3u);
  EXPECT_EQ(Le32(bmp, 22), 2u);
  EXPECT_EQ(static_cast<unsigned char>(bmp[28]), 24u);
  // The bottom row comes first: white, white, black.
  EXPECT_EQ(bmp.substr(54, 9), std::string(6, '\xFF') + std::string(3, '\0'));
  EXPECT_EQ(bmp.substr(66, 9), std::string(3, '\0') + std::string(3, '\xFF') + std::string(3, '\0'));
}

TEST(QRCode, DecoderReadsTheText) {
  test::TempDir pasta;
  struct Caso {
    std::string texto;
    pages::CodificacaoQR codificacao;
    std::string lido;
  } casos[] = {
      {"https://loja.example.com/pedido?n=15&v=10,00", pages::CodificacaoQR::UTF8,
       "https://loja.example.com/pedido?n=15&v=10,00"},
      {"Pagamento de R$ 10,00 - São João", pages::CodificacaoQR::UTF8BOM, "Pagamento de R$ 10,00 - São João"},
  };
  for (const auto& caso : casos) {
    auto arquivo = pasta / "qr.bmp";
    test::WriteFile(arquivo, pages::BMP(pages::GeraBitmapQRCode(caso.texto, caso.codificacao)));
    EXPECT_EQ(Decodifica(arquivo), caso.lido + "\n");
  }
}

TEST(QRCode, TextTooLongForAQRCodeIsAnError) {
  EXPECT_THROW(pages::GeraBitmapQRCode(std::string(5000, 'x'), pages::CodificacaoQR::UTF8), std::runtime_error);
}

}  // namespace
