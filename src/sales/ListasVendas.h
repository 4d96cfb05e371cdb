// Fragments the sales lists share: the image button of a row form and the row that opens a form.
#pragma once

#include <string>

#include "core/TwMain.h"

namespace tarvex::vendas {

// The opening of a form around one row with the selection effect: the form posting the session and `ocultos`
// to `acao` (disabled on submit), then the row.
std::string AbreLinhaFormulario(const TwMain& m, const std::string& nome, const std::string& acao,
                                const std::string& ocultos);

// Part of a WHERE clause and the values it binds.
struct Condicao {
  std::string sql;
  TwMain::ParametrosSQL parametros;
  void Vincula(db::Query& q) const;
};

// " and (...)" keeping to the orders (`pedido` names the TABEST3A of the statement) that are the user's own when the
// setting limits a level-1 user to them: recorded by the user or made by the user's salesperson. Empty otherwise.
Condicao VendasProprias(const TwMain& m, std::string_view pedido);
// The order `numero` may be shown to the user: the setting does not limit the user, or the order is the user's own.
bool PedidoVisivel(TwMain& m, std::int64_t numero);

}  // namespace tarvex::vendas
