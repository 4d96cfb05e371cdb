// Page and input routines shared by the finance pages: cells and form rows, typed dates, amounts and keys,
// and the checks of a posted cash box and cash account.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/TwMain.h"
#include "pages/Construtores.h"

namespace tarvex::financeiro {

// A table cell of the standard font holding `html` (escaped by the caller).
using pages::Celula;
// The open instalment of the posted key into `parcela`; false when the key is not a number or names none.
bool AbreParcela(db::Query& parcela, const std::string& chave);
// A label cell and a control cell of a form.
std::string LinhaCampo(const std::string& rotulo, const std::string& controle);
// A label cell and a cell of the text, escaped.
std::string LinhaTexto(const std::string& rotulo, const std::string& texto);
// A text input of `tamanho` characters; `extra` is appended inside the tag as written.
std::string CampoTexto(const TwMain& m, const std::string& nome, int tamanho, const std::string& valor,
                       const std::string& extra = {});
std::string CampoObs(const std::string& valor);
// Money with the configured decimals and "R$ ".
std::string Moeda(const TwMain& m, Currency valor);


// The box a page posted: 0 when none was chosen, the key of an existing box (an active one when
// `somenteAtivos`), or none when the posted value is not such a box.
std::optional<std::int64_t> CaixaPostado(TwMain& m, const std::string& texto, bool somenteAtivos);
// The cash account a page posted for money received: 0 when none was chosen, the key of a credit account, or none
// when the posted value is not one.
std::optional<std::int64_t> ContaCreditoPostada(TwMain& m, const std::string& texto);

// An instalment due on `vencimento` is overdue on `hoje` once it is more than a day late, or three days for a
// due date on a Sunday, two for one on a Saturday.
bool Vencida(Date vencimento, Date hoje);

// A date column's value for a copied row.
using db::DataSemHora;

// The text of a bank occurrence code kept in CobStatus, followed by " (code)"; empty for 0.
std::string StatusBoleto(std::int64_t codigo);

// The amount due on `dataRef` of the TABCR1 row of a statement, in ten-thousandths, as a SQL expression of its
// columns: the rule of ValorAtualizado without waivers, for totals the database computes over rows that are
// not valued one by one. Binds its parameters on `consulta`. The statement's table must be TABCR1, unaliased.
std::string SQLValorDevido(db::Query& consulta, Date dataRef);
std::string SQLPagoParcial(db::Dialect dialeto, bool soPositivos);

// Stores the amount due on `dataRef` (and the partial payments) of the TABCR1 rows that `condicao` keeps whose
// stored amount due is another, in one statement through `q`; `condicao` binds its parameters on the query and
// returns its text. The rows written.
std::int64_t AtualizaDividas(db::Query& q, Date dataRef, const std::function<std::string(db::Query&)>& condicao);
// The same through qryTmp2, after a page's lines, which show the amounts it computed: a step the page does without,
// so a write lock not had in time leaves it to the next page that values those rows, told in the error file.
void GuardaDividas(TwMain& m, Date dataRef, const std::function<std::string(db::Query&)>& condicao);

}  // namespace tarvex::financeiro
