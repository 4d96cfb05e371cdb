// Routines that the product pages share: the product photo and the fixed texts of their messages.
#pragma once

#include <string>
#include <string_view>

#include "core/TwMain.h"
#include "db/Query.h"

namespace tarvex::produtos {

inline constexpr std::string_view kNaoEncontrados = "Não foram encontrados registros.";

// True when the bytes decode as a whole JPEG image.
bool EhJPEG(std::string_view bytes);

// The extension of a photo's own type, so that it is served as what it is: ".jpg" for bytes that decode as a JPEG,
// ".png" and ".gif" by their signatures, else ".bmp" (the desktop product's bitmaps). The bytes stay as stored.
std::string ExtensaoFoto(std::string_view bytes);

// The photo of the open product query's row (columns Controle and Foto), when it has at least one byte: the
// bytes are written to imagens\temp under the web root as "tabest1-<id>" with the extension of their type
// (ExtensaoFoto), and the image is added to the page, as a table row "Foto:" when `naTabela`.
void FotoProduto(TwMain& m, const db::Query& produto, bool naTabela);

// The money as a plain number with a decimal comma and no trailing zeros ("12,5"), exact to the stored
// precision, for a form field.
std::string NumeroSimples(Currency valor);

}  // namespace tarvex::produtos
