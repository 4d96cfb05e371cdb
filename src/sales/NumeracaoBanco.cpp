// The next boleto document numbers of a bank, handed out inside the request's transaction.
#include "sales/NumeracaoBanco.h"

#include "db/Query.h"
#include "finance/Boletos.h"
#include "pages/Rotinas.h"

namespace tarvex::vendas {

// When the bank has no next number, existe_ stays false and the name and fee are not read.
// inicial_ and proximo_ stay empty, so Numera is false and Grava writes nothing.
NumeracaoBanco::NumeracaoBanco(db::Conexao& conexao, std::int64_t banco) : conexao_(conexao), banco_(banco) {
  const std::optional<std::string> proximo = financeiro::ProximoNossoNumero(conexao_, banco_);
  existe_ = proximo.has_value();
  if (!existe_) return;
  inicial_ = proximo_ = *proximo;
  db::Query q(conexao_, "qryBanco");
  q.SetSQL("select banco, taxa from tabbanco where controle=:pBanco");
  q.Param("pBanco", banco_);
  q.Open();
  nome_ = pages::Apara(q.FieldByName("banco").AsString());
  taxa_ = q.FieldByName("taxa").AsCurrency();
}

std::string NumeracaoBanco::Proximo() {
  // The returned value is the one current before the call. The stored next number advances through
  // pages::IncStringNum.
  std::string atual = proximo_;
  proximo_ = pages::IncStringNum(proximo_);
  return atual;
}

void NumeracaoBanco::SegueDe(const std::string& numero) { proximo_ = pages::IncStringNum(numero); }

void NumeracaoBanco::Grava() {
  // Nothing is written unless numbers were handed out or skipped. Resetting inicial_ makes a
  // repeated call without new numbers write nothing.
  if (proximo_ == inicial_) return;
  financeiro::GravaProximoNossoNumero(conexao_, banco_, proximo_);
  inicial_ = proximo_;
}

}  // namespace tarvex::vendas
