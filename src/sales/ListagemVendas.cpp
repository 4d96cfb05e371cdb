// The sales listing of a period ("/ListagemVendas"): its period form with the card section, the orders with
// their optional columns, and the totals per payment method.
#include <map>
#include <optional>
#include <vector>

#include "db/Dialeto.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "sales/ListasVendas.h"
#include "sales/LojaVirtual.h"
#include "sales/PagamentoCartao.h"
#include "sales/Venda.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

using pages::CampoOculto;

// Periods of this many orders or more are not listed (their totals still are).
constexpr std::size_t kLimiteListagem = 5000;

// What the request asks of the listing.
struct Filtro {
  // The period's first and last day; CondicaoVendas binds both into a BETWEEN, so orders on either
  // day are included.
  Date inicial, final_;
  // lojaVirtual (form field VENDASLV) keeps only the online-store vendor's orders. comID (form
  // field VENDASPS) keeps only orders whose ID is not null.
  bool lojaVirtual = false, comID = false;
  // The online-store vendor's key, or 0 when there is none. It filters only when lojaVirtual is
  // set, but TabelaVendas also uses it to colour rows.
  int vendedorLoja = 0;
};

using vendas::Condicao;

// The WHERE clause of the period and the filters, and the values it binds. The setting that keeps a level-1 user to
// their own sales holds with every filter.
Condicao CondicaoVendas(const TwMain& m, const Filtro& f) {
  // The clause begins with WHERE and each piece ends in a space. Callers can therefore append
  // further "AND ..." text or a GROUP BY straight after it.
  Condicao c{"WHERE (TABEST3A.DATA BETWEEN :PAR_DATAINI AND :PAR_DATAFIM) AND (TABEST3A.VENDA=1) ",
             {{"PAR_DATAINI", f.inicial}, {"PAR_DATAFIM", f.final_}}};
  // When no online-store vendor exists, the value bound here is 0, so only orders whose LKVENDEDOR
  // is 0 would pass.
  if (f.lojaVirtual) {
    c.sql += "AND (TABEST3A.LKVENDEDOR=:pVendedorLoja) ";
    c.parametros.emplace_back("pVendedorLoja", std::int64_t{f.vendedorLoja});
  }
  if (f.comID) c.sql += "AND (TABEST3A.ID IS NOT NULL) ";
  // A restricted user sees the orders they entered when they have no vendor of their own or when
  // the store filter is on. The store filter already fixes LKVENDEDOR, so a second vendor
  // condition could match only if both keys were equal. Otherwise the user sees their vendor's
  // orders. A LkUsuario that does not parse binds 0.
  if (m.BloqListaVendas1) {
    if (m.LkVendedorUsuario <= 0 || f.lojaVirtual) {
      c.sql += "AND (TABEST3A.LKUSER=:pUsuario) ";
      c.parametros.emplace_back("pUsuario", web::LeInteiro(m.LkUsuario).value_or(0));
    } else {
      c.sql += "AND (TABEST3A.LKVENDEDOR=:pVendedor) ";
      c.parametros.emplace_back("pVendedor", std::int64_t{m.LkVendedorUsuario});
    }
  }
  return c;
}

// One order of the listing. data and hora keep the driver's text and are cut to five characters
// when shown.
struct VendaListada {
  std::int64_t controle = 0, lkVendedor = 0, lkUser = 0, nota = 0;
  std::string data, hora, serie, numCF, vendedor, cliente, tipo, recebimento, usuario;
  Currency valor;
};

// The orders of the period, newest first, at most `limite` of them.
std::vector<VendaListada> LeVendas(TwMain& m, const Filtro& f, std::size_t limite) {
  db::Query q(m.Conexao, "qryListagemVendas");
  // These are the plain columns of the SELECT, repeated in GROUP BY so that item values can be
  // summed per order. A column added to the SELECT must be added here too, or the grouping fails.
  const std::string colunas =
      "TABEST3A.CONTROLE, TABEST3A.DATA, TABEST3A.HORA, TABEST3A.NOTA, TABEST3A.SERIE, TABEST3A.LKRECEB, "
      "TABEST3A.LKVENDEDOR, TABEST3A.NUMCF, TABVEND.NOME, TABCLI.NOME, TABEST6.TIPO, TABEST7.RECEBIMENTO, "
      "TABUSER.NOME, TABUSER.CONTROLE";
  const Condicao condicao = CondicaoVendas(m, f);
  // The inner join with TABEST3B leaves out orders with no items and sums each order's items into
  // Valor. db::LimiteLinhas appends the database's own row limit, asking for at most `limite` rows
  // from offset 0.
  q.SetSQL(
      "SELECT TABEST3A.CONTROLE, TABEST3A.DATA, TABEST3A.HORA, TABEST3A.NOTA, TABEST3A.SERIE, TABEST3A.LKRECEB, "
      "TABEST3A.LKVENDEDOR, TABEST3A.NUMCF, TABVEND.NOME AS VENDEDOR, TABCLI.NOME AS CLIENTE, TABEST6.TIPO, "
      "TABEST7.RECEBIMENTO, TABUSER.NOME AS USUARIO, TABUSER.CONTROLE AS LKUSER, "
      "SUM(TABEST3B.TOTVENDA) AS Valor "
      "FROM TABEST3A "
      "LEFT OUTER JOIN TABVEND ON TABEST3A.LKVENDEDOR=TABVEND.CONTROLE "
      "LEFT OUTER JOIN TABCLI ON TABEST3A.LKCLIENTE=TABCLI.CONTROLE "
      "LEFT OUTER JOIN TABEST6 ON TABEST3A.LKTIPO=TABEST6.CONTROLE "
      "LEFT OUTER JOIN TABEST7 ON TABEST3A.LKRECEB=TABEST7.CONTROLE "
      "LEFT OUTER JOIN TABUSER ON TABEST3A.LKUSER=TABUSER.CONTROLE "
      "JOIN TABEST3B ON TABEST3A.CONTROLE=TABEST3B.LKEST3A " +
      condicao.sql + "GROUP BY " + colunas + " ORDER BY TABEST3A.DATA DESC, TABEST3A.HORA DESC" +
      db::LimiteLinhas(q, 0, static_cast<std::int64_t>(limite)));
  // Parameters are bound after SetSQL, once the statement that names them is in place.
  condicao.Vincula(q);
  q.Open();
  std::vector<VendaListada> vendas;
  for (; !q.Eof(); q.Next()) {
    auto texto = [&](const char* campo) { return q.FieldByName(campo).AsString(); };
    vendas.push_back({.controle = q.FieldByName("CONTROLE").AsInt64(),
                      .lkVendedor = q.FieldByName("LKVENDEDOR").AsInt64(),
                      .lkUser = q.FieldByName("LKUSER").AsInt64(),
                      .nota = q.FieldByName("NOTA").AsInt64(),
                      .data = texto("DATA"),
                      .hora = texto("HORA"),
                      .serie = texto("SERIE"),
                      .numCF = texto("NUMCF"),
                      .vendedor = texto("VENDEDOR"),
                      .cliente = texto("CLIENTE"),
                      .tipo = texto("TIPO"),
                      .recebimento = texto("RECEBIMENTO"),
                      .usuario = texto("USUARIO"),
                      .valor = q.FieldByName("Valor").AsCurrency()});
  }
  return vendas;
}

// The sums of the period's orders (those with at least one item): their number, value and net weight, and the
// amount received per payment method.
struct Totais {
  std::int64_t vendas = 0;
  Currency valor;
  double pesoLiq = 0;
  std::map<std::int64_t, Currency> porForma;
};

// Returns one aggregate row. COUNT(DISTINCT) is needed because the item join repeats an order once
// per item. The weight is quantity times the product's net weight; items whose product row is gone
// add nothing, through the left join.
void SomaVendas(TwMain& m, const Condicao& condicao, Totais& totais) {
  db::Query q(m.Conexao, "qryTotaisVendas");
  q.SetSQL("SELECT COUNT(DISTINCT TABEST3A.CONTROLE) AS Vendas, SUM(TABEST3B.TOTVENDA) AS Valor, "
           "SUM(TABEST3B.QUANTIDADE*TABEST1.PESOLIQ) AS PesoLiq FROM TABEST3A "
           "JOIN TABEST3B ON TABEST3A.CONTROLE=TABEST3B.LKEST3A "
           "LEFT OUTER JOIN TABEST1 ON TABEST3B.LKPRODUTO=TABEST1.CONTROLE " +
           condicao.sql);
  condicao.Vincula(q);
  q.Open();
  // An aggregate without GROUP BY returns one row even when no order matches, so the fields are
  // read without checking Eof.
  totais.vendas = q.FieldByName("Vendas").AsInt64();
  totais.valor = q.FieldByName("Valor").AsCurrency();
  totais.pesoLiq = q.FieldByName("PesoLiq").AsFloat();
}

// An order's payment records each add their value less the change given to their method; an order without
// records adds the value of its items to its own method.
void SomaPorForma(TwMain& m, const Condicao& condicao, Totais& totais) {
  db::Query q(m.Conexao, "qryTotaisFormas");
  const std::string comItens = "AND EXISTS (SELECT 1 FROM TABEST3B WHERE TABEST3B.LKEST3A=TABEST3A.CONTROLE) ";
  // Change is subtracted only when it is positive, and a record with no value counts as 0. For
  // example, a record of 100 with 20 of change adds 80 to its method.
  q.SetSQL("SELECT TABEST3R.LKEST7 AS Forma, "
           "SUM(COALESCE(TABEST3R.VALOR, 0) - CASE WHEN TABEST3R.PGTROCO > 0 THEN TABEST3R.PGTROCO ELSE 0 END) "
           "AS Total FROM TABEST3R JOIN TABEST3A ON TABEST3R.LKEST3A=TABEST3A.CONTROLE " +
           condicao.sql + comItens + "GROUP BY TABEST3R.LKEST7 "
           "UNION ALL "
           "SELECT TABEST3A.LKRECEB AS Forma, SUM(TABEST3B.TOTVENDA) AS Total FROM TABEST3A "
           "JOIN TABEST3B ON TABEST3A.CONTROLE=TABEST3B.LKEST3A " +
           condicao.sql +
           "AND NOT EXISTS (SELECT 1 FROM TABEST3R WHERE TABEST3R.LKEST3A=TABEST3A.CONTROLE) "
           "GROUP BY TABEST3A.LKRECEB");
  condicao.Vincula(q);
  // A method can come from both halves, so += merges them. For example, 80 from records plus 50
  // from an order without records gives 130 for that method.
  for (q.Open(); !q.Eof(); q.Next())
    totais.porForma[q.FieldByName("Forma").AsInt64()] += q.FieldByName("Total").AsCurrency();
}

Totais SomaPeriodo(TwMain& m, const Filtro& f) {
  const Condicao condicao = CondicaoVendas(m, f);
  Totais totais;
  SomaVendas(m, condicao, totais);
  // The per-method query is skipped when the period has no order, since the page then shows only
  // the no-sales message.
  if (totais.vendas > 0) SomaPorForma(m, condicao, totais);
  return totais;
}

struct Colunas {
  // The tipo and usuario defaults are always replaced in ColunasOpcionais; only the other three
  // start false and depend on the scan.
  bool nota = false, numCF = false, vendedor = false, tipo = true, usuario = true, dataHora = false;
};

// nota, numCF and vendedor are shown when at least one listed order has a positive value there. A
// numCF that does not parse counts as 0. The scan stops as soon as all three have been found.
Colunas ColunasOpcionais(const TwMain& m, const std::vector<VendaListada>& vendas, bool periodo) {
  Colunas c;
  for (const VendaListada& v : vendas) {
    c.nota = c.nota || v.nota > 0;
    c.numCF = c.numCF || web::LeInteiro(v.numCF).value_or(0) > 0;
    c.vendedor = c.vendedor || v.lkVendedor > 0;
    if (c.nota && c.numCF && c.vendedor) break;
  }
  // Restricted users see neither the vendor column nor the user column, whatever the orders hold.
  c.vendedor = c.vendedor && !m.BloqListaVendas1;
  c.tipo = !m.ModoFabricante;
  c.usuario = !m.BloqListaVendas1;
  // For a period of more than one day, the date is shown before the time.
  c.dataHora = periodo;
  return c;
}

// Each header below pairs with the cell that has the same flag further down. A column added or
// hidden must change both lists, in the same order. The nota flag governs two columns, Nota and
// SE.
void TabelaVendas(TwMain& m, const std::vector<VendaListada>& vendas, const Colunas& c, int vendedorLoja) {
  auto& p = m.PaginaHTML;
  p.emplace_back(pages::kTabelaDadosFundo);
  std::string cabecalho = "<TR>";
  auto titulo = [&](bool mostra, const std::string& texto) {
    if (mostra) cabecalho += "<TH>" + std::string(pages::kFonte2) + texto + "</FONT></TH>";
  };
  titulo(true, c.dataHora ? "Data/Hora" : "Hora");
  titulo(c.nota, "Nota");
  titulo(c.nota, "SE");
  titulo(c.numCF, "CF");
  titulo(true, "Valor");
  titulo(true, "Cliente");
  titulo(c.vendedor, "Vendedor");
  titulo(c.tipo, "Tipo de saída");
  titulo(true, "Recebimento");
  titulo(true, "Pedido");
  titulo(c.usuario, "Usuário");
  titulo(true, "Detalhar");
  p.push_back(cabecalho + "</TR>");
  for (const VendaListada& v : vendas) {
    // Orders of the online-store vendor are written in blue. When vendedorLoja is 0, no row is
    // blue.
    const bool azul = vendedorLoja > 0 && v.lkVendedor == vendedorLoja;
    const std::string abre = "<td>" + std::string(pages::kFonte2) + (azul ? "<FONT COLOR=\"BLUE\">" : "");
    // The blue font opens an extra FONT tag, so the closing text adds a matching close.
    const std::string fecha = azul ? "</FONT></FONT></TD>" : "</FONT></TD>";
    std::string linha;
    auto celula = [&](bool mostra, const std::string& html) {
      if (mostra) linha += abre + html + fecha;
    };
    // Keeps the first five characters of each text; for example, "14:35:10" becomes "14:35".
    // substr returns a shorter string whole.
    celula(true, pages::TextoCelula((c.dataHora ? v.data.substr(0, 5) + " " : "") + v.hora.substr(0, 5)));
    celula(c.nota, pages::TextoCelula(v.nota > 0 ? std::to_string(v.nota) : ""));
    celula(c.nota, pages::TextoCelula(v.serie));
    celula(c.numCF, pages::TextoCelula(v.numCF));
    celula(true, pages::FormataMoeda(v.valor, m.Decimais));
    celula(true, pages::TextoCelula(v.cliente));
    celula(c.vendedor, pages::TextoCelula(v.vendedor));
    celula(c.tipo, pages::TextoCelula(v.tipo));
    celula(true, pages::TextoCelula(v.recebimento));
    // The Pedido column shows the order's key, the same value that is posted as CONTROLEVENDA.
    celula(true, std::to_string(v.controle));
    // The order's user key is compared as text with LkUsuario. The logged-in user's own orders
    // show the user name in bold.
    const bool proprio = std::to_string(v.lkUser) == m.LkUsuario;
    celula(c.usuario, proprio ? "<B>" + pages::TextoCelula(v.usuario) + "</B>" : pages::TextoCelula(v.usuario));
    // Each row is its own form that posts the order's key to /MostraSaidaEstoque.
    // AbreLinhaFormulario opens it, and it is closed here with "</TR></FORM>".
    m.AnexaLinhaListagem(vendas::AbreLinhaFormulario(m, "MOSTRASAIDA", "/MostraSaidaEstoque",
                                                     CampoOculto("CONTROLEVENDA", std::to_string(v.controle))) +
                         linha + m.CelulaBotaoImagem("/imagens/ok.gif", "Detalhar") + "</TR></FORM>");
  }
  p.emplace_back(pages::kFimTabela);
}

// inicial and final_ are the submitted texts, escaped on output. When the two texts are equal, a
// single date is printed.
void Resumo(TwMain& m, const Totais& totais, const std::string& inicial, const std::string& final_) {
  auto& p = m.PaginaHTML;
  const std::string fonte(pages::kFonte2);
  p.push_back("<P>" + fonte + "<B>" +
              (inicial != final_ ? "Período: " + pages::EscapaHTML(inicial) + " a " + pages::EscapaHTML(final_)
                                 : "Data: " + pages::EscapaHTML(inicial)) +
              "</B></FONT></P>");
  p.push_back("<P>" + fonte + "<B>Nº de vendas efetuadas: " + std::to_string(totais.vendas) + "</B>" +
              (m.BloqListaVendas1 ? " (exibindo somente suas vendas)" : "") + "</FONT></P>");
  // The weight line is left out when the product weights add up to nothing.
  if (totais.pesoLiq > 0)
    p.push_back("<P>" + fonte + "<B>Peso líquido total dos produtos: " + pages::FormataNumero(totais.pesoLiq, 2) +
                "</b></font></P>");
  p.push_back("<P>" + fonte + "<B>Valor total: " + pages::FormataMoeda(totais.valor, m.Decimais) + "</b></font></P>");

  p.push_back("<P>" + std::string(pages::kTabelaEspacada) + "<TR><TD COLSPAN=2>" + fonte +
              "Formas de recebimento:</FONT></TD></TR>");
  // Payment methods are listed in TABEST7 order, and only those with a positive total. A total
  // whose key has no TABEST7 row is not shown.
  db::Query formas(m.Conexao, "qryFormas");
  formas.SetSQL("select controle, recebimento from tabest7 order by controle");
  formas.Open();
  for (; !formas.Eof(); formas.Next()) {
    const auto total = totais.porForma.find(formas.FieldByName("controle").AsInt64());
    if (total == totais.porForma.end() || !(total->second > Currency())) continue;
    p.push_back("<TR>" + std::string(pages::kCelulaFonte2) +
                pages::TextoCelula(formas.FieldByName("recebimento").AsString()) + "</FONT></TD>" +
                std::string(pages::kCelulaFonte2) + pages::FormataMoeda(total->second, m.Decimais) + "</FONT></TD></TR>");
  }
  p.emplace_back(pages::kFimTabela);
}

// The card pages' entry, for installations with the card program and its operator's name.
void SecaoCartao(TwMain& m) {
  // The card section needs three things: a user above level 1, a configured company name (empty by
  // default) and the card program present. If any one is missing, nothing is added.
  const std::string empresa = m.ConfigBanco->ReadString("PagCartao", "Empresa", "");
  if (m.NivelUsuario <= 1 || empresa.empty() || !cartao::ProgramaPresente()) return;
  auto& p = m.PaginaHTML;
  p.push_back("<P><HR>" + std::string(pages::kFonte3) + "<B>Vendas usando a API da " + pages::EscapaHTML(empresa) +
              "</B></FONT></P>");
  p.push_back("<P>" + std::string(pages::kTabelaJusta) + "<TR>");
  p.push_back(m.FormBotao({.nome = "VENDASCARTAO",
                           .acao = "/VendasPagCartao",
                           .ocultos = CampoOculto("EMPRESA", empresa),
                           .legenda = "Vendas com cartão"}));
  p.push_back(m.FormBotao({.nome = "CANCPAGCARTAO", .acao = "/CancelaPagCartao", .ocultos = "", .legenda = "Cancelar pagamento",
                           .aoEnviar = ""}));
  p.emplace_back("</TR></table>");
}

}  // namespace

void TwMain::wMainactListagemVendasAction() {
  // Nothing more is built when PeriodoLegivel returns false.
  if (!PeriodoLegivel()) return;
  auto& p = PaginaHTML;
  GravaLog(Validador, "Listagem de vendas");
  MontaCabecalho("Listagem de vendas", true, true);
  const std::string inicial = CamposEnviados.Value("DATAINICIAL"), final_ = CamposEnviados.Value("DATAFINAL");
  // When either date is missing, the page holds only the period form and the card section.
  if (inicial.empty() || final_.empty()) {
    FormPeriodo("", "ListagemVendas", true, "", "", "");
    SecaoCartao(*this);
    return EnviaPagina();
  }
  Filtro filtro{.inicial = pages::DataDeDigitos(inicial),
                .final_ = pages::DataDeDigitos(final_),
                .lojaVirtual = !CamposEnviados.Value("VENDASLV").empty(),
                .comID = !CamposEnviados.Value("VENDASPS").empty()};
  // The vendor is looked up even without the store filter, because TabelaVendas also uses it to
  // colour rows.
  const int vendedorLoja = vendas::VendedorLojaVirtual().value_or(0);
  filtro.vendedorLoja = vendedorLoja;
  // The totals come first, because their count decides whether the orders are read at all.
  const Totais totais = SomaPeriodo(*this, filtro);
  if (totais.vendas == 0) {
    p.push_back(std::string(pages::kFonteVermelha5) + "Não foram efetuadas vendas " +
                (BloqListaVendas1 ? "por você " : "") + "neste período.</font></P>");
    BotaoMenuPrincipal(false, false, true, "");
    return EnviaPagina();
  }
  // A period refused by its count reads no order; the list itself stops at the limit.
  const bool muitas = totais.vendas >= static_cast<std::int64_t>(kLimiteListagem);
  // For example, a period of 5000 orders or more skips LeVendas entirely, while 4999 orders are
  // read with a limit of 5000 rows.
  const std::vector<VendaListada> lista = muitas ? std::vector<VendaListada>() : LeVendas(*this, filtro, kLimiteListagem);
  // A list that reached the limit is refused as well. A listing is therefore shown only when it
  // holds fewer than kLimiteListagem orders.
  if (muitas || lista.size() >= kLimiteListagem)
    p.push_back(std::string(pages::kFonteVermelha2) +
                "<B>A listagem não pode ser exibida, pois existem muitos lançamentos neste período. Para exibir a "
                "listagem deste período, utilize a opção \"Relatórios\", \"Vendas por período\".</B></FONT><P>");
  else {
    EnviaAoEscrever();  // the orders of the period were read; their lines go out as they are written
    // The date goes into the time column only when the first and last days differ.
    TabelaVendas(*this, lista, ColunasOpcionais(*this, lista, filtro.inicial != filtro.final_), vendedorLoja);
  }
  // The summary follows for every period that has orders, whether the list was shown or refused.
  Resumo(*this, totais, inicial, final_);
  BotaoMenuPrincipal(false, false, true, "");
  EnviaPagina();
}

}  // namespace tarvex
