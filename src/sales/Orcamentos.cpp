// The quote list ("/Orcamentos"): one customer's quotes or all, newest first, 30 to a page, with deletion and the
// ways to every other quote page; and the routines the quote pages share.
#include <algorithm>

#include "core/ApagarRegistro.h"
#include "db/Dialeto.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "pages/RotinasBanco.h"
#include "platform/Rede.h"
#include "sales/Orcamento.h"
#include "sales/Venda.h"
#include "web/Campos.h"

namespace tarvex {

namespace orcamentos {

// Reads one quote's header from tabest4 by its key. It gives nullopt when no row has that key,
// turns a null lkcliente into 0, and trims the stored customer name.
std::optional<Cabecalho> LeCabecalho(TwMain& m, std::int64_t controle) {
  db::Query q(m.Conexao, "qryCabecalhoOrcamento");
  q.SetSQL("select controle, lkcliente, cliente from tabest4 where controle=:pOrcamento");
  q.Param("pOrcamento", controle);
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  return Cabecalho{controle, q.FieldByName("lkcliente").IsNull() ? 0 : q.FieldByName("lkcliente").AsInt64(),
                   pages::Apara(q.FieldByName("cliente").AsString())};
}

// The posted VENDEDOR field is resolved against tabvend by pages::LeRegistro, which decides how an
// absent or unknown key is reported.
web::Lido<std::int64_t> VendedorPostado(TwMain& m) {
  return pages::LeRegistro(m.Conexao, m.CamposEnviados, "VENDEDOR", "tabvend");
}

// A missing or unreadable key in `campo` gives nullopt without touching the database; a readable
// key with no quote behind it also gives nullopt, through LeCabecalho.
std::optional<Cabecalho> CabecalhoPostado(TwMain& m, const std::string& campo) {
  const std::optional<std::int64_t> chave = web::LeChave(m.CamposEnviados, campo);
  return chave ? LeCabecalho(m, *chave) : std::nullopt;
}

// Deletes the header in TabEst4 and then the lines in TabEst5, reusing one query and binding the
// key again for each statement. The result adds up both row counts: a header with 3 lines gives 4.
// Lines without a header still count, so only 0 means nothing with that key was found.
long long ApagaOrcamento(TwMain& m, std::int64_t controle) {
  long long apagados = 0;
  db::Query q(m.Conexao, "qryApagaOrcamento");
  for (const char* sql : {"delete from TabEst4 where Controle=:pOrcamento", "delete from TabEst5 where LkOrcamento=:pOrcamento"}) {
    q.SetSQL(sql);
    q.Param("pOrcamento", controle);
    q.ExecSQL();
    apagados += q.RowsAffected();
  }
  return apagados;
}

// Sets the header's total to the sum of its lines' totals. The coalesce makes a quote with no
// lines total 0 rather than null. The same parameter is used in both the subquery and the outer
// where.
void RecalculaTotal(TwMain& m, std::int64_t controle) {
  db::Query q(m.Conexao, "qryTotalOrcamento");
  q.SetSQL("update tabest4 set total=coalesce((select sum(tabest5.total) from tabest5 where "
           "tabest5.lkorcamento=:pOrcamento),0) where controle=:pOrcamento");
  q.Param("pOrcamento", controle);
  q.ExecSQL();
}

}  // namespace orcamentos

namespace {

using pages::CampoOculto;

// The posted customer, when the list is one customer's.
std::optional<std::int64_t> ClientePostado(TwMain& m) {
  const std::string texto = m.CamposEnviados.Value("CONTROLECLIENTE");
  // An empty field means the list covers every customer.
  if (texto.empty()) return std::nullopt;
  return web::LeInteiro(texto).value_or(-1);  // a key that is no number lists nothing
}

// Deletes the posted quote when the user may; the alert says whether it went.
void Apaga(TwMain& m) {
  const std::string numero = m.CamposEnviados.Value("APAGAR");
  const std::optional<std::int64_t> chave = web::LeInteiro(numero);
  long long apagados = 0;
  // Nothing is deleted unless the posted text parses as an integer and the user may delete from
  // TABEST4. Otherwise apagados stays 0 and the "not deleted" alert is shown.
  if (chave && ApagamentoPermitido(m, "TABEST4")) apagados = orcamentos::ApagaOrcamento(m, *chave);
  if (apagados > 0) {
    m.MensagemAlerta = "O orçamento " + numero + " foi apagado.";
    // The log entry is written only on success, under the session's validator.
    m.GravaLog(m.Validador, "Apagou orçamento " + numero);
  } else {
    m.MensagemAlerta = "O orçamento " + numero + " NÃO FOI APAGADO.";
  }
}

// The quotes listed (one customer's, or all).
int ContaOrcamentos(TwMain& m, std::optional<std::int64_t> cliente) {
  // count(*) always returns exactly one row, so reading registros is sound even when no quote
  // matches; the customer filter and its parameter are added together.
  db::Query q(m.Conexao, "qryContaOrcamentos");
  q.SetSQL(std::string("select count(*) as registros from tabest4") + (cliente ? " where lkcliente=:pCliente" : ""));
  if (cliente) q.Param("pCliente", *cliente);
  q.Open();
  return q.FieldByName("registros").AsInteger();
}

// One page of the quotes (all of them with `todas`) newest first, each with its customer, salesperson and the sum
// of its lines. The page is cut before the joins, so that an index on the date serves it; all the quotes are ordered
// only by the outer select (SQL Server orders a derived table only to cut it).
void AbrePagina(db::Query& q, std::optional<std::int64_t> cliente, int pagina, bool todas) {
  // Each row's total is worked out here from its lines by a subquery, not read from tabest4.total.
  q.SetSQL("select tabest4.controle, tabest4.data, tabest4.lkcliente, tabest4.cliente, tabcli.controle as registrado, "
           "tabcli.nome, tabcli.codigo, tabvend.nome as vendedor, "
           "coalesce((select sum(tabest5.total) from tabest5 where tabest5.lkorcamento=tabest4.controle),0) as total");
  // The derived table selects keys only, so the page can be cut before any join or total is
  // computed.
  q.AddSQL("from (select tabest4.controle from tabest4");
  if (cliente) {
    q.AddSQL("where tabest4.lkcliente=:pCliente");
    q.Param("pCliente", *cliente);
  }
  // With `todas` the inner select has neither order nor limit, so it returns every matching key.
  if (!todas)
    q.AddSQL("order by tabest4.data desc, tabest4.controle desc" +
             db::LimiteLinhas(q, pages::PrimeiraLinha(pagina), pages::kLinhasPorPagina));
  q.AddSQL(") pagina");
  q.AddSQL("join tabest4 on tabest4.controle=pagina.controle");
  q.AddSQL("left outer join tabcli on tabcli.controle=tabest4.lkcliente");
  q.AddSQL("left outer join tabvend on tabvend.controle=tabest4.lkvendedor");
  // The joins do not keep the derived table's order, so the outer select sorts again by the same
  // keys. Controle breaks ties between quotes with the same date.
  q.AddSQL("order by tabest4.data desc, tabest4.controle desc");
  q.Open();
}

void Botoes(TwMain& m, std::optional<std::int64_t> cliente) {
  auto& p = m.PaginaHTML;
  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  // The new-quote button goes to /ConfirmaDadosCli carrying the customer when the list is one
  // customer's; otherwise it goes to /PedeCodigo. ORIGEM tells the next page the request came from
  // the quote list.
  p.push_back(m.FormBotao({.nome = "INCORCAMENTO",
                           .acao = cliente ? "/ConfirmaDadosCli" : "/PedeCodigo",
                           .ocultos = CampoOculto("ORIGEM", "ORCAMENTO") +
                                      (cliente ? CampoOculto("CONTROLECLIENTE", std::to_string(*cliente)) : ""),
                           .legenda = "Novo orçamento"}));
  // A back button appears only on a single customer's list.
  if (cliente) m.BotaoVoltar(true);
  m.BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
}

// The header columns must match the cells Linha builds, in the same order and under the same three
// flags. Otherwise headers and values fall out of line.
void Titulos(TwMain& m, bool todos, bool apaga, bool internet) {
  std::string linha = "<TR>";
  auto titulo = [&](const char* texto) { linha += "<TH>" + std::string(pages::kFonte2) + texto + "</FONT></TH>"; };
  for (const char* texto : {"Nº", "Data"}) titulo(texto);
  if (todos)
    for (const char* texto : {"Cliente", "Codigo"}) titulo(texto);
  for (const char* texto : {"Total", "Vendedor", "Ver", "Concluir", "Alterar"}) titulo(texto);
  if (apaga) titulo("Apagar");
  titulo("Imprimir");
  if (internet) titulo("Email");
  m.PaginaHTML.push_back(linha + "</TR>");
}

void Linha(TwMain& m, const db::Query& q, bool todos, bool apaga, bool internet) {
  auto celula = [](const std::string& html) {
    return std::string(pages::kCelulaFonte2) + html + std::string(pages::kFimFonteCelula);
  };
  const std::string numero = q.FieldByName("controle").AsString();
  const std::string lkCliente = q.FieldByName("lkcliente").AsString();
  const Currency total = q.FieldByName("total").AsCurrency();
  std::string html = celula(pages::EscapaHTML(numero)) + celula(pages::TextoCelula(q.FieldByName("data").AsString()));
  if (todos) {
    std::string nome = pages::Apara(q.FieldByName("nome").AsString());
    // When the joined customer has no name, or no tabcli row joined, the name stored on the quote
    // is shown instead.
    if (nome.empty()) nome = pages::Apara(q.FieldByName("cliente").AsString());
    html += celula(pages::TextoCelula(nome)) + celula(pages::TextoCelula(q.FieldByName("codigo").AsString()));
  }
  html += celula(pages::FormataMoeda(total, m.Decimais)) + celula(pages::TextoCelula(q.FieldByName("vendedor").AsString()));
  const std::string orcamento = CampoOculto("CONTROLEORCAMENTO", numero);
  html += m.CelulaImagem("VERORCA", "/ImprimirOrcamentoZUN", "", CampoOculto("ACAO", "VER") + orcamento,
                         "/imagens/ver.gif", "Visualizar orçamento " + numero);
  // Converting to a sale is offered only when the customer exists in tabcli and the total is above
  // zero. Otherwise a dash fills the cell so the column count stays the same.
  if (!q.FieldByName("registrado").IsNull() && total > Currency())
    html += m.CelulaImagem("CONVERTEVENDA", "/OrcamentoVenda", "",
                           CampoOculto("CONTROLE", numero) + CampoOculto("CONTROLECLIENTE", lkCliente),
                           "/imagens/ok.gif", "Converter para venda e apagar");
  else
    html += "<TD ALIGN=\"CENTER\">" + std::string(pages::kFonte2) + "-" + std::string(pages::kFimFonteCelula);
  html += m.CelulaImagem("ALTERARORCA", "/IncluirOrcamento", "",
                         CampoOculto("MOSTRARORCAMENTO", "TRUE") + CampoOculto("CONTROLEORCA", numero) +
                             CampoOculto("CONTROLECLIENTE", lkCliente),
                         "/imagens/edit.jpg", "Alterar orçamento " + numero);
  // The delete form posts APAGAR back to this page. Its onsubmit calls pergunta(), which is
  // emitted only when deletion is allowed, the same condition as here.
  if (apaga)
    html += m.CelulaImagem("APAGARORCA", "/Orcamentos", "return pergunta()", CampoOculto("APAGAR", numero),
                           "/imagens/lixo.jpg", "Apagar");
  html += m.CelulaImagem("IMPRIMIRORCA", "/ImprimirOrcamentoZUN", "", orcamento, "/imagens/print.gif",
                         "Imprimir orçamento " + numero, true);
  if (internet)
    html += m.CelulaImagem("EMAIL", "/EnviarOrcamento", "", orcamento, "/imagens/email.gif",
                           "Enviar orçamento " + numero + " por email");
  // kLinhaEfeito goes in as its own entry ahead of the cells, which end with </TR>.
  m.PaginaHTML.emplace_back(pages::kLinhaEfeito);
  m.PaginaHTML.push_back(html + "</TR>");
}

void FormPaginas(TwMain& m, std::optional<std::int64_t> cliente, int registros, int pagina) {
  // For a customer's list, the raw posted CONTROLECLIENTE is carried along, so changing pages
  // keeps the same customer.
  m.PaginaHTML.push_back(m.AbreFormulario("GOPAGE", "/Orcamentos", "") + m.CampoValidador +
                         (cliente ? CampoOculto("CONTROLECLIENTE", m.CamposEnviados.Value("CONTROLECLIENTE")) : ""));
  m.SeletorPagina(registros, pagina);
  m.PaginaHTML.emplace_back("</FONT></FORM>");
}

void TodasAsPaginas(TwMain& m) {
  // The checkbox's script writes to and submits the GOPAGE form. It therefore works only after
  // FormPaginas, which is why it is emitted only for a paginated list.
  m.PaginaHTML.push_back("<P>" + std::string(pages::kFonte2) +
                         "<input type=\"checkbox\" name=\"TODAS\" value=\"ON\" onclick=\"document.GOPAGE.NAOPAGINAR."
                         "value=this.value;desabilitar(document.GOPAGE);document.GOPAGE.submit();\">Todas as páginas"
                         "</FONT></P>");
}

}  // namespace

void TwMain::wMainactOrcamentosAction() {
  // Deletion runs first, so the count, the page and the rows below already reflect it.
  if (!CamposEnviados.Value("APAGAR").empty()) Apaga(*this);
  const std::optional<std::int64_t> cliente = ClientePostado(*this);
  const bool todas = !CamposEnviados.Value("NAOPAGINAR").empty();
  const int registros = ContaOrcamentos(*this, cliente);
  // A page number below 1 from PaginaAtual becomes 1.
  int pagina = std::max(1, PaginaAtual());
  if (pagina > pages::NumeroPaginas(registros)) pagina = 1;  // a page past the end of a shorter list
  db::Query q(Conexao, "qryOrcamentos");
  AbrePagina(q, cliente, pagina, todas);
  // Permission is checked again here because the columns and the confirm script depend on it even
  // when nothing was deleted.
  const bool apaga = ApagamentoPermitido(*this, "TABEST4"), internet = platform::TemInternet();
  MontaCabecalho("Orçamentos" + (cliente ? " - Cliente " + pages::EscapaHTML(CamposEnviados.Value("CONTROLECLIENTE")) : ""),
                 false, true);
  if (apaga) JSPergunta("Deseja realmente apagar este orçamento ?", "", true);
  Botoes(*this, cliente);
  // The page form appears only when not showing everything and the count exceeds one page.
  const bool paginado = !todas && registros > pages::kLinhasPorPagina;
  if (paginado) FormPaginas(*this, cliente, registros, pagina);
  // A list of exactly one quote whose total is zero is reported as having no quotes, the same as
  // an empty result.
  if (q.IsEmpty() || (registros == 1 && q.FieldByName("total").AsCurrency() == Currency())) {
    PaginaHTML.push_back("<P>" + std::string(pages::kFonte2) + "Não existem orçamentos gravados" +
                         (cliente ? " para este cliente." : ".") + "</FONT></P>");
  } else {
    PaginaHTML.emplace_back(R"~(<table CellSpacing=0 CellPadding=3 Border=1 BgColor="antiquewhite">)~");
    // The customer columns appear only on the list of all customers.
    Titulos(*this, !cliente, apaga, internet);
    for (; !q.Eof(); q.Next()) Linha(*this, q, !cliente, apaga, internet);
    PaginaHTML.emplace_back(pages::kFimTabela);
    if (paginado) TodasAsPaginas(*this);
  }
  EnviaPagina();
}

}  // namespace tarvex
