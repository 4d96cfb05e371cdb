// The next boleto document numbers of a bank, handed out inside the request's transaction.
#include "sales/NumeracaoBanco.h"

#include "db/Query.h"
#include "pages/Rotinas.h"

namespace tarvex::vendas {

NumeracaoBanco::NumeracaoBanco(db::Conexao& conexao, std::int64_t banco) : conexao_(conexao), banco_(banco) {
  db::Query trava(conexao_, "qryTravaBanco");
  trava.SetSQL("update tabbanco set inicial=inicial where controle=:pBanco");
  trava.Param("pBanco", banco_);
  trava.ExecSQL();
  db::Query q(conexao_, "qryBanco");
  q.SetSQL("select banco, inicial, taxa from tabbanco where controle=:pBanco");
  q.Param("pBanco", banco_);
  q.Open();
  existe_ = !q.IsEmpty();
  if (!existe_) return;
  nome_ = pages::Apara(q.FieldByName("banco").AsString());
  inicial_ = proximo_ = pages::Apara(q.FieldByName("inicial").AsString());
  taxa_ = q.FieldByName("taxa").AsCurrency();
}

std::string NumeracaoBanco::Proximo() {
  std::string atual = proximo_;
  proximo_ = pages::IncStringNum(proximo_);
  return atual;
}

void NumeracaoBanco::SegueDe(const std::string& numero) { proximo_ = pages::IncStringNum(numero); }

void NumeracaoBanco::Grava() {
  if (proximo_ == inicial_) return;
  db::Query q(conexao_, "qryGravaInicial");
  q.SetSQL("update tabbanco set inicial=:pInicial where controle=:pBanco");
  q.Param("pInicial", proximo_);
  q.Param("pBanco", banco_);
  q.ExecSQL();
  inicial_ = proximo_;
}

}  // namespace tarvex::vendas
