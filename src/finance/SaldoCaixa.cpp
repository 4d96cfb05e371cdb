// Cash-box balance: the relative update that every writer of a cash entry runs in its own transaction.
#include <stdexcept>

#include "core/TwMain.h"
#include "pages/Rotinas.h"
#include "web/Campos.h"

namespace tarvex {

// The amount is added to the stored balance in the statement itself, so entries that concurrent requests
// post are all counted, and rounded there to the ten-thousandth, so binary floating sums on SQLite do not
// drift; a box that does not exist (as "0", no box chosen) changes nothing.
void TwMain::AtualizaSaldoCaixa(const std::string& lkCaixa, Currency valor) {
  const web::Lido<std::int64_t> caixa = web::LeInteiro(lkCaixa);
  if (!caixa) {
    MensagemAlerta = "O saldo do caixa não foi atualizado.";
    return;
  }
  db::Query consulta(Conexao, "qrySaldoCaixa");
  consulta.SetSQL("update tabcx3 set saldo=round(coalesce(saldo,0)+:pValor, 4) where controle=:pCaixa");
  consulta.Param("pValor", valor);
  consulta.Param("pCaixa", *caixa);
  consulta.ExecSQL();
}

}  // namespace tarvex
