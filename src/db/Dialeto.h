// Named helpers for the few statements whose text differs between the engines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/Conexao.h"
#include "db/Query.h"

namespace tarvex::db {

// Test hook, unset in production: when set, told each text the helpers below write for SQLite together with
// the text they write for SQL Server in its place.
using DialectTextObserver = void (*)(std::string_view sqlite, std::string_view sqlServer);
void SetDialectTextObserver(DialectTextObserver observer);

// The text of a statement or fragment for `dialeto`, from its SQLite and its SQL Server form; the observer is
// told both.
std::string PorDialeto(Dialect dialeto, std::string sqlite, std::string sqlServer);

// The databases a login may choose: the user databases of the server, by name; on the embedded engine
// the attached database names.
std::vector<std::string> ListaBancos(Conexao& conexao);

// A LIKE pattern the program builds around typed text: the text matches as typed (a typed %, _ or [ is no
// wildcard), with any text allowed before it and after it as the program asks.
struct PadraoLike {
  std::string texto;
  bool qualquerAntes = false, qualquerDepois = false;
};
PadraoLike ComecaCom(std::string texto);   // "texto%"
PadraoLike TerminaCom(std::string texto);  // "%texto"
PadraoLike Contem(std::string texto);      // "%texto%"

// "(coluna LIKE :parametro collate LATIN1_GENERAL_CI_AI ESCAPE '\')" with the pattern bound, the typed text's
// wildcards escaped: every text search, so that both engines match without regard to accents and case and
// give typed text the same meaning. SQLite's LIKE is a function that no index serves, so there a pattern that
// begins with the typed text also gets the range of the texts that begin so (parameters parametro + "De" and
// + "Ate"), which an index on (coluna COLLATE LATIN1_GENERAL_CI_AI) answers. The column name (which may be
// qualified by its table's) must come from a constant.
std::string LikeSemAcentosIndexado(Query& consulta, std::string_view coluna, std::string_view parametro,
                                   const PadraoLike& padrao);

// The select of the highest `coluna` of `tabela`, as the column "ultimo", over the rows `condicao` keeps (a
// condition from constants whose markers the caller binds; empty for every row), to take the number after it.
// Run it inside the write transaction: on SQL Server the read holds update and range locks until the
// transaction ends (WITH (UPDLOCK, HOLDLOCK)), so a second request numbering from the table waits for the
// first's commit and then reads its number, as SQLite's one writer at a time does. Names come from constants.
std::string SelectUltimoNumero(Dialect dialeto, std::string_view tabela, std::string_view coluna,
                               std::string_view condicao = {});
// The highest integer of `coluna` in `tabela` (0 when the table has no row), read through `consulta` by the
// select above, which is closed again.
std::int64_t UltimoNumero(Query& consulta, std::string_view tabela, std::string_view coluna);

// Locks the row of `tabela` whose Controle is `controle` until the transaction ends, by setting `coluna` to itself:
// on SQL Server the row's exclusive lock, on SQLite the database's write lock (which a writing request's transaction
// already holds), so a second request locking or writing the row waits for the first's commit and then reads what it
// stored. Run it inside the transaction, before reading what the row hands out. Names come from constants.
void TravaLinha(Conexao& conexao, std::string_view tabela, std::string_view coluna, std::int64_t controle);

// An index of the database: its table, its name and its key columns in order, all in upper case.
struct IndiceBanco {
  std::string tabela, nome;
  std::vector<std::string> colunas;
};
// Every named index of the database's tables, from the catalogue.
std::vector<IndiceBanco> ListaIndices(Conexao& conexao);

// True when the table has the column, from the catalogue (names compared as the engine compares them).
bool TemColuna(Conexao& conexao, const std::string& tabela, const std::string& coluna);

// Adds a nullable column that the program needs and an existing database may lack: checks the catalogue
// and alters the table only when the column is missing, so calling it again changes nothing. Table,
// column and type come from constants (the type is one both engines know, such as "DATE" or "VARCHAR(250)"). The
// alteration runs outside the request's transaction (what was written before it is committed); it and the catalogue's
// reads wait for a lock only briefly (Conexao::EsperaBreve). True when it added the column; throws the engine's error
// as std::runtime_error when it could not (a login without the right to alter tables or read the catalogue, a table
// in use).
bool GaranteColuna(Conexao& conexao, std::string_view tabela, std::string_view coluna, std::string_view tipo);

// Makes a table of the program's own that an existing database may lack: when the catalogue does not show the
// table's column `chave`, runs the statements (the table, then its indexes; each as its SQLite and its SQL Server
// text) as GaranteColuna runs its alteration. True when it made the table; throws as GaranteColuna. The statements
// come from constants.
bool GaranteTabela(Conexao& conexao, std::string_view tabela, std::string_view chave,
                   const std::vector<std::pair<std::string, std::string>>& sqls);

// The row limit of a select that ends with its ORDER BY, to be written right after it: the `linhas` rows after
// the first `primeira` (" LIMIT ... OFFSET ..." on SQLite, " OFFSET ... ROWS FETCH NEXT ... ROWS ONLY" on SQL
// Server, which wants the ORDER BY). The numbers are written as numbers.
std::string LimiteLinhas(Dialect dialeto, std::int64_t primeira, std::int64_t linhas);
std::string LimiteLinhas(const Query& consulta, std::int64_t primeira, std::int64_t linhas);

// The ORDER BY clause and the row limit of one page of a result: the `linhas` rows after the first
// `deslocamento` ones, in the order `ordem` (SQL text from constants). SQLite takes "LIMIT n OFFSET m", SQL Server
// "OFFSET m ROWS FETCH NEXT n ROWS ONLY", which needs an order: none given is "(SELECT NULL)". Append it to a
// statement that has no ORDER BY of its own.
std::string Pagina(Dialect dialeto, std::string_view ordem, std::int64_t deslocamento, std::int64_t linhas);

// The table `tabela` of a FROM clause read only through its index `indice`, for a statement that must never scan the
// table whatever the statistics say: "tabela INDEXED BY indice" on SQLite, whose schema makes the index with its
// table; the table alone on SQL Server, which keeps its statistics itself and may know the index by another name.
// Names come from constants.
std::string TabelaPorIndice(Dialect dialeto, std::string_view tabela, std::string_view indice);

// The whole days from the date `inicio` to the date `fim` (negative when `fim` is earlier), as a SQL
// expression; both are SQL expressions from constants (columns or markers). A time part is ignored.
std::string DiasEntre(Dialect dialeto, std::string_view inicio, std::string_view fim);

// The value of the long-text column `coluna` of `tabela` with the text `linha` appended after a CR, or `linha` alone
// when the column is null or empty: an UPDATE sets it to append to the stored text without reading it first, and a
// text longer than the column's declared size keeps its last characters, the latest lines. On SQL Server a column
// whose type the catalogue gave (`declarada`) keeps its type (varchar or nvarchar, text or sized) and is fitted to
// what it holds under its collation (bytes under UTF-8); without it the column is read as varchar(max), since a text
// column takes neither + nor =, and fitted to its declared characters. Table and column names come from constants;
// the line is SQL from constants (a marker).
std::string AcrescentaLinha(Dialect dialeto, std::string_view tabela, std::string_view coluna, std::string_view linha,
                            const std::optional<ColunaTexto>& declarada = std::nullopt);

// The condition that the text column `coluna` holds a number in decimal digits alone (leading zeros allowed) that fits
// a 32-bit integer: not empty, no other character (a sign or a blank either), at most 2147483647. The column name
// (which may be qualified by its table's) must come from a constant.
std::string EhInteiroDecimal(Dialect dialeto, std::string_view coluna);

}  // namespace tarvex::db
