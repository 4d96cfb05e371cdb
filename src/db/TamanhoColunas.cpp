// Column sizes from the schema, and the check of every text an insert or update binds against its column.
#include "db/TamanhoColunas.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "TamanhosEsquema.h"
#include "db/TextoSql.h"
#include "platform/Text.h"

namespace tarvex::db {
namespace {

// One piece of a statement: a name (quoted or not), a :marker (without its colon), or any other character. Literals
// count as other pieces; comments and blanks are dropped.
struct Peca {
  enum class Tipo { Nome, Marcador, Outro } tipo;
  std::string_view texto;
};

std::vector<Peca> Pecas(std::string_view sql) {
  std::vector<Peca> pecas;
  std::size_t pos = 0;
  while (pos < sql.size()) {
    const char c = sql[pos];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++pos;
    } else if (const std::size_t fim = SkipQuotedOrComment(sql, pos); fim != pos) {
      if (c == '[' || c == '"') pecas.push_back({Peca::Tipo::Nome, sql.substr(pos + 1, fim - pos - 2)});
      else if (c == '\'') pecas.push_back({Peca::Tipo::Outro, sql.substr(pos, fim - pos)});
      pos = fim;
    } else if (const std::size_t fimMarcador = MarkerEnd(sql, pos); fimMarcador != pos) {
      pecas.push_back({Peca::Tipo::Marcador, sql.substr(pos + 1, fimMarcador - pos - 1)});
      pos = fimMarcador;
    } else if (IsNameStart(c)) {
      std::size_t fimNome = pos + 1;
      while (fimNome < sql.size() && IsNameChar(sql[fimNome])) ++fimNome;
      pecas.push_back({Peca::Tipo::Nome, sql.substr(pos, fimNome - pos)});
      pos = fimNome;
    } else {
      pecas.push_back({Peca::Tipo::Outro, sql.substr(pos, 1)});
      ++pos;
    }
  }
  return pecas;
}

// Walks the pieces of one insert or update.
class Leitor {
 public:
  explicit Leitor(std::vector<Peca> pecas) : pecas_(std::move(pecas)) {}

  bool Palavra(std::string_view palavra) {
    if (i_ >= pecas_.size() || pecas_[i_].tipo != Peca::Tipo::Nome ||
        !platform::EqualsAsciiNoCase(pecas_[i_].texto, palavra))
      return false;
    ++i_;
    return true;
  }

  bool Simbolo(char simbolo) {
    if (i_ >= pecas_.size() || pecas_[i_].tipo != Peca::Tipo::Outro ||
        pecas_[i_].texto != std::string_view(&simbolo, 1))
      return false;
    ++i_;
    return true;
  }

  // A name, perhaps qualified ("dbo.TABCLI"): its last part, or nothing.
  std::optional<std::string_view> Nome() {
    std::optional<std::string_view> nome;
    while (i_ < pecas_.size() && pecas_[i_].tipo == Peca::Tipo::Nome) {
      nome = pecas_[i_++].texto;
      if (!Simbolo('.')) break;
    }
    return nome;
  }

  // The pieces of one item of a list, up to the comma or the closing parenthesis of its level (or, for the list of
  // an update, the word that ends it), which is left to read. Nothing when the text ends first.
  std::optional<std::vector<Peca>> Item(bool fimDeLista) {
    std::vector<Peca> item;
    int nivel = 0;
    for (; i_ < pecas_.size(); ++i_) {
      const Peca& p = pecas_[i_];
      if (nivel == 0 && p.tipo == Peca::Tipo::Outro && (p.texto == "," || p.texto == ")" || p.texto == ";"))
        return item;
      if (nivel == 0 && fimDeLista && p.tipo == Peca::Tipo::Nome &&
          (platform::EqualsAsciiNoCase(p.texto, "where") || platform::EqualsAsciiNoCase(p.texto, "from") ||
           platform::EqualsAsciiNoCase(p.texto, "output")))
        return item;
      if (p.tipo == Peca::Tipo::Outro && p.texto == "(") ++nivel;
      if (p.tipo == Peca::Tipo::Outro && p.texto == ")") --nivel;
      item.push_back(p);
    }
    return fimDeLista ? std::optional(item) : std::nullopt;
  }

 private:
  std::vector<Peca> pecas_;
  std::size_t i_ = 0;
};

// The marker an item is made of alone.
std::optional<std::string_view> MarcadorSozinho(const std::vector<Peca>& item) {
  if (item.size() != 1 || item.front().tipo != Peca::Tipo::Marcador) return std::nullopt;
  return item.front().texto;
}

// "insert into T (c1, c2) values (:a, expr)".
std::vector<ColunaDoMarcador> DoInsert(Leitor& leitor) {
  leitor.Palavra("into");
  const auto tabela = leitor.Nome();
  if (!tabela || !leitor.Simbolo('(')) return {};
  std::vector<std::string_view> colunas;
  do {
    const auto coluna = leitor.Nome();
    if (!coluna) return {};
    colunas.push_back(*coluna);
  } while (leitor.Simbolo(','));
  if (!leitor.Simbolo(')') || !leitor.Palavra("values") || !leitor.Simbolo('(')) return {};
  std::vector<ColunaDoMarcador> destinos;
  for (std::size_t n = 0; n < colunas.size(); ++n) {
    const auto item = leitor.Item(false);
    if (!item) break;
    if (const auto marcador = MarcadorSozinho(*item))
      destinos.push_back({platform::LowerCase(*marcador), std::string(*tabela), std::string(colunas[n])});
    if (!leitor.Simbolo(',')) break;
  }
  return destinos;
}

// "update T set c1 = :a, c2 = expr where ...".
std::vector<ColunaDoMarcador> DoUpdate(Leitor& leitor) {
  const auto tabela = leitor.Nome();
  if (!tabela || !leitor.Palavra("set")) return {};
  std::vector<ColunaDoMarcador> destinos;
  do {
    const auto coluna = leitor.Nome();
    if (!coluna || !leitor.Simbolo('=')) break;
    const auto item = leitor.Item(true);
    if (!item) break;
    if (const auto marcador = MarcadorSozinho(*item))
      destinos.push_back({platform::LowerCase(*marcador), std::string(*tabela), std::string(*coluna)});
  } while (leitor.Simbolo(','));
  return destinos;
}

// Whether the statement begins with the word (after blanks and comments), checked before any piece is read: most
// statements are selects.
bool ComecaCom(std::string_view sql, std::string_view palavra) {
  std::size_t pos = 0;
  while (pos < sql.size()) {
    if (std::isspace(static_cast<unsigned char>(sql[pos]))) ++pos;
    else if (const std::size_t fim = SkipQuotedOrComment(sql, pos); fim != pos && sql[pos] != '\'') pos = fim;
    else break;
  }
  return platform::EqualsAsciiNoCase(sql.substr(pos, palavra.size()), palavra) &&
         (pos + palavra.size() == sql.size() || !IsNameChar(sql[pos + palavra.size()]));
}

// The text bound to a marker, or null for another value or none.
const std::string* TextoDoMarcador(const Parametros& parametros, std::string_view marcador) {
  const auto valor = parametros.find(marcador);
  return valor == parametros.end() ? nullptr : std::get_if<std::string>(&valor->second);
}

// What a refusal calls the field of a marker: its label, else its column.
std::string NomeDoCampo(const Rotulos& rotulos, const ColunaDoMarcador& destino, std::string_view coluna) {
  const auto rotulo = rotulos.find(destino.marcador);
  return rotulo != rotulos.end() ? rotulo->second : std::string(coluna);
}

}  // namespace

std::span<const TamanhoColuna> TamanhosColunas() { return kTamanhosColunas; }

const TamanhoColuna* ColunaComTamanho(std::string_view tabela, std::string_view coluna) {
  const std::string chave = platform::AsciiUpper(tabela) + "." + platform::AsciiUpper(coluna);
  const auto achada = std::lower_bound(std::begin(kTamanhosColunas), std::end(kTamanhosColunas), chave,
                                       [](const TamanhoColuna& c, const std::string& k) { return c.chave < k; });
  return achada != std::end(kTamanhosColunas) && achada->chave == chave ? &*achada : nullptr;
}

TextoForaDaColuna::TextoForaDaColuna(std::string_view campo, const ColunaTexto& coluna, std::string_view texto)
    : std::runtime_error(
          "O texto informado para o campo " + std::string(campo) + " tem " +
          (coluna.contagem == ColunaTexto::Contagem::Bytes
               ? std::to_string(platform::Utf8Length(texto)) + " caracteres, que ocupam " +
                     std::to_string(texto.size()) + " bytes, mais que os " + std::to_string(coluna.tamanho) + " bytes"
               : std::to_string(coluna.Mede(texto)) + " caracteres, mais que os " + std::to_string(coluna.tamanho)) +
          " que o campo aceita.") {}

TextoForaDaColuna::TextoForaDaColuna(std::string_view campo, std::size_t caracteres, std::string detalhe)
    : std::runtime_error("O texto informado para o campo " + std::string(campo) + " tem " + std::to_string(caracteres) +
                         " caracteres, mais do que o campo aceita."),
      detalhe_(std::move(detalhe)) {}

TextoForaDaColuna::TextoForaDaColuna(std::string detalhe)
    : std::runtime_error("Um texto informado é mais longo do que o seu campo aceita."), detalhe_(std::move(detalhe)) {}

std::vector<ColunaDoMarcador> ColunasDosMarcadores(std::string_view sql) {
  const bool insert = ComecaCom(sql, "insert"), update = !insert && ComecaCom(sql, "update");
  if (!insert && !update) return {};
  Leitor leitor(Pecas(sql));
  leitor.Palavra(insert ? "insert" : "update");
  return insert ? DoInsert(leitor) : DoUpdate(leitor);
}

void ConfereTamanhos(std::string_view sql, const Parametros& parametros, const TamanhosBanco& tamanhos,
                     const Rotulos& rotulos) {
  for (const ColunaDoMarcador& destino : ColunasDosMarcadores(sql)) {
    const std::string* texto = TextoDoMarcador(parametros, destino.marcador);
    if (!texto) continue;
    const auto coluna = tamanhos.Coluna(destino.tabela, destino.coluna);
    // A text of no more bytes than the size fits, whatever the column counts.
    if (!coluna || coluna->tamanho == 0 || texto->size() <= static_cast<std::size_t>(coluna->tamanho)) continue;
    if (coluna->Mede(*texto) > static_cast<std::size_t>(coluna->tamanho))
      throw TextoForaDaColuna(NomeDoCampo(rotulos, destino, coluna->coluna), *coluna, *texto);
  }
}

bool TextoTruncado(std::string_view sqlstate, long erroNativo) {
  return sqlstate == "22001" || erroNativo == 8152 || erroNativo == 2628;
}

TextoForaDaColuna RecusaDoServidor(std::string_view sql, const Parametros& parametros, const Rotulos& rotulos,
                                   std::string detalhe) {
  std::optional<TextoForaDaColuna> unico;
  for (const ColunaDoMarcador& destino : ColunasDosMarcadores(sql)) {
    const std::string* texto = TextoDoMarcador(parametros, destino.marcador);
    if (!texto || texto->empty()) continue;
    if (unico) return TextoForaDaColuna(std::move(detalhe));
    unico.emplace(NomeDoCampo(rotulos, destino, destino.coluna), platform::Utf8Length(*texto), detalhe);
  }
  return unico ? std::move(*unico) : TextoForaDaColuna(std::move(detalhe));
}

}  // namespace tarvex::db
