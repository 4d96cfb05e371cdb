// The conversions between a saved quote and the customer's pending sale: "/OrcamentoVenda" turns the quote into the
// cart and deletes it, "/VendaOrcamento" saves the cart as a new quote and deletes the cart. Both run in the
// request's transaction, so a failure leaves quote and cart as they were.
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "sales/Orcamento.h"
#include "sales/Venda.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

using pages::CampoOculto;

// A red notice followed by the back link. The caller still sends the page.
void Aviso(TwMain& m, const std::string& texto) {
  m.PaginaHTML.push_back("<P><B>" + std::string(pages::kFonteVermelha3) + texto + "</FONT></B>" +
                         std::string(pages::kVoltar));
}

// The debtor's authorisation; false when the response is already complete (the form, or the refusal).
bool DevedorAutorizado(TwMain& m, std::int64_t cliente) {
  // A customer without debt needs no password.
  if (!m.ClienteTemDebito(std::to_string(cliente))) return true;
  const std::string senha = m.CamposEnviados.Value("SAVCD");
  // On first arrival no password is posted, so the password form is sent, posting back to
  // OrcamentoVenda.
  if (senha.empty()) {
    m.MontaCabecalho("Converter orçamento em venda");
    m.adPedeSenhaCliDevedor(std::to_string(cliente), "OrcamentoVenda");
    m.EnviaPagina();
    return false;
  }
  // On acceptance the debtor sale is authorised and conversion continues. Otherwise the refusal
  // becomes an alert that steps back, and no page is built.
  const TwMain::Senha autorizacao = m.AutorizaDevedor(senha);
  if (autorizacao == TwMain::Senha::Aceita) {
    m.AutorizaVendaDevedor(cliente);
    return true;
  }
  m.MensagemAlerta =
      m.RecusaDeSenha(autorizacao, "A senha informada não permite autorizar vendas para clientes devedores.");
  m.DestinoVoltar = "VOLTAR";
  return false;
}

// The quote's header becomes the customer's cart header (a stray one is replaced) and its lines the cart's lines,
// the quoted total being both the list and the sale total; then the quote is deleted.
void CopiaParaCarrinho(TwMain& m, std::int64_t orcamento, std::int64_t cliente) {
  // The quote header is read before the cart is touched. The action has already confirmed through
  // CabecalhoPostado that the quote exists.
  db::Query cabecalho(m.Conexao, "qryOrcamentoVenda");
  cabecalho.SetSQL("select data, lkvendedor, obs from tabest4 where controle=:pOrcamento");
  cabecalho.Param("pOrcamento", orcamento);
  cabecalho.Open();
  db::Query q(m.Conexao, "qryCarrinhoOrcamento");
  // Any leftover cart header of the customer is deleted first, so exactly one header results. Cart
  // lines need no delete, because the action refuses when they exist.
  q.SetSQL("delete from TabTARVEXVenda2 where LkCliente=:pCliente");
  q.Param("pCliente", cliente);
  q.ExecSQL();
  q.SetSQL("insert into TabTARVEXVenda2(LkCliente,Data,LkVendedor,Obs) values(:pCliente,:pData,:pVendedor,:pObs)");
  q.Param("pCliente", cliente);
  const db::Field data = cabecalho.FieldByName("data");
  // A null quote date stays null, but a null salesperson becomes 0 here.
  q.Param("pData", data.IsNull() ? db::Value(db::Null{}) : db::Value(data.AsDate()));
  const db::Field vendedor = cabecalho.FieldByName("lkvendedor");
  q.Param("pVendedor", vendedor.IsNull() ? std::int64_t{0} : vendedor.AsInt64());
  q.Param("pObs", pages::Apara(cabecalho.FieldByName("obs").AsString()));
  q.ExecSQL();
  db::Query linhas(m.Conexao, "qryLinhasOrcamentoVenda");
  linhas.SetSQL("select lkproduto, quantidade, total from tabest5 where lkorcamento=:pOrcamento order by controle");
  linhas.Param("pOrcamento", orcamento);
  for (linhas.Open(); !linhas.Eof(); linhas.Next()) {
    // The quoted total is bound to both Total and TotVenda. For example, a line of 30.00 enters
    // the cart at 30.00 with no discount.
    q.SetSQL("insert into TabTARVEXVenda(LkCliente,Quantidade,LkEst1,Total,TotVenda) "
             "values(:pCliente,:pQuant,:pProduto,:pTotal,:pTotal)");
    q.Param("pCliente", cliente);
    q.Param("pQuant", linhas.FieldByName("quantidade").AsFloat());
    q.Param("pProduto", linhas.FieldByName("lkproduto").AsInt64());
    q.Param("pTotal", linhas.FieldByName("total").AsCurrency());
    q.ExecSQL();
  }
  // The quote is deleted last, inside the same transaction as the copies.
  orcamentos::ApagaOrcamento(m, orcamento);
}

// The customer's cart becomes a new quote; its number.
std::int64_t CopiaParaOrcamento(TwMain& m, std::int64_t cliente, const std::string& nome) {
  db::Query cabecalho(m.Conexao, "qryCabecalhoCarrinho");
  cabecalho.SetSQL("select lkvendedor, obs from TabTARVEXVenda2 where lkcliente=:pCliente");
  cabecalho.Param("pCliente", cliente);
  cabecalho.Open();
  const bool umCabecalho = cabecalho.RecordCount() == 1;
  // The user's salesperson is used unless exactly one cart header exists and names a salesperson.
  std::int64_t vendedor = m.LkVendedorUsuario;
  if (umCabecalho && !cabecalho.FieldByName("lkvendedor").IsNull()) vendedor = cabecalho.FieldByName("lkvendedor").AsInt64();
  db::Query q(m.Conexao, "qryVendaOrcamento");
  // The total starts at 0 and is replaced by RecalculaTotal once the lines are inserted.
  q.SetSQL("insert into tabest4(data,hora,lkcliente,tagcliente,cliente,lkvendedor,obs,lkuser,total) "
           "values(:pData,:pHora,:pCliente,1,:pNome,:pVendedor,:pObs,:pUsuario,0)");
  const DateTime agora = DateTime::Now();
  q.Param("pData", agora.date);
  q.Param("pHora", agora.time);
  q.Param("pCliente", cliente);
  q.Param("pNome", nome);
  // A salesperson key of 0 or less is stored as null.
  q.Param("pVendedor", vendedor > 0 ? db::Value(vendedor) : db::Value(db::Null{}));
  q.Param("pObs", umCabecalho ? pages::Apara(cabecalho.FieldByName("obs").AsString()) : std::string());
  q.Param("pUsuario", db::ChaveInteira(web::LeInteiro(m.LkUsuario)));
  // ExecInsert gives the new quote's key, which every line below refers to.
  const std::int64_t orcamento = q.ExecInsert();
  db::Query linhas(m.Conexao, "qryLinhasCarrinho");
  // The inner join copies only lines whose product exists in tabest1. The deletes below remove all
  // of the customer's cart lines.
  linhas.SetSQL("select TabTARVEXVenda.lkest1, TabTARVEXVenda.quantidade, TabTARVEXVenda.totvenda, tabest1.produto "
                "from TabTARVEXVenda join tabest1 on tabest1.controle=TabTARVEXVenda.lkest1 "
                "where TabTARVEXVenda.lkcliente=:pCliente order by TabTARVEXVenda.controle");
  linhas.Param("pCliente", cliente);
  for (linhas.Open(); !linhas.Eof(); linhas.Next()) {
    const double quantidade = linhas.FieldByName("quantidade").AsFloat();
    const Currency total = linhas.FieldByName("totvenda").AsCurrency();
    q.SetSQL("insert into tabest5(lkorcamento,lkproduto,produto,quantidade,vlunit,total) "
             "values(:pOrcamento,:pProduto,:pNome,:pQuant,:pVlUnit,:pTotal)");
    q.Param("pOrcamento", orcamento);
    q.Param("pProduto", linhas.FieldByName("lkest1").AsInt64());
    q.Param("pNome", pages::Apara(linhas.FieldByName("produto").AsString()));
    q.Param("pQuant", quantidade);
    // A zero quantity gets a zero unit price instead of dividing. For example, a total of 30 with
    // quantity 4 goes through vendas::Unitario(30, 4, 4).
    q.Param("pVlUnit", quantidade > 0 ? vendas::Unitario(total, quantidade, 4) : Currency());
    q.Param("pTotal", total);
    q.ExecSQL();
  }
  // Lines are deleted before the header, leaving the customer with no pending sale.
  for (const char* sql : {"delete from TabTARVEXVenda where LkCliente=:pCliente",
                          "delete from TabTARVEXVenda2 where LkCliente=:pCliente"}) {
    q.SetSQL(sql);
    q.Param("pCliente", cliente);
    q.ExecSQL();
  }
  orcamentos::RecalculaTotal(m, orcamento);
  return orcamento;
}

}  // namespace

// The customer is the quote's own, whatever was posted with it.
void TwMain::wMainactOrcamentoVendaAction() {
  std::optional<orcamentos::Cabecalho> orcamento;
  // Without CONTROLE there is no quote, the customer stays 0 and the "not registered" notice
  // follows.
  if (!CamposEnviados.Value("CONTROLE").empty()) {
    orcamento = orcamentos::CabecalhoPostado(*this, "CONTROLE");
    if (!orcamento) return Recusa(orcamentos::kNaoLocalizado);
  }
  const std::int64_t cliente = orcamento ? orcamento->lkCliente : 0;
  // The quote's customer must be above 0 and must still exist in tabcli.
  if (cliente <= 0 || !db::FindsRow(Conexao, "select controle from tabcli where controle=:pChave", cliente)) {
    MontaCabecalho("Orçamento");
    Aviso(*this, "Não é possível transformar este orçamento em venda, o cliente não foi cadastrado.");
    return EnviaPagina();
  }
  // Any cart line of this customer blocks the conversion, so quote lines never merge into an
  // unfinished sale.
  if (db::FindsRow(Conexao, "select controle from TabTARVEXVenda where LkCliente=:pChave", cliente)) {
    MontaCabecalho("Orçamento");
    Aviso(*this, "Não é possível converter este orçamento em venda porque existe uma venda não finalizada para "
                 "este cliente.");
    return EnviaPagina();
  }
  // A false result means the password form or the refusal already answers the request.
  if (!DevedorAutorizado(*this, cliente)) return;
  // The dereference is sound here, because a customer above 0 is only possible when a quote was
  // read.
  CopiaParaCarrinho(*this, orcamento->controle, cliente);
  MontaCabecalho("Orçamento");
  // The same customer key goes to both buttons: finishing the sale and confirming the customer's
  // data.
  const std::string chave = CampoOculto("CONTROLECLIENTE", std::to_string(cliente));
  PaginaHTML.push_back("<P>" + std::string(pages::kFonte3) + "O orçamento foi transformado em venda e apagado." +
                       "</FONT></P>" + std::string(pages::kTabelaJusta) + "<TR>");
  PaginaHTML.push_back(
      FormBotao({.nome = "MOSTRARPEDIDO", .acao = "/ProdutosVendidos", .ocultos = chave, .legenda = "Concluir venda"}));
  PaginaHTML.push_back(FormBotao({.nome = "VENDA", .acao = "/ConfirmaDadosCli",
                                  .ocultos = chave + CampoOculto("ORIGEM", "CONCLUIRVENDA"),
                                  .legenda = "Confirmar dados do cliente"}));
  PaginaHTML.push_back("</TR></table>");
  EnviaPagina();
}

void TwMain::wMainactVendaOrcamentoAction() {
  // The pending sale is the sale page's: the same rights and salesperson rules.
  db::Query cliente(Conexao, "qryClienteVenda");
  // ClienteVenda applies the sale page's rules. Venda.LkCliente is used only after it succeeds.
  if (!ClienteVenda(cliente, orcamentos::kNaoLocalizado)) return;
  // The posted NOMECLIENTE, trimmed, becomes the quote's stored customer name.
  CopiaParaOrcamento(*this, Venda.LkCliente, pages::Apara(CamposEnviados.Value("NOMECLIENTE")));
  MontaCabecalho("Vendas");
  PaginaHTML.push_back("<P>" + std::string(pages::kFonte3) +
                       "A venda não finalizada foi gravada como orçamento e apagada.</FONT></P>" +
                       std::string(pages::kTabelaJusta) + "<TR>");
  PaginaHTML.push_back(
      FormBotao({.nome = "VENDA", .acao = "/IniciarVenda", .ocultos = CamposVenda(), .legenda = "Iniciar venda"}));
  BotaoMenuPrincipal(true, true, true, "");
  PaginaHTML.push_back("</TR></table>");
  EnviaPagina();
}

}  // namespace tarvex
