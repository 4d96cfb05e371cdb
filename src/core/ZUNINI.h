// The settings table of the desktop product, read like an INI file: one row per section and key.
#pragma once

#include <string>
#include <string_view>

#include "db/Conexao.h"
#include "db/Query.h"

namespace tarvex {

enum class TMetodoLeitura { mlTabelaAberta, mlConsulta };

class TZUNINI {
 public:
  // `mensagemAlerta` receives the integrity alert of duplicate rows.
  TZUNINI(db::Conexao& conexao, std::string& mensagemAlerta);

  TMetodoLeitura MetodoLeitura = TMetodoLeitura::mlTabelaAberta;

  std::string ReadString(std::string_view secao, std::string_view ident, std::string_view padrao);
  int ReadInteger(std::string_view secao, std::string_view ident, int padrao);
  bool ReadBool(std::string_view secao, std::string_view ident, bool padrao);
  double ReadFloat(std::string_view secao, std::string_view ident, double padrao);
  void WriteString(std::string_view secao, std::string_view ident, std::string_view valor);
  void WriteInteger(std::string_view secao, std::string_view ident, int valor);
  void WriteFloat(std::string_view secao, std::string_view ident, double valor);
  void WriteBool(std::string_view secao, std::string_view ident, bool valor);
  void Encerrar();

 private:
  std::string LerValor(std::string_view secao, std::string_view ident);
  void GravarValor(std::string_view secao, std::string_view ident, std::string_view valor);
  void AvisaIntegridade(std::string_view secao, std::string_view ident);

  db::Conexao& conexao_;
  std::string& mensagemAlerta_;
  db::Query qryZUNINI;
};

// The platform's text-to-number rules in the Brazilian format (decimal comma, no thousands separator).
bool TextoParaInteiro(std::string_view texto, int& valor);
bool TextoParaFloat(std::string_view texto, double& valor);
// A number, zero meaning false, or the words True/False in any case.
bool TextoParaBool(std::string_view texto, bool& valor);
// Shortest decimal-comma form of a floating value ("12,5", "3").
std::string FloatParaTexto(double valor);

}  // namespace tarvex
