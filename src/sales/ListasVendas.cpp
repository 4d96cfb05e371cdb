// Sales lists: one customer's orders ("/VendasCliente") and the unfinished carts ("/VendasNaoFinalizadas").
#include "sales/ListasVendas.h"

#include <optional>

#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "sales/Venda.h"
#include "web/Campos.h"

namespace tarvex {

namespace vendas {

// Opens a row's form: a submit handler that disables it, the validator field, the caller's hidden
// fields, then the row opening kLinhaEfeito. Callers end the row with "</TR></FORM>".
std::string AbreLinhaFormulario(const TwMain& m, const std::string& nome, const std::string& acao,
                                const std::string& ocultos) {
  return m.AbreFormulario(nome, acao, "return desabilitar(this)") + m.CampoValidador + ocultos +
         std::string(pages::kLinhaEfeito);
}

// Binds each stored name and value to the query. The callers here call it after SetSQL.
void Condicao::Vincula(db::Query& q) const {
  for (const auto& [nome, valor] : parametros) q.Param(nome, valor);
}

// Unlike CondicaoVendas, which picks either user or vendor, this accepts an order that the user
// entered or that their vendor sold. The text begins with " and", so it must follow a WHERE, and
// it is empty for unrestricted users. For a user with a vendor it reads " and
// (tabest3a.LKUSER=:pUsuarioProprio or tabest3a.LKVENDEDOR=:pVendedorProprio)".
Condicao VendasProprias(const TwMain& m, std::string_view pedido) {
  if (!m.BloqListaVendas1) return {};
  const std::string t(pedido);
  // A LkUsuario that does not parse binds 0.
  Condicao c{" and (" + t + ".LKUSER=:pUsuarioProprio", {{"pUsuarioProprio", web::LeInteiro(m.LkUsuario).value_or(0)}}};
  if (m.LkVendedorUsuario > 0) {
    c.sql += " or " + t + ".LKVENDEDOR=:pVendedorProprio";
    c.parametros.emplace_back("pVendedorProprio", std::int64_t{m.LkVendedorUsuario});
  }
  c.sql += ")";
  return c;
}

// Unrestricted users get true without the order being read, so true does not prove the order
// exists. Restricted users get true only when the order exists and passes VendasProprias.
bool PedidoVisivel(TwMain& m, std::int64_t numero) {
  if (!m.BloqListaVendas1) return true;
  const Condicao proprias = VendasProprias(m, "tabest3a");
  db::Query q(m.Conexao, "qryPedidoProprio");
  q.SetSQL("select tabest3a.controle from tabest3a where tabest3a.controle=:pPedido" + proprias.sql);
  q.Param("pPedido", numero);
  proprias.Vincula(q);
  q.Open();
  return !q.IsEmpty();
}

}  // namespace vendas

namespace {

using pages::CampoOculto;

// The caller's opening text holds the cell and its font; kFimFonteCelula closes both.
std::string Celula(const std::string& abertura, const std::string& html) {
  return abertura + html + std::string(pages::kFimFonteCelula);
}

// --- One customer's orders ---------------------------------------------------------------------------------

// The customer's orders that have items (those the user may see), with their totals; `:pCliente` names the
// customer.
std::string PedidosDoClienteSQL(const vendas::Condicao& proprias) {
  // The inner join with TABEST3B drops orders without items. There is no VENDA filter, so orders
  // whose venda is false are listed too, and TabelaPedidosCliente shows them in blue.
  return "select tabest3a.controle, tabest3a.data, tabest3a.hora, tabest3a.nota, tabest3a.serie, tabest3a.pedido, "
         "tabest3a.venda, TabVend.Nome as Vendedor, TabEst6.Tipo, TabEst7.Recebimento, sum(tabest3b.totvenda) as total "
         "from tabest3a "
         "LEFT OUTER JOIN TABVEND ON TABEST3A.LKVENDEDOR=TABVEND.CONTROLE "
         "LEFT OUTER JOIN TABEST6 ON TABEST3A.LKTIPO=TABEST6.CONTROLE "
         "LEFT OUTER JOIN TABEST7 ON TABEST3A.LKRECEB=TABEST7.CONTROLE "
         "JOIN TABEST3B ON TABEST3A.CONTROLE=TABEST3B.LKEST3A "
         "where tabest3a.lkcliente=:pCliente" +
         proprias.sql +
         " group by tabest3a.controle, tabest3a.data, tabest3a.hora, tabest3a.nota, tabest3a.serie, tabest3a.pedido, "
         "tabest3a.venda, TabVend.Nome, TabEst6.Tipo, TabEst7.Recebimento";
}

// The count and the value of all the customer's orders, summed in ten-thousandths by the database.
constexpr const char* kTotaisPedidos =
    "count(*) over () as registros_, sum(CAST(ROUND(COALESCE(t.total, 0) * 10000, 0) AS BIGINT)) over () as soma_";

// The count and value of every order of the customer, not only the page shown.
struct TotaisPedidos {
  std::int64_t registros = 0;
  Currency soma;
};

TotaisPedidos LeTotaisPedidos(const db::Query& q) {
  // soma_ comes in ten-thousandths; for example, ROUND(12.3456 * 10000) is 123456. It is read back
  // through Currency::FromUnits.
  return {q.FieldByName("registros_").AsInt64(), Currency::FromUnits(q.FieldByName("soma_").AsInt64())};
}

// One page of the customer's orders, newest first, each row with the count and value of all of them.
pages::PaginaLida PedidosDoCliente(TwMain& m, db::Query& q, std::int64_t cliente, TotaisPedidos& totais) {
  // The same restriction and its bindings serve both the page query and the count query, so both
  // see the same set of orders.
  const vendas::Condicao proprias = vendas::VendasProprias(m, "tabest3a");
  const std::string pedidos = PedidosDoClienteSQL(proprias);
  // LePagina appends its ordering and page suffix through the first callback, and asks the second
  // callback for the row count.
  const pages::PaginaLida pagina = pages::LePagina(
      q, "t.data desc, t.controle desc", false, m.PaginaAtual(),
      [&](const std::string& sufixo) {
        // The window columns are computed over the whole subquery before the page is cut. Every
        // row therefore carries the totals of all the customer's orders.
        q.SetSQL(std::string("select t.*, ") + kTotaisPedidos + " from (" + pedidos + ") t" + sufixo);
        q.Param("pCliente", cliente);
        proprias.Vincula(q);
      },
      [&] {
        // When the page has rows, the count comes from the current row. An empty page, such as one
        // past the end, needs a separate count query.
        if (!q.IsEmpty()) return LeTotaisPedidos(q).registros;
        db::Query conta(m.Conexao, "qryContaPedidosCliente");
        conta.SetSQL(std::string("select ") + kTotaisPedidos + " from (" + pedidos + ") t");
        conta.Param("pCliente", cliente);
        proprias.Vincula(conta);
        conta.Open();
        // Over no orders the window query returns no row, so the totals stay at zero.
        totais = conta.IsEmpty() ? TotaisPedidos{} : LeTotaisPedidos(conta);
        return totais.registros;
      });
  // When the page has rows, totais is read from the page query's current row. When it has none,
  // totais keeps what the count callback set.
  if (!q.IsEmpty()) totais = LeTotaisPedidos(q);
  return pagina;
}

void TabelaPedidosCliente(TwMain& m, db::Query& q, const pages::PaginaLida& pagina, const TotaisPedidos& totais) {
  auto& p = m.PaginaHTML;
  // The page selector appears only when the results span more than one page.
  if (pagina.Paginada()) m.FormSeletorPagina("/VendasCliente", pagina.registros, pagina.numero);
  p.emplace_back(pages::kTabelaDadosFundo);
  std::string cabecalho = "<TR>";
  for (const char* titulo : {"Data", "Nota", "Serie", "Valor", "Vendedor", "Tipo de saída", "Tipo de recebimento",
                             "Nº do pedido", "Detalhar"})
    cabecalho += "<TH>" + std::string(pages::kFonte2) + titulo + "</FONT></TH>";
  p.push_back(cabecalho + "</TR>");
  // A paged result stops at kLinhasPorPagina rows; otherwise every row the query returned is
  // written.
  const int linhas = pagina.Paginada() ? pages::kLinhasPorPagina : q.RecordCount();
  for (int linha = 0; !q.Eof() && linha < linhas; q.Next(), ++linha) {
    auto texto = [&](const char* campo) { return pages::TextoCelula(q.FieldByName(campo).AsString()); };
    // Orders whose venda is false use a blue font in every cell.
    const std::string abertura = q.FieldByName("venda").AsBoolean()
                                     ? std::string(pages::kCelulaFonte2)
                                     : std::string(R"~(<TD><font face="VERDANA" size="2" color="BLUE">)~");
    const Currency valor = q.FieldByName("total").AsCurrency();
    std::string data = q.FieldByName("data").AsString();
    // When a time is present, its first five characters follow the date.
    if (!q.FieldByName("hora").IsNull()) data += " " + q.FieldByName("hora").AsString().substr(0, 5);
    p.push_back(vendas::AbreLinhaFormulario(m, "MOSTRASAIDA", "/MostraSaidaEstoque",
                                            CampoOculto("CONTROLEVENDA", q.FieldByName("controle").AsString()) +
                                                CampoOculto("ORIGEM", "VENDACLI")));
    p.push_back(Celula(abertura, pages::EscapaHTML(data)) + Celula(abertura, texto("nota")) +
                Celula(abertura, texto("serie")) + Celula(abertura, pages::FormataMoeda(valor, m.Decimais)) +
                Celula(abertura, texto("Vendedor")) + Celula(abertura, texto("Tipo")) +
                Celula(abertura, texto("Recebimento")) + Celula(abertura, texto("pedido")) +
                m.CelulaBotaoImagem("/imagens/ok.gif", "Detalhar") + "</TR></FORM>");
  }
  p.emplace_back(pages::kFimTabela);
  // These totals cover all the customer's orders, not only this page.
  p.push_back(std::string(pages::kFonte2) + "<P><B>Total de registros encontrados: " +
              std::to_string(totais.registros) + "</P><P>Valor total: " + pages::FormataMoeda(totais.soma, m.Decimais) +
              "</B></P></FONT>");
}

// --- Unfinished carts --------------------------------------------------------------------------------------

// Deletes the cart of a customer, or with 0 the lines whose customer no longer exists (their headers stay);
// the number of lines deleted.
long long ApagaCarrinho(TwMain& m, std::int64_t cliente) {
  db::Query apaga(m.Conexao, "qryApagaVenda");
  if (cliente == 0) {
    apaga.SetSQL("delete from TabTARVEXVenda where not exists "
                 "(select 1 from TABCLI where TABCLI.Controle=TabTARVEXVenda.LkCliente)");
    apaga.ExecSQL();
    return apaga.RowsAffected();
  }
  apaga.SetSQL("delete from TabTARVEXVenda where LkCliente=:pCliente");
  apaga.Param("pCliente", cliente);
  apaga.ExecSQL();
  const long long linhas = apaga.RowsAffected();
  // TabTARVEXVenda2 is cleared only when the customer had lines in TabTARVEXVenda.
  if (linhas > 0) {
    apaga.SetSQL("delete from TabTARVEXVenda2 where LkCliente=:pCliente");
    apaga.Param("pCliente", cliente);
    apaga.ExecSQL();
  }
  return linhas;
}

void PedidoApagar(TwMain& m, const std::string& apagar) {
  // Users at level 1 or below may not delete. The refusal becomes the page's alert message.
  if (m.NivelUsuario <= 1) {
    m.MensagemAlerta = std::string(pages::kNivelNaoPermite) + "apagar uma venda não finalizada.";
    return;
  }
  const std::optional<std::int64_t> cliente = web::LeInteiro(apagar);
  // A value that does not parse deletes nothing and so reports the error, as does a customer with
  // no cart lines.
  const long long apagadas = cliente ? ApagaCarrinho(m, *cliente) : 0;
  m.MensagemAlerta =
      apagadas == 0 ? std::string(pages::kErro) + "! A venda não foi apagada." : "A venda não finalizada foi apagada.";
}

void TabelaCarrinhos(TwMain& m, db::Query& q) {
  auto& p = m.PaginaHTML;
  p.emplace_back(R"~(<table CellSpacing=0 CellPadding=3 Border=1 BgColor="antiquewhite">)~");
  std::string cabecalho = "<TR>";
  for (const char* titulo : {"Cliente", "Codigo", "Total", "Imprimir", "Concluir", "Apagar"})
    cabecalho += "<TH>" + std::string(pages::kFonte2) + titulo + "</FONT></TH>";
  p.push_back(cabecalho + "</TR>");
  // The grand total adds each row's total as that row is written.
  Currency soma;
  const std::string celula(pages::kCelulaFonte2);
  for (; !q.Eof(); q.Next()) {
    const std::string contcli = q.FieldByName("contcli").AsString(), nome = q.FieldByName("nome").AsString();
    const Currency total = q.FieldByName("total").AsCurrency();
    soma += total;
    p.emplace_back(pages::kLinhaEfeito);
    p.push_back(Celula(celula, pages::TextoCelula(nome)) +
                Celula(celula, pages::TextoCelula(q.FieldByName("codigo").AsString())) +
                Celula(celula, pages::FormataMoeda(total, m.Decimais)));
    p.push_back(m.CelulaImagem("IMPRIMIRORCA", "/ImprimirOrcamento", "return desabilitar(this)",
                                     CampoOculto("CONTROLECLIENTE", contcli), "/imagens/print.gif",
                                     "Imprimir como orçamento"));
    p.push_back(m.CelulaImagem("CONCLUIRVENDA", "/ProdutosVendidos", "return desabilitar(this)",
                                     CampoOculto("CONTROLECLIENTE", contcli) + CampoOculto("NOMECLIENTE", nome) +
                                         CampoOculto("ACAO", "CONFEREDEVEDOR"),
                                     "/imagens/ok.gif", "Finalizar venda"));
    // A row without a customer has an empty contcli and posts 0, which deletes every line without
    // an existing customer. The submit handler asks the confirmation that JSPergunta set up.
    p.push_back(m.CelulaImagem("APAGARVNF", "/VendasNaoFinalizadas", "return pergunta()",
                                     CampoOculto("APAGAR", contcli.empty() ? "0" : contcli), "/imagens/lixo.jpg",
                                     "Apagar"));
    p.push_back("</TR>");
  }
  p.push_back("</TABLE><P>" + std::string(pages::kFonte2) + "Total: " + pages::FormataMoeda(soma, m.Decimais) + "</P>");
}

}  // namespace

void TwMain::wMainactVendasClienteAction() {
  auto& p = PaginaHTML;
  const std::string codigo = CamposEnviados.Value("CODIGOCLIENTE");
  MontaCabecalho("Vendas do cliente", false, true);
  p.push_back(R"~(<font face="VERDANA" size="2" color="BLUE">Cliente: )~" + pages::EscapaHTML(codigo) + " - " +
              pages::EscapaHTML(CamposEnviados.Value("NOMECLIENTE")) + "</FONT></P>");
  db::Query pedidos(Conexao, "qryVendasCliente");
  pages::PaginaLida pagina;
  TotaisPedidos totais;
  // Without a readable CONTROLECLIENTE, no query runs and pagina keeps its default value.
  if (const auto cliente = web::LeChave(CamposEnviados, "CONTROLECLIENTE"))
    pagina = PedidosDoCliente(*this, pedidos, *cliente, totais);
  if (pagina.registros == 0)
    p.push_back("<P>" + std::string(pages::kFonte2) + "Não foram efetuadas vendas para este cliente.</FONT></P>");
  else
    TabelaPedidosCliente(*this, pedidos, pagina, totais);
  p.emplace_back(R"~(<BUTTON type="button" CLASS="btPadrao" onclick="javascript:history.back(-1)">Voltar</BUTTON>)~");
  // codigo is the submitted text and is used only for display and the log.
  GravaLog(Validador, "Vendas do cliente " + codigo);
  EnviaPagina();
}

void TwMain::wMainactVendasNaoFinalizadasAction() {
  auto& p = PaginaHTML;
  MontaCabecalho("Vendas não finalizadas", false, true);
  JSPergunta("Deseja realmente apagar esta venda não finalizada ?", "", true);
  // The deletion runs before the carts are read, so the list below no longer shows the deleted
  // cart.
  if (const std::string apagar = pages::Apara(CamposEnviados.Value("APAGAR")); !apagar.empty()) PedidoApagar(*this, apagar);
  db::Query carrinhos(Conexao, "qryCarrinhos");
  // The left join groups cart lines without an existing customer into one row, whose name, code
  // and key are null.
  carrinhos.SetSQL(
      "select sum(tabtarvexvenda.totvenda) as total, tabcli.nome, tabcli.codigo, tabcli.controle as contcli "
      "from tabtarvexvenda left outer join tabcli on tabtarvexvenda.lkcliente=tabcli.controle "
      "group by tabcli.nome, tabcli.codigo, tabcli.controle order by tabcli.nome");
  carrinhos.Open();
  if (carrinhos.IsEmpty())
    p.push_back("<P>" + std::string(pages::kFonteVermelha3) +
                "Não existem vendas que foram iniciadas e não foram finalizadas.</P>");
  else
    TabelaCarrinhos(*this, carrinhos);
  BotaoMenuPrincipal(false, false, true, "");
  EnviaPagina();
}

}  // namespace tarvex
