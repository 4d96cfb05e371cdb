// Salespeople ("/CadastroVendedores"): the list with sales totals, the entry form, adding and deleting.
#include <optional>
#include <string_view>

#include "core/TwMain.h"
#include "customers/FormularioCliente.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "platform/Text.h"
#include "sales/ListasVendas.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

using pages::CampoOculto;

// Above this many customers and orders together, the deletion is committed before their links are cleared.
constexpr int kLimiteReferencias = 255;

void FormularioInclusao(TwMain& m) {
  auto& p = m.PaginaHTML;
  m.MontaCabecalho("Incluir vendedor", true);
  m.JSValidaCampo("NOME", "C", "Informe o nome completo do vendedor", true, true);
  // The hidden ACAO=INCLUIR brings the posted form back to the handler, which runs Inclui when
  // NOME is filled and shows this form again when it is empty.
  p.push_back(m.AbreFormulario("INCVEND", "/CadastroVendedores", "return ValidaNOME(this)") +
              CampoOculto("ACAO", "INCLUIR") + m.CampoValidador);
  p.emplace_back(pages::kTabelaJusta);
  clientes::LinhaTexto(m, "Nome:", {"NOME", 40, 45});
  // SomenteNumeros and MAXLENGTH 2 only shape what the browser lets the user type; Inclui still
  // reads the value through kComissao, which refuses anything outside 0 to 100.
  clientes::Linha(m, "Comissão:",
                  m.InputTexto +
                      "NAME=\"COMISSAO\" SIZE=\"5\" MAXLENGTH=\"2\" onKeyPress=\"return SomenteNumeros(event,1);\"> %");
  p.emplace_back(pages::kFimTabela);
  clientes::BotoesFormulario(m, "Gravar");
}

// The commission in percent, 0 when empty.
constexpr web::CampoQuantidade kComissao{"COMISSAO", "Comissão", 0, 100, "O valor da comissão está inválido!"};

// Adds the posted salesperson; false, with the alert set, when the commission is not a percentage.
bool Inclui(TwMain& m) {
  // An empty field gives 0. Malformed text, or a value outside the field's bounds such as "150",
  // throws ValorRecusado. "12,5" reads as 12.5, since the decimal comma is read as money is.
  double comissao = 0;
  try {
    comissao = web::LeNumero(m.CamposEnviados, kComissao).value_or(0);
  } catch (const web::ValorRecusado& recusa) {
    // The refusal returns false before any insert, and the handler then returns without building
    // the list.
    m.RecusaAlerta(recusa.what());
    return false;
  }
  db::Query& q = m.qryInsert;
  q.SetSQL("insert into tabvend(nome,comissao,datainc) values(:pNome,:pComissao,:pData)");
  q.Param("pNome", pages::Apara(m.CamposEnviados.Value("NOME")));
  q.Param("pComissao", comissao);
  q.Param("pData", Date::Today());
  q.ExecSQL();
  // The success alert is set only when exactly one row went in. True is returned either way, so
  // the list follows.
  if (q.RowsAffected() == 1) m.MensagemAlerta = "Vendedor cadastrado com sucesso.";
  return true;
}

// Binds the key as :pChave, opens the count on qryTmp2 and returns the first column of the current
// row. A query with no rows is not handled here.
int ContaReferencias(TwMain& m, const char* sql, const db::Value& chave) {
  m.qryTmp2.SetSQL(sql);
  m.qryTmp2.Param("pChave", chave);
  m.qryTmp2.Open();
  return m.qryTmp2.Fields(0).AsInteger();
}

// Deletes the posted salesperson and clears the customers' and orders' links to it. With many links the
// deletion is committed first and each clearing commits on its own.
void Apaga(TwMain& m) {
  const std::string id = m.CamposEnviados.Value("APAGAR");
  // The raw text in `id` is kept for the log line at the end.
  const db::Value chave = db::ChaveInteira(web::LeInteiro(id));
  db::Query& q = m.qryTmp3;
  q.SetSQL("delete from TabVend where Controle=:pChave");
  q.Param("pChave", chave);
  q.ExecSQL();
  // Links are cleared only when a row was actually deleted. An id that names no salesperson
  // changes nothing, yet it is still logged.
  if (q.RowsAffected() == 1) {
    // With 200 customers and 100 orders, the total is 300, which is above 255, so the request's
    // transaction is committed before the updates. With 255 or fewer links, everything stays in
    // that one transaction.
    const int referencias = ContaReferencias(m, "select count(*) from tabcli where lkvendedor=:pChave", chave) +
                            ContaReferencias(m, "select count(*) from tabest3a where lkvendedor=:pChave", chave);
    if (referencias > kLimiteReferencias) m.TransacaoRequisicao.Commit();
    // Both updates reuse q, the query that ran the delete, and bind the same key again after each
    // SetSQL.
    for (const char* sql : {"update tabcli set lkvendedor=null where lkvendedor=:pChave",
                            "update tabest3a set lkvendedor=null where lkvendedor=:pChave"}) {
      q.SetSQL(sql);
      q.Param("pChave", chave);
      q.ExecSQL();
    }
  }
  m.GravaLog(m.Validador, "Apagou cadastro do vendedor " + id);
}

// The list's order: ORDEM when it is "nome" or "total", else by name.
std::string Ordem(const TwMain& m) {
  // "Total" in any letter case gives "total"; anything else gives "nome". Only these two literals
  // are spliced into Lista's SQL.
  return platform::LowerCase(m.CamposEnviados.Value("ORDEM")) == "total" ? "total" : "nome";
}

void Botoes(TwMain& m, const std::string& ordem) {
  auto& p = m.PaginaHTML;
  // The second button posts the other order, so each press flips the list between name and total.
  const std::string outra = ordem == "nome" ? "total" : "nome";
  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  p.push_back(m.FormBotao({.nome = "INCVENDEDOR",
                           .acao = "/CadastroVendedores",
                           .ocultos = CampoOculto("ACAO", "INCLUIR"),
                           .legenda = "Incluir vendedor",
                           .classe = "btMedio"}));
  p.push_back(m.FormBotao({.nome = "CADVEND",
                           .acao = "/CadastroVendedores",
                           .ocultos = CampoOculto("ORDEM", outra),
                           .legenda = "Ordenado por " + outra,
                           .classe = "btMedio"}));
  m.BotaoMenuPrincipal(true, true, true, "btMedio");
  p.push_back("</TR></table>");
}

void Tabela(TwMain& m) {
  auto& p = m.PaginaHTML;
  db::Query& q = m.qryTmp;
  // Level 3 or above adds the Apagar column and its trash icons. The handler checks the level
  // again before any delete.
  const bool apaga = m.NivelUsuario >= 3;
  auto celula = [](const std::string& html) {
    return std::string(pages::kCelulaFonte2) + html + std::string(pages::kFimFonteCelula);
  };
  p.emplace_back(R"~(<table CellSpacing=0 CellPadding=3 Border=1 BgColor="antiquewhite">)~");
  std::string cabecalho = "<TR>";
  for (const char* titulo : {"Nome", "Total de vendas", "Comissão", "Data do cadastro", "Vendas", "Apagar"})
    if (apaga || std::string_view(titulo) != "Apagar")
      cabecalho += "<TH>" + std::string(pages::kFonte2) + titulo + "</FONT></TH>";
  p.push_back(cabecalho + "</TR>");
  for (q.First(); !q.Eof(); q.Next()) {
    const std::string controle = q.FieldByName("controle").AsString(), nome = q.FieldByName("nome").AsString();
    const db::Field total = q.FieldByName("total");
    p.emplace_back(pages::kLinhaEfeito);
    p.push_back(celula(pages::TextoCelula(nome)) +
                celula(total.IsNull() ? pages::Espacos(1) : pages::FormataMoeda(total.AsCurrency(), m.Decimais)) +
                celula(pages::TextoCelula(q.FieldByName("comissao").AsString())) +
                celula(pages::TextoCelula(q.FieldByName("datainc").AsString())));
    // Posts the row's controle as PARAMETRO together with CODRELAT 101 to /Consulta.
    p.push_back(m.CelulaImagem("VENDASVENDEDOR", "/Consulta", "",
                             CampoOculto("PARAMETRO", controle) + CampoOculto("CODRELAT", "101"), "/imagens/ok.gif",
                             "Vendas do vendedor " + nome));
    if (apaga)
      p.push_back(m.CelulaImagem("APAGARVEND", "/CadastroVendedores", "return pergunta()",
                               CampoOculto("APAGAR", controle), "/imagens/lixo.jpg",
                               "Apagar cadastro do vendedor " + nome));
    p.push_back("</TR>");
  }
  p.emplace_back(pages::kFimTabela);
  // The count is the query's row count, one row per group.
  p.push_back("<P>" + std::string(pages::kFonte2) + "Nº de vendedores cadastrados: " +
              std::to_string(q.RecordCount()) + "</FONT></P>");
}

void Lista(TwMain& m) {
  const std::string ordem = Ordem(m);
  db::Query& q = m.qryTmp;
  // tabest3a.lkvendedor is grouped too. It is either the salesperson's controle or null, so each
  // salesperson still gets one row. The total order runs descending.
  q.SetSQL(
      "select tabvend.controle, tabvend.nome, tabest3a.lkvendedor, sum(tabest3b.totvenda) as total, "
      "tabvend.comissao, tabvend.datainc from tabvend "
      "left outer join tabest3a on (tabvend.controle=tabest3a.lkvendedor) "
      "left outer join tabest3b on (tabest3a.controle=tabest3b.lkest3a) "
      "group by tabvend.controle, tabvend.nome, tabest3a.lkvendedor, tabvend.comissao, tabvend.datainc "
      "order by " +
      ordem + (ordem == "total" ? " DESC" : ""));
  q.Open();
  m.MontaCabecalho("Cadastro de vendedores", false, true);
  m.JSPergunta("Deseja realmente apagar o cadastro deste vendedor?", "", true);
  Botoes(m, ordem);
  if (q.IsEmpty())
    m.PaginaHTML.push_back("<P>" + std::string(pages::kFonte2) + "Não existem vendedores cadastrados.</FONT></P>");
  else
    Tabela(m);
  m.GravaLog(m.Validador, "Cadastro de vendedores");
}

}  // namespace

// Deleting needs level 3, asked again here whatever the page showed.
void TwMain::wMainactCadastroVendedoresAction() {
  // Order of work: an empty name shows the form and stops; a named entry is inserted; an allowed
  // delete runs; then the list is built and any alert is added.
  const bool inclui = CamposEnviados.Value("ACAO") == "INCLUIR";
  if (inclui && CamposEnviados.Value("NOME").empty()) {
    FormularioInclusao(*this);
    EnviaPagina();
    return;
  }
  if (inclui && !Inclui(*this)) return;
  const bool pedeApagar = !CamposEnviados.Value("APAGAR").empty(), podeApagar = NivelUsuario >= 3;
  if (pedeApagar && podeApagar) Apaga(*this);
  Lista(*this);
  // The deletion alert goes out whenever APAGAR was posted and the level allows it, even when no
  // row was deleted. A lower level gets the refusal text instead.
  if (pedeApagar)
    JSAlerta(podeApagar ? "O cadastro do vendedor foi apagado."
                        : std::string(pages::kNivelNaoPermite) + "apagar o cadastro de um vendedor.",
             true);
  EnviaPagina();
}

}  // namespace tarvex
