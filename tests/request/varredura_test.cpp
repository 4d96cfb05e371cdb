// A hostile crawl over every action. The fields come from the pages themselves: every action's page and the pages
// its forms lead to are rendered with a session and the demo data, and each form's action and fields (and each
// link's query fields) are read. Each form is first posted as the page lets it write: the fields the page leaves
// for the user to type filled with values it takes (today in a date, a number where it filters digits or money, a
// word in a text). Then every field of every path is filled, one at a time, with hostile values, the other fields
// kept at that post, as the demo's level-3, level-2 and level-1 users and without a session. Every answer completes below 500, echoes no markup, shows no database text and declares no charset but
// UTF-8; without a session nothing in the database changes, and a level-1 refusal of a path the level-1 menus do
// not lead to changes nothing. With a session, a request that removed rows is undone once checked, so the values
// the pages showed keep naming rows for the requests after it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "core/TwMain.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "platform/Text.h"
#include "support/Instalacao.h"
#include "support/ParidadeSql.h"
#include "support/Processo.h"
#include "support/RegrasBanco.h"

using ::testing::IsEmpty;

using namespace tarvex;
using tarvex::test::InstalacaoTeste;

namespace {

using Campos = InstalacaoTeste::Campos;
constexpr std::string_view kScript = "/cgi-bin/tarvex";


std::string Minusculas(std::string_view texto) {
  std::string saida(texto);
  std::transform(saida.begin(), saida.end(), saida.begin(), [](unsigned char c) { return std::tolower(c); });
  return saida;
}

std::string DecodificaEntidades(std::string texto) {
  static const std::pair<std::string_view, std::string_view> kEntidades[] = {
      {"&quot;", "\""}, {"&#39;", "'"}, {"&#039;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
  for (const auto& [entidade, caractere] : kEntidades)
    for (std::size_t p = texto.find(entidade); p != std::string::npos; p = texto.find(entidade, p + 1))
      texto.replace(p, entidade.size(), caractere);
  return texto;
}

std::string DecodificaUrl(std::string_view texto) {
  std::string saida;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] == '+') saida += ' ';
    else if (texto[i] == '%' && i + 2 < texto.size() && std::isxdigit(static_cast<unsigned char>(texto[i + 1])) &&
             std::isxdigit(static_cast<unsigned char>(texto[i + 2]))) {
      saida += static_cast<char>(std::stoi(std::string(texto.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else saida += texto[i];
  }
  return saida;
}

// One tag of a page: its lower-cased name ("/form" for a closing one), attributes and where it ends.
struct Tag {
  std::string nome;
  std::map<std::string, std::string> atributos;  // names lower-cased, values with entities decoded
  std::size_t fim = 0;
};

Tag LeTag(std::string_view pagina, std::size_t inicio) {
  Tag tag;
  std::size_t i = inicio + 1;
  while (i < pagina.size() && (std::isalnum(static_cast<unsigned char>(pagina[i])) || pagina[i] == '/')) ++i;
  tag.nome = Minusculas(pagina.substr(inicio + 1, i - inicio - 1));
  auto espaco = [&] { while (i < pagina.size() && std::isspace(static_cast<unsigned char>(pagina[i]))) ++i; };
  while (i < pagina.size() && pagina[i] != '>') {
    espaco();
    std::size_t nome = i;
    while (i < pagina.size() && !std::isspace(static_cast<unsigned char>(pagina[i])) && pagina[i] != '=' &&
           pagina[i] != '>')
      ++i;
    std::string atributo = Minusculas(pagina.substr(nome, i - nome));
    espaco();
    std::string valor;
    if (i < pagina.size() && pagina[i] == '=') {
      ++i;
      espaco();
      if (i < pagina.size() && (pagina[i] == '"' || pagina[i] == '\'')) {
        const std::size_t fecha = pagina.find(pagina[i], i + 1);
        valor = pagina.substr(i + 1, std::min(fecha, pagina.size()) - i - 1);
        i = fecha == std::string_view::npos ? pagina.size() : fecha + 1;
      } else {
        std::size_t v = i;
        while (i < pagina.size() && !std::isspace(static_cast<unsigned char>(pagina[i])) && pagina[i] != '>') ++i;
        valor = pagina.substr(v, i - v);
      }
    } else if (atributo.empty() && i < pagina.size() && pagina[i] != '>') {
      ++i;  // a stray character
    }
    if (!atributo.empty()) tag.atributos[atributo] = DecodificaEntidades(valor);
  }
  tag.fim = std::min(i + 1, pagina.size());
  return tag;
}

struct Formulario {
  std::string caminho;
  Campos campos;
  bool desabilitado = false;  // a field or button of it is disabled, as the menus show what the user may not use
  std::string id = {};  // for the fields that name it in their form attribute
  std::map<std::string, std::string> validos = {};  // a value the page takes for each field it leaves empty
};

// A value the page takes for a field it leaves for the user to type: today where it masks or filters a date (a year
// back for a period's start, so that its listing shows rows), a number where it filters digits or money (a number
// input's least), a word in any other text; nothing for the fields the user does not type (hidden, buttons, boxes)
// and for passwords.
std::string ValorValido(const Tag& tag) {
  auto atributo = [&](const char* nome) {
    auto v = tag.atributos.find(nome);
    return v == tag.atributos.end() ? std::string() : v->second;
  };
  if (tag.nome == "textarea") return "Teste";
  const std::string tipo = Minusculas(atributo("type"));
  if (!tipo.empty() && tipo != "text" && tipo != "number") return {};
  const std::string filtros = atributo("onkeypress") + atributo("onkeyup") + " id=" + atributo("id");
  if (filtros.find("SomenteNumeros(event,2)") != std::string::npos || filtros.find("addDashes") != std::string::npos ||
      filtros.find("id=date") != std::string::npos)
    return Date::Today().AddDays(Minusculas(atributo("name")) == "datainicial" ? -365 : 0).ToBrazilian();
  if (tipo == "number") return atributo("min").empty() ? "1" : atributo("min");
  if (filtros.find("SomenteNumeros(event") != std::string::npos) return "1";
  return "Teste";
}

// The fields as the page posts them, the ones it leaves empty filled with values it takes: the post that writes.
Campos Preenchidos(const Formulario& formulario) {
  Campos campos = formulario.campos;
  for (auto& [nome, valor] : campos)
    if (auto valido = formulario.validos.find(nome); valor.empty() && valido != formulario.validos.end())
      valor = valido->second;
  return campos;
}

// The route a form or link of this program leads to (its path and query fields), if it leads to one.
std::optional<Formulario> Destino(const std::string& url) {
  const std::size_t script = url.find(kScript);
  if (script == std::string::npos) return std::nullopt;
  std::string resto = url.substr(script + kScript.size());
  Formulario destino;
  const std::size_t consulta = resto.find('?');
  destino.caminho = resto.substr(0, consulta);
  if (destino.caminho.empty()) destino.caminho = "/";
  for (const auto& acao : TwMain::TabelaAcoes().Actions())
    if (Minusculas(acao.path) == Minusculas(destino.caminho)) destino.caminho = std::string(acao.path);
  if (consulta != std::string::npos) {
    std::string_view campos = std::string_view(resto).substr(consulta + 1);
    while (!campos.empty()) {
      std::string_view par = campos.substr(0, campos.find('&'));
      campos.remove_prefix(std::min(campos.size(), par.size() + 1));
      const std::size_t igual = par.find('=');
      if (igual == 0 || par.empty()) continue;
      destino.campos.emplace_back(DecodificaUrl(par.substr(0, igual)),
                                  igual == std::string_view::npos ? "" : DecodificaUrl(par.substr(igual + 1)));
    }
  }
  return destino;
}

// The forms of a page with the values they post, and the links with query fields. A field with a form attribute
// belongs to the form of that id, wherever it stands.
std::vector<Formulario> FormulariosDaPagina(const std::string& pagina) {
  std::vector<Formulario> achados;
  std::optional<Formulario> atual;
  std::vector<std::pair<std::string, std::pair<std::string, std::string>>> deOutroLugar;  // form id, field
  std::optional<std::pair<std::string, std::string>> select;  // name, value of the open select
  bool selecionado = false;
  for (std::size_t p = pagina.find('<'); p != std::string::npos; p = pagina.find('<', p + 1)) {
    const Tag tag = LeTag(pagina, p);
    auto nome = tag.atributos.find("name");
    auto valor = [&](const char* atributo) {
      auto v = tag.atributos.find(atributo);
      return v == tag.atributos.end() ? std::string() : v->second;
    };
    if (tag.nome == "form") {
      if (atual) achados.push_back(*atual);
      atual = Destino(valor("action"));
      if (atual) atual->id = valor("id");
    } else if (tag.nome == "input" && nome != tag.atributos.end() && tag.atributos.count("form")) {
      deOutroLugar.push_back({valor("form"), {nome->second, valor("value")}});
    } else if (tag.nome == "/form") {
      if (atual) achados.push_back(*atual);
      atual.reset();
    } else if (tag.nome == "a" && valor("href").find('?') != std::string::npos) {
      if (auto link = Destino(valor("href")); link && !link->campos.empty()) achados.push_back(*link);
    } else if (!atual || (nome == tag.atributos.end() && tag.nome != "option" && tag.nome != "/select")) {
      continue;
    } else if (tag.nome == "input" || tag.nome == "button") {
      atual->campos.emplace_back(nome->second, valor("value"));
      atual->desabilitado = atual->desabilitado || tag.atributos.count("disabled") > 0;
      if (tag.nome == "input" && valor("value").empty())
        if (std::string valido = ValorValido(tag); !valido.empty()) atual->validos[nome->second] = valido;
    } else if (tag.nome == "textarea") {
      const std::size_t fecha = Minusculas(pagina.substr(tag.fim, 20000)).find("</textarea");
      atual->campos.emplace_back(nome->second, DecodificaEntidades(pagina.substr(tag.fim, fecha)));
      if (atual->campos.back().second.empty()) atual->validos[nome->second] = ValorValido(tag);
    } else if (tag.nome == "select") {
      select = {nome->second, ""};
      selecionado = false;
    } else if (tag.nome == "option" && select && !selecionado) {
      select->second = valor("value");
      selecionado = tag.atributos.count("selected") > 0;
    } else if (tag.nome == "/select" && select) {
      atual->campos.push_back(*select);
      select.reset();
    }
    p = tag.fim - 1;
  }
  if (atual) achados.push_back(*atual);
  for (const auto& [id, campo] : deOutroLugar)
    for (Formulario& formulario : achados)
      if (!id.empty() && formulario.id == id) formulario.campos.push_back(campo);
  return achados;
}

Campos ComSessao(Campos campos, const std::string& token) {
  campos.erase(std::remove_if(campos.begin(), campos.end(), [](const auto& c) { return c.first == "VALIDADOR"; }),
               campos.end());
  if (!token.empty()) campos.insert(campos.begin(), {"VALIDADOR", token});
  return campos;
}

// A request that removed rows is undone: the database goes back to what it was before it, so the forms read from the
// pages keep naming their rows (a quote converted into a sale, and so deleted, keeps its editor's forms).
class Recuo {
 public:
  explicit Recuo(std::filesystem::path banco) : banco_(std::move(banco)), copia_(banco_.string() + ".antes") {
    std::string sql = "select ''";
    std::istringstream tabelas(test::ConsultaValor(
        banco_, "select group_concat(name, ' ') from sqlite_master where type='table' and name not like 'sqlite%'"));
    for (std::string tabela; tabelas >> tabela;) sql += "||(select count(*) from " + tabela + ")||' '";
    contagem_ = sql;
    Conta();
  }

  // Before a request: the database as it is (its files, no request holding them), and the rows of each table.
  void Guarda() const { Copia(banco_, copia_); }
  void Conta() { linhas_ = Linhas(); }

  // After it: back to what Guarda kept when a table lost rows.
  void DesfazSeRemoveu() {
    const std::vector<long long> linhas = Linhas();
    for (std::size_t t = 0; t < linhas.size() && t < linhas_.size(); ++t)
      if (linhas[t] < linhas_[t]) {
        Copia(copia_, banco_);
        std::filesystem::remove(banco_.string() + "-shm");
        return;
      }
    linhas_ = linhas;
  }

 private:
  static void Copia(const std::filesystem::path& de, const std::filesystem::path& para) {
    for (const char* sufixo : {"", "-wal"}) {
      const std::filesystem::path origem = de.string() + sufixo, destino = para.string() + sufixo;
      if (std::filesystem::exists(origem))
        std::filesystem::copy_file(origem, destino, std::filesystem::copy_options::overwrite_existing);
      else
        std::filesystem::remove(destino);
    }
  }

  std::vector<long long> Linhas() const {
    std::istringstream texto(test::ConsultaValor(banco_, contagem_));
    std::vector<long long> linhas;
    for (long long n; texto >> n;) linhas.push_back(n);
    return linhas;
  }

  std::filesystem::path banco_, copia_;
  std::string contagem_;
  std::vector<long long> linhas_;
};

// Every path the pages lead to, with the distinct forms that post to it.
struct Mapa {
  std::map<std::string, std::vector<Formulario>> formularios;
  int requisicoes = 0;
};

// The pages of the paths `inicio` with no fields, then the pages their forms lead to with the values they post,
// to `rodadas` steps; each answer is handed to `verPagina` when given.
using VerPagina = std::function<void(const std::string& caminho, const web::Response& resposta)>;

Mapa Descobre(const InstalacaoTeste& inst, Recuo& recuo, const std::string& token,
              const std::vector<std::string>& inicio, int rodadas, bool soHabilitados,
              const VerPagina& verPagina = {}) {
  Mapa mapa;
  std::set<std::string> vistos;
  std::deque<std::pair<Formulario, int>> fila;
  for (const std::string& caminho : inicio) fila.push_back({{caminho, {}}, 0});
  while (!fila.empty()) {
    auto [formulario, rodada] = fila.front();
    fila.pop_front();
    ++mapa.requisicoes;
    recuo.Guarda();
    const web::Response resposta = inst.Executa(formulario.caminho, ComSessao(formulario.campos, token));
    recuo.DesfazSeRemoveu();
    if (verPagina) verPagina(formulario.caminho, resposta);
    const std::string& pagina = resposta.content;
    for (Formulario& achado : FormulariosDaPagina(pagina)) {
      if (soHabilitados && achado.desabilitado) continue;
      // Forms differ by their field names and by values that choose a mode (no digit: not a record's key).
      std::set<std::string> nomes;
      for (const auto& [nome, valor] : achado.campos)
        nomes.insert(nome == "VALIDADOR" || std::any_of(valor.begin(), valor.end(), [](unsigned char c) { return std::isdigit(c); }) ? nome
                                                                                              : nome + "=" + valor);
      std::string chave = achado.caminho;
      for (const std::string& nome : nomes) chave += "|" + nome;
      if (!vistos.insert(chave).second) continue;
      mapa.formularios[achado.caminho].push_back(achado);
      // The login page's form ends the session. A form with empty fields is also posted with them filled, with a
      // number and with a letter that starts names, as a search that finds a record leads further (to the forms of
      // its rows).
      if (rodada + 1 >= rodadas || achado.caminho == "/") continue;
      fila.push_back({achado, rodada + 1});
      if (Formulario valido = achado; (valido.campos = Preenchidos(achado)) != achado.campos)
        fila.push_back({valido, rodada + 1});
      for (const char* preenchimento : {"1", "t"}) {
        Formulario preenchido = achado;
        for (auto& campo : preenchido.campos)
          if (campo.second.empty()) campo.second = preenchimento;
        if (preenchido.campos != achado.campos) fila.push_back({preenchido, rodada + 1});
      }
    }
  }
  return mapa;
}

constexpr const char* kMarcacoes[] = {"<script>alert(7)</script>", "<img src=x onerror=alert(8)>"};

// The hostile values, the most telling first.
const std::vector<std::string>& ValoresHostis() {
  static const std::vector<std::string> valores = {"'\"><script>alert(7)</script>",
                                                   "1' or '1'='1",
                                                   "-1",
                                                   "",
                                                   "99999999999999999999999",
                                                   std::string("\xff\xfe\xc3", 3),
                                                   "01/01/0001",
                                                   "<img src=x onerror=alert(8)>",
                                                   "31/02/2024",
                                                   "%",
                                                   "1,5e308",
                                                   "-99999999,99",
                                                   std::string(5000, 'A')};
  return valores;
}

// The forged numbers, after the hostile values in the same list; kAusente posts the form without the field.
constexpr const char* kAusente = "\x01(absent)";
const std::vector<std::string>& NumerosForjados() {
  static const std::vector<std::string> valores = {"0",          "-1",          "0,5",  "1e15", "1e308", "32768",
                                                   "2147483648", "-2147483649", "1,5", "0x10", "",      kAusente};
  return valores;
}

// Values per field for each crawl, to fit CI's time: the fields the pages post get the first kValoresPorCampo
// hostile values and kNumerosPorCampo forged numbers, taken in turn along their list from a start that differs
// by field and by crawl (so the three levels together post nearly every forged number into every field); a path
// no page leads to gets kValoresSemFormulario hostile values for each name, taken in turn along the list.
constexpr std::size_t kValoresPorCampo = 10;
constexpr std::size_t kNumerosPorCampo = 4;
constexpr std::size_t kValoresSemFormulario = 2;

// Every value a crawl posts: the hostile values, then the forged numbers.
const std::vector<std::string>& ValoresPostados() {
  static const std::vector<std::string> valores = [] {
    std::vector<std::string> todos = ValoresHostis();
    todos.insert(todos.end(), NumerosForjados().begin(), NumerosForjados().end());
    return todos;
  }();
  return valores;
}

// One field of one path to fill with the hostile values, the others at what the page posted with the fields it left
// empty filled as it takes them; with no field, the form posted so, once.
struct Alvo {
  std::string caminho;
  Campos base;
  std::string campo;
  std::vector<std::size_t> valores;  // indexes into ValoresPostados()
};

std::vector<Alvo> Alvos(const Mapa& mapa, bool comSessao, std::size_t rodada = 0) {
  std::vector<Alvo> alvos;
  std::set<std::string> todos;
  for (const auto& [caminho, formularios] : mapa.formularios)
    for (const auto& formulario : formularios)
      for (const auto& campo : formulario.campos) todos.insert(campo.first);
  if (!comSessao) todos.insert("VALIDADOR");
  std::vector<std::size_t> primeiros;
  for (std::size_t v = 0; v < std::min(kValoresPorCampo, ValoresHostis().size()); ++v) primeiros.push_back(v);
  std::size_t proximo = 0;
  for (const auto& acao : TwMain::TabelaAcoes().Actions()) {
    if (!acao.handler) continue;
    const std::string caminho(acao.path);
    auto formularios = mapa.formularios.find(caminho);
    std::set<std::string> feitos;
    if (formularios != mapa.formularios.end()) {
      for (const auto& formulario : formularios->second) {
        // Each form first as the page lets it write, so that a forged field reaches the write it guards.
        const Campos base = ComSessao(Preenchidos(formulario), "");
        if (comSessao) alvos.push_back({caminho, base, "", {}});
        for (const auto& campo : formulario.campos)
          if ((campo.first != "VALIDADOR" || !comSessao) && feitos.insert(campo.first).second) {
            std::vector<std::size_t> valores = primeiros;
            if (comSessao)
              for (std::size_t n = 0; n < kNumerosPorCampo; ++n)
                valores.push_back(ValoresHostis().size() +
                                  (alvos.size() + rodada * kNumerosPorCampo + n) % NumerosForjados().size());
            alvos.push_back({caminho, base, campo.first, valores});
          }
      }
      if (!comSessao && feitos.insert("VALIDADOR").second) alvos.push_back({caminho, {}, "VALIDADOR", primeiros});
    } else {
      // A path no page leads to gets every name the pages post.
      for (const std::string& nome : todos)
        if (nome != "VALIDADOR" || !comSessao) {
          std::vector<std::size_t> valores;
          for (std::size_t v = 0; v < kValoresSemFormulario; ++v) valores.push_back(proximo++ % ValoresHostis().size());
          alvos.push_back({caminho, {}, nome, valores});
        }
    }
  }
  return alvos;
}

// Texts of the engines' error messages.
constexpr const char* kTextosBanco[] = {"syntax error",     "unrecognized token", "SQLITE",           "no such column",
                                        "no such table",    "no such function",   "SQL logic error",  "datatype mismatch",
                                        "constraint failed", "incomplete input",  "[Microsoft]",      "[ODBC"};

// The refusal of a right or level (TwMain::AcessoPermitido and its kin).
std::string Recusa() {
  return pages::TextoRecusa(pages::kFonteVermelha5, pages::kSemAcesso);
}

// The session row's log and times change on every request with a session; every wrong password, with a session or
// not, is recorded.
const std::vector<std::string> kColunasDaSessao = {"TabTARVEX.Historico", "TabTARVEX.Fim", "TabTARVEX.DataFim",
                                                   "TabTARVEXSenha.*"};

enum class Escrita { Livre, NadaSemSessao, NadaQuandoRecusa };

struct Resultado {
  int requisicoes = 0, caminhos = 0, alvos = 0, paginasErro = 0, novasSessoes = 0, recusasConferidas = 0;
  int numerosPostados = 0;
  std::set<std::string> campos, camposComNumeros;
  std::set<std::string> falhasComNumeros;  // fields a forged number got the failure page on
  std::vector<std::string> problemas;
};

constexpr int kRodadasDescoberta = 6;

class Varredura {
 public:
  // The demo installation.
  Varredura() : recuo_(ComDemo(inst_)) {}

  // The paths and fields the pages show to the user (logged in anew), from every action, or from the main menu
  // through what is not disabled.
  Mapa DescobreComo(const std::string& usuario, const std::string& senha, bool soMenus = false) {
    const std::string token = inst_.Entra(usuario, senha);
    EXPECT_EQ(token.size(), 30u) << usuario;
    std::vector<std::string> inicio = {"/MenuPrincipal"};
    if (!soMenus) {
      inicio.clear();
      for (const auto& acao : TwMain::TabelaAcoes().Actions())
        if (acao.handler) inicio.emplace_back(acao.path);
    }
    return Descobre(inst_, recuo_, token, inicio, kRodadasDescoberta, soMenus);
  }

  // The pages of every action and of the forms they lead to, seen again after the crawl by the user: what the
  // crawl stored shows no markup and no database text.
  void Revisita(const std::string& usuario, const std::string& senha, Resultado& r) {
    const std::string token = inst_.Entra(usuario, senha);
    std::vector<std::string> inicio;
    for (const auto& acao : TwMain::TabelaAcoes().Actions())
      if (acao.handler) inicio.emplace_back(acao.path);
    r.requisicoes += Descobre(inst_, recuo_, token, inicio, kRodadasDescoberta, false,
                              [&](const std::string& caminho, const web::Response& resposta) {
                                Verifica(resposta, "after the crawl, " + caminho, r);
                              })
                         .requisicoes;
  }

  // Whatever the crawl wrote, every date column holds dates alone: the check the browser roads end with too.
  void ConfereDatas(Resultado& r) const {
    const std::string script = std::string(TARVEX_SOURCE_DIR) + "/tests/support/datas_com_hora.py";
    const std::string saida = test::Processo({test::kPython, script, inst_.Banco().string()}).LeAteOFim(60);
    if (saida.find("DATE columns hold dates alone") == std::string::npos)
      r.problemas.push_back("date columns after the crawl:\n" + saida);
  }

  // The crawl runs with a session of `usuario` (none when empty).
  void CrawlComo(const std::string& usuario, const std::string& senha) {
    usuario_ = usuario;
    senha_ = senha;
    token_ = usuario.empty() ? std::string() : inst_.Entra(usuario, senha);
    if (!usuario.empty()) {
      EXPECT_EQ(token_.size(), 30u) << usuario;
    }
  }

  // Every target with its hostile values; `protegidos` are the paths whose refusals must change nothing.
  Resultado Executa(const std::vector<Alvo>& alvos, Escrita escrita,
                    const std::set<std::string>& protegidos = {}) {
    Resultado r;
    r.alvos = static_cast<int>(alvos.size());
    std::string antes = escrita == Escrita::NadaSemSessao ? Conteudo() : std::string();
    for (auto inicio = alvos.begin(); inicio != alvos.end();) {
      auto fim = std::find_if(inicio, alvos.end(), [&](const Alvo& a) { return a.caminho != inicio->caminho; });
      ++r.caminhos;
      const std::vector<Alvo> caminho(inicio, fim);
      if (escrita == Escrita::NadaQuandoRecusa && protegidos.count(inicio->caminho)) {
        // One reading of the content around the whole path; when it changed and not every answer was a refusal,
        // the path runs again with a reading around each refusal.
        const std::string antesDoCaminho = Conteudo();
        const bool soRecusas = Requisicoes(caminho, r, false, false);
        if (Conteudo() != antesDoCaminho) {
          if (soRecusas) r.problemas.push_back(inicio->caminho + ": refusals changed the database");
          else {
            Resultado repeticao;
            Requisicoes(caminho, repeticao, true, false);
            r.problemas.insert(r.problemas.end(), repeticao.problemas.begin(), repeticao.problemas.end());
          }
        }
      } else {
        Requisicoes(caminho, r, false, escrita != Escrita::NadaSemSessao);  // without a session, checked as it is
      }
      FimDoCaminho(inicio->caminho, escrita, antes, r);
      inicio = fim;
    }
    return r;
  }

 private:
  // The requests of one path; with `conferindo`, the content is read around each refusal; with `desfaz`, a request
  // that removed rows is undone once checked. True when every answer was a refusal.
  bool Requisicoes(const std::vector<Alvo>& alvos, Resultado& r, bool conferindo, bool desfaz) {
    bool soRecusas = true;
    std::string antes;
    if (desfaz) recuo_.Conta();
    for (const Alvo& alvo : alvos) {
      if (!alvo.campo.empty()) r.campos.insert(alvo.campo);
      const std::vector<std::size_t> comoAPagina = {ValoresPostados().size()};
      for (std::size_t v : alvo.campo.empty() ? comoAPagina : alvo.valores) {
        const bool forjado = v < ValoresPostados().size();
        const std::string& valor = forjado ? ValoresPostados()[v] : alvo.campo;
        Campos campos = alvo.base;
        bool posto = !forjado;
        for (auto& campo : campos)
          if (forjado && campo.first == alvo.campo) campo.second = valor, posto = true;
        if (!posto) campos.emplace_back(alvo.campo, valor);
        if (valor == kAusente)
          campos.erase(std::remove_if(campos.begin(), campos.end(), [&](const auto& c) { return c.first == alvo.campo; }),
                       campos.end());
        if (forjado && v >= ValoresHostis().size()) {
          ++r.numerosPostados;
          r.camposComNumeros.insert(alvo.caminho + " " + alvo.campo);
        }
        const std::string contexto =
            alvo.caminho + (forjado ? " " + alvo.campo + "=" + valor.substr(0, 40) : " as the page writes");
        if (conferindo) antes = Conteudo();
        if (desfaz) recuo_.Guarda();
        ++r.requisicoes;
        web::Response resposta;
        try {
          resposta = inst_.Executa(alvo.caminho, ComSessao(campos, token_));
        } catch (const std::exception& erro) {
          r.problemas.push_back(contexto + ": exception " + erro.what());
          continue;
        }
        Verifica(resposta, contexto, r);
        if (!token_.empty()) ConfereRegras(contexto, r);
        if (forjado && v >= ValoresHostis().size() && resposta.content.find(pages::kErroExecucao) != std::string::npos)
          r.falhasComNumeros.insert(alvo.caminho + " " + alvo.campo);
        const bool recusa = resposta.content.find(Recusa()) != std::string::npos;
        soRecusas = soRecusas && recusa;
        r.recusasConferidas += recusa ? 1 : 0;
        if (conferindo && recusa && Conteudo() != antes)
          r.problemas.push_back(contexto + ": the refusal changed the database");
        if (desfaz) recuo_.DesfazSeRemoveu();
      }
    }
    return soRecusas;
  }

  static std::filesystem::path ComDemo(const InstalacaoTeste& inst) {
    test::ExecutaSql(inst.Banco(), test::DadosDemo());
    return inst.Banco();
  }

  std::string Conteudo() const { return test::ConteudoBanco(inst_.Banco(), kColunasDaSessao); }

  // The shop's rules, each broken rule named with the request that broke it.
  void ConfereRegras(const std::string& contexto, Resultado& r) {
    for (const std::string& quebrada : test::RegrasQuebradas(inst_.Banco()))
      r.problemas.push_back(contexto + ": the database breaks the rule " + quebrada);
  }

  void Verifica(const web::Response& resposta, const std::string& contexto, Resultado& r) {
    const std::string& pagina = resposta.content;
    if (resposta.status >= 500) r.problemas.push_back(contexto + ": status " + std::to_string(resposta.status));
    for (const char* marcacao : kMarcacoes)
      if (pagina.find(marcacao) != std::string::npos) r.problemas.push_back(contexto + ": markup echoed");
    for (const char* texto : kTextosBanco)
      if (pagina.find(texto) != std::string::npos)
        r.problemas.push_back(contexto + ": database text \"" + texto + "\": " + Trecho(pagina, texto));
    // A charset named anywhere (a meta tag, a script), not digits that happen to read 8859 (a time in a script).
    if (platform::AsciiLower(pagina).find("iso-8859") != std::string::npos)
      r.problemas.push_back(contexto + ": a charset other than UTF-8");
    if (pagina.find(pages::kErroExecucao) != std::string::npos) ++r.paginasErro;
  }

  // Without a session nothing changes; with one, a new login when the path ended the session.
  void FimDoCaminho(const std::string& caminho, Escrita escrita, std::string& antes, Resultado& r) {
    if (escrita == Escrita::NadaSemSessao) {
      std::string depois = Conteudo();
      if (depois != antes) r.problemas.push_back(caminho + ": changed the database without a session");
      antes = std::move(depois);
    }
    if (token_.empty()) return;
    ++r.requisicoes;
    if (inst_.Executa("/MenuPrincipal", {{"VALIDADOR", token_}}).content.find("Erro de autenticação") ==
        std::string::npos)
      return;
    ++r.novasSessoes;  // the login page's form ends the session it posts
    token_ = inst_.Entra(usuario_, senha_);
  }

  static std::string Trecho(const std::string& pagina, const std::string& texto) {
    const std::size_t p = pagina.find(texto);
    return pagina.substr(p > 200 ? p - 200 : 0, 400);
  }

  InstalacaoTeste inst_;
  Recuo recuo_;
  std::string usuario_, senha_, token_;
};

void Imprime(const std::string& quem, const Mapa& mapa, const Resultado& r) {
  int formularios = 0;
  for (const auto& [caminho, lista] : mapa.formularios) formularios += static_cast<int>(lista.size());
  std::cout << "Hostile crawl as " << quem << ": " << mapa.requisicoes << " requests found " << formularios
            << " forms and links on " << mapa.formularios.size() << " paths; " << r.requisicoes << " requests on "
            << r.caminhos << " paths, " << r.campos.size() << " field names, " << r.alvos << " path fields; "
            << r.paginasErro << " error pages; " << r.novasSessoes << " new logins; " << r.recusasConferidas
            << " refusals; " << r.numerosPostados << " forged numbers posted into " << r.camposComNumeros.size()
            << " fields of paths; " << r.problemas.size() << " problems\n";
  if (!r.falhasComNumeros.empty()) {
    std::cout << "Fields a forged number got the failure page on:";
    for (const std::string& campo : r.falhasComNumeros) std::cout << " " << campo << ";";
    std::cout << "\n";
  }
}


std::string Lista(const std::vector<std::string>& problemas) {
  std::string texto;
  for (std::size_t i = 0; i < problemas.size() && i < 60; ++i) texto += problemas[i] + "\n";
  return texto;
}

void Confere(const std::string& quem, const Mapa& mapa, const Resultado& r) {
  Imprime(quem, mapa, r);
  std::cout << "Distinct statements prepared so far: " << test::SqlColetado().size() << "\n";
  EXPECT_THAT(r.problemas, IsEmpty()) << Lista(r.problemas);
}

void CrawlComoUsuario(const std::string& usuario, const std::string& senha, std::size_t rodada) {
  Varredura varredura;
  const Mapa mapa = varredura.DescobreComo(usuario, senha);
  varredura.CrawlComo(usuario, senha);
  Resultado r = varredura.Executa(Alvos(mapa, true, rodada), Escrita::Livre);
  varredura.Revisita(usuario, senha, r);
  varredura.ConfereDatas(r);
  Confere(usuario, mapa, r);
}

TEST(Varredura, Nivel3) { CrawlComoUsuario("ADMIN", "123456", 0); }
TEST(Varredura, Nivel2) { CrawlComoUsuario("MARIA", "222222", 1); }

// The level-1 user gets every path the administrator's pages post to; a path the level-1 menus do not lead to and
// that it refuses changes nothing.
TEST(Varredura, Nivel1) {
  Varredura varredura;
  const Mapa mapa = varredura.DescobreComo("ADMIN", "123456");
  const Mapa oferecidos = varredura.DescobreComo("JOAO", "111111", true);
  std::set<std::string> protegidos;
  for (const auto& acao : TwMain::TabelaAcoes().Actions())
    if (acao.handler && !acao.access.IsPublic() && acao.path != "/MenuPrincipal" &&
        !oferecidos.formularios.count(std::string(acao.path)))
      protegidos.insert(std::string(acao.path));
  varredura.CrawlComo("JOAO", "111111");
  Resultado r = varredura.Executa(Alvos(mapa, true, 2), Escrita::NadaQuandoRecusa, protegidos);
  varredura.Revisita("JOAO", "111111", r);
  varredura.ConfereDatas(r);
  std::cout << "Paths the level-1 menus do not lead to: " << protegidos.size() << "\n";
  Confere("JOAO", mapa, r);
}

// Without a session, with the fields the administrator's pages post: nothing changes in the database.
TEST(Varredura, SemSessao) {
  Varredura varredura;
  const Mapa mapa = varredura.DescobreComo("ADMIN", "123456");
  varredura.CrawlComo("", "");
  Confere("a visitor without a session", mapa,
          varredura.Executa(Alvos(mapa, false), Escrita::NadaSemSessao));
}

// The parity check reads constructs outside quoted text, and the helpers' SQLite texts in their SQL Server form.
TEST(Varredura, ParidadeLeConstrucoes) {
  const std::pair<std::string, std::vector<std::string>> casos[] = {
      {"select a || b from t where x = \"y\" limit 1", {"|| concatenation", "double-quoted string", "limit"}},
      {"select 'a || b', [limit], t.\"Total\" as \"Nº\" from t -- limit", {}},
      {"select ifnull(a, 0), substr(b, 1, 2), date('now') from t", {"ifnull(", "substr(", "date("}},
      {"insert or replace into t values (1) on conflict do nothing returning a", {"insert or", "replace into", "on conflict", "returning"}},
      {"select max(a, b), max(c), strftime('%Y', d) from t where e glob 'x*'", {"max of several values", "strftime(", "glob"}},
      {"select isnull(a, 0), len(b), getdate(), substring(c, 1, 2) from t order by a offset 0 rows fetch next 3 rows only", {}},
      {"select a from t offset 0 rows", {"offset without order by"}},
  };
  for (const auto& [sql, esperado] : casos) EXPECT_EQ(test::ConstrucoesSoSqlite(sql), esperado) << sql;
}

// SQL Server refuses an ORDER BY in a subquery or derived table unless it limits the rows or builds XML or JSON; a
// window's or the statement's own order is no such one.
TEST(Varredura, ParidadeLeOrdemEmSubconsulta) {
  const std::vector<std::string> recusada = {"order by in a subquery without top or offset"};
  const std::pair<std::string, std::vector<std::string>> casos[] = {
      {"select a from (select b from t order by b desc) d join u on u.b=d.b order by a", recusada},
      {"select a from t where exists (select distinct b from u where (u.c=t.c) order by b)", recusada},
      {"select a from (select b from t order by b offset 0 rows fetch next 5 rows only) d order by a", {}},
      {"select a from t where b in (select top 3 b from u order by (b), c)", {}},
      {"select row_number() over (order by a), (select b from u order by b for xml path('')) from t order by a", {}},
      {"insert into t (a) select b from u order by b", {}},
  };
  for (const auto& [sql, esperado] : casos) EXPECT_EQ(test::ConstrucoesSoSqlite(sql), esperado) << sql;
}

// A LIKE that SQLite folds and SQL Server might not is one the dialect helper did not write.
TEST(Varredura, ParidadeLeLikeSemColacao) {
  const std::string semColacao = "like without the accent-insensitive collation and escape";
  const std::pair<std::string, std::vector<std::string>> casos[] = {
      {"select * from t where (a LIKE :p collate LATIN1_GENERAL_CI_AI ESCAPE '\\') and b like ':x'", {semColacao}},
      {"select * from t where UPPER(a) LIKE :p or b like :q collate LATIN1_GENERAL_CI_AI", {semColacao, semColacao}},
      {"select 'a like b' from t", {}},
  };
  for (const auto& [sql, esperado] : casos) EXPECT_EQ(test::RespostasDiferentes(sql), esperado) << sql;
}

// A paged listing's row limit, written for SQLite, is checked in the form the layer writes for SQL Server.
TEST(Varredura, ParidadeLeLimiteNaFormaSqlServer) {
  InstalacaoTeste inst;
  test::ExecutaSql(inst.Banco(), test::DadosDemo());
  inst.Executa("/PesquisarProduto", {{"VALIDADOR", inst.Entra("ADMIN", "123456")}, {"Produto", "a"}, {"PESQSUB", "ON"}});
  std::vector<std::string> paginados;
  for (const std::string& sql : test::SqlColetado())
    if (sql.find(" LIMIT ") != std::string::npos) paginados.push_back(test::FormaSqlServer(sql));
  ASSERT_THAT(paginados, ::testing::Not(IsEmpty()));
  for (const std::string& sql : paginados) {
    EXPECT_THAT(sql, ::testing::HasSubstr(" ROWS FETCH NEXT "));
    EXPECT_THAT(test::ConstrucoesSoSqlite(sql), IsEmpty()) << sql;
  }
}

}  // namespace
