// The vendor's static PIX code: the BR Code text with its CRC, and its QR picture on the page.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/Caminhos.h"
#include "core/TwMain.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/QRCode.h"
#include "pages/Rotinas.h"
#include "platform/Folders.h"
#include "platform/LogFile.h"
#include "platform/Text.h"
#include "sales/Venda.h"

namespace tarvex::vendas {
namespace {

// One field of the code: id, two-digit length, value (the length counts characters, which are ASCII here).
std::string Campo(std::string_view id, std::string_view valor) {
  char tamanho[3];
  std::snprintf(tamanho, sizeof tamanho, "%02zu", valor.size() % 100);
  return std::string(id) + tamanho + std::string(valor);
}

// Plain ASCII of at most `limite` characters, as the code's text fields take.
std::string Ascii(std::string_view texto, std::size_t limite) {
  std::string simples = pages::Apara(pages::RemoveAcentos(texto));
  std::erase_if(simples, [](char c) { return static_cast<unsigned char>(c) > 126 || c < ' '; });
  return simples.substr(0, limite);
}

// The transaction id: letters and digits only, at most 25; "***" when none is left.
std::string TxIdPIX(std::string_view txId) {
  std::string id;
  for (char c : txId)
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) id += c;
  id = id.substr(0, 25);
  return id.empty() ? "***" : id;
}

// The receiver of tarvex.ini's section [PIX]; the key is the maker's registration number unless set.
RecebedorPIX RecebedorConfigurado(TwMain& m) {
  auto ler = [&](const char* chave) { return pages::Apara(m.ArquivoIni.ReadString("PIX", chave, "")); };
  std::string chave = ler("Chave");
  if (chave.empty()) chave = CNPJFabricante();
  return {chave, ler("NomeRecebedor"), ler("CidadeRecebedor"), pages::SoNumeros(ler("CEPRecebedor"))};
}

// The settings of section [PIX] a code cannot go without that give nothing: the key, the name and the city.
std::vector<std::string_view> FaltasRecebedor(const RecebedorPIX& recebedor) {
  std::vector<std::string_view> faltas;
  if (recebedor.chave.empty()) faltas.push_back("Chave");
  if (Ascii(recebedor.nome, 25).empty()) faltas.push_back("NomeRecebedor");
  if (Ascii(recebedor.cidade, 15).empty()) faltas.push_back("CidadeRecebedor");
  return faltas;
}

// The page's word that no code is offered, naming the missing settings.
std::string AvisoFaltas(const std::vector<std::string_view>& faltas) {
  std::string nomes;
  for (std::string_view falta : faltas) nomes += (nomes.empty() ? "" : ", ") + std::string(falta);
  return "<P>" + std::string(pages::kFonteVermelha2) + "<B>O QRCode do PIX não foi gerado: falta" +
         (faltas.size() > 1 ? "m" : "") + " no arquivo tarvex.ini, seção [PIX], " +
         (faltas.size() > 1 ? "as configurações " : "a configuração ") + nomes + ".</B></FONT></P>";
}

}  // namespace

std::string CRC16PIX(std::string_view texto) {
  std::uint16_t crc = 0xFFFF;
  for (unsigned char c : texto) {
    crc ^= static_cast<std::uint16_t>(c << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  char hex[5];
  std::snprintf(hex, sizeof hex, "%04X", crc);
  return hex;
}

std::string CodigoPIX(const RecebedorPIX& recebedor, Currency valor, std::string_view informacao,
                      std::string_view txId) {
  std::string conta = Campo("00", "br.gov.bcb.pix") + Campo("01", recebedor.chave);
  if (const std::string info = Ascii(informacao, 72); !info.empty()) conta += Campo("02", info);
  std::string codigo = Campo("00", "01") + Campo("26", conta) + Campo("52", "0000") + Campo("53", "986");
  if (valor > Currency()) {
    const long long centavos = pages::Arredonda(2, valor).Units() / 100;
    char numero[32];
    std::snprintf(numero, sizeof numero, "%lld.%02lld", centavos / 100, centavos % 100);
    codigo += Campo("54", numero);
  }
  codigo += Campo("58", "BR") + Campo("59", Ascii(recebedor.nome, 25)) + Campo("60", Ascii(recebedor.cidade, 15));
  if (!recebedor.cep.empty()) codigo += Campo("61", recebedor.cep);
  codigo += Campo("62", Campo("05", TxIdPIX(txId))) + "6304";
  return codigo + CRC16PIX(codigo);
}

std::string GerarQRCodePIX(TwMain& m, const std::string& txId, const std::string& informacao, Currency valor) {
  try {
    const RecebedorPIX recebedor = RecebedorConfigurado(m);
    if (!FaltasRecebedor(recebedor).empty()) return {};
    const std::string codigo = CodigoPIX(recebedor, valor, informacao, txId);
    const std::string arquivo = TxIdPIX(txId) + ".bmp";
    const std::filesystem::path pasta = platform::MapPath(std::string(caminhos::kRaizWeb) + "imagens\\pix");
    std::filesystem::create_directories(pasta);
    platform::ReplaceFile(pasta / arquivo, pages::BMP(pages::GeraBitmapQRCode(codigo, pages::CodificacaoQR::UTF8)));
    return "<P><img src=\"" + pages::EscapaAtributo(m.URLBase + "/imagens/pix/" + arquivo) +
           "\" width=\"80\" height=\"80\"><BR>PIX copia e cola:<BR><TEXTAREA NAME=\"textopix\" ID=\"textopix\" "
           "ROWS=\"3\" COLS=\"80\" READONLY>" +
           pages::EscapaHTML(codigo) +
           "</TEXTAREA></P><SCRIPT>var t=document.getElementById(\"textopix\");t.focus();t.select();</SCRIPT>";
  } catch (const std::exception& erro) {
    m.GravaErroTexto(std::string(erro.what()) + " - GerarQRCodePIX - " + txId);
    return {};
  }
}

void SecaoPIX(TwMain& m, const std::string& txId, const std::string& informacao, Currency valor) {
  if (const std::vector<std::string_view> faltas = FaltasRecebedor(RecebedorConfigurado(m)); !faltas.empty())
    return m.PaginaHTML.push_back(AvisoFaltas(faltas));
  if (std::string qr = GerarQRCodePIX(m, txId, informacao, valor); !qr.empty())
    m.PaginaHTML.push_back("<P>" + std::string(pages::kFonte2) +
                           "Enviar para o cliente o QRCode abaixo e orientá-lo a usar no App do banco para fazer o "
                           "PIX:</FONT></P>" + qr);
}

}  // namespace tarvex::vendas
