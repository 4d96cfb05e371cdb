// The settings table TABZUNINI: cached or keyed reads with defaults, upserting writes.
#include "core/ZUNINI.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/IniFile.h"
#include "platform/Text.h"

namespace tarvex {

// Parses through platform::ParseInteger into a 64-bit value and refuses anything outside the
// 32-bit range, so "3000000000" fails instead of wrapping; `valor` is left untouched on every
// failure.
bool TextoParaInteiro(std::string_view texto, int& valor) {
  long long lido = 0;
  if (!platform::ParseInteger(texto, lido) || lido < INT32_MIN || lido > INT32_MAX) return false;
  valor = static_cast<int>(lido);
  return true;
}

// Only spaces are trimmed from each end. Inside, a comma becomes the point for std::from_chars, a
// point refuses the text, and only digits, signs and e/E may remain. For example, " 12,5 " becomes
// "12.5", which gives 12.5, while "1.5" and "12 5" are refused.
bool TextoParaFloat(std::string_view texto, double& valor) {
  std::string normal;
  std::size_t i = 0;
  while (i < texto.size() && texto[i] == ' ') ++i;
  std::size_t fim = texto.size();
  while (fim > i && texto[fim - 1] == ' ') --fim;
  // Requiring a digit refuses texts such as "", "-" or "e" before they reach from_chars.
  bool digito = false;
  for (std::size_t k = i; k < fim; ++k) {
    char c = texto[k];
    if (c == ',') c = '.';
    else if (c == '.') return false;  // the point is not the decimal separator of this format
    else if (c >= '0' && c <= '9') digito = true;
    else if (c != '+' && c != '-' && c != 'e' && c != 'E') return false;
    normal += c;
  }
  if (!digito) return false;
  // The whole normalized text must be consumed, so "1-2" parses as 1 but is refused because "-2"
  // is left over.
  auto [fimLido, erro] = std::from_chars(normal.data(), normal.data() + normal.size(), valor);
  return erro == std::errc() && fimLido == normal.data() + normal.size();
}

// Numbers are tried first, so "0,0" gives false and "-1" (what WriteBool stores) gives true. Only
// then are the words matched after upper-casing; anything else, such as "yes", fails.
bool TextoParaBool(std::string_view texto, bool& valor) {
  double numero = 0;
  if (TextoParaFloat(texto, numero)) {
    valor = numero != 0;
    return true;
  }
  std::string maiusculo = platform::UpperCase(texto);
  if (maiusculo == "TRUE" || maiusculo == "FALSE") {
    valor = maiusculo == "TRUE";
    return true;
  }
  return false;
}

// Raises the %g precision from 1 until strtod reads back exactly the same double. For 12.5,
// precision 1 gives "1e+01" and precision 2 gives "12", and neither reads back; precision 3 gives
// "12.5", which becomes "12,5". Exponent forms such as "1e+20" stay readable by TextoParaFloat,
// which accepts e and signs.
std::string FloatParaTexto(double valor) {
  char buffer[32];
  for (int precisao = 1; precisao <= 17; ++precisao) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precisao, valor);
    if (std::strtod(buffer, nullptr) == valor) break;
  }
  std::string texto = buffer;
  for (char& c : texto)
    if (c == '.') c = ',';
  return texto;
}

// Both references are kept, so the connection and the alert string must outlive this object.
TZUNINI::TZUNINI(db::Conexao& conexao, std::string& mensagemAlerta)
    : conexao_(conexao), mensagemAlerta_(mensagemAlerta), qryZUNINI(conexao, "qryZUNINI") {}

// The alert is assigned, not appended, so only the latest duplicate pair stays reported.
void TZUNINI::AvisaIntegridade(std::string_view secao, std::string_view ident) {
  mensagemAlerta_ = "ERRO de integridade em TABZUNINI, foram encontrados duas linhas da seção " + std::string(secao) +
                    " e Ident " + std::string(ident);
}

// The key is compared upper-cased on both sides, so matching ignores case. An empty result means
// no row was found, a duplicate was found in query mode, or the stored value is empty; the Read
// methods treat all three alike and return their default.
std::string TZUNINI::LerValor(std::string_view secao, std::string_view ident) {
  std::string secaoMaiuscula = platform::UpperCase(secao), identMaiusculo = platform::UpperCase(ident);
  if (MetodoLeitura == TMetodoLeitura::mlConsulta) {
    qryZUNINI.SetSQL("Select Valor from TABZUNINI where ( Upper( Secao )=:pSecao) and ( Upper( Ident )=:pIdent )");
    qryZUNINI.Param("pSecao", secaoMaiuscula);
    qryZUNINI.Param("pIdent", identMaiusculo);
    qryZUNINI.Open();
    std::string valor;
    // With several matching rows no value is returned at all, and the alert is raised.
    int linhas = qryZUNINI.RecordCount();
    if (linhas == 1) valor = qryZUNINI.FieldByName("Valor").AsString();
    else if (linhas > 1) AvisaIntegridade(secao, ident);
    qryZUNINI.Close();
    return valor;
  }
  // In cached mode the already open query is reused; rewinding is needed because an earlier lookup
  // may have stopped mid-table.
  if (qryZUNINI.Active()) {
    qryZUNINI.First();
  } else {
    qryZUNINI.SetSQL("Select Secao, Ident, Valor from TABZUNINI");
    qryZUNINI.Open();
    // Every row is read now: a statement left half read would hold its snapshot of the database for the rest of
    // the request, and a write outside the request's transaction would then fail at once when another request
    // has written since.
    qryZUNINI.RecordCount();
  }
  // Linear scan over every cached row; the first match wins, and duplicates are not detected in
  // this mode.
  for (; !qryZUNINI.Eof(); qryZUNINI.Next()) {
    if (platform::UpperCase(qryZUNINI.FieldByName("Secao").AsString()) == secaoMaiuscula &&
        platform::UpperCase(qryZUNINI.FieldByName("Ident").AsString()) == identMaiusculo)
      return qryZUNINI.FieldByName("Valor").AsString();
  }
  return {};
}

std::string TZUNINI::ReadString(std::string_view secao, std::string_view ident, std::string_view padrao) {
  std::string valor = LerValor(secao, ident);
  return valor.empty() ? std::string(padrao) : valor;
}

int TZUNINI::ReadInteger(std::string_view secao, std::string_view ident, int padrao) {
  int valor = 0;
  return TextoParaInteiro(LerValor(secao, ident), valor) ? valor : padrao;
}

bool TZUNINI::ReadBool(std::string_view secao, std::string_view ident, bool padrao) {
  bool valor = false;
  return TextoParaBool(LerValor(secao, ident), valor) ? valor : padrao;
}

double TZUNINI::ReadFloat(std::string_view secao, std::string_view ident, double padrao) {
  double valor = 0;
  return TextoParaFloat(LerValor(secao, ident), valor) ? valor : padrao;
}

// Closing drops the cache, so the next cached-mode read reloads the table and sees this write. A
// count above one from UpdateOrInsert means several rows carried the key and is reported as an
// integrity error.
void TZUNINI::GravarValor(std::string_view secao, std::string_view ident, std::string_view valor) {
  qryZUNINI.Close();  // the cached rows no longer hold the table
  long long linhas = db::UpdateOrInsert(conexao_, "TABZUNINI",
                                        {{"Secao", std::string(secao)}, {"Ident", std::string(ident)}},
                                        {{"Valor", std::string(valor)}});
  if (linhas > 1) AvisaIntegridade(secao, ident);
}

void TZUNINI::WriteString(std::string_view secao, std::string_view ident, std::string_view valor) {
  GravarValor(secao, ident, valor);
}
void TZUNINI::WriteInteger(std::string_view secao, std::string_view ident, int valor) {
  GravarValor(secao, ident, std::to_string(valor));
}
void TZUNINI::WriteFloat(std::string_view secao, std::string_view ident, double valor) {
  // Written with a decimal comma, the exact form ReadFloat parses back.
  GravarValor(secao, ident, FloatParaTexto(valor));
}
void TZUNINI::WriteBool(std::string_view secao, std::string_view ident, bool valor) {
  // "-1" is nonzero, so TextoParaBool reads it back as true.
  GravarValor(secao, ident, valor ? "-1" : "0");
}

// Releases the cached rows; a later read opens the query again.
void TZUNINI::Encerrar() { qryZUNINI.Close(); }

}  // namespace tarvex
