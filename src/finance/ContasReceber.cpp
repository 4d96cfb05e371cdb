// Receivables list ("/Contasr"): the open instalments due in a period or with a document number, the settled
// ones with that number, and the alteration of one instalment's origin, value and due date.
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/TwMain.h"
#include "db/Dialeto.h"
#include "finance/Financeiro.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "pages/Scripts.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

constexpr web::CampoMoeda kValor{"VALOR", "Valor", -web::kMaiorMoeda, web::kMaiorMoeda, "Valor inválido!"};

using financeiro::Celula;
using financeiro::LinhaCampo;
using financeiro::Moeda;

constexpr int kMaxDiasSemNivel = 90;  // a due date moves further only for supervisors
const Currency kLimiteEquipe = Currency::FromUnits(100 * 10000);  // the vendor's team moves smaller values only

using pages::Negrito;
std::string Vermelho(const std::string& html) { return std::string(pages::kCorVermelha) + html + "</FONT>"; }

// The fields that bring the listing back.
std::string CamposListagem(const TwMain& m) {
  std::string html;
  for (const char* campo : {"DATAINICIAL", "DATAFINAL", "NUMDOC"})
    html += pages::CampoOculto(campo, m.CamposEnviados.Value(campo));
  return html;
}

// The page of the settled instalments of a document search, carried by both page selectors.
constexpr const char* kPaginaRecebidas = "PAGINAREC";

// --- Search forms ---------------------------------------------------------------------------------------

void FormPesquisa(TwMain& m) {
  auto& p = m.PaginaHTML;
  m.FormPeriodo("", "Contasr", true, "", "", "");
  p.push_back(std::string(pages::kAbreScript) + "function ValidaPNDCR(form){");
  m.JSCampoObrigatorio("NUMDOC", "Informe o nº do documento", true);
  p.push_back("desabilitar(form);return true;}" + std::string(pages::kFechaScript));
  p.push_back(m.AbreFormulario("PNDCR", "/Contasr", "return ValidaPNDCR(this)") + m.CampoValidador +
              std::string(pages::kTabelaJusta) + "<TR>" +
              Celula("Pesquisar nº do documento:") + "<TD>" + financeiro::CampoTexto(m, "NUMDOC", 20, "") +
              "</TD><TD><INPUT TYPE=\"submit\" VALUE=\"Pesquisar\" CLASS=btPadrao></TD></TR></table></FORM>");
}

// --- Open instalments -----------------------------------------------------------------------------------

// What the listing shows: the open instalments due in the posted period, or whose document number ends with
// the posted text (and then the settled ones with it).
struct Pesquisa {
  bool porPeriodo = false;
  Date inicial, final;
  std::string numdoc;  // the ending of the document numbers searched for

  // The listing's condition, its parameters bound on `q`. The document search picks its rows by the
  // index of the numbers first, so the due-date order does not walk the whole table.
  std::string Condicao(db::Query& q) const {
    if (porPeriodo) {
      q.Param("PAR_DATAINI", inicial);
      q.Param("PAR_DATAFIM", final);
      return "TABCR1.VENCIMENTO BETWEEN :PAR_DATAINI AND :PAR_DATAFIM";
    }
    return "TABCR1.CONTROLE IN (SELECT CONTROLE FROM TABCR1 WHERE " +
           db::LikeSemAcentosIndexado(q, "NUMDOC", "PAR_NUMDOC", db::TerminaCom(numdoc)) + ")";
  }
};

// The columns a line of the listing shows, besides its amount due.
constexpr const char* kColunasLinha =
    "TABCR1.Controle, TABCR1.Devedor, TABCR1.NumDoc, TABCR1.Parcela, TABCR1.Origem, TABCR1.Vencimento, TABCR1.Valor, "
    "TABCR1.TotalPago, TABCR1.CobRegMulta, TABCR1.Local, TABCR1.Taxa, TABCR1.CobDataRem, TABCR1.CobDataReg, "
    "TABCR1.LkBanco, TABCR1.Divida";
constexpr const char* kOrdemContasX = "x.VENCIMENTO DESC, x.CONTROLE DESC";  // over a derived table x

struct Colunas {
  bool parcela = false, multa = false, divida = false, taxa = false, remessa = false, registro = false;
  bool quitar = false, boleto = false, alterar = false;
};

// The positions of the listing's columns in its result, found once for all its rows.
struct CamposConta {
  int controle, devedor, numdoc, parcela, origem, vencimento, valor, totalPago, multa, local, taxa, remessa, registro,
      lkBanco, divida, devido;

  explicit CamposConta(const db::Query& q)
      : controle(q.FieldIndex("Controle")),
        devedor(q.FieldIndex("Devedor")),
        numdoc(q.FieldIndex("NumDoc")),
        parcela(q.FieldIndex("Parcela")),
        origem(q.FieldIndex("Origem")),
        vencimento(q.FieldIndex("Vencimento")),
        valor(q.FieldIndex("Valor")),
        totalPago(q.FieldIndex("TotalPago")),
        multa(q.FieldIndex("CobRegMulta")),
        local(q.FieldIndex("Local")),
        taxa(q.FieldIndex("Taxa")),
        remessa(q.FieldIndex("CobDataRem")),
        registro(q.FieldIndex("CobDataReg")),
        lkBanco(q.FieldIndex("LkBanco")),
        divida(q.FieldIndex("Divida")),
        devido(q.FieldIndex("parte_devido")) {}
};

// The amount due of today of the row, which the listing's statement computes.
Currency Devido(const db::Query& q, const CamposConta& f) { return Currency::FromUnits(q.Fields(f.devido).AsInt64()); }

// The optional columns and when a row fills each, over the row x of the listing's statement; "Dívida" compares the
// value with the amount due of today, not with the stored one.
struct Marca {
  const char* coluna;
  const char* condicao;
  bool Colunas::*mostra;
};
constexpr Marca kMarcas[] = {
    {"marca_parcela", "x.Parcela IS NOT NULL AND x.Parcela <> '' AND x.Parcela <> '01/01'", &Colunas::parcela},
    {"marca_multa", "x.CobRegMulta > 0", &Colunas::multa},
    {"marca_divida", "CAST(ROUND(COALESCE(x.Valor, 0) * 10000, 0) AS BIGINT) <> x.parte_devido", &Colunas::divida},
    {"marca_taxa", "x.Taxa > 0", &Colunas::taxa},
    {"marca_remessa", "x.CobDataRem IS NOT NULL AND (x.CobDataReg IS NULL OR x.CobDataRem <> x.CobDataReg)",
     &Colunas::remessa},
    {"marca_registro", "x.CobDataReg IS NOT NULL", &Colunas::registro},
};

// The marks of kMarcas as a select list: each row's own, or, when `janela`, whether any row of the result fills the
// column, which every row carries. The window runs over the rows in the listing's order, which then needs no sort
// of its own.
std::string SQLMarcas(bool janela) {
  const std::string todas = " OVER (ORDER BY " + std::string(kOrdemContasX) +
                            " ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING)";
  std::string lista;
  for (const Marca& marca : kMarcas) {
    const std::string caso = std::string("CASE WHEN ") + marca.condicao + " THEN 1 ELSE 0 END";
    lista += (lista.empty() ? "" : ", ") + (janela ? "MAX(" + caso + ")" + todas : caso) + " AS " + marca.coluna;
  }
  return lista;
}

// The optional columns of the rows shown: those their marks show for at least one of them (the first row's, when
// they are the whole result's).
Colunas ColunasOpcionais(TwMain& m, db::Query& q, int linhas) {
  Colunas c{.quitar = m.TemDireito("CrQuitar"), .boleto = m.TemDireito("CrImpBoleto"), .alterar = m.NivelUsuario > 1};
  std::vector<int> indices;
  for (const Marca& marca : kMarcas) indices.push_back(q.FieldIndex(marca.coluna));
  for (int linha = 0; !q.Eof() && linha < linhas; ++linha) {
    for (std::size_t i = 0; i < indices.size(); ++i)
      if (q.Fields(indices[i]).AsInt64() != 0) c.*kMarcas[i].mostra = true;
    if (linha + 1 < linhas) q.Next();
  }
  q.First();
  return c;
}

std::string Cabecalho(const Colunas& c) {
  std::vector<std::pair<const char*, bool>> titulos = {
      {"Devedor", true},  {"Nº doc", true},          {"Parc", c.parcela},  {"Origem", true},
      {"Vencimento", true}, {"Valor", true},         {"Multa", c.multa},   {"Dívida", c.divida},
      {"Local de pagamento", true}, {"TB", c.taxa},  {"Remessa", c.remessa}, {"Registro", c.registro},
      {"Quitar", c.quitar}, {"Boleto", c.boleto},    {"Alt", c.alterar}};
  std::string html = "<TR>";
  for (const auto& [titulo, mostra] : titulos)
    if (mostra) html += Celula(Negrito(titulo));
  return html + "</TR>";
}

// What every line of the listing shares: its optional columns and the frames of its image cells.
struct ModeloLinha {
  Colunas colunas;
  TwMain::MolduraCelula quitar, boleto, alterar;
  std::string ocultosAlterar;  // after the key: the action and the fields that bring the listing back

  ModeloLinha(const TwMain& m, const Colunas& c)
      : colunas(c),
        quitar(m.MolduraCelulaImagem("QUITAR", "/QuitarCR", "return desabilitar(this)", "/imagens/ok.gif",
                                     "Quitar esta conta")),
        boleto(m.MolduraCelulaImagem("IMPBOLETO", "/Boleto", "", "/imagens/print.gif", "Imprimir boleto", true)),
        alterar(m.MolduraCelulaImagem("ALTERAR", "/Contasr", "return desabilitar(this)", "/imagens/edit.jpg",
                                      "Alterar dados")),
        ocultosAlterar(pages::CampoOculto("ACAO", "ALTERARDADOS") + CamposListagem(m)) {}
};

// Writes the row's line into `html`, in red when overdue.
void LinhaConta(std::string& html, const TwMain& m, const db::Query& q, const CamposConta& f, const ModeloLinha& modelo,
                Currency devido, bool vencida) {
  const Colunas& c = modelo.colunas;
  // A cell whose content `escreve` appends to the line.
  auto celula = [&](const auto& escreve) {
    html.append(pages::kCelulaFonte2);
    if (vencida) html.append(pages::kCorVermelha);
    escreve();
    if (vencida) html.append("</FONT>");
    html.append(pages::kFimFonteCelula);
  };
  auto texto = [&](std::string_view t) { celula([&] { pages::AnexaTextoCelula(html, t); }); };
  auto valor = [&](Currency v) { celula([&] { pages::AnexaMoeda(html, v, m.Decimais); }); };
  auto campo = [&](int indice) { return q.TextAt(indice); };
  const std::string chave = pages::CampoOculto("CONTROLECR1", campo(f.controle));
  auto imagem = [&](const TwMain::MolduraCelula& moldura, std::string_view outros) {
    html.append(moldura.antes).append(chave).append(outros).append(moldura.depois);
  };
  html.assign(pages::kLinhaEfeito);
  texto(campo(f.devedor));
  texto(campo(f.numdoc));
  if (c.parcela) texto(campo(f.parcela));
  texto(campo(f.origem));
  texto(campo(f.vencimento));
  valor(q.CurrencyAt(f.valor));
  if (c.multa) valor(q.CurrencyAt(f.multa));
  if (c.divida) valor(devido);
  texto(campo(f.local));
  if (c.taxa) valor(q.CurrencyAt(f.taxa));
  if (c.remessa) texto(campo(f.remessa));
  if (c.registro) texto(campo(f.registro));
  if (c.quitar) imagem(modelo.quitar, "");
  if (c.boleto) {
    if (q.Fields(f.lkBanco).AsInt64() > 0)
      imagem(modelo.boleto, "");
    else
      html.append("<TD></TD>");
  }
  if (c.alterar) imagem(modelo.alterar, modelo.ocultosAlterar);
  html.append("</TR>");
}

// The page selector of a long listing; it posts the search again with the page chosen.
void FormPaginas(TwMain& m, const pages::PaginaLida& pagina) {
  m.PaginaHTML.push_back(m.AbreFormulario("GOPAGE", "/Contasr", "") + m.CampoValidador + CamposListagem(m) +
                         pages::CampoOculto(kPaginaRecebidas, m.CamposEnviados.Value(kPaginaRecebidas)));
  m.SeletorPagina(pagina.registros, pagina.numero);
  m.PaginaHTML.push_back("</FONT></FORM>");
}

// The totals of the listing: with interest, the sum of the amounts due today; without, of the values less
// the partial payments.
struct Totais {
  Currency comJuros, semJuros;
};

// The parts of one row's totals, in ten-thousandths: its value less the partial payments, and its amount due.
std::string SQLPartes(db::Query& q, Date hoje) {
  return "CAST(ROUND(COALESCE(TABCR1.Valor, 0) * 10000, 0) AS BIGINT) - "
         "CAST(ROUND(COALESCE(TABCR1.TotalPago, 0) * 10000, 0) AS BIGINT) AS parte_semjuros, " +
         financeiro::SQLValorDevido(q, hoje) + " AS parte_devido";
}

// The count and the totals over the rows x of SQLPartes (summed outside the statement that values them: SQL
// Server sums no expression holding a subquery), as a select list: aggregates, or window aggregates that every
// row of the result carries when `janela`.
std::string SQLTotais(bool janela) {
  const std::string sobre = janela ? " OVER ()" : "";
  return "COUNT(*)" + sobre + " AS registros_, SUM(x.parte_semjuros)" + sobre + " AS semjuros_, SUM(x.parte_devido)" +
         sobre + " AS comjuros_";
}

std::int64_t LeTotais(const db::Query& q, Totais& totais) {
  totais = {Currency::FromUnits(q.FieldByName("comjuros_").AsInt64()),
            Currency::FromUnits(q.FieldByName("semjuros_").AsInt64())};
  return q.FieldByName("registros_").AsInt64();
}

// Stores the amounts due of today of the rows shown whose stored one is another, in one statement: the search's
// rows when it is unpaged, else the page's, by their keys. A listing whose rows are up to date writes nothing. It
// runs after the lines, which show the amounts computed, and the page does without it: a write lock not had in time
// leaves it to the next listing, told in the error file.
void AtualizaDividas(TwMain& m, const Pesquisa& pesquisa, const std::vector<std::int64_t>& chaves, bool paginada,
                     Date hoje) {
  if (chaves.empty()) return;
  financeiro::GuardaDividas(m, hoje, [&](db::Query& q) {
    if (!paginada) return pesquisa.Condicao(q);
    std::string lista;
    for (std::size_t i = 0; i < chaves.size(); ++i) {
      const std::string nome = "pChave" + std::to_string(i);
      q.Param(nome, chaves[i]);
      lista += (i ? ", :" : ":") + nome;
    }
    return "TABCR1.CONTROLE IN (" + lista + ")";
  });
}

// The listing's statement on `q`: the columns of its lines, the amount due of today and the marks of the optional
// columns of each row x (SQLMarcas), and what `extras` adds to them; `sufixo` orders and pages it.
void PreparaContas(db::Query& q, const Pesquisa& pesquisa, Date hoje, const std::string& extras,
                   const std::string& sufixo) {
  q.SetSQL("SELECT x.*, " + extras + " FROM (SELECT " + kColunasLinha + ",");
  q.AddSQL(SQLPartes(q, hoje));
  q.AddSQL("FROM TABCR1 WHERE " + pesquisa.Condicao(q) + ") x" + sufixo);
}

// The table of the listing from the open query on its first row, `linhas` lines at most, and the totals under it,
// summed here when the listing is not paged; overdue as of `hoje`, the day its amounts due were computed for.
// Returns the keys of the rows whose stored amount due is not today's.
std::vector<std::int64_t> LinhasContas(TwMain& m, db::Query& q, const Colunas& colunas, int linhas, bool paginada,
                                       Totais totais, Date hoje) {
  auto& p = m.PaginaHTML;
  const CamposConta campos(q);
  const ModeloLinha modelo(m, colunas);
  p.push_back(std::string(pages::kTabelaDadosFundo));
  p.push_back(Cabecalho(modelo.colunas));
  std::vector<std::int64_t> desatualizadas;
  std::string html;  // one line at a time, its room reused
  for (int linha = 0; !q.Eof() && linha < linhas; q.Next(), ++linha) {
    const Currency devido = Devido(q, campos);
    if (q.CurrencyAt(campos.divida) != devido) desatualizadas.push_back(q.Fields(campos.controle).AsInt64());
    if (!paginada) {
      totais.comJuros += devido;
      totais.semJuros += q.CurrencyAt(campos.valor) - q.CurrencyAt(campos.totalPago);
    }
    const bool vencida = financeiro::Vencida(q.DateAt(campos.vencimento), hoje);
    LinhaConta(html, m, q, campos, modelo, devido, vencida);
    m.AnexaLinhaListagem(html);
  }
  p.push_back(std::string(pages::kFimTabela));
  const std::string texto = totais.semJuros >= totais.comJuros
                                ? "Total: " + Moeda(m, totais.semJuros)
                                : Negrito("Total com juros: ") + Moeda(m, totais.comJuros) + std::string(pages::kBR) +
                                      "Total sem juros: " + Moeda(m, totais.semJuros);
  p.push_back(std::string(pages::kP) + std::string(pages::kFonte2) + texto + "</FONT></P>");
  return desatualizadas;
}

// The open instalments of the search with their amounts due of today, which are then stored. Unpaged, every row is
// read as its line is written and the page sent as it goes, the optional columns known from the first row. Paged,
// the count and the totals are the database's, over every row: the document search sorts every match anyway, so
// its page carries them; the period's page reads its 31 rows from the index.
bool TabelaContas(TwMain& m, const Pesquisa& pesquisa) {
  db::Query& q = m.qryTmp;
  const Date hoje = Date::Today();
  const bool todas = !m.CamposEnviados.Value("NAOPAGINAR").empty();
  const bool totaisNaPagina = !pesquisa.porPeriodo;
  Totais totais;
  pages::PaginaLida pagina;
  if (todas) {
    PreparaContas(q, pesquisa, hoje, SQLMarcas(true), " ORDER BY " + std::string(kOrdemContasX));
    q.OpenForwardOnly();
    if (q.Eof()) return false;
  } else {
    pagina = pages::LePagina(
        q, kOrdemContasX, false, m.PaginaAtual(),
        [&](const std::string& sufixo) {
          PreparaContas(q, pesquisa, hoje, SQLMarcas(false) + (totaisNaPagina ? ", " + SQLTotais(true) : ""), sufixo);
        },
        [&] {
          if (totaisNaPagina && !q.IsEmpty()) return LeTotais(q, totais);
          db::Query soma(m.Conexao, "qryTotaisContas");
          soma.SetSQL("SELECT " + SQLTotais(false) + " FROM (SELECT");
          soma.AddSQL(SQLPartes(soma, hoje));
          soma.AddSQL("FROM TABCR1 WHERE " + pesquisa.Condicao(soma) + ") x");
          soma.Open();
          return LeTotais(soma, totais);
        });
    if (pagina.registros == 0) return false;
  }
  const Colunas colunas = ColunasOpcionais(m, q, todas ? 1 : pages::kLinhasPorPagina);
  if (pagina.Paginada()) FormPaginas(m, pagina);
  if (todas) m.EnviaAoEscrever();
  const std::vector<std::int64_t> desatualizadas =
      LinhasContas(m, q, colunas, todas ? std::numeric_limits<int>::max() : pages::kLinhasPorPagina,
                   pagina.Paginada(), totais, hoje);
  AtualizaDividas(m, pesquisa, desatualizadas, pagina.Paginada(), hoje);
  return true;
}

// The settled instalments whose document number ends with the search: their count and which optional columns
// any of them fills, from the database over all of them.
struct Recebidas {
  std::int64_t registros = 0;
  bool parcela = false, multa = false, remessa = false, registro = false, status = false;
};

// The settled instalments whose number ends with `numdoc`, picked from the index of the numbers as the open ones
// are; the pattern bound on `q`.
std::string RecebidasDoNumero(db::Query& q, const std::string& numdoc) {
  return "controle in (select controle from tabcr2 where " +
         db::LikeSemAcentosIndexado(q, "NUMDOC", "PAR_NUMDOC", db::TerminaCom(numdoc)) + ")";
}

Recebidas ResumoRecebidas(TwMain& m, const std::string& numdoc) {
  db::Query q(m.Conexao, "qryResumoRecebidas");
  q.SetSQL(
      "select count(*) as registros, "
      "max(case when parcela is not null and parcela<>'' and parcela<>'01/01' then 1 else 0 end) as parcela, "
      "max(case when CobRegMulta>0 then 1 else 0 end) as multa, "
      "max(case when CobDataRem is not null then 1 else 0 end) as remessa, "
      "max(case when CobDataReg is not null then 1 else 0 end) as registro, "
      "max(case when CobStatus>0 then 1 else 0 end) as status from tabcr2 where");
  q.AddSQL(RecebidasDoNumero(q, numdoc));
  q.Open();
  auto sim = [&](const char* coluna) { return q.FieldByName(coluna).AsInt64() > 0; };
  return {q.FieldByName("registros").AsInt64(), sim("parcela"), sim("multa"), sim("remessa"), sim("registro"),
          sim("status")};
}

// The settled instalments with the document number, 30 to a page with a selector of their own.
void TabelaRecebidas(TwMain& m, const Recebidas& r, const std::string& numdoc) {
  const std::int64_t paginas = pages::NumeroPaginas(r.registros);
  const int pagina = static_cast<int>(std::min<std::int64_t>(m.PaginaPedida(kPaginaRecebidas), paginas));
  db::Query q(m.Conexao, "qryContasRecebidas");
  q.SetSQL("select * from tabcr2 where");
  q.AddSQL(RecebidasDoNumero(q, numdoc) +
           db::Pagina(q.GetDialect(), "vencimento desc, controle",
                      std::int64_t{pagina - 1} * pages::kLinhasPorPagina, pages::kLinhasPorPagina));
  q.Open();
  auto& p = m.PaginaHTML;
  p.push_back(std::string(pages::kP) + std::string(pages::kFonte2) +
              "Contas recebidas com este número de documento:</FONT></P>");
  if (paginas > 1) {
    p.push_back(m.AbreFormulario("GOPAGEREC", "/Contasr", "") + m.CampoValidador + CamposListagem(m) +
                pages::CampoOculto("PAGINA", m.CamposEnviados.Value("PAGINA")));
    m.SeletorPagina(r.registros, pagina, kPaginaRecebidas, "GOPAGEREC");
    p.push_back("</FONT></FORM>");
  }
  p.push_back(std::string(pages::kTabelaDadosFundo));
  std::string cabecalho = "<TR>";
  auto titulo = [&](const char* t, bool mostra) { if (mostra) cabecalho += Celula(Negrito(t)); };
  titulo("Nº documento", true), titulo("Nº do pedido", true), titulo("Parcela", r.parcela), titulo("Origem", true);
  titulo("Valor", true), titulo("Vencimento", true), titulo("Pago em", true), titulo("Multa", r.multa);
  titulo("Valor pago", true), titulo("Remessa", r.remessa), titulo("Registro", r.registro), titulo("Status", r.status);
  titulo("Observações", true);
  p.push_back(cabecalho + "</TR>");
  for (q.First(); !q.Eof(); q.Next()) {
    const bool atrasada = q.FieldByName("vencimento").AsDate().AddDays(5) < q.FieldByName("dataquita").AsDate();
    auto texto = [&](const std::string& t) {
      const std::string html = pages::TextoCelula(t);
      return Celula(atrasada ? Vermelho(Negrito(html)) : html);
    };
    auto campo = [&](const char* nome) { return q.FieldByName(nome).AsString(); };
    std::string linha = "<TR>" + texto(campo("numdoc")) + texto(campo("lkest3a"));
    if (r.parcela) linha += texto(campo("parcela"));
    linha += texto(campo("origem")) + texto(Moeda(m, q.FieldByName("valor").AsCurrency())) + texto(campo("vencimento")) +
             texto(campo("dataquita"));
    if (r.multa) linha += texto(Moeda(m, q.FieldByName("CobRegMulta").AsCurrency()));
    linha += texto(Moeda(m, q.FieldByName("totalpago").AsCurrency()));
    if (r.remessa) linha += texto(campo("CobDataRem"));
    if (r.registro) linha += texto(campo("CobDataReg"));
    if (r.status) linha += texto(financeiro::StatusBoleto(q.FieldByName("CobStatus").AsInt64()));
    std::vector<std::string> obs;
    for (auto& l : pages::DivideLinhas(campo("obs")))
      if (!pages::Apara(l).empty()) obs.push_back(l);
    pages::LinhasHTML(obs);
    std::string notas;
    for (const auto& l : obs) notas += l;
    linha += Celula(atrasada ? Vermelho(Negrito(notas)) : notas);
    p.push_back(linha + "</TR>");
  }
  p.push_back(std::string(pages::kFimTabela));
}

void ListaContas(TwMain& m) {
  auto& p = m.PaginaHTML;
  const web::FieldList& campos = m.CamposEnviados;
  const std::string inicial = campos.Value("DATAINICIAL"), final = campos.Value("DATAFINAL");
  const std::string numdoc = pages::Apara(campos.Value("NUMDOC"));
  Pesquisa pesquisa;
  pesquisa.porPeriodo = !inicial.empty() && !final.empty();
  pesquisa.numdoc = numdoc;
  if (!pesquisa.porPeriodo && numdoc.empty()) return FormPesquisa(m);
  if (pesquisa.porPeriodo) {
    pesquisa.inicial = pages::LeData(inicial);
    pesquisa.final = pages::LeData(final);
  }
  const bool comContas = TabelaContas(m, pesquisa);
  const Recebidas recebidas = pesquisa.porPeriodo ? Recebidas{} : ResumoRecebidas(m, numdoc);
  if (!comContas)
    p.push_back(std::string(pages::kP) + std::string(pages::kFonteVermelha2) +
                Negrito(!pesquisa.porPeriodo ? std::string("Nº de documento não localizado em contas a receber") +
                                                   (recebidas.registros == 0 ? " e contas recebidas." : "")
                                             : "Não existem contas a receber com vencimento neste período.") +
                "</FONT></P>");
  if (recebidas.registros > 0) TabelaRecebidas(m, recebidas, numdoc);
  m.BotoesVoltarMenu();
}

// --- Alteration -----------------------------------------------------------------------------------------

// The instalment into qryTmp; false when the key is not an open one.
void FormAlteracao(TwMain& m, const db::Query& conta) {
  auto& p = m.PaginaHTML;
  m.JSMascaraData(true, 1, "1995");
  p.push_back(m.AbreFormulario("ALTLCCR1", "/Contasr", "return desabilitar(this)"));
  m.RepassaCampos("VENCIMENTO", "ORIGEM");
  p.push_back(std::string(pages::kTabelaJusta));
  const std::string origem = conta.FieldByName("Origem").AsString();
  const std::string valor = pages::FormataNumero(conta.FieldByName("Valor").AsCurrency(), 2);
  if (m.NivelUsuario < 2) {
    p.push_back(pages::CampoOculto("ORIGEM", origem) + pages::CampoOculto("VALOR", valor));
  } else {
    p.push_back(LinhaCampo("Origem", financeiro::CampoTexto(m, "ORIGEM", 30, origem)));
    p.push_back(LinhaCampo("Valor", financeiro::CampoTexto(m, "VALOR", 20, valor,
                                                           " onKeyPress=\"return SomenteNumeros(event,1)\"")));
  }
  p.push_back(LinhaCampo("Vencimento", financeiro::CampoTexto(m, "VENCIMENTO", 10,
                                                              conta.FieldByName("Vencimento").AsString(),
                                                              pages::MascaraDataCampo(1))));
  p.push_back("</table>" + std::string(pages::kBotaoGravar) + "</FORM>");
  m.BotoesVoltarMenu();
}

// The refusal of a due date moved by `dias`; empty when allowed.
std::string RecusaPrazo(const TwMain& m, long dias, Currency valor) {
  if (dias <= kMaxDiasSemNivel || m.NivelUsuario > 1 || (m.EquipeFabricante && valor < kLimiteEquipe)) return {};
  return std::string(pages::kNivelNaoPermite) +
         "alterar a data de vencimento com uma diferença superior a 90 dias.";
}

// The due date and the notes come from the stored row; below level 2 so do the origin and the value.
void GravaAlteracao(TwMain& m, const db::Query& conta) {
  const web::FieldList& campos = m.CamposEnviados;
  const bool supervisor = m.NivelUsuario > 1;
  const std::optional<Currency> valor =
      supervisor ? web::LeNumero(campos, kValor, m.Decimais) : conta.FieldByName("Valor").AsCurrency();
  const std::optional<Date> vencimento = web::LeData(campos, "VENCIMENTO");
  if (!valor || *valor <= Currency()) return m.RecusaAlerta("Valor inválido!");
  if (!vencimento) return m.RecusaAlerta("Data de vencimento inválida.");
  const Date original = conta.FieldByName("Vencimento").AsDate();
  const long dias = std::labs(static_cast<long>((vencimento->ToSysDays() - original.ToSysDays()).count()));
  if (const std::string recusa = RecusaPrazo(m, dias, *valor); !recusa.empty()) return m.RecusaAlerta(recusa);
  if (dias > kMaxDiasSemNivel)
    m.MensagemAlerta = "ATENÇÃO: Você alterou a data de vencimento com uma diferença de " + std::to_string(dias) + " dias!";

  const std::int64_t chave = conta.FieldByName("Controle").AsInt64();
  db::Query& q = m.qryTmp2;
  q.SetSQL("select sum(valor) from tabcr3 where lkcr=:pChave");
  q.Param("pChave", chave);
  q.Open();
  const Currency parcial = q.IsEmpty() ? Currency() : q.Fields(0).AsCurrency();
  q.Close();
  q.SetSQL(std::string("UPDATE TABCR1 SET origem=:pOrigem, vencimento=:pVenc, valor=:pValor, divida=:pDivida") +
           (dias >= 1 ? ", obs=:pOBS " : " ") + "WHERE CONTROLE=:pChave");
  q.Param("pOrigem", pages::Apara(supervisor ? campos.Value("ORIGEM") : conta.FieldByName("Origem").AsString()));
  q.Param("pVenc", *vencimento);
  q.Param("pValor", *valor);
  q.Param("pDivida", *valor - parcial);
  if (dias >= 1) {
    const std::string obs = pages::Apara(conta.FieldByName("Obs").AsString());
    q.Param("pOBS", (obs.empty() ? "" : obs + "\r\r") + m.Relogio().ToBrazilian() + " - " + m.NomeUsuario +
                        ": Alterada a data de vencimento. Vencimento original: " + original.ToBrazilian());
  }
  q.Param("pChave", chave);
  q.ExecSQL();
  if (q.RowsAffected() != 1) return;

  auto& p = m.PaginaHTML;
  p.push_back(std::string(pages::kP) + std::string(pages::kFonte3) + "<B>Os dados foram gravados.</B></FONT></P>");
  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  const std::string cliente = campos.Value("CONTROLECLIENTE");
  p.push_back(cliente.empty()
                  ? m.FormBotao({.nome = "VOLTAR", .acao = "/Contasr", .ocultos = CamposListagem(m), .legenda = "Voltar"})
                  : m.FormBotao({.nome = "VOLTAR",
                                 .acao = "/ExtratoDetalhadoCRV",
                                 .ocultos = pages::CampoOculto("CONTROLECLIENTE", cliente) +
                                            pages::CampoOculto("ORIGEM", "ALT"),
                                 .legenda = "Voltar"}));
  m.BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
}

// The listing writes its amounts due in one statement of its own; the alteration reads and writes its instalment in
// the request's transaction.
void Alteracao(TwMain& m) {
  if (!m.TransacaoRequisicao.Aberta()) m.TransacaoRequisicao.Inicia();
  db::Query conta(m.Conexao, "qryParcela");
  if (!financeiro::AbreParcela(conta, m.CamposEnviados.Value("CONTROLECR1"))) {
    m.PaginaHTML.push_back(std::string(pages::kFonteVermelha3) + "Registro não encontrado!</FONT>");
    return;
  }
  if (!conta.FieldByName("CobDataRem").IsNull())
    return m.RecusaNaPagina("Não é possível alterar a data de vencimento porque foi gerado boleto com cobrança registrada.");
  if (m.CamposEnviados.Value("VENCIMENTO").empty()) return FormAlteracao(m, conta);
  GravaAlteracao(m, conta);
}

}  // namespace

void TwMain::wMainactContasRAction() {
  if (!PeriodoLegivel()) return;
  const bool alteracao = CamposEnviados.Value("ACAO") == "ALTERARDADOS";
  MontaCabecalho(alteracao ? "Contas a receber - Alterar dados" : "Contas a receber", true, true);
  if (alteracao)
    Alteracao(*this);
  else
    ListaContas(*this);
  EnviaPagina();
}

}  // namespace tarvex
