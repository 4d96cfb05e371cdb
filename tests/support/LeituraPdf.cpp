// pdftoppm and zbarimg (poppler-utils, zbar-tools) and pdftotext run on a PDF.
#include "support/LeituraPdf.h"

#include "pages/Rotinas.h"
#include "support/Processo.h"
#include "support/TempDir.h"

namespace tarvex::test {

std::string CodigoDeBarrasPdf(const std::filesystem::path& pdf) {
  TempDir pasta;
  // Only page 1 is rendered, in grey, into files prefixed "p" in the empty TempDir; a nonzero exit
  // of pdftoppm gives "".
  if (Executa({"/usr/bin/pdftoppm", "-r", "300", "-gray", "-png", "-f", "1", "-l", "1", pdf.string(), (pasta / "p").string()}) != 0)
    return {};
  // The loop returns at its first entry, the rendered page, with zbarimg's raw output, read for at
  // most 60 seconds and passed through pages::Apara.
  for (const auto& entrada : std::filesystem::directory_iterator(pasta.Path())) {
    Processo zbar({"/usr/bin/zbarimg", "--nodbus", "-q", "--raw", entrada.path().string()});
    return pages::Apara(zbar.LeAteOFim(60));
  }
  return {};
}

std::string TextoPdf(const std::filesystem::path& pdf) {
  Processo texto({"/usr/bin/pdftotext", "-layout", pdf.string(), "-"});
  return texto.LeAteOFim(60);
}

}  // namespace tarvex::test
