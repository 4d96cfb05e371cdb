// Engine-specific statements.
#include "db/Dialeto.h"

#include "db/Query.h"

namespace tarvex::db {

std::vector<std::string> ListaBancos(Conexao& conexao) {
  Query consulta(conexao, "qryBancos");
  std::string coluna = "name";
  if (conexao.GetDialect() == Dialect::SqlServer) {
    consulta.SetSQL("SELECT name FROM master.sys.databases where (name<>'master') and (len(owner_sid)>1) order by name");
  } else {
    consulta.SetSQL("select name from pragma_database_list order by name");
  }
  std::vector<std::string> bancos;
  for (consulta.Open(); !consulta.Eof(); consulta.Next()) bancos.push_back(consulta.FieldByName(coluna).AsString());
  return bancos;
}

}  // namespace tarvex::db
