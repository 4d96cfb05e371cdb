// Payment methods of a sale: the ids of the fixed methods, found by name and added when missing, the method of an
// id, the payment select, and the accent-blind comparison of their names.
#include <initializer_list>
#include <utility>

#include "pages/Formularios.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "platform/Text.h"
#include "sales/Venda.h"

namespace tarvex {

namespace vendas {

std::string SemAcentosAPI(std::string_view texto) { return platform::WithoutAccents(texto); }

// Both texts go through SemAcentosAPI and then pages::Apara before pages::IguaisSemCaixa compares
// them, so accents are removed before trimming on either side.
bool TextosIguais(std::string_view a, std::string_view b) {
  return pages::IguaisSemCaixa(pages::Apara(SemAcentosAPI(a)), pages::Apara(SemAcentosAPI(b)));
}

}  // namespace vendas

namespace {

// A fixed method: the names it goes by and where its id is kept.
struct MetodoFixo {
  // Any of these names, compared through vendas::TextosIguais, picks the method, so the credit
  // card answers to both "Cartao" and "Cartão de crédito".
  std::initializer_list<std::string_view> nomes;
  // A pointer to a member of ContextoVenda, so one table can read and set each id field of Venda
  // through Venda.*id.
  std::int64_t TwMain::ContextoVenda::*id;
};

// A fixed method that the database lacks: a row of that name becomes fixed, or one is added; `id` gets its key.
void GaranteMetodo(TwMain& m, std::int64_t& id, const std::string& nome) {
  // Non-fixed rows (fixo 0 or null) are searched first in controle order; the first whose name
  // matches is marked fixed, and its key is taken. The return then ends the call, so at most one
  // row is marked. A row is inserted only when no row matches.
  m.GravaLogExecucao("Verificando forma de recebimento \"" + nome + "\"...");
  db::Query consulta(m.Conexao, "qryRecebimentoNaoFixo");
  consulta.SetSQL("select controle, recebimento from tabest7 where (fixo=0) or (fixo is null) order by controle");
  for (consulta.Open(); !consulta.Eof(); consulta.Next()) {
    if (!vendas::TextosIguais(consulta.FieldByName("recebimento").AsString(), nome)) continue;
    id = consulta.FieldByName("controle").AsInt64();
    db::Query marca(m.Conexao, "qryMarcaFixo");
    marca.SetSQL("update tabest7 set fixo=1 where controle=:pControle");
    marca.Param("pControle", id);
    marca.ExecSQL();
    m.GravaLogExecucao(marca.SQL() + " - Controle: " + std::to_string(id));
    // The id is kept whatever the update reports; a count other than exactly one row is only
    // written to the log, as an error with that count.
    m.GravaLogExecucao(marca.RowsAffected() == 1 ? "Tabela atualizada"
                                                 : std::string(pages::kErro) + "! Registros alterados: " +
                                                       std::to_string(marca.RowsAffected()));
    return;
  }
  db::Query insere(m.Conexao, "qryInsereRecebimento");
  insere.SetSQL("insert into tabest7(recebimento,fixo) values(:pNome,1)");
  insere.Param("pNome", nome);
  // The key that ExecInsert returns becomes the method's id.
  id = insere.ExecInsert();
  m.GravaLogExecucao("Foi inserido \"" + nome + "\" em TabEst7 - Controle: " + std::to_string(id));
}

}  // namespace

void TwMain::PegaLkReceb() {
  static const MetodoFixo kMetodos[] = {
      {{"Cartao", "Cartão de crédito"}, &ContextoVenda::RecCartaoCredito},
      {{"Troca"}, &ContextoVenda::RecTroca},
      {{"A prazo"}, &ContextoVenda::RecAPrazo},
      {{"Cobrança Bancária"}, &ContextoVenda::RecCobranca},
      {{"PIX"}, &ContextoVenda::RecPIX},
      {{"Cheque"}, &ContextoVenda::RecCheque},
      {{"Cartão de débito"}, &ContextoVenda::RecCartaoDebito},
  };
  // Every id is reset first, so an id from an earlier call cannot outlive its row; 0 means "not
  // found" for the rest of this method and for Classifica.
  for (const MetodoFixo& metodo : kMetodos) Venda.*metodo.id = 0;
  // The scan stops as soon as all seven ids are set, so later fixed rows are never read.
  auto faltam = [&] {
    for (const MetodoFixo& metodo : kMetodos)
      if (Venda.*metodo.id == 0) return true;
    return false;
  };
  db::Query consulta(Conexao, "qryRecebimentos");
  consulta.SetSQL("select controle, recebimento from tabest7 where fixo=1 order by controle");
  // Rows come in controle order, so each method takes the lowest matching controle. An exception
  // is the credit-card name handled below.
  for (consulta.Open(); !consulta.Eof() && faltam(); consulta.Next()) {
    const std::string nome = pages::Apara(consulta.FieldByName("recebimento").AsString());
    const std::int64_t controle = consulta.FieldByName("controle").AsInt64();
    for (const MetodoFixo& metodo : kMetodos)
      for (std::string_view outro : metodo.nomes)
        if (vendas::TextosIguais(nome, outro) && (Venda.*metodo.id == 0 || outro == "Cartão de crédito"))
          Venda.*metodo.id = controle;
  }
  auto id = [](std::int64_t valor) { return std::to_string(valor); };
  GravaLogExecucao("PegaLkReceb: PIX=" + id(Venda.RecPIX) + " / CCred=" + id(Venda.RecCartaoCredito) +
                   " / CDeb=" + id(Venda.RecCartaoDebito) + " / Cobr=" + id(Venda.RecCobranca) +
                   " / Prazo=" + id(Venda.RecAPrazo) + " / Troca=" + id(Venda.RecTroca) + " / Chq=" + id(Venda.RecCheque));
  // Only Troca and PIX are created when missing; every other method is left at 0.
  if (Venda.RecTroca == 0) GaranteMetodo(*this, Venda.RecTroca, "Troca");
  if (Venda.RecPIX == 0) GaranteMetodo(*this, Venda.RecPIX, "PIX");
}

// Cash is checked first. The other ids match only when positive, so an unset id of 0 never
// classifies a payment of 0. When two ids are equal, the earlier entry in the table wins.
TipoPagamento TwMain::ContextoVenda::Classifica(std::int64_t pagamento) const {
  if (pagamento == RecDinheiro) return TipoPagamento::Dinheiro;
  const std::pair<std::int64_t, TipoPagamento> fixos[] = {
      {RecCheque, TipoPagamento::Cheque},         {RecCartaoCredito, TipoPagamento::CartaoCredito},
      {RecCartaoDebito, TipoPagamento::CartaoDebito}, {RecAPrazo, TipoPagamento::APrazo},
      {RecCobranca, TipoPagamento::Cobranca},     {RecPIX, TipoPagamento::Pix},
      {RecTroca, TipoPagamento::Troca},
  };
  for (const auto& [id, tipo] : fixos)
    if (id > 0 && pagamento == id) return tipo;
  return TipoPagamento::Outro;
}

// Troca is kept out of the select through the bound pTroca. Any std::exception is rethrown as
// runtime_error with the routine's name added, so a failed select never leaves a partial row
// unexplained.
void TwMain::adFormaPagamento(bool fechaTabela) {
  try {
    PaginaHTML.push_back(pages::LinhaRotulo(
        "Forma de pagamento", MontaSelect("select * from tabest7 where controle<>:pTroca order by Recebimento",
                                          "Controle", "Recebimento", "PAGAMENTO", "1", false, false,
                                          {{"pTroca", Venda.RecTroca}})));
    if (fechaTabela) PaginaHTML.emplace_back(pages::kFimTabela);
  } catch (const std::exception& erro) {
    throw std::runtime_error(std::string(pages::kErro) + " ao obter formas de pagamento: " + erro.what() +
                             " (adFormaPagamento)");
  }
}

}  // namespace tarvex
