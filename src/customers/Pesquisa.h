// The customer query of the posted search fields, shared by the search, the card and the confirmation.
#pragma once

#include "db/Query.h"
#include "web/Fields.h"

namespace tarvex::clientes {

enum class Criterio {
  Nenhum,         // no search field was posted
  Chave,          // CONTROLECLIENTE: that customer only
  Campos,         // code, name, tax number and the chosen column, joined by "and"
  CampoInvalido,  // CAMPO names no column the search form offers
};

// Sets `consulta` to "select * from tabcli where ..." with the posted values bound. The chosen column
// (CAMPO, CAMPO_TXT) counts only `comCampoTexto`. No ordering is written.
Criterio PesquisaCliente(const web::FieldList& campos, db::Query& consulta, bool comCampoTexto);

}  // namespace tarvex::clientes
