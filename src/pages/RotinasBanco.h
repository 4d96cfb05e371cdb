// Database helper routines of the page toolkit: next record code, row count, one column of one row and
// the stored texts. The routines that read the request or set module state are members of TwMain.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/Conexao.h"
#include "db/Query.h"
#include "web/Campos.h"

namespace tarvex::pages {

// The next free six-digit code of the table's text column `Codigo`, counting up from the highest
// numeric code. When the codes cannot be read, the highest `Controle` plus one.
std::string ProximoCodigo(db::Query& consulta, std::string_view tabela);

// The table's number of rows; leaves the query closed and without SQL.
int ContaRegistros(std::string_view tabela, db::Query& consulta);

// The column of the row whose key `Controle` is `controle`, as text; empty when there is no such row.
std::string PegaCampo(db::Conexao& conexao, std::string_view controle, std::string_view tabela,
                      std::string_view coluna);

// The reader of every posted key a write stores: the key of a row of `tabela` (its Controle), read as
// web::LeChave reads it. Absent when the text is empty or 0 (no row chosen); malformed when it is no such key or
// names no row of the table that meets `condicao` (SQL of the table's columns, written by the caller; empty for
// any row). The second form reads the request's field `campo`.
web::Lido<std::int64_t> LeRegistro(db::Conexao& conexao, std::string_view texto, std::string_view tabela,
                                   std::string_view condicao = {});
web::Lido<std::int64_t> LeRegistro(db::Conexao& conexao, const web::FieldList& campos, std::string_view campo,
                                   std::string_view tabela, std::string_view condicao = {});

// A posted key as its form declares it: the field's name and label, the table its rows are of and the condition
// the row must meet (as for LeRegistro).
struct CampoRegistro {
  std::string_view nome;
  std::string_view rotulo;
  std::string_view tabela;
  std::string_view condicao = {};
};
// The key as LeRegistro reads it: absent when empty or 0; a key of no such row refused (web::ValorRecusado).
std::optional<std::int64_t> LeRegistro(db::Conexao& conexao, const web::FieldList& campos, const CampoRegistro& campo);
// The same, the field required: absent is refused too.
std::int64_t ExigeRegistro(db::Conexao& conexao, const web::FieldList& campos, const CampoRegistro& campo);

// The stored text of `tabarquivos` for the identifier (any case), trimmed; empty when there is none.
std::string LeTextoArquivo(db::Conexao& conexao, std::string_view ident);

// Table and column names are written into SQL text, so only plain names pass: letters, digits and "_",
// not starting with a digit. Anything else throws std::invalid_argument.
void VerificaNomeSQL(std::string_view nome);

}  // namespace tarvex::pages
