// Parsing and mapping of connection texts.
#include "db/TextoConexao.h"

#include "platform/Text.h"

#include <cctype>
#include <vector>

namespace tarvex::db {
namespace {

// entreAspas records whether the value was quoted, so that MascaraSenha can put the quotes back.
struct Par {
  std::string chave, valor;
  bool entreAspas;
};

std::string Apara(std::string_view texto) { return std::string(platform::Trim(texto, " ")); }

// Splits on ";" outside double quotes; a doubled quote inside quotes stands for one.
std::vector<Par> Pares(std::string_view texto) {
  std::vector<Par> pares;
  std::size_t i = 0;
  while (i < texto.size()) {
    std::size_t igual = texto.find('=', i);
    std::size_t pontoVirgula = texto.find(';', i);
    // A segment with no "=" before its ";" is skipped whole: "abc;Server=x" keeps only Server.
    if (igual == std::string_view::npos || (pontoVirgula != std::string_view::npos && pontoVirgula < igual)) {
      i = pontoVirgula == std::string_view::npos ? texto.size() : pontoVirgula + 1;
      continue;
    }
    // Only spaces are trimmed from the key; its case is kept here and lowered by
    // ParseTextoConexao.
    Par par{Apara(texto.substr(i, igual - i)), {}, false};
    i = igual + 1;
    while (i < texto.size() && texto[i] == ' ') ++i;
    // A quoted value is copied verbatim, ";" and spaces included. Password="a;""b" gives a;"b.
    // Whatever follows the closing quote up to the next ";" is dropped, and an unclosed quote runs
    // to the end.
    if (i < texto.size() && texto[i] == '"') {
      par.entreAspas = true;
      for (++i; i < texto.size(); ++i) {
        if (texto[i] == '"') {
          if (i + 1 < texto.size() && texto[i + 1] == '"') {
            par.valor += '"';
            ++i;
          } else {
            ++i;
            break;
          }
        } else {
          par.valor += texto[i];
        }
      }
      i = texto.find(';', i);
      i = i == std::string_view::npos ? texto.size() : i + 1;
    } else {
      // An unquoted value runs to the next ";" (or the end) and is trimmed. i may pass the size by
      // one, which ends the loop.
      std::size_t fim = texto.find(';', i);
      if (fim == std::string_view::npos) fim = texto.size();
      par.valor = Apara(texto.substr(i, fim - i));
      i = fim + 1;
    }
    pares.push_back(std::move(par));
  }
  return pares;
}

bool ChaveDeSenha(std::string_view chave) {
  std::string c = platform::AsciiLower(chave);
  return c == "password" || c == "pwd";
}

// An ODBC value; one holding a character that could end it or start another keyword goes in braces,
// with "}" doubled.
std::string Chaves(std::string_view valor) {
  // An empty value, or one with edge spaces or ";{}=", is braced: "p;w}d" gives "{p;w}}d}", and ""
  // gives "{}".
  bool simples = !valor.empty() && valor.front() != ' ' && valor.back() != ' ' &&
                 valor.find_first_of(";{}=") == std::string_view::npos;
  if (simples) return std::string(valor);
  std::string saida = "{";
  for (char c : valor) saida += c == '}' ? std::string("}}") : std::string(1, c);
  return saida + "}";
}

}  // namespace

std::map<std::string, std::string> ParseTextoConexao(std::string_view texto) {
  std::map<std::string, std::string> mapa;
  // Assignment makes a later occurrence of a key win.
  for (auto& par : Pares(texto)) mapa[platform::AsciiLower(par.chave)] = par.valor;
  return mapa;
}

std::string OdbcConnectionString(std::string_view textoConexao, std::string_view driver) {
  auto mapa = ParseTextoConexao(textoConexao);
  // Returns the first listed key present, so "user_name" wins over "uid" and "user".
  auto valor = [&](std::initializer_list<const char*> chaves) -> std::string {
    for (const char* chave : chaves)
      if (auto it = mapa.find(chave); it != mapa.end()) return it->second;
    return {};
  };
  std::string texto = "DRIVER=" + Chaves(driver);
  auto adiciona = [&](const char* chave, const std::string& v) {
    // An empty value adds no keyword, so a text without a password sends no PWD.
    if (!v.empty()) texto += std::string(";") + chave + "=" + Chaves(v);
  };
  adiciona("SERVER", valor({"server"}));
  adiciona("DATABASE", valor({"database"}));
  adiciona("UID", valor({"user_name", "uid", "user"}));
  adiciona("PWD", valor({"password", "pwd"}));
  // Every result is read whole before the next statement, so one active result set is enough. FreeTDS is told
  // the protocol version (SQL Server 2012 or later) and the character set the program speaks.
  if (platform::AsciiLower(driver).find("tds") != std::string::npos) texto += ";TDS_Version=7.4;ClientCharset=UTF-8";
  return texto;
}

std::string MascaraSenha(std::string_view textoConexao) {
  std::string saida;
  for (auto& par : Pares(textoConexao)) {
    if (!saida.empty()) saida += ";";
    // The key is kept as written. A quoted password is masked and requoted, and segments Pares
    // skips are absent from the output.
    std::string valor = ChaveDeSenha(par.chave) ? "***" : par.valor;
    saida += par.chave + "=" + (par.entreAspas ? "\"" + valor + "\"" : valor);
  }
  return saida;
}

bool NomeBancoValido(std::string_view nome) {
  if (nome.empty() || nome.size() > 128) return false;
  for (char c : nome)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
  // Compared ignoring case, so "MASTER" is refused too.
  for (std::string_view sistema : {"master", "model", "msdb", "tempdb"})
    if (platform::EqualsAsciiNoCase(nome, sistema)) return false;
  return true;
}

}  // namespace tarvex::db
