// The text columns of the database's catalogue, kept in a file of the installation, with the schema's beneath them.
#include "db/TamanhosBanco.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "db/Query.h"
#include "db/TamanhoColunas.h"
#include "platform/LogFile.h"
#include "platform/Text.h"

namespace tarvex::db {
namespace {

// char, varchar, text, nchar, nvarchar, ntext; the default schema's tables come last, so that they win over another
// schema's of the same name.
constexpr const char* kCatalogo =
    "SELECT t.name AS Tabela, c.name AS Coluna, TYPE_NAME(c.system_type_id) AS Tipo, "
    "CAST(c.max_length AS INT) AS Bytes, c.collation_name AS Colacao "
    "FROM sys.columns c JOIN sys.tables t ON t.object_id = c.object_id "
    "WHERE c.system_type_id IN (35, 99, 167, 175, 231, 239) "
    "ORDER BY CASE WHEN t.schema_id = SCHEMA_ID() THEN 1 ELSE 0 END";

// The order matches the Contagem enum: Linha writes a count by its enum value as index, and
// LeLinha turns the matched name's index back into the enum, so reordering either side misreads
// files already written.
constexpr std::string_view kContagens[] = {"caracteres", "bytes", "utf16"};

// Upper-cases both parts so that lookups ignore case: "tabCli" and "Nome" give "TABCLI.NOME", the
// same form as TamanhoColuna::chave.
std::string Chave(std::string_view tabela, std::string_view coluna) {
  return platform::AsciiUpper(tabela) + "." + platform::AsciiUpper(coluna);
}

// The size check keeps substr from starting before the text; a collation such as
// "Latin1_General_100_CI_AS_SC_UTF8" matches "_UTF8".
bool TerminaCom(std::string_view texto, std::string_view fim) {
  return texto.size() >= fim.size() && platform::EqualsAsciiNoCase(texto.substr(texto.size() - fim.size()), fim);
}

// A line of the file: table, column, count, size and collation, separated by tabs.
std::string Linha(std::string_view tabela, const ColunaTexto& c) {
  return std::string(tabela) + '\t' + c.coluna + '\t' + std::string(kContagens[static_cast<int>(c.contagem)]) + '\t' +
         std::to_string(c.tamanho) + '\t' + c.colacao + '\n';
}

// The key and column of a line, or nothing for a line that is not one.
std::optional<std::pair<std::string, ColunaTexto>> LeLinha(std::string_view linha) {
  // Takes exactly five fields. Missing ones stay empty, and anything after a fifth tab is ignored.
  std::string_view partes[5];
  for (std::string_view& parte : partes) {
    const std::size_t tab = linha.find('\t');
    parte = linha.substr(0, tab);
    linha = tab == std::string_view::npos ? std::string_view() : linha.substr(tab + 1);
  }
  // The count's name must match one of kContagens exactly, case included.
  const auto contagem = std::find(std::begin(kContagens), std::end(kContagens), partes[2]);
  // Starting at -1 leaves an empty or non-numeric size negative, so such a line is refused.
  // from_chars stops at the first non-digit and the rest is not checked, so "40x" reads as 40.
  int tamanho = -1;
  std::from_chars(partes[3].data(), partes[3].data() + partes[3].size(), tamanho);
  if (partes[1].empty() || contagem == std::end(kContagens) || tamanho < 0) return std::nullopt;
  return std::pair{Chave(partes[0], partes[1]),
                   ColunaTexto{std::string(partes[1]), static_cast<ColunaTexto::Contagem>(contagem - kContagens),
                               tamanho, std::string(partes[4])}};
}

}  // namespace

// Bytes counts the UTF-8 bytes ("ção" is 5). Utf16 adds one unit for each four-byte lead byte
// ("a😀" gives 2 characters plus 1, so 3). Caracteres falls through to the plain character count.
std::size_t ColunaTexto::Mede(std::string_view texto) const {
  switch (contagem) {
    case Contagem::Bytes: return texto.size();
    case Contagem::Utf16:
      // A character past the 16-bit plane (four bytes in UTF-8) takes two units.
      return platform::Utf8Length(texto) + static_cast<std::size_t>(std::count_if(
                                               texto.begin(), texto.end(),
                                               [](char c) { return static_cast<unsigned char>(c) >= 0xF0; }));
    case Contagem::Caracteres: break;
  }
  return platform::Utf8Length(texto);
}

std::optional<ColunaTexto> ColunaDoCatalogo(std::string coluna, std::string_view tipo, int bytes,
                                            std::string colacao) {
  // The type name is compared in lower case. Only the six text types give a column; any other
  // gives nothing.
  const std::string nome = platform::AsciiLower(tipo);
  const bool unicode = nome == "nchar" || nome == "nvarchar" || nome == "ntext";
  if (!unicode && nome != "char" && nome != "varchar" && nome != "text") return std::nullopt;
  const bool semLimite = nome == "text" || nome == "ntext" || bytes <= 0;  // max_length -1: varchar(max)
  ColunaTexto texto{std::move(coluna), ColunaTexto::Contagem::Caracteres, 0, std::move(colacao)};
  if (unicode) texto.contagem = ColunaTexto::Contagem::Utf16;
  else if (TerminaCom(texto.colacao, "_UTF8")) texto.contagem = ColunaTexto::Contagem::Bytes;
  // For nchar and nvarchar, max_length is in bytes at two per UTF-16 unit: max_length 100 gives
  // 50. A varchar keeps max_length as is, whether it counts characters or, under a UTF-8
  // collation, bytes.
  if (!semLimite) texto.tamanho = unicode ? bytes / 2 : bytes;
  return texto;
}

std::optional<ColunaTexto> TamanhosBanco::Coluna(std::string_view tabela, std::string_view coluna) const {
  // The file is read once, on the first call; catalogo_ is mutable so this const method can fill
  // it. Without a path, the map stays empty and every lookup falls through to the schema.
  if (!catalogo_) {
    catalogo_.emplace();
    if (!arquivo_.empty())
      for (const std::string& linha : platform::ReadLines(arquivo_))
        if (auto lida = LeLinha(linha)) catalogo_->insert_or_assign(std::move(lida->first), std::move(lida->second));
  }
  if (const auto achada = catalogo_->find(Chave(tabela, coluna)); achada != catalogo_->end()) return achada->second;
  // A schema size always counts characters and has no collation.
  if (const TamanhoColuna* esquema = ColunaComTamanho(tabela, coluna))
    return ColunaTexto{esquema->coluna, ColunaTexto::Contagem::Caracteres, esquema->tamanho, {}};
  return std::nullopt;
}

// The whole text is built in memory and written once at the end, in the query's order, so a failed
// read leaves the old file untouched.
void GravaTamanhosBanco(Conexao& conexao, const std::filesystem::path& arquivo) {
  Query catalogo(conexao, "qryTamanhosColunas");
  catalogo.SetSQL(kCatalogo);
  catalogo.OpenForwardOnly();
  std::string texto;
  for (; !catalogo.Eof(); catalogo.Next()) {
    const auto coluna = ColunaDoCatalogo(catalogo.FieldByName("Coluna").AsString(),
                                         catalogo.FieldByName("Tipo").AsString(),
                                         catalogo.FieldByName("Bytes").AsInteger(),
                                         catalogo.FieldByName("Colacao").AsString());
    if (coluna) texto += Linha(catalogo.FieldByName("Tabela").AsString(), *coluna);
  }
  platform::ReplaceFile(arquivo, texto);
}

}  // namespace tarvex::db
