// The database schema: the SQLite and SQL Server files describe the same tables, and the demo data applies.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "IndicesEsquema.h"
#include "db/TamanhoColunas.h"
#include "support/Instalacao.h"
#include "support/TempDir.h"

namespace tarvex::test {
namespace {

namespace fs = std::filesystem;

const fs::path kSchema = fs::path(TARVEX_SOURCE_DIR) / "schema";

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

std::string Trim(const std::string& text) {
  const char* blanks = " \t\r\n";
  std::size_t begin = text.find_first_not_of(blanks);
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

// The .sql files of a folder in the order they are applied.
std::vector<fs::path> SqlFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".sql") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// SQL text without its "--" comments; quoted strings are kept whole.
std::string WithoutComments(const std::string& sql) {
  std::string out;
  bool quoted = false;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    if (sql[i] == '\'') quoted = !quoted;
    if (!quoted && sql.compare(i, 2, "--") == 0) {
      i = sql.find('\n', i);
      if (i == std::string::npos) break;
    }
    out += sql[i];
  }
  return out;
}

struct Column {
  std::string name;      // lower case
  std::string declared;  // the declaration after the name, upper case
};

struct Table {
  std::string file;
  std::vector<Column> columns;
};

struct Schema {
  std::map<std::string, Table> tables;         // by lower-case name
  std::map<std::string, std::string> indexes;  // lower-case name -> "table(columns)"
  std::vector<std::string> duplicates;
};

// An engine-neutral description of a column declaration, so that the two dialects can be compared:
// the kind of value (with the width of a bounded text), the kind of key and the default.
std::string Neutral(const std::string& declared) {
  static const std::regex type(R"(^([A-Z]+)\s*(?:\(\s*([^)]*?)\s*\))?)");
  static const std::regex defaultValue(R"(\bDEFAULT\s+(\S+))");
  // Today's date, as each engine writes it.
  static const std::regex defaultToday(
      R"(\bDEFAULT\s+\((?:DATE\('NOW',\s*'LOCALTIME'\)|CAST\(GETDATE\(\)\s+AS\s+DATE\))\))");
  std::smatch m;
  if (!std::regex_search(declared, m, type)) return "? " + declared;
  const std::string name = m[1], width = m[2];
  std::string kind;
  if (name == "INT" || name == "INTEGER" || name == "SMALLINT" || name == "BIGINT" || name == "BIT") kind = "integer";
  else if (name == "MONEY" || name == "NUMERIC" || name == "DECIMAL") kind = "decimal";
  else if (name == "FLOAT" || name == "REAL") kind = "float";
  else if (name == "VARCHAR" || name == "TEXT") kind = width.empty() || width == "MAX" ? "text" : "text(" + width + ")";
  else if (name == "DATE" || name == "TIME" || name == "DATETIME") kind = Lower(name);
  else if (name == "BLOB" || name == "VARBINARY") kind = "binary";
  else kind = "? " + name;
  if (declared.find("AUTOINCREMENT") != std::string::npos || declared.find("IDENTITY") != std::string::npos)
    kind += " identity key";
  else if (declared.find("PRIMARY KEY") != std::string::npos)
    kind += " key";
  if (std::regex_search(declared, defaultToday)) kind += " default today";
  else if (std::regex_search(declared, m, defaultValue)) kind += " default " + m[1].str();
  return kind;
}

// The parts of a table body separated by commas outside parentheses.
std::vector<std::string> SplitBody(const std::string& body) {
  std::vector<std::string> parts(1);
  int depth = 0;
  for (char c : body) {
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ',' && depth == 0) parts.emplace_back();
    else parts.back() += c;
  }
  return parts;
}

// The tables, columns and indexes that the files of a schema folder create.
Schema ReadSchema(const fs::path& folder) {
  static const std::regex createTable(R"(CREATE\s+TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?(\w+)\s*\()", std::regex::icase);
  static const std::regex createIndex(
      R"(CREATE\s+(?:UNIQUE\s+)?INDEX\s+(?:IF\s+NOT\s+EXISTS\s+)?(\w+)\s+ON\s+(\w+)\s*\(([^)]*)\))", std::regex::icase);
  static const std::set<std::string> constraints = {"PRIMARY", "UNIQUE", "CONSTRAINT", "FOREIGN", "CHECK"};
  Schema schema;
  for (const fs::path& file : SqlFiles(folder)) {
    const std::string sql = WithoutComments(ReadFile(file));
    for (std::sregex_iterator it(sql.begin(), sql.end(), createTable), end; it != end; ++it) {
      std::size_t open = it->position() + it->length() - 1, close = open;
      for (int depth = 0; close < sql.size(); ++close) {
        if (sql[close] == '(') ++depth;
        if (sql[close] == ')' && --depth == 0) break;
      }
      Table table{file.filename().string(), {}};
      for (const std::string& part : SplitBody(sql.substr(open + 1, close - open - 1))) {
        std::string item = Trim(part);
        std::size_t blank = item.find_first_of(" \t\r\n");
        std::string first = item.substr(0, blank);
        if (first.empty() || constraints.count(Upper(first))) continue;
        table.columns.push_back({Lower(first), blank == std::string::npos ? "" : Upper(Trim(item.substr(blank)))});
      }
      std::string name = Lower((*it)[1]);
      if (!schema.tables.emplace(name, table).second) schema.duplicates.push_back(name);
    }
    for (std::sregex_iterator it(sql.begin(), sql.end(), createIndex), end; it != end; ++it) {
      std::string columns = Lower((*it)[3]);
      columns.erase(std::remove_if(columns.begin(), columns.end(), [](unsigned char c) { return std::isspace(c); }),
                    columns.end());
      // SQLite names the collation of an accent-insensitive index; on SQL Server it is the column's.
      static const std::regex collation(R"(collate\w+)");
      columns = std::regex_replace(columns, collation, "");
      std::string name = Lower((*it)[1]);
      if (!schema.indexes.emplace(name, Lower((*it)[2]) + "(" + columns + ")").second) schema.duplicates.push_back(name);
    }
  }
  return schema;
}

std::vector<std::string> TableNames(const Schema& schema) {
  std::vector<std::string> names;
  for (const auto& [name, table] : schema.tables) names.push_back(name);
  return names;
}

// Table name -> the file that creates it.
std::map<std::string, std::string> FilesOfTables(const Schema& schema) {
  std::map<std::string, std::string> files;
  for (const auto& [name, table] : schema.tables) files[name] = table.file;
  return files;
}

// "name kind" of each column, in declaration order.
std::vector<std::string> Described(const Table& table) {
  std::vector<std::string> columns;
  for (const Column& column : table.columns) columns.push_back(column.name + " " + Neutral(column.declared));
  return columns;
}

// A database made from schema/sqlite and then schema/demo.
void CreateDemoDatabase(const fs::path& file) {
  std::string demo;
  for (const fs::path& sql : SqlFiles(kSchema / "demo")) demo += ReadFile(sql) + "\n";
  CriaBanco(file, demo);
}

TEST(Schema, BothEnginesCreateTheSameTablesAndIndexesInTheSameFiles) {
  Schema sqlite = ReadSchema(kSchema / "sqlite"), sqlserver = ReadSchema(kSchema / "sqlserver");
  ASSERT_FALSE(sqlite.tables.empty());
  EXPECT_THAT(sqlite.duplicates, ::testing::IsEmpty());
  EXPECT_THAT(sqlserver.duplicates, ::testing::IsEmpty());
  EXPECT_EQ(FilesOfTables(sqlite), FilesOfTables(sqlserver));
  EXPECT_EQ(sqlite.indexes, sqlserver.indexes);
}

// The program adds the schema's indexes to a database that lacks them: the lists it carries name every index of
// the files, the same on both engines.
TEST(Schema, ProgramCarriesEveryIndexOfBothEngines) {
  auto nomes = [](std::span<const db::IndiceEsquema> indices) {
    std::set<std::string> ordenados;
    for (const auto& indice : indices) ordenados.insert(Upper(indice.nome));
    std::string lista;
    for (const auto& nome : ordenados) lista += (lista.empty() ? "" : ",") + nome;
    return lista;
  };
  const std::string sqlite = nomes(db::kIndices_sqlite);
  EXPECT_EQ(sqlite, nomes(db::kIndices_sqlserver));
  InstalacaoTeste inst;
  EXPECT_EQ(sqlite, ConsultaValor(inst.Banco(), "select group_concat(nome, ',') from (select upper(name) as nome "
                                                "from sqlite_master where type='index' and name not like "
                                                "'sqlite_autoindex%' order by 1)"));
}

// The program checks each text it writes against the sizes it carries: they are those of every sized column of the
// database, and the demo data fits them.
TEST(Schema, ProgramCarriesTheSizeOfEveryTextColumnAndTheDemoFitsThem) {
  std::set<std::string> carregados;
  for (const db::TamanhoColuna& c : db::TamanhosColunas())
    carregados.insert(Upper(std::string(c.tabela) + "." + c.coluna) + " " + std::to_string(c.tamanho));
  TempDir dir;
  const fs::path file = dir / "demo.db";
  CreateDemoDatabase(file);
  const std::string sql =
      "select group_concat(upper(m.name || '.' || c.name) || ' ' || substr(c.type, 9, length(c.type) - 9), ',') "
      "from sqlite_master m join pragma_table_info(m.name) c where m.type = 'table' and c.type like 'VARCHAR(%)'";
  std::set<std::string> declarados;
  const std::string lista = ConsultaValor(file, sql);
  for (std::size_t inicio = 0, fim; inicio < lista.size(); inicio = fim + 1) {
    fim = std::min(lista.find(',', inicio), lista.size());
    declarados.insert(lista.substr(inicio, fim - inicio));
  }
  EXPECT_EQ(carregados, declarados);
  for (const db::TamanhoColuna& c : db::TamanhosColunas())
    EXPECT_EQ(ConsultaValor(file, "select count(*) from " + std::string(c.tabela) + " where length(" + c.coluna +
                                      ") > " + std::to_string(c.tamanho)),
              "0")
        << c.chave;
}

TEST(Schema, BothEnginesGiveEachTableTheSameColumnsAndTypes) {
  Schema sqlite = ReadSchema(kSchema / "sqlite"), sqlserver = ReadSchema(kSchema / "sqlserver");
  for (const auto& [name, table] : sqlite.tables) {
    if (!sqlserver.tables.count(name)) continue;  // reported by the test above
    SCOPED_TRACE(name);
    EXPECT_THAT(Described(table), ::testing::ElementsAreArray(Described(sqlserver.tables.at(name))));
  }
  for (const auto& [name, table] : sqlite.tables)
    for (const Column& column : table.columns)
      EXPECT_EQ(Neutral(column.declared).find('?'), std::string::npos) << name << "." << column.name;
}

TEST(Schema, SqliteSchemaAndDemoApplyToAFreshDatabaseAndTheSchemaAgain) {
  TempDir dir;
  const fs::path file = dir / "demo.db";
  ASSERT_NO_THROW(CreateDemoDatabase(file));
  for (const std::string& name : TableNames(ReadSchema(kSchema / "sqlite")))
    EXPECT_EQ(ConsultaValor(file, "select count(*) from sqlite_master where type = 'table' and lower(name) = '" +
                                      name + "'"),
              "1")
        << name;
  for (const fs::path& sql : SqlFiles(kSchema / "sqlite")) EXPECT_NO_THROW(ExecutaSql(file, ReadFile(sql))) << sql;
}

TEST(Schema, DemoAdministratorHoldsEveryRight) {
  TempDir dir;
  const fs::path file = dir / "demo.db";
  CreateDemoDatabase(file);
  EXPECT_EQ(ConsultaValor(file, "select count(*) from TABUSER where Nome = 'ADMIN' and Senha = '123456' and "
                                "Nivel = 3 and (Inativo = 0 or Inativo is null)"),
            "1");
  // Every flag of the user row but two: Inativo, and SW_VSCP, which limits a salesperson to his own customers.
  const Schema sqlserver = ReadSchema(kSchema / "sqlserver");
  int flags = 0;
  for (const Column& column : sqlserver.tables.at("tabuser").columns) {
    if (column.declared.rfind("BIT", 0) != 0 || column.name == "inativo" || column.name == "sw_vscp") continue;
    ++flags;
    EXPECT_EQ(ConsultaValor(file, "select " + column.name + " from TABUSER where Nome = 'ADMIN'"), "1") << column.name;
  }
  EXPECT_GT(flags, 30);
}

TEST(Schema, DemoKeepsCashBalancesAndCopyTableKeys) {
  TempDir dir;
  const fs::path file = dir / "demo.db";
  CreateDemoDatabase(file);
  EXPECT_EQ(ConsultaValor(file, "select count(*) from TABCX3 where abs(coalesce(Saldo, 0) - "
                                "(select coalesce(sum(Valor), 0) from TABCX1 where LkCaixa = TABCX3.Controle)) > 0.00001"),
            "0");
  // A row moved to its copy table keeps its key, so the source must never hand that key out again.
  const std::vector<std::pair<std::string, std::string>> moves = {
      {"TABCR1", "TABCR2"}, {"TABCHQ1", "TABCHQ2"}, {"TABCP1", "TABCP2"}, {"TABATND1", "TABATND4"}};
  for (const auto& [source, copy] : moves)
    EXPECT_EQ(ConsultaValor(file, "select (select coalesce(max(Controle), 0) from " + copy +
                                      ") <= (select coalesce(max(seq), 0) from sqlite_sequence where name = '" +
                                      source + "')"),
              "1")
        << copy;
}

}  // namespace
}  // namespace tarvex::test
