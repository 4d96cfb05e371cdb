// The report catalogue: one row per report code, read by the report engine of "/Consulta".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/TwMain.h"

namespace tarvex::relatorios {

// A named SQL parameter and the request field it is read from.
struct Parametro {
  enum class Tipo {
    Data,               // dd/mm/yyyy read with DataDeDigitos
    Inteiro,            // an id that must be an integer
    InteiroOpcional,    // an id, null when the field is empty
    Texto,              // text as posted
    MaiusculoOpcional,  // text in upper case, null when empty
    InicioHoje,         // the start of today (no field)
    InicioAmanha,       // the start of tomorrow (no field)
  };
  std::string_view nome, campo;
  Tipo tipo;
};

// One step of the parameter page: done when one of `algumDe` was posted (or none is asked) and, with
// `datas`, both dates were posted. Otherwise the period form asks for it with the filter kind `filtro`.
struct Etapa {
  std::string_view filtro;
  bool datas = false;
  std::vector<std::string_view> algumDe = {};
  std::string_view condicaoExtra = {};  // a fixed condition on the choice list
};

// A table that must have rows before the report starts, and the alert when it has none.
struct Exigencia {
  std::string_view tabela, mensagem;
};

// A piece of the subtitle: `prefixo` alone when `campo` is empty; otherwise, when the field was posted,
// `prefixo` and the field's value, or the name in `tabela`.`coluna` of the id it holds.
struct ParteSubtitulo {
  std::string_view prefixo, campo = {}, tabela = {}, coluna = {};
};

// A computed column after the result columns: its header and the HTML (escaped) of its cell for the
// current row of `linha`.
struct ColunaExtra {
  std::string_view titulo;
  std::string (*celula)(const db::Query& linha);
};

struct Relatorio {
  int codigo;
  std::string_view titulo;
  std::string_view direito = "SW_REL";
  std::string_view direitoDaPagina = {};  // the right of the page whose data the report shows, as well
  bool tituloComData = false;      // today's date follows the title
  bool somenteNumeros = true;      // ComSomenteNumeros of the header
  bool cabecalhoNoFormulario = true;  // the parameter page opens with the report's header
  bool escolhaFixa = false;        // a PARAMETRO posted by the calling page is carried hidden
  std::vector<Etapa> etapas = {};
  std::vector<Exigencia> exigencias = {};
  std::string_view sql = {};       // empty: the code has no query; no ORDER BY, which is `ordem`
  // Keys first: with `colunas`, `sql` gives the rows with the keys of another table's rows, and only the
  // rows shown are joined to that table by `juncao` ("join X on X.Controle=t.LkX"); `colunas` is the shown
  // select list over the page t and that table. Count, totals and `ordem` are over the columns of `sql`.
  std::string_view juncao = {};
  std::string_view colunas = {};
  std::string_view ordem = {};     // the ORDER BY of the rows over the result's columns as t.<name>; empty: none
  std::vector<Parametro> parametros = {};
  std::vector<ParteSubtitulo> subtitulo = {};
  std::string_view colunaTotal = "Total";  // empty: none
  std::vector<std::string_view> moeda = {};     // money columns
  std::vector<std::string_view> numeros = {};   // the other numeric columns (counts, sums of quantities)
  std::vector<std::string_view> semTotal = {};  // excluded from totals besides "Pedido" and "Nota"
  std::vector<ColunaExtra> extras = {};
};

// The entry of a code; null when the catalogue has none.
const Relatorio* Catalogo(int codigo);

}  // namespace tarvex::relatorios
