// The product photo: the JPEG test of the stored bytes and the picture file written under the web root.
#include <cstdio>  // jpeglib.h needs FILE declared
#include <csetjmp>
#include <vector>

#include <jpeglib.h>

#include "core/Caminhos.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "platform/LogFile.h"
#include "stock/Produtos.h"

namespace tarvex::produtos {
namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to the decoder.
struct ErroJPEG {
  jpeg_error_mgr padrao;
  std::jmp_buf retorno;
};

[[noreturn]] void SaiComErro(j_common_ptr info) { std::longjmp(reinterpret_cast<ErroJPEG*>(info->err)->retorno, 1); }
// Warnings about damaged data stay quiet: the CGI's standard error is the web server's log.
void Silencia(j_common_ptr) {}

// Decodes every scanline into `linha`; no object with a destructor lives between setjmp and longjmp.
bool Decodifica(const unsigned char* dados, unsigned long tamanho, std::vector<JSAMPLE>& linha) {
  jpeg_decompress_struct info{};
  ErroJPEG erro{};
  info.err = jpeg_std_error(&erro.padrao);
  erro.padrao.error_exit = SaiComErro;
  erro.padrao.output_message = Silencia;
  if (setjmp(erro.retorno)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, dados, tamanho);
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  linha.resize(static_cast<std::size_t>(info.output_width) * static_cast<std::size_t>(info.output_components));
  JSAMPROW linhas[1] = {linha.data()};
  while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, linhas, 1);
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

bool EhJPEG(std::string_view bytes) {
  if (bytes.size() < 4) return false;
  std::vector<JSAMPLE> linha;
  return Decodifica(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()),
                    linha);
}

std::string ExtensaoFoto(std::string_view bytes) {
  if (EhJPEG(bytes)) return ".jpg";
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return ".png";
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return ".gif";
  return ".bmp";
}

void FotoProduto(TwMain& m, const db::Query& produto, bool naTabela) {
  const std::string bytes = produto.FieldByName("Foto").AsString();
  if (bytes.empty()) return;
  // The id is the row's integer key, so the name never leaves the folder.
  const std::string arquivo =
      "tabest1-" + std::to_string(produto.FieldByName("Controle").AsInt64()) + ExtensaoFoto(bytes);
  const std::filesystem::path pasta = platform::MapPath(std::string(caminhos::kRaizWeb) + "imagens\\temp");
  std::filesystem::create_directories(pasta);
  platform::ReplaceFile(pasta / arquivo, bytes);

  const std::string imagem = "<IMG SRC=\"" + pages::EscapaAtributo("/imagens/temp/" + arquivo) + "\" " +
                             m.AtributoDica + "\"Foto do produto\">";
  if (naTabela)
    m.PaginaHTML.push_back("<TR>" + std::string(pages::kCelulaFonte2) + "Foto:" +
                           std::string(pages::kFimFonteCelula) + "<TD>" + imagem + "</TD></TR>");
  else
    m.PaginaHTML.push_back("<B>Foto:</B><BR>" + imagem);
}

std::string NumeroSimples(Currency valor) {
  std::string texto = valor.ToDecimalText();
  for (char& c : texto)
    if (c == '.') c = ',';
  return texto;
}

}  // namespace tarvex::produtos
