// Statements written differently for each engine.
#include "db/Dialeto.h"

#include <algorithm>
#include <stdexcept>

#include "db/SqliteExtensions.h"
#include "platform/Text.h"

namespace tarvex::db {
namespace {

DialectTextObserver observador = nullptr;

// SQL Server's appended text for a column whose type the catalogue gave: built as Unicode (nothing of the stored text
// or the line is lost on the way), then in the column's own type and collation, whose bytes are what the column holds;
// past its size, the first characters go, as many as the bytes too many (a character takes at least one byte, or two
// in an nvarchar), so what is left fits.
template <typename Forma>
std::string AcrescentaLinhaDeclarada(const Forma& forma, const std::string& nome, const ColunaTexto& declarada) {
  std::string texto = forma("cast(" + nome + " as nvarchar(max))", " + ");
  if (!declarada.Unicode())
    texto = "cast((" + texto + ")" +
            (IsPlainIdentifier(declarada.colacao) ? " collate " + declarada.colacao : std::string()) +
            " as varchar(max))";
  if (declarada.tamanho == 0) return texto;
  const std::string bytes = std::to_string(declarada.Unicode() ? 2 * declarada.tamanho : declarada.tamanho);
  const std::string excesso = "(datalength(" + texto + ") - " + bytes + ")" + (declarada.Unicode() ? " / 2" : "");
  return "case when datalength(" + texto + ") > " + bytes + " then substring(" + texto + ", " + excesso +
         " + 1, datalength(" + texto + ")) else " + texto + " end";
}

}  // namespace

std::string PorDialeto(Dialect dialeto, std::string sqlite, std::string sqlServer) {
  if (observador) observador(sqlite, sqlServer);
  return dialeto == Dialect::SqlServer ? std::move(sqlServer) : std::move(sqlite);
}

void SetDialectTextObserver(DialectTextObserver observer) { observador = observer; }

std::vector<std::string> ListaBancos(Conexao& conexao) {
  Query consulta(conexao, "qryBancos");
  std::string coluna = "name";
  consulta.SetSQL(PorDialeto(conexao.GetDialect(), "select name from pragma_database_list order by name",
                             "SELECT name FROM master.sys.databases where (name<>'master') and (len(owner_sid)>1) "
                             "order by name"));
  std::vector<std::string> bancos;
  for (consulta.Open(); !consulta.Eof(); consulta.Next()) bancos.push_back(consulta.FieldByName(coluna).AsString());
  return bancos;
}

std::vector<IndiceBanco> ListaIndices(Conexao& conexao) {
  Query consulta(conexao, "qryIndices");
  consulta.SetSQL(PorDialeto(
      conexao.GetDialect(),
      "select m.tbl_name as tabela, il.name as indice, ii.name as coluna from sqlite_master m "
      "join pragma_index_list(m.name) il join pragma_index_info(il.name) ii where m.type='table' "
      "order by m.tbl_name, il.name, ii.seqno",
      "select t.name as tabela, i.name as indice, c.name as coluna from sys.indexes i "
      "join sys.tables t on t.object_id=i.object_id "
      "join sys.index_columns ic on ic.object_id=i.object_id and ic.index_id=i.index_id and ic.key_ordinal>0 "
      "join sys.columns c on c.object_id=ic.object_id and c.column_id=ic.column_id "
      "where i.name is not null order by t.name, i.name, ic.key_ordinal"));
  std::vector<IndiceBanco> indices;
  for (consulta.Open(); !consulta.Eof(); consulta.Next()) {
    std::string tabela = platform::AsciiUpper(consulta.FieldByName("tabela").AsString());
    std::string nome = platform::AsciiUpper(consulta.FieldByName("indice").AsString());
    if (indices.empty() || indices.back().tabela != tabela || indices.back().nome != nome)
      indices.push_back({std::move(tabela), std::move(nome), {}});
    indices.back().colunas.push_back(platform::AsciiUpper(consulta.FieldByName("coluna").AsString()));
  }
  return indices;
}

namespace {

// A column's name, optionally qualified by its table's ("tabela.coluna").
bool NomeDeColuna(std::string_view nome) {
  const std::size_t ponto = nome.find('.');
  if (ponto == std::string_view::npos) return IsPlainIdentifier(nome);
  return IsPlainIdentifier(nome.substr(0, ponto)) && IsPlainIdentifier(nome.substr(ponto + 1));
}

}  // namespace

PadraoLike ComecaCom(std::string texto) { return {std::move(texto), false, true}; }
PadraoLike TerminaCom(std::string texto) { return {std::move(texto), true, false}; }
PadraoLike Contem(std::string texto) { return {std::move(texto), true, true}; }

namespace {

constexpr char kEscapeLike = '\\';

// The typed text as a pattern that matches it literally: the escape before each wildcard (SQL Server's "[" too)
// and before itself. SQLite's registered LIKE reads the escape the same way.
std::string EscapaLike(std::string_view texto) {
  std::string padrao;
  for (const char c : texto) {
    if (c == '%' || c == '_' || c == '[' || c == kEscapeLike) padrao += kEscapeLike;
    padrao += c;
  }
  return padrao;
}

}  // namespace

std::string LikeSemAcentosIndexado(Query& consulta, std::string_view coluna, std::string_view parametro,
                                   const PadraoLike& padrao) {
  if (!NomeDeColuna(coluna) || !IsPlainIdentifier(parametro))
    throw std::invalid_argument("Invalid column or parameter name");
  const std::string nome(coluna), param(parametro);
  const std::string colacao = std::string(" collate ") + kAccentInsensitiveCollation;
  consulta.Param(param, (padrao.qualquerAntes ? "%" : "") + EscapaLike(padrao.texto) +
                            (padrao.qualquerDepois ? "%" : ""));
  const std::string like = "(" + nome + " LIKE :" + param + colacao + " ESCAPE '" + kEscapeLike + "'";
  // In the collation, the texts from the typed text up to it followed by the largest code point are exactly
  // those whose folded form begins with the typed text's.
  std::string faixa;
  if (!padrao.qualquerAntes && !padrao.texto.empty()) {
    faixa = " and " + nome + ">=:" + param + "De" + colacao + " and " + nome + "<:" + param + "Ate" + colacao;
    if (consulta.GetDialect() == Dialect::SQLite) {
      consulta.Param(param + "De", padrao.texto);
      consulta.Param(param + "Ate", padrao.texto + "\xF4\x8F\xBF\xBF");
    }
  }
  return PorDialeto(consulta.GetDialect(), like + faixa + ")", like + ")");
}

std::string SelectUltimoNumero(Dialect dialeto, std::string_view tabela, std::string_view coluna,
                               std::string_view condicao) {
  if (!IsPlainIdentifier(tabela) || !IsPlainIdentifier(coluna))
    throw std::invalid_argument("Invalid table or column name");
  const std::string select = "select max(" + std::string(coluna) + ") as ultimo from " + std::string(tabela);
  const std::string onde = condicao.empty() ? std::string() : " where " + std::string(condicao);
  return PorDialeto(dialeto, select + onde, select + " WITH (UPDLOCK, HOLDLOCK)" + onde);
}

std::int64_t UltimoNumero(Query& consulta, std::string_view tabela, std::string_view coluna) {
  consulta.SetSQL(SelectUltimoNumero(consulta.GetDialect(), tabela, coluna));
  consulta.Open();
  const std::int64_t ultimo = consulta.FieldByName("ultimo").AsInt64();
  consulta.Close();
  return ultimo;
}

void TravaLinha(Conexao& conexao, std::string_view tabela, std::string_view coluna, std::int64_t controle) {
  if (!IsPlainIdentifier(tabela) || !IsPlainIdentifier(coluna))
    throw std::invalid_argument("Invalid table or column name");
  Query trava(conexao, "qryTravaLinha");
  const std::string nome(coluna);
  trava.SetSQL("update " + std::string(tabela) + " set " + nome + "=" + nome + " where controle=:pControle");
  trava.Param("pControle", controle);
  trava.ExecSQL();
}

bool TemColuna(Conexao& conexao, const std::string& tabela, const std::string& coluna) {
  Query consulta(conexao, "qryCatalogo");
  consulta.SetSQL(PorDialeto(conexao.GetDialect(),
                             "select 1 from pragma_table_info(:pTabela) where upper(name)=upper(:pColuna)",
                             "select 1 from sys.columns where object_id=OBJECT_ID(:pTabela) and name=:pColuna"));
  consulta.Param("pTabela", tabela);
  consulta.Param("pColuna", coluna);
  consulta.Open();
  return !consulta.IsEmpty();
}

namespace {

// A column type as a constant spells it: a name, optionally with its size ("VARCHAR(250)").
bool TipoDeColuna(std::string_view tipo) {
  const std::size_t parentese = tipo.find('(');
  if (parentese == std::string_view::npos) return IsPlainIdentifier(tipo);
  const std::string_view tamanho = tipo.substr(parentese + 1);
  return IsPlainIdentifier(tipo.substr(0, parentese)) && tamanho.size() >= 2 && tamanho.back() == ')' &&
         std::all_of(tamanho.begin(), tamanho.end() - 1, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

namespace {

// Runs the statements `sqls` when the table lacks `coluna`, outside the request's transaction and each waiting for a
// lock only briefly; true when they ran. A failure that another connection's work explains (the column there by now)
// is none.
bool CriaSeFalta(Conexao& conexao, const std::string& tabela, const std::string& coluna,
                 const std::vector<std::string>& sqls) {
  // The catalogue too is read with the brief wait: a schema lock held elsewhere fails the step, not the request.
  const auto temColuna = [&] {
    bool tem = false;
    conexao.EsperaBreve([&] { tem = TemColuna(conexao, tabela, coluna); });
    return tem;
  };
  if (temColuna()) return false;
  Query alteracao(conexao, "qryGaranteColuna");
  try {
    // On its own, as the indexes are built: the schema lock of an alteration is not held by the request.
    conexao.ForaDaTransacao([&] {
      for (const std::string& sql : sqls) {
        alteracao.SetSQL(sql);
        conexao.EsperaBreve([&] { alteracao.ExecSQL(); });
      }
    });
  } catch (const std::exception&) {
    if (!temColuna()) throw;
    return false;
  }
  return true;
}

}  // namespace

bool GaranteColuna(Conexao& conexao, std::string_view tabela, std::string_view coluna, std::string_view tipo) {
  if (!IsPlainIdentifier(tabela) || !IsPlainIdentifier(coluna) || !TipoDeColuna(tipo))
    throw std::invalid_argument("Invalid table, column or type name");
  const std::string nomeTabela(tabela), nomeColuna(coluna);
  const std::string definicao = nomeColuna + " " + std::string(tipo) + " null";
  return CriaSeFalta(conexao, nomeTabela, nomeColuna,
                     {PorDialeto(conexao.GetDialect(), "alter table " + nomeTabela + " add column " + definicao,
                                 "alter table " + nomeTabela + " add " + definicao)});
}

bool GaranteTabela(Conexao& conexao, std::string_view tabela, std::string_view chave,
                   const std::vector<std::pair<std::string, std::string>>& sqls) {
  if (!IsPlainIdentifier(tabela) || !IsPlainIdentifier(chave)) throw std::invalid_argument("Invalid table name");
  std::vector<std::string> textos;
  for (const auto& [sqlite, sqlServer] : sqls) textos.push_back(PorDialeto(conexao.GetDialect(), sqlite, sqlServer));
  return CriaSeFalta(conexao, std::string(tabela), std::string(chave), textos);
}

std::string LimiteLinhas(Dialect dialeto, std::int64_t primeira, std::int64_t linhas) {
  if (primeira < 0 || linhas < 0) throw std::invalid_argument("Negative row limit");
  const std::string de = std::to_string(primeira), quantas = std::to_string(linhas);
  return PorDialeto(dialeto, " LIMIT " + quantas + " OFFSET " + de,
                    " OFFSET " + de + " ROWS FETCH NEXT " + quantas + " ROWS ONLY");
}

std::string LimiteLinhas(const Query& consulta, std::int64_t primeira, std::int64_t linhas) {
  return LimiteLinhas(consulta.GetDialect(), primeira, linhas);
}

std::string Pagina(Dialect dialeto, std::string_view ordem, std::int64_t deslocamento, std::int64_t linhas) {
  const std::string ordemSQL = ordem.empty() ? std::string() : " ORDER BY " + std::string(ordem);
  return PorDialeto(dialeto, ordemSQL + LimiteLinhas(Dialect::SQLite, deslocamento, linhas),
                    (ordem.empty() ? std::string(" ORDER BY (SELECT NULL)") : ordemSQL) +
                        LimiteLinhas(Dialect::SqlServer, deslocamento, linhas));
}

std::string TabelaPorIndice(Dialect dialeto, std::string_view tabela, std::string_view indice) {
  return PorDialeto(dialeto, std::string(tabela) + " INDEXED BY " + std::string(indice), std::string(tabela));
}

std::string DiasEntre(Dialect dialeto, std::string_view inicio, std::string_view fim) {
  const std::string de(inicio), ate(fim);
  return PorDialeto(dialeto, "CAST(julianday(" + ate + ", 'start of day') - julianday(" + de + ", 'start of day') AS INTEGER)",
                    "DATEDIFF(day, " + de + ", " + ate + ")");
}

std::string AcrescentaLinha(Dialect dialeto, std::string_view tabela, std::string_view coluna, std::string_view linha,
                            const std::optional<ColunaTexto>& declarada) {
  if (!IsPlainIdentifier(tabela) || !IsPlainIdentifier(coluna))
    throw std::invalid_argument("Invalid table or column name");
  auto forma = [&](const std::string& texto, const std::string& junta) {
    const std::string nova(linha);
    return "case when coalesce(" + texto + ",'')='' then " + nova + " else " + texto + junta + "char(13)" + junta +
           nova + " end";
  };
  const std::string nomeTabela(tabela), nome(coluna);
  // The declared size in characters: SQLite's from the declared type ("VARCHAR(60)"; 0 for TEXT, and substr from 0
  // keeps the whole text), SQL Server's from the catalogue (-1 for varchar(max), 2^31-1 for text; null when the
  // login may not see it).
  const std::string tamanhoSqlite = "coalesce((select cast(substr(type, instr(type, '(') + 1) as integer) from "
                                    "pragma_table_info('" + nomeTabela + "') where name='" + nome +
                                    "' collate nocase), 0)";
  const std::string tamanhoSqlServer = "coalesce(nullif(COLUMNPROPERTY(OBJECT_ID('" + nomeTabela + "'), '" + nome +
                                       "', 'Precision'), -1), 2147483647)";
  return PorDialeto(dialeto, "substr(" + forma(nome, " || ") + ", -" + tamanhoSqlite + ")",
                    declarada ? AcrescentaLinhaDeclarada(forma, nome, *declarada)
                              : "RIGHT(" + forma("cast(" + nome + " as varchar(max))", " + ") + ", " +
                                    tamanhoSqlServer + ")");
}

std::string EhInteiroDecimal(Dialect dialeto, std::string_view coluna) {
  if (!NomeDeColuna(coluna)) throw std::invalid_argument("Nome de coluna inválido: '" + std::string(coluna) + "'");
  const std::string c(coluna);
  return PorDialeto(dialeto,
                    "(" + c + " <> '' AND " + c + " NOT GLOB '*[^0-9]*' AND CAST(" + c + " AS INTEGER) <= 2147483647)",
                    "(" + c + " <> '' AND PATINDEX('%[^0-9]%', " + c + " COLLATE Latin1_General_BIN) = 0 AND TRY_CAST(" +
                        c + " AS BIGINT) <= 2147483647)");
}

}  // namespace tarvex::db
