// The customer query of the posted search fields, shared by the search, the card and the confirmation.
#pragma once

#include <string>

#include "db/Query.h"
#include "web/Fields.h"

namespace tarvex::clientes {

enum class Criterio {
  Nenhum,         // no search field was posted
  Chave,          // CONTROLECLIENTE: that customer only
  Campos,         // code, name, tax number and the chosen column, joined by "and"
  CampoInvalido,  // CAMPO names no column the search form offers
};

// The conditions of the posted search on TABCLI (the text after "where", with unqualified column names), their
// values bound on `consulta`; the text is empty unless the criterion is Chave or Campos. The chosen column
// (CAMPO, CAMPO_TXT) counts only `comCampoTexto`.
struct Condicoes {
  Criterio criterio;
  std::string texto;
};
Condicoes CondicoesPesquisa(const web::FieldList& campos, db::Query& consulta, bool comCampoTexto);

// Sets `consulta` to "select * from tabcli where ..." with the posted values bound. No ordering is written.
Criterio PesquisaCliente(const web::FieldList& campos, db::Query& consulta, bool comCampoTexto);

// The order of a search's customers: by name, the key settling ties so that pages and neighbours are stable.
inline constexpr const char* kOrdemClientes = "nome, controle";

}  // namespace tarvex::clientes
