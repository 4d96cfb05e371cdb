// Builders of page fragments that need no module state, and the paging rule of long listings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/Query.h"

namespace tarvex::pages {

// A blank, `quantidade` times "&nbsp;", a blank.
std::string Espacos(int quantidade);
// A table cell's content: the trimmed text, escaped, or Espacos(1) when it is empty.
std::string TextoCelula(std::string_view texto);
// TextoCelula(texto) appended to `html`.
void AnexaTextoCelula(std::string& html, std::string_view texto);

// A hidden input carrying the value: "<input type="HIDDEN" name="..." value="...">".
std::string CampoOculto(std::string_view nome, std::string_view valor);
// A table cell of HTML in the small Verdana font.
std::string Celula(std::string_view html);
// Celula(conteudo) appended to `html`.
void AnexaCelula(std::string& html, std::string_view conteudo);
// A plain table cell: "<TD>" + html + "</TD>".
std::string CelulaSimples(std::string_view html);
// Bold HTML: "<B>" + html + "</B>".
std::string Negrito(std::string_view html);

enum TipoLink { kLinkWeb = 1, kLinkEmail = 2 };
// The opening "<A HREF="...">" of a link: a web address without "http://" or "https://" gets
// "http://" in front, a mail address "mailto:". The caller appends the link text and "</A>".
std::string MontaLink(std::string_view endereco, int tipo);

// Appends a line to a page's lines as a listing writes its rows: into the last element, after a CRLF, while its room
// holds it, else as a new element with room for many lines. The page's text is the same as with one element per
// line, and a long listing is kept in a few large strings instead of one per line.
void AnexaLinha(std::vector<std::string>& pagina, std::string_view linha);

// Listings of more than 30 rows are shown 30 to a page; page n starts at row n x 30 - 29.
inline constexpr int kLinhasPorPagina = 30;
std::int64_t NumeroPaginas(std::int64_t registros);
// The number of rows before the first row of the page (0 for page 1 or less), for a query limited to the page.
std::int64_t PrimeiraLinha(int pagina);
// Moves an open query to the first row of the page (the first row for page 1 or less).
void IrParaPagina(db::Query& consulta, int pagina);

// A listing read a page at a time in SQL. `numero` is the page shown (0: not paged, every row read) and
// `registros` the rows of the whole result.
struct PaginaLida {
  int numero = 0;
  std::int64_t registros = 0;
  bool Paginada() const { return numero > 0; }
};
// Opens a listing on the rows it shows: every row when `todas`, else page `pedida` (at most 31 rows are read,
// so a first page of 30 or less is the whole result). `prepara(sufixo)` sets the query's SQL text and
// parameters with `sufixo` (the ORDER BY of `ordem` and the row limit) appended; `conta()` counts the rows
// of the whole result, run only when the page does not tell. A result of 30 rows or less is not paged, and
// reads from its first row whatever page was asked.
PaginaLida LePagina(db::Query& consulta, std::string_view ordem, bool todas, int pedida,
                    const std::function<void(const std::string& sufixo)>& prepara,
                    const std::function<std::int64_t()>& conta);

// A record card's place in its search: the shown row's key (the one `mostrar` names, else the first match),
// its neighbours in the search's order ("" at either end) and the number of matches.
struct PosicaoPesquisa {
  std::string atual, anterior, proximo;
  std::int64_t total = 0;
};
// The database walks the matches of `tabela` once in `ordem` and answers the shown row's keys only;
// `condicao` binds the search's parameters on the query and returns its WHERE text. Record cards browse their
// search with it.
PosicaoPesquisa PosicaoNaPesquisa(db::Query& consulta, std::string_view tabela, std::string_view ordem,
                                  std::string_view mostrar, const std::function<std::string(db::Query&)>& condicao);

}  // namespace tarvex::pages
