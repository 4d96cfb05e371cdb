// The connection text of the settings ("Server=...;Database=...;User_name=...;Password="..."") and its
// forms for the engines: the ODBC keywords, and a copy fit to show or log.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tarvex::db {

// Keys lower-cased; a later occurrence of a key wins. Values may be enclosed in double quotes.
std::map<std::string, std::string> ParseTextoConexao(std::string_view texto);

// The ODBC connection string for `driver`: SERVER, DATABASE, UID, PWD (braced) and, for FreeTDS, the protocol
// version and UTF-8 as the client character set. No driver is asked for several active result sets.
std::string OdbcConnectionString(std::string_view textoConexao, std::string_view driver);

// The text with the value of every password key replaced by "***".
std::string MascaraSenha(std::string_view textoConexao);

// True for a plain database name (letters, digits, "_", "-" and ".", 1 to 128 characters) that names none of the
// server's own databases (master, model, msdb, tempdb): a name the connection can name and a login may choose.
bool NomeBancoValido(std::string_view nome);

}  // namespace tarvex::db
