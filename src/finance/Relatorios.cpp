// The report menu ("/MenuRelatorios") and the report engine ("/Consulta"), which runs any catalogue entry:
// parameter page, query, one HTML table with hidden key, formats, totals and paging by 30 rows.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/TwMain.h"
#include "finance/Relatorios.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "pages/RotinasBanco.h"
#include "platform/Text.h"
#include "web/Fields.h"

namespace tarvex {
namespace {

using pages::Celula;

using relatorios::Relatorio;

struct BotaoMenu {
  int codigo;
  std::string_view legenda;
};

constexpr BotaoMenu kMenu[] = {
    {0, "Vendas por período"},         {3, "Vendas por tipo de cliente"},
    {4, "Vendas por tipo de recebimento"}, {11, "Produtos mais vendidos"},
    {1, "Compras por fornecedor"},     {6, "Compras por período"},
    {2, "Contas pagas por fornecedor"}, {5, "Contas a pagar por fornecedor"},
    {7, "Clientes por bairro"},        {9, "Clientes devedores"},
    {12, "Clientes inativos por vendedor"}, {10, "Totais por mídia"},
    {13, "Vendas por produto"}};

// One report button: a cell with the form RELAT<code> posting CODRELAT to "/Consulta".
void BotaoRelatorio(TwMain& m, const std::string& codigo, std::string_view legenda, bool quebraLinha,
                    bool desabilitado) {
  m.PaginaHTML.push_back(m.FormBotao({.nome = "RELAT" + codigo,
                                      .acao = "/Consulta",
                                      .ocultos = pages::CampoOculto("CODRELAT", codigo),
                                      .legenda = std::string(legenda),
                                      .desabilitado = desabilitado,
                                      .classe = "btGrande"}));
  if (quebraLinha) m.PaginaHTML.push_back("</TR><TR>");
}

std::string Fonte(const std::string& html) { return std::string(pages::kFonte2) + html; }
bool Contem(const std::vector<std::string_view>& nomes, std::string_view nome) {
  return std::any_of(nomes.begin(), nomes.end(), [&](std::string_view n) { return web::EqualsNoCase(n, nome); });
}

// The first step of the parameter page still missing, or null when every one was posted.
const relatorios::Etapa* EtapaPendente(const TwMain& m, const Relatorio& r) {
  auto postado = [&](std::string_view campo) { return !m.CamposEnviados.Value(std::string(campo)).empty(); };
  for (const auto& etapa : r.etapas) {
    const bool escolha = etapa.algumDe.empty() || std::any_of(etapa.algumDe.begin(), etapa.algumDe.end(), postado);
    if (!escolha || (etapa.datas && (!postado("DATAINICIAL") || !postado("DATAFINAL")))) return &etapa;
  }
  return nullptr;
}

// The report's parameters read from the request; an id or date that is not one throws.
TwMain::ParametrosSQL LeParametros(const TwMain& m, const Relatorio& r) {
  using T = relatorios::Parametro::Tipo;
  TwMain::ParametrosSQL valores;
  for (const auto& p : r.parametros) {
    const std::string texto = p.campo.empty() ? std::string() : m.CamposEnviados.Value(std::string(p.campo));
    db::Value valor;
    switch (p.tipo) {
      case T::Data: valor = pages::DataDeDigitos(texto); break;
      case T::Inteiro: valor = pages::LeInteiro(texto); break;
      case T::InteiroOpcional:
        if (!texto.empty()) valor = pages::LeInteiro(texto);
        break;
      case T::Texto: valor = texto; break;
      case T::MaiusculoOpcional:
        if (!texto.empty()) valor = platform::UpperCase(texto);
        break;
      case T::InicioHoje: valor = DateTime{Date::Today(), Time{}}; break;
      case T::InicioAmanha: valor = DateTime{Date::Today().AddDays(1), Time{}}; break;
    }
    valores.emplace_back(std::string(p.nome), std::move(valor));
  }
  return valores;
}

std::string Subtitulo(TwMain& m, const Relatorio& r) {
  std::string texto;
  for (const auto& parte : r.subtitulo) {
    if (parte.campo.empty()) {
      texto += parte.prefixo;
      continue;
    }
    const std::string valor = m.CamposEnviados.Value(std::string(parte.campo));
    if (valor.empty()) continue;
    texto += std::string(parte.prefixo) +
             (parte.tabela.empty() ? valor : pages::PegaCampo(m.Conexao, valor, parte.tabela, parte.coluna));
  }
  return texto;
}

enum class Tipo { Texto, Inteiro, Real, Moeda };

struct Coluna {
  std::string nome;
  Tipo tipo = Tipo::Texto;
  bool totaliza = false;  // numeric and not excluded
  double total = 0;
  Currency totalMoeda;
};

// A column the database totals: a numeric one of the catalogue, not excluded.
bool Totalizavel(const Relatorio& r, std::string_view nome) {
  return (Contem(r.moeda, nome) || Contem(r.numeros, nome)) && !web::EqualsNoCase(nome, "Pedido") &&
         !web::EqualsNoCase(nome, "Nota") && !Contem(r.semTotal, nome);
}

std::vector<std::string_view> Somadas(const Relatorio& r) {
  std::vector<std::string_view> nomes;
  for (const auto* lista : {&r.moeda, &r.numeros})
    for (std::string_view nome : *lista)
      if (Totalizavel(r, nome)) nomes.push_back(nome);
  return nomes;
}

// The count of the result's rows and the sums of its totalled columns: window aggregates that every row of
// the page carries, or plain aggregates.
std::string SelecaoTotais(const Relatorio& r, bool janela) {
  const std::string sobre = janela ? " OVER ()" : "";
  std::string sql = "COUNT(*)" + sobre + " AS registros_";
  const auto somadas = Somadas(r);
  for (std::size_t i = 0; i < somadas.size(); ++i)
    sql += ", SUM(t.\"" + std::string(somadas[i]) + "\")" + sobre + " AS soma_" + std::to_string(i);
  return sql;
}

// The window aggregates of SelecaoTotais as columns of the page t, after the columns a keys-first report shows.
std::string TotaisDaPagina(const Relatorio& r) {
  std::string sql = "t.registros_";
  for (std::size_t i = 0; i < Somadas(r).size(); ++i) sql += ", t.soma_" + std::to_string(i);
  return sql;
}

// The statement of the rows read: the result with the count and totals of all its rows, in the order and row
// limit of `sufixo`. A keys-first report joins its other table to the rows of the page only; the page is
// limited inside (a derived table takes an ORDER BY only with its row limit) and ordered again outside.
void PreparaConsulta(db::Query& q, const Relatorio& r, const std::string& sufixo, bool todas) {
  if (r.colunas.empty()) {
    q.SetSQL("SELECT t.*, " + SelecaoTotais(r, true) + " FROM (");
    q.AddSQL(r.sql);
    q.AddSQL(") t" + sufixo);
    return;
  }
  q.SetSQL("SELECT " + std::string(r.colunas) + ", " + TotaisDaPagina(r) + " FROM (SELECT t.*, " +
           SelecaoTotais(r, true) + " FROM (");
  q.AddSQL(r.sql);
  q.AddSQL(") t" + (todas ? std::string() : sufixo) + ") t " + std::string(r.juncao) +
           (r.ordem.empty() ? std::string() : " ORDER BY " + std::string(r.ordem)));
}

// Whether a table has a row, without counting them.
bool TemLinhas(db::Conexao& conexao, std::string_view tabela) {
  if (!db::IsPlainIdentifier(tabela)) throw std::invalid_argument("Invalid table name");
  db::Query q(conexao, "qryTemLinhas");
  q.SetSQL("select case when exists (select 1 from " + std::string(tabela) + ") then 1 else 0 end as tem");
  q.Open();
  return q.FieldByName("tem").AsInt64() == 1;
}

// The shown columns (the first one is hidden when named exactly "controle"; the window aggregates that end
// each row are not the report's), typed from the catalogue's money columns and the totals the database summed,
// read from `totais`: a sum is a floating value when any of its values is one, else a whole number when any of
// them is a value, so it types its column as the values of every row would, before any line is written.
std::vector<Coluna> Colunas(const db::Query& q, const Relatorio& r, const db::Query& totais, int& primeira) {
  const auto somadas = Somadas(r);
  const int ultima = q.FieldCount() - 1 - static_cast<int>(somadas.size());
  primeira = ultima > 0 && q.Fields(0).Name() == "controle" ? 1 : 0;
  std::vector<Coluna> colunas;
  for (int i = primeira; i < ultima; ++i) {
    Coluna c;
    c.nome = q.Fields(i).Name();
    if (Contem(r.moeda, c.nome)) c.tipo = Tipo::Moeda;
    colunas.push_back(c);
  }
  for (Coluna& c : colunas) {
    auto somada = std::find_if(somadas.begin(), somadas.end(), [&](std::string_view n) { return web::EqualsNoCase(n, c.nome); });
    if (somada == somadas.end() || totais.IsEmpty()) continue;
    const db::Field soma = totais.FieldByName("soma_" + std::to_string(somada - somadas.begin()));
    if (c.tipo == Tipo::Texto && std::holds_alternative<double>(soma.Raw())) c.tipo = Tipo::Real;
    if (c.tipo == Tipo::Texto && std::holds_alternative<std::int64_t>(soma.Raw())) c.tipo = Tipo::Inteiro;
    c.totaliza = c.tipo != Tipo::Texto;
    if (c.tipo == Tipo::Moeda)
      c.totalMoeda = soma.AsCurrency();
    else
      c.total = soma.AsFloat();
  }
  return colunas;
}

std::string TextoCampo(const TwMain& m, const db::Field& campo, const Coluna& c) {
  std::string texto;
  if (c.tipo == Tipo::Moeda && !campo.IsNull())
    texto = pages::FormataMoeda(campo.AsCurrency(), m.Decimais);
  else if (std::holds_alternative<Time>(campo.Raw()))
    texto = campo.AsString().substr(0, 5);
  else
    texto = pages::EscapaHTML(campo.AsString());
  return texto.empty() ? pages::Espacos(1) : texto;
}

std::string TextoTotal(const TwMain& m, const Coluna& c) {
  if (!c.totaliza) return pages::Espacos(1);
  switch (c.tipo) {
    case Tipo::Moeda:
      if (c.totalMoeda == Currency()) break;
      return "<B>" + Fonte(pages::FormataMoeda(c.totalMoeda, m.Decimais));
    case Tipo::Inteiro:
      if (c.total == 0) break;
      return "<B>" + Fonte(std::to_string(std::llround(c.total)));
    case Tipo::Real:
      if (c.total == 0) break;
      return "<B>" + Fonte(pages::FormataNumero(c.total, 2, true));
    case Tipo::Texto: break;
  }
  return pages::Espacos(1);
}

// No row, or one row whose key total column is 0 (an aggregate over nothing).
bool ResultadoVazio(db::Query& q, const Relatorio& r, std::int64_t registros) {
  if (registros == 0) return true;
  if (registros != 1 || r.colunaTotal.empty() || !q.HasField(r.colunaTotal)) return false;
  q.First();
  return q.FieldByName(r.colunaTotal).AsFloat() == 0;
}

// The parameter page of the step still missing.
void PaginaParametros(TwMain& m, const Relatorio& r, const std::string& titulo, const relatorios::Etapa& etapa) {
  if (r.cabecalhoNoFormulario) m.MontaCabecalho(titulo, r.somenteNumeros, true);
  const std::string fixo = r.escolhaFixa ? m.CamposEnviados.Value("PARAMETRO") : std::string();
  m.FormPeriodo(std::string(etapa.filtro), "Consulta", etapa.datas, std::string(etapa.condicaoExtra), "", fixo);
  m.EnviaPagina();
}

// The result table and its footer, of the page read (paged) or of the whole result.
void Tabela(TwMain& m, const Relatorio& r, db::Query& q, const pages::PaginaLida& pagina, std::vector<Coluna>& colunas,
            int primeira, const std::string& subtitulo) {
  auto& p = m.PaginaHTML;
  const bool paginado = pagina.Paginada();
  m.AcaoAtual = "Criando tabela html";
  const std::string fim = paginado ? "" : "</P>";
  p.push_back(paginado ? "<table width=\"100%\"><tr><td>" : "<P>");
  if (!subtitulo.empty()) p.push_back(Fonte(pages::EscapaHTML(subtitulo)) + fim);
  if (const std::string inicio = m.CamposEnviados.Value("DATAINICIAL"); !inicio.empty())
    p.push_back("<P>" + Fonte("Período: " + pages::EscapaHTML(inicio) + " a " +
                              pages::EscapaHTML(m.CamposEnviados.Value("DATAFINAL"))) + fim);
  if (paginado) {
    p.push_back("</td><td align=\"right\">" + m.AbreFormulario("GOPAGE", "/Consulta", ""));
    m.RepassaCampos("PAGINA", "NAOPAGINAR");
    m.SeletorPagina(pagina.registros, pagina.numero);
    p.push_back("</FORM></td></tr></table>");
  }

  p.push_back(std::string(pages::kTabelaDadosFundo));
  std::string cabecalho = "<TR>";
  for (const Coluna& c : colunas) cabecalho += "<TH>" + Fonte(pages::EscapaHTML(c.nome)) + "</FONT></TH>";
  for (const auto& extra : r.extras) cabecalho += "<TH>" + Fonte(std::string(extra.titulo)) + "</FONT></TH>";
  p.push_back(cabecalho + "</TR>");

  q.First();
  // Every row of an unpaged result is read as its line is written (built in one reused buffer) and sent.
  if (!paginado) m.EnviaAoEscrever();
  std::string linha;
  for (int linhas = 0; !q.Eof() && (!paginado || linhas < pages::kLinhasPorPagina); q.Next(), ++linhas) {
    linha.assign(pages::kLinhaEfeito);
    for (std::size_t i = 0; i < colunas.size(); ++i)
      pages::AnexaCelula(linha, TextoCampo(m, q.Fields(static_cast<int>(i) + primeira), colunas[i]));
    for (const auto& extra : r.extras) pages::AnexaCelula(linha, extra.celula(q));
    linha += "</TR>";
    m.AnexaLinhaListagem(linha);
  }

  if (std::any_of(colunas.begin(), colunas.end(), [](const Coluna& c) { return c.totaliza; })) {
    const std::string vazia = Celula(pages::Espacos(1));
    std::string rotulos = "<TR>" + Celula("<B>Totais</B>"), totais = "<TR>";
    for (std::size_t i = 1; i < colunas.size() + r.extras.size(); ++i) rotulos += vazia;
    for (const Coluna& c : colunas) totais += Celula(TextoTotal(m, c));
    for (std::size_t i = 0; i < r.extras.size(); ++i) totais += vazia;
    p.push_back(rotulos + "</TR>");
    p.push_back(totais + "</TR>");
  }

  p.push_back("</table>");
  p.push_back("<BR><table width=\"100%\" cellspacing=\"5\"><tr><td>" +
              Fonte("Nº de registros: " + std::to_string(pagina.registros)) + "</FONT></td>");
  if (paginado)
    p.push_back("<td align=\"right\">" +
                Fonte("<input type=\"checkbox\" name=\"TODAS\" value=\"ON\" onclick=\"document.GOPAGE.NAOPAGINAR.value="
                      "this.value;desabilitar(document.GOPAGE);document.GOPAGE.submit();\">Todas as páginas") +
                "</FONT></td>");
  p.push_back("</tr><tr><td>" + Fonte("Data/Hora da consulta: " + DateTime::Now().ToBrazilian()) +
              "</FONT></td></tr></table></P>");
}

// Opens every row of the report to be read as the cursor moves; the count of all of them is the first row's.
pages::PaginaLida LeTodas(db::Query& q, const Relatorio& r, const std::function<void(const std::string&)>& prepara) {
  prepara(r.ordem.empty() ? std::string() : " ORDER BY " + std::string(r.ordem));
  q.OpenForwardOnly();
  return {0, q.Eof() ? 0 : q.FieldByName("registros_").AsInt64()};
}

// Runs the report: its checks, its parameter page or its query and table.
void ExecutaRelatorio(TwMain& m, int codigo, const Relatorio* r) {
  m.qryTmp.SetSQL("");
  if (r != nullptr) {
    for (const auto& exigencia : r->exigencias) {
      if (!TemLinhas(m.Conexao, exigencia.tabela)) {
        m.MensagemAlerta = std::string(exigencia.mensagem);
        m.DestinoVoltar = "VOLTAR";
        return;
      }
    }
  }
  if (r == nullptr || r->sql.empty())
    throw std::runtime_error("Não há consulta para o relatório " + std::to_string(codigo) + ".");

  const std::string titulo =
      std::string(r->titulo) + (r->tituloComData ? Date::Today().ToBrazilian() : std::string());
  if (const relatorios::Etapa* etapa = EtapaPendente(m, *r)) return PaginaParametros(m, *r, titulo, *etapa);

  const TwMain::ParametrosSQL parametros = LeParametros(m, *r);
  const std::string subtitulo = Subtitulo(m, *r);
  m.MontaCabecalho(titulo, r->somenteNumeros, true);
  // One statement reads the page, the count of every row and the totals; a page past the last one has no
  // row to carry them, and then they are counted apart.
  db::Query& q = m.qryTmp;
  db::Query resumo(m.Conexao, "qryTotaisRelatorio");
  auto liga = [&](db::Query& consulta) {
    for (const auto& [nome, valor] : parametros) consulta.Param(nome, valor);
  };
  const bool todas = !m.CamposEnviados.Value("NAOPAGINAR").empty() || !m.CamposEnviados.Value("IMPRIMIR").empty();
  auto prepara = [&](const std::string& sufixo) {
    m.AcaoAtual = "Preparando query";
    PreparaConsulta(q, *r, sufixo, todas);
    liga(q);
    m.AcaoAtual = "Abrindo query";
  };
  // Every row is read as its line is written; the count of all of them comes with the first.
  const pages::PaginaLida pagina = todas ? LeTodas(q, *r, prepara) : pages::LePagina(
      q, r->ordem, false, m.PaginaAtual(), prepara,
      [&] {
        if (!q.IsEmpty()) return q.FieldByName("registros_").AsInt64();
        resumo.SetSQL("SELECT " + SelecaoTotais(*r, false) + " FROM (");
        resumo.AddSQL(r->sql);
        resumo.AddSQL(") t");
        liga(resumo);
        resumo.Open();
        return resumo.FieldByName("registros_").AsInt64();
      });
  m.AcaoAtual.clear();
  int primeira = 0;
  std::vector<Coluna> colunas = Colunas(q, *r, q.IsEmpty() && resumo.Active() ? resumo : q, primeira);

  if (ResultadoVazio(q, *r, pagina.registros))
    m.PaginaHTML.push_back("<P>" + Fonte("Não foram encontrados registros."));
  else
    Tabela(m, *r, q, pagina, colunas, primeira, subtitulo);
  m.BotaoMenuPrincipal(false, false, true, "");
  if (m.CamposEnviados.Value("PAGINA").empty())
    m.GravaLog(m.Validador, m.TituloPagina + (subtitulo.empty() ? "" : " - " + subtitulo));
  m.FocoDefinido = true;
  m.EnviaPagina();
}

// The posted CODRELAT: whether it is an integer, the integer (0 when not) and its catalogue entry (null when none).
struct CodigoPostado {
  bool valido;
  int codigo;
  const Relatorio* relatorio;
};

CodigoPostado LeCodigo(const std::string& texto) {
  const bool valido = !texto.empty() && texto.size() < 10 && pages::EhNumero(texto);
  const int codigo = valido ? std::stoi(texto) : 0;
  return {valido, codigo, valido ? relatorios::Catalogo(codigo) : nullptr};
}

}  // namespace

void TwMain::wMainactMenuRelatoriosAction() {
  MontaCabecalho("Relatórios");
  PaginaHTML.push_back("<BR>");
  PaginaHTML.push_back("<table border=\"0\" cellpadding=\"4\" cellspacing=\"0\"><TR>");
  const int porLinha = NavegadorMovel ? 2 : 3;
  const int botoes = static_cast<int>(std::size(kMenu));
  for (int i = 0; i < botoes; ++i)
    BotaoRelatorio(*this, std::to_string(kMenu[i].codigo), kMenu[i].legenda,
                   (i + 1) % porLinha == 0 && i + 1 < botoes, false);
  BotaoMenuPrincipal(true, true, true, "btGrande");
  PaginaHTML.push_back("</TR></table>");
  EnviaPagina();
}

// The chosen report's right and that of the page whose data it shows; a code of no report needs the general
// report right.
bool TwMain::AcessoConsulta() {
  const Relatorio* relatorio = LeCodigo(CamposEnviados.Value("CODRELAT")).relatorio;
  if (!AcessoPermitido(relatorio != nullptr ? relatorio->direito : "SW_REL")) return false;
  return relatorio == nullptr || AcessoPermitido(relatorio->direitoDaPagina);
}

// A CODRELAT that is not an integer is refused like any other failure of the report, inside the guarded
// block, after the session and the general report right.
void TwMain::wMainactConsultaAction() {
  if (!PeriodoLegivel()) return;
  const std::string textoCodigo = CamposEnviados.Value("CODRELAT");
  const CodigoPostado pedido = LeCodigo(textoCodigo);
  if (!pedido.valido) pages::LeInteiro(textoCodigo);  // throws the platform's message
  ExecutaRelatorio(*this, pedido.codigo, pedido.relatorio);
}

}  // namespace tarvex
