// The sizes of a database's text columns: its catalogue's, kept for the installation, else the schema's.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex::db {

class Conexao;

// A text column as its database declares it: how it counts a text and how much it holds.
struct ColunaTexto {
  // A varchar under a code page holds a character a byte; under a UTF-8 collation it counts bytes; an nvarchar
  // counts UTF-16 units.
  enum class Contagem { Caracteres, Bytes, Utf16 };

  std::string coluna;  // the name as the database spells it
  Contagem contagem = Contagem::Caracteres;
  int tamanho = 0;       // in its count; 0 for a column without limit (text, max)
  std::string colacao;   // empty where unknown

  bool Unicode() const { return contagem == Contagem::Utf16; }
  // The size of a UTF-8 text in the column's count.
  std::size_t Mede(std::string_view texto) const;
};

// A text column of the catalogue as sys.columns describes it (type name, max_length in bytes, collation).
std::optional<ColunaTexto> ColunaDoCatalogo(std::string coluna, std::string_view tipo, int bytes,
                                            std::string colacao);

// The text columns of one database. On SQL Server, a login reads the catalogue's (GravaTamanhosBanco) into a file
// of the installation that the requests after it read when they first need a size; a column the file lacks (its
// catalogue unread, or a table made later) has the size the schema declares, which is all the embedded engine has.
class TamanhosBanco {
 public:
  TamanhosBanco() = default;  // the schema's sizes alone
  explicit TamanhosBanco(std::filesystem::path arquivo) : arquivo_(std::move(arquivo)) {}

  // The column, or nothing for a column of another type or unknown.
  std::optional<ColunaTexto> Coluna(std::string_view tabela, std::string_view coluna) const;

 private:
  std::filesystem::path arquivo_;
  mutable std::optional<std::map<std::string, ColunaTexto, std::less<>>> catalogo_;  // read when first asked
};

// Reads the text columns of the SQL Server database's catalogue and writes them to `arquivo` at once, replacing
// what it held. Throws std::runtime_error when the catalogue cannot be read or the file written.
void GravaTamanhosBanco(Conexao& conexao, const std::filesystem::path& arquivo);

}  // namespace tarvex::db
