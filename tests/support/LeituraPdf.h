// Reading a PDF back as a person or a scanner would: the barcode decoded from its picture, and its text.
#pragma once

#include <filesystem>
#include <string>

namespace tarvex::test {

// The data of the barcode on the PDF's first page, rendered by pdftoppm at 300 dpi and decoded by zbarimg;
// "" when nothing decodes.
std::string CodigoDeBarrasPdf(const std::filesystem::path& pdf);
// The PDF's text as pdftotext lays it out.
std::string TextoPdf(const std::filesystem::path& pdf);

}  // namespace tarvex::test
