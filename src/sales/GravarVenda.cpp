// Recording a sale ("/GravarVenda"): the checks of the payment form and the cart, the card authorisation outside
// the write transaction, the order with its lines, stock and payment records in one transaction, the cancel of
// an approved card payment when the recording fails, then the page and the order e-mail after the commit.
#include <algorithm>
#include <filesystem>
#include <numeric>

#include "db/Dialeto.h"
#include "finance/Financeiro.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Formularios.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "pages/RotinasBanco.h"
#include "platform/Rede.h"
#include "sales/GravacaoVenda.h"
#include "sales/PagamentoCartao.h"
#include "sales/Venda.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

using pages::CampoOculto;

constexpr std::string_view kCarrinhoVazio =
    "Não existem produtos para gravar esta venda. Verifique se você está finalizando a venda novamente!";
constexpr std::string_view kEstoqueNegativo = "ATENÇÃO: Os seguintes produtos estão ou ficarão com o estoque negativo:";
// The vendor's support hours: an order holding them gets the support-service e-mail.
constexpr std::int64_t kProdutoSuporte = 266;

// The sale being recorded: what the checks found and what the recording produced.
struct Gravacao {
  vendas::DadosPagamento dados;
  std::vector<vendas::LinhaCarrinho> linhas;
  Currency mercadorias, total;
  std::int64_t revenda = 0, tipoRevenda = 0;
  bool cartao = false, autorizaNeg = false;
  std::optional<cartao::DadosCartao> dadosCartao;
  std::int64_t pedido = 0;
  std::string nomeMetodo;
  std::optional<std::int64_t> midia;  // LKCLIM, when one was chosen
  std::optional<long long> horasSuporte;  // vendor mode: the support hours sold, whole
};

// A sale intermediated by a reseller in vendor mode: the payment method, the reseller code, the customer's past orders.
void ConfereRevenda(TwMain& m, Gravacao& v) {
  const std::string codigo = pages::Apara(m.CamposEnviados.Value("CODREVENDA"));
  if (!m.ModoFabricante || codigo.empty()) return;
  const TipoPagamento pagamento = v.dados.tipo;
  if (!(pagamento == TipoPagamento::Dinheiro || pagamento == TipoPagamento::CartaoCredito || Parcelado(pagamento)))
    throw vendas::RecusaVenda("Vendas intermediadas por autônomo ou revenda somente podem ser pagas em cartão de "
                              "crédito, dinheiro, depósito ou boleto.");
  db::Query q(m.Conexao, "qryRevenda");
  q.SetSQL("select controle, lktipo from tabcli where codigo=:pCodRev");
  q.Param("pCodRev", codigo);
  q.Open();
  const int tipo = q.IsEmpty() ? 0 : q.FieldByName("lktipo").AsInteger();
  if (q.RecordCount() != 1 || !(tipo == 23 || tipo == 47 || tipo == 52))
    throw vendas::RecusaVenda("O código do vendedor autônomo " + pages::EntreAspas(codigo) + " é inválido!");
  q.First();
  v.revenda = q.FieldByName("controle").AsInt64();
  v.tipoRevenda = tipo;
  q.SetSQL("select tabest3a.data from tabest3a, tabest3b where (tabest3a.lkCliente=:pCliente) and "
           "(tabest3b.lkest3a=tabest3a.controle) and (tabest3b.lkproduto=100) order by tabest3a.data");
  q.Param("pCliente", m.Venda.LkCliente);
  q.Open();
  if (!q.IsEmpty())
    throw vendas::RecusaVenda("Esta venda não pode ser intermediada por um representante comercial ou revenda, pois o "
                              "cliente comprou o software ZUN na QUORIN em " +
                              q.FieldByName("data").AsString() + ".");
}

// The most days between two instalments: a year, so that 99 instalments end within a century.
constexpr int kMaxDiasParcelas = 366;

// The days between instalments and the detailed due dates.
void ConfereParcelas(TwMain& m, const vendas::DadosPagamento& d) {
  if (d.diasParcelas <= 0) throw vendas::RecusaVenda("O nº de dias entre as parcelas deve ser maior que zero.");
  if (d.diasParcelas > kMaxDiasParcelas)
    throw vendas::RecusaVenda("O nº de dias entre as parcelas deve ser no máximo " + std::to_string(kMaxDiasParcelas) +
                              ".");
  if (m.ModoFabricante && d.diasParcelas < 15)
    throw vendas::RecusaVenda("O nº de dias entre as parcelas deve ser maior que 15.");
  const Date hoje = Date::Today();
  for (std::size_t i = 0; i < d.parcelas.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    if (d.parcelas[i].vencimento < hoje)
      throw vendas::RecusaVenda("A parcela " + n + " está com o vencimento anterior a data de hoje.");
    if (m.ModoFabricante && !(i == 0 && d.primeiraAgora) && d.parcelas[i].vencimento < hoje.AddDays(15))
      throw vendas::RecusaVenda("A parcela " + n +
                                " está com o vencimento muito próximo a data de hoje. A data de vencimento deve ser no "
                                "mínimo 15 dias posterior a data de hoje.");
  }
}

void PaginaFinalizar(TwMain& m, const std::string& html, bool voltar) {
  m.MontaCabecalho("Finalizar venda");
  m.PaginaHTML.push_back(html);
  if (voltar) m.PaginaHTML.emplace_back(pages::kVoltar);
  else m.BotaoMenuPrincipal(false, false, true, "");
  m.EnviaPagina();
}

// What the sale must meet before it is recorded, discount and credit checked again; false when the response is
// the refusal.
bool ConfereVenda(TwMain& m, Gravacao& v) {
  if (!m.VendaDevedorAutorizada(m.Venda.LkCliente))
    throw vendas::RecusaVenda("Este cliente possui débitos em aberto: a venda precisa ser autorizada com a senha de "
                              "liberação de vendas para clientes devedores.");
  const web::Lido<std::int64_t> pagamento = vendas::MetodoPostado(m, "PAGAMENTO");
  if (pagamento.Ausente()) throw vendas::RecusaVenda("Naõ foi informada a forma de pagamento.");
  if (!pagamento) throw vendas::RecusaVenda(vendas::kMetodoInvalido);
  v.dados = vendas::LeDadosPagamento(m, *pagamento);
  const web::Lido<std::int64_t> midia = pages::LeRegistro(m.Conexao, m.CamposEnviados, "LKCLIM", "tabclim");
  if (midia.Invalido()) throw vendas::RecusaVenda("A mídia informada é inválida.");
  v.midia = midia;
  v.cartao = v.dados.tipo == TipoPagamento::CartaoCredito;
  ConfereRevenda(m, v);
  if (m.ModoFabricante && v.dados.frete > Currency() && v.dados.frete < Currency::FromUnits(149'000))
    throw vendas::RecusaVenda("O valor do frete está incorreto!");
  const bool parcelado = Parcelado(v.dados.tipo);
  if (parcelado) ConfereParcelas(m, v.dados);
  if (v.cartao) {
    cartao::DadosCartao dados{m.CamposEnviados.Value("Cartao"), m.CamposEnviados.Value("NumCartao"),
                              m.CamposEnviados.Value("Validade"), m.CamposEnviados.Value("CodSeg"),
                              m.CamposEnviados.Value("NomeImp")};
    if (std::string erro = cartao::ConfereDadosCartao(m.Conexao, dados, Date::Today()); !erro.empty())
      throw vendas::RecusaVenda(erro);
    // The attempt keeps the account as the cash sale does: none, or a credit account.
    if (!financeiro::ContaCreditoPostada(m, m.CamposEnviados.Value("LKCX2")))
      throw vendas::RecusaVenda("A conta informada é inválida!");
    v.dadosCartao = dados;
  }
  v.linhas = vendas::LeCarrinho(m.Conexao, m.Venda.LkCliente);
  if (v.linhas.empty()) {
    PaginaFinalizar(m,
                    "<P>" + std::string(pages::kFonte3) + std::string(kCarrinhoVazio) +
                        "</FONT></P><P>" + std::string(pages::kFonte2) +
                        "Dica: Evite usar o botão VOLTAR do navegador nesta aplicação.</FONT></P>",
                    false);
    return false;
  }
  v.autorizaNeg = m.ConfigBanco->ReadBool("Estoque", "PedAutorizaNeg", false);
  if (v.autorizaNeg) {
    std::string nomes;
    bool recusa = false;
    for (const auto& l : v.linhas) {
      if (l.estoque >= l.quantidade) continue;
      nomes += pages::EscapaHTML(l.nome) + "<BR>";
      recusa = recusa || !l.autorizada;
    }
    if (recusa) {
      PaginaFinalizar(m, "<P>" + std::string(pages::kFonteVermelha3) + std::string(kEstoqueNegativo) + "</FONT></P><P>" +
                             std::string(pages::kFonte2) + nomes + "</FONT></P>",
                      true);
      return false;
    }
  }
  v.mercadorias = vendas::TotalVenda(v.linhas);
  v.total = v.mercadorias + v.dados.frete;
  const bool programa = v.cartao && cartao::ProgramaPresente();
  if (((v.dados.frete > Currency() && m.TemDireito("NPFVM")) || programa) && v.mercadorias <= v.dados.frete)
    throw vendas::RecusaVenda("O valor do frete não pode ser maior ou igual ao valor total da venda.");
  // Typed instalments and cheques must add up to the sale within what the payment page lets through.
  if (parcelado) vendas::ValoresParcelas(v.dados, v.mercadorias, m.Decimais);
  if (v.dados.tipo == TipoPagamento::Cheque) vendas::ConfereCheques(v.dados, v.total, m.Decimais);
  // The cart is shared and may have changed since the payment page checked it.
  if (const auto desconto = vendas::DescontoExcedido(m, v.linhas))
    throw vendas::RecusaVenda("ERRO: O desconto máximo permitido foi ultrapassado (" +
                              pages::FormataNumero(*desconto, 2) + "%).");
  if (vendas::ConfereCredito(m, m.Venda.LkCliente, v.dados.pagamento, v.mercadorias).esgotado &&
      !m.TemDireito("PVLibDev"))
    throw vendas::RecusaVenda("LIMITE DE CRÉDITO ESGOTADO!");
  if (m.ModoFabricante && v.cartao && !programa)
    throw vendas::RecusaVenda("ERRO!!! Na QUORIN é necessário que as vendas com pagamento em cartão sejam processadas "
                              "por c:\\tarvex\\PagCartao.exe");
  return true;
}

// The sale's salesperson: none, with a line in the error files, when the posted one is no number or unknown.
void Vendedor(TwMain& m, std::vector<db::ColumnValue>& colunas) {
  const std::string texto = pages::Apara(m.CamposEnviados.Value("VENDEDORVENDA"));
  if (texto.empty() || texto == "0") return;
  const std::optional<std::int64_t> vendedor = web::LeInteiro(texto);
  if (!vendedor) {
    m.GravaErro("Vendedor da venda " + pages::EntreAspas(texto) + " inválido", false, false);
    return;
  }
  if (*vendedor <= 0) return;
  db::Query q(m.Conexao, "qryVendedor");
  q.SetSQL("select * from tabvend where controle=:pVendedor");
  q.Param("pVendedor", *vendedor);
  q.Open();
  if (q.IsEmpty()) {
    m.GravaErro("Vendedor " + texto + " não localizado em TabVend.Controle na gravação da venda.", false, false);
    return;
  }
  if (m.ModoFabricante && q.HasField("Tipo") && pages::Apara(q.FieldByName("Tipo").AsString()) == "INATIVO") return;
  colunas.push_back({"LkVendedor", *vendedor});
  colunas.push_back({"ComissaoVend", q.FieldByName("Comissao").AsFloat()});
}

// The order's kind (TABEST3A.LkTipo) by its payment: 2 cash, 4 card, 3 any other method.
std::int64_t TipoPedido(TipoPagamento pagamento) {
  switch (pagamento) {
    case TipoPagamento::Dinheiro: return 2;
    case TipoPagamento::CartaoCredito:
    case TipoPagamento::CartaoDebito: return 4;
    default: return 3;
  }
}

std::int64_t GravaPedido(TwMain& m, const Gravacao& v) {
  const std::int64_t tipo = TipoPedido(v.dados.tipo);
  std::vector<db::ColumnValue> colunas = {{"Data", Date::Today()},        {"Hora", Time::Now()},
                                          {"LkCliente", m.Venda.LkCliente}, {"Venda", std::int64_t{1}},
                                          {"CGI", std::int64_t{1}},        {"LkReceb", v.dados.metodo},
                                          {"LkUser", db::ChaveInteira(web::LeInteiro(m.LkUsuario))}, {"LkTipo", tipo}};
  Vendedor(m, colunas);
  if (v.dados.frete > Currency()) colunas.push_back({"ValorFrete", v.dados.frete});
  if (v.midia && db::TemColuna(m.Conexao, "TABEST3A", "LkCliM")) colunas.push_back({"LkCliM", *v.midia});
  std::string obs = pages::Apara(m.CamposEnviados.Value("OBS"));
  if (m.IPInternet() && !m.ModoFabricante)
    obs += (obs.empty() ? "" : "\r\n\r\n") + std::string("Venda efetuada pela Internet.\r\nIP ") + m.IPCliente;
  colunas.push_back({"OBS", obs});
  if (v.revenda > 0) colunas.push_back({"Revenda", v.revenda});
  const std::int64_t pedido = db::InsertRow(m.Conexao, "TABEST3A", colunas);
  db::UpdateRow(m.Conexao, "TABEST3A", {{"Controle", pedido}}, {{"Pedido", pedido}});
  return pedido;
}

// One cart line recorded: the order line and the stock, lowered relative to the stored value. With negative stock
// refused, a line no supervisor allowed lowers it only while it stays at or above zero.
void GravaLinha(TwMain& m, const Gravacao& v, const vendas::LinhaCarrinho& l) {
  db::Query q(m.Conexao, "qryLinhaPedido");
  q.SetSQL("insert into tabest3b(datainc,lkest3a,lkproduto,quantidade,totvenda,total,lucro,acrescimo) "
           "values(:pData,:pPedido,:pProduto,:pQuant,:pTotVenda,:pTotal,:pLucro,:pAcrescimo)");
  q.Param("pData", Date::Today());
  q.Param("pPedido", v.pedido);
  q.Param("pProduto", l.produto);
  q.Param("pQuant", l.quantidade);
  q.Param("pTotVenda", l.totVenda);
  q.Param("pTotal", l.total);
  q.Param("pLucro", pages::Arredonda(4, l.totVenda - l.precoCusto.TimesQuantity(l.quantidade)));
  q.Param("pAcrescimo", l.totVenda > l.total ? l.totVenda - l.total : Currency());
  q.ExecSQL();
  if (q.RowsAffected() != 1) throw std::runtime_error("Um dos produtos não foi gravado coretamente na venda");
  m.AcaoAtual = "Atualizando estoque";
  const bool limitado = v.autorizaNeg && !l.autorizada;
  q.SetSQL("update tabest1 set quantidade=coalesce(quantidade,0)-:pQuant where controle=:pProduto" +
           std::string(limitado ? " and coalesce(quantidade,0)>=:pQuant" : ""));
  q.Param("pQuant", l.quantidade);
  q.Param("pProduto", l.produto);
  q.ExecSQL();
  if (limitado && q.RowsAffected() != 1) throw std::runtime_error(std::string(kEstoqueNegativo) + " " + l.nome);
  m.AcaoAtual.clear();
}

// The cart is shared: read again once the card wait is over, it must still be the one the payment was
// authorised for, line by line, or another user changed it meanwhile and the sale fails (cancelling the payment).
void ConfereCarrinhoAposEspera(TwMain& m, const Gravacao& v) {
  const std::vector<vendas::LinhaCarrinho> atual = vendas::LeCarrinho(m.Conexao, m.Venda.LkCliente);
  auto mesma = [](const vendas::LinhaCarrinho& a, const vendas::LinhaCarrinho& b) {
    return a.produto == b.produto && a.quantidade == b.quantidade && a.total == b.total && a.totVenda == b.totVenda &&
           a.autorizada == b.autorizada;
  };
  if (!std::equal(v.linhas.begin(), v.linhas.end(), atual.begin(), atual.end(), mesma))
    throw std::runtime_error("Os produtos desta venda foram alterados enquanto o pagamento no cartão era autorizado. "
                             "Confira os produtos e finalize a venda novamente.");
}

// The whole cart goes. Besides the lines without product, exactly the lines read are deleted, or another
// request recorded the same cart meanwhile.
void ApagaCarrinho(TwMain& m, const Gravacao& v) {
  db::Query q(m.Conexao, "qryApagaCarrinho");
  q.SetSQL("delete from tabtarvexvenda where lkcliente=:pCliente and " + std::string(vendas::kLinhaSemProduto));
  q.Param("pCliente", m.Venda.LkCliente);
  q.ExecSQL();
  q.SetSQL("delete from TabTARVEXVenda where LkCliente=:pCliente");
  q.Param("pCliente", m.Venda.LkCliente);
  q.ExecSQL();
  if (q.RowsAffected() != static_cast<long long>(v.linhas.size())) throw std::runtime_error(std::string(kCarrinhoVazio));
  q.SetSQL("delete from TabTARVEXVenda2 where LkCliente=:pCliente");
  q.Param("pCliente", m.Venda.LkCliente);
  q.ExecSQL();
}

void GravaCartaoCliente(TwMain& m, const cartao::DadosCartao& c) {
  // The security code is never kept, and the number only truncated, as in TABCAR1.
  db::UpdateRow(m.Conexao, "tabcli", {{"controle", m.Venda.LkCliente}},
                {{"LkCartao", web::LeInteiro(c.cartao).value_or(0)},
                 {"NumCartao", cartao::NumeroTruncado(c.numero)},
                 {"Validade", pages::Apara(c.validade)},
                 {"CodSeg", std::string()},
                 {"NomeImp", pages::Apara(c.nomeImp)}});
}

// The order, its lines and payment records, the customer's card and the emptied cart, in the request's
// transaction.
void GravaVenda(TwMain& m, Gravacao& v, cartao::PagamentoCartao* pagamento) {
  v.nomeMetodo = pages::PegaCampo(m.Conexao, std::to_string(v.dados.metodo), "TabEst7", "Recebimento");
  v.pedido = GravaPedido(m, v);
  m.ContextoErro = " - Pedido " + std::to_string(v.pedido);
  if (pagamento) pagamento->VinculaPedido(v.pedido);
  for (const auto& l : v.linhas) {
    GravaLinha(m, v, l);
    if (m.ModoFabricante && l.produto == kProdutoSuporte) v.horasSuporte = static_cast<long long>(l.quantidade);
  }
  vendas::GravaRegistrosPagamento(m, v.dados,
                                  {v.pedido, m.Venda.LkCliente, m.Venda.NomeClienteVenda, v.mercadorias, v.total});
  if (v.dadosCartao) GravaCartaoCliente(m, *v.dadosCartao);
  ApagaCarrinho(m, v);
  if (v.revenda > 0 && (v.tipoRevenda == 23 || v.tipoRevenda == 52))
    db::UpdateRow(m.Conexao, "tabcli", {{"controle", v.revenda}}, {{"lktipo", std::int64_t{47}}});
}

// An approved card payment of a sale that was not recorded is cancelled, and the page says how that went.
void CancelaCartao(TwMain& m, cartao::PagamentoCartao& pagamento) {
  const cartao::Cancelamento cancelamento = pagamento.CancelaAposFalha();
  m.ContextoErro += " - LkCar1: " + std::to_string(pagamento.Id()) + " - NSU: " + pagamento.Linha(3) +
                    " - AUT: " + pagamento.Linha(4);
  if (cancelamento.cancelado) {
    m.ComplementoErro = std::string(pages::kFonteSucesso) + "<B>O pagamento no cartão foi CANCELADO.</B></FONT>";
    return;
  }
  if (cancelamento.comOutra) {
    m.ComplementoErro = std::string(pages::kFonteVermelha3) + "<B>O pagamento no cartão está sendo cancelado por outra "
                        "requisição.</B></FONT>";
    return;
  }
  // What becomes of the payment: its cancel awaited, with an administrator (the acquirer did not accept it), or to be
  // cancelled by reconciliation (the cancel could not be written ahead, and so was not asked).
  std::string destino = "<BR><B>Esta autorização deve ser CANCELADA!</B>";
  if (cancelamento.semResposta)
    destino = "<BR><B>O cancelamento foi pedido à administradora do cartão, aguardando a resposta.</B>";
  else if (cancelamento.aConferir)
    destino += "<BR>A administradora não aceitou o cancelamento (" + pages::EscapaHTML(cancelamento.motivo) +
               "): o pagamento ficou a conferir por um administrador na página \"Cancelar pagamento no cartão de "
               "crédito\".";
  else if (!cancelamento.motivo.empty())
    destino += "<BR>" + pages::EscapaHTML(cancelamento.motivo) +
               " Confira as vendas com cartão antes de repetir a venda, para não cobrar o cartão duas vezes.";
  m.ComplementoErro = std::string(pages::kFonteVermelha3) +
                      "<I>ATENÇÃO: O pagamento foi autorizado na administradora de cartão de crédito!</I><BR>NSU: " +
                      pages::EscapaHTML(pagamento.Linha(3)) + "<BR>AUT: " + pages::EscapaHTML(pagamento.Linha(4)) +
                      destino + "</FONT>";
}

// What the page and the e-mail tell of the customer, read before the recording.
struct ContatoCliente {
  std::string email, saudacao;
};

ContatoCliente LeContato(const db::Query& cliente) {
  const bool pessoa = cliente.FieldByName("TagFisica").AsBoolean();
  std::string nome = pages::PrimeiroNome(pages::Apara(cliente.FieldByName(pessoa ? "Nome" : "Contato").AsString()));
  return {pages::Apara(cliente.FieldByName("eMail").AsString()), nome.empty() ? "cliente" : nome};
}

// A body built in `RodapeHTML`, one text.
std::string JuntaCorpo(const std::vector<std::string>& r) {
  return std::accumulate(r.begin(), r.end(), std::string(), [](std::string a, const std::string& b) {
    return std::move(a) + b + "\r\n";
  });
}

// The closing of either e-mail: the user (left out for the vendor's users of level 3 and up) and the firm.
void Assinatura(TwMain& m, const std::string& site) {
  auto& r = m.RodapeHTML;
  r.emplace_back("<P>Atenciosamente,<BR>");
  if (!(m.ModoFabricante && m.NivelUsuario >= 3)) r.push_back(pages::EscapaHTML(m.NomeUsuario) + ".<BR>");
  r.push_back(pages::EscapaHTML(m.NomeEmpresa) + ".<BR>");
  if (!site.empty()) r.push_back(pages::EscapaHTML(site));
  r.emplace_back("</P></FONT></BODY></HTML>");
}

// A link that shows its own address.
std::string Link(const std::string& endereco) {
  return "<A HREF=\"" + pages::EscapaAtributo(endereco) + "\">" + pages::EscapaHTML(endereco) + "</A>";
}

// The support-service e-mail of an order of the vendor's support hours; its pages are on the vendor's site.
std::string CorpoEmailSuporte(TwMain& m, const Gravacao& v) {
  m.CabecalhoEmail();
  auto& r = m.RodapeHTML;
  const std::string& site = m.URLFabricante;
  r.emplace_back("<P>Olá, tudo bem?</P><P>Obrigado por contratar o suporte técnico da QUORIN. Você escolheu o "
                 "atendimento avulso, que é cobrado por hora.</P><P>");
  if (*v.horasSuporte > 1) r.push_back("Quantidade de horas: " + std::to_string(*v.horasSuporte) + "<BR>");
  r.push_back("Valor total do serviço: " + pages::FormataMoeda(v.total, m.Decimais) + "<BR>Forma de pagamento: " +
              pages::EscapaHTML(v.nomeMetodo) + "</P>");
  if (v.dados.tipo == TipoPagamento::Cobranca)
    r.push_back("<P>Para efetuar o pagamento, acesse " + Link(site + "/pagamento") + "</P>");
  r.push_back("<P>Sempre que precisar, contrate novamente o suporte técnico em " +
              Link(site + "/suporte") + "</P>");
  r.push_back("<P>Conte-nos como foi o atendimento: avalie o serviço em " +
              Link(site + "/avaliacao") + "</P>");
  Assinatura(m, site + "/suporte");
  return JuntaCorpo(r);
}

// The order e-mail's body (after the commit); the lines as the customer sees them.
std::string CorpoEmail(TwMain& m, const Gravacao& v, const ContatoCliente& cliente, bool aprovado) {
  if (v.horasSuporte) return CorpoEmailSuporte(m, v);
  m.CabecalhoEmail();
  auto& r = m.RodapeHTML;
  if (!m.ModoFabricante) r.emplace_back("<HR>");
  const std::string& nome = cliente.saudacao;
  const std::string pedido = std::to_string(v.pedido);
  r.push_back("<P>Prezado(a) " + pages::EscapaHTML(nome) + ",</P><P>Seu pedido de compra foi processado.</P>");
  r.push_back("<P>Nº do pedido: <B>" + pedido + "</B><BR>Forma de pagamento: " + pages::EscapaHTML(v.nomeMetodo) +
              "</P><P>Produtos:</P>");
  r.push_back("<TABLE BORDER=\"1\"><TR><TH>Quantidade</TH><TH>Produto</TH><TH>Total</TH><TH>Codigo</TH>"
              "<TH>Fabricante</TH></TR>");
  for (const auto& l : v.linhas)
    r.push_back("<TR><TD>" + pages::FormataNumero(l.quantidade, 2) + "</TD><TD>" + pages::TextoCelula(l.nome) +
                "</TD><TD>" + pages::FormataMoeda(l.totVenda, m.Decimais) + "</TD><TD>" + pages::TextoCelula(l.codigo) +
                "</TD><TD>" + pages::TextoCelula(l.fabricante) + "</TD></TR>");
  r.emplace_back("</TABLE><P>");
  if (v.dados.frete > Currency()) r.push_back("Frete: " + pages::FormataMoeda(v.dados.frete, m.Decimais) + "<BR>");
  r.push_back("Valor total: " + pages::FormataMoeda(v.total, m.Decimais) + "</P>");
  if (!m.Dominio.empty()) {
    const std::string link = "<A HREF=\"" + pages::EscapaAtributo(m.Dominio + "/StatusPedido?Pedido=" + pedido) +
                             "\">clique aqui</A>";
    r.push_back(v.cartao && !aprovado
                    ? "<P>A entrega dos produtos será efetuada após a aprovação do pagamento.<BR>Para obter informações "
                      "sobre a aprovação do pagamento e a entrega, " + link + "</P>"
                    : "<P>Para obter informações sobre a entrega deste pedido, " + link + "</P>");
  }
  Assinatura(m, m.ModoFabricante ? m.URLFabricante : m.URLLojaVirtual);
  return JuntaCorpo(r);
}

// The order e-mail to the customer; true when it went. The receipt's copy is deleted after the attempt, whatever
// its outcome.
bool EnviaEmailPedido(TwMain& m, const Gravacao& v, const ContatoCliente& cliente, cartao::PagamentoCartao* pagamento) {
  const std::string& email = cliente.email;
  if (!m.ArquivoIni.ReadBool("Vendas", "PedEnviaEmail", true) || m.EmailEmpresa.empty() || email.empty() ||
      !platform::TemInternet())
    return false;
  std::vector<std::string> anexos;
  bool enviado = false;
  try {
    if (pagamento && pagamento->Aprovado())
      if (auto copia = pagamento->CopiaComprovante()) anexos.push_back(copia->string());
    const std::string corpo = CorpoEmail(m, v, cliente, pagamento && pagamento->Aprovado());
    enviado = m.EnviaEmail("", "", "", "", email, m.NomeEmpresa + " - Pedido " + std::to_string(v.pedido), corpo,
                           true, anexos);
  } catch (const std::exception& erro) {
    m.GravaErro("Erro ao enviar o pedido por e-mail: " + std::string(erro.what()), false, false);
  }
  for (const std::string& anexo : anexos) {
    std::error_code ignorado;
    std::filesystem::remove(anexo, ignorado);
  }
  return enviado;
}

void PaginaVendaFinalizada(TwMain& m, const Gravacao& v, cartao::PagamentoCartao* pagamento) {
  auto& p = m.PaginaHTML;
  const std::string pedido = std::to_string(v.pedido);
  m.MontaCabecalho("Venda finalizada");
  p.push_back("<P>" + std::string(pages::kFonte2) + "Nome do cliente: " + pages::EscapaHTML(m.Venda.NomeClienteVenda) +
              "<BR>Código do cliente: " + pages::EscapaHTML(m.Venda.CodigoCliente) + "</FONT></P>");
  p.push_back("<P>" + std::string(pages::kFonteVermelha5) + "Nº do pedido: " + pedido + "</FONT></P>");
  if (pagamento) {
    const bool confirmar = pagamento->Linha(1) == "2";
    p.push_back("<P><font face=\"VERDANA\" size=\"2\" COLOR=\"GREEN\"><B>Pagamento no cartão de crédito APROVADO" +
                std::string(confirmar ? "</B></FONT>" + std::string(pages::kFonteVermelha2) +
                                            " (necessário confirmar a operação).</FONT>"
                                      : "!</B></FONT>") +
                "</P>");
  }
  if (m.ModoFabricante && v.dados.tipo == TipoPagamento::Pix)
    vendas::SecaoPIX(m, pedido, pages::RemoveAcentos("Pedido " + pedido), v.total);
}

void BotoesVendaFinalizada(TwMain& m, const Gravacao& v, const ContatoCliente& cliente) {
  auto& p = m.PaginaHTML;
  const std::string pedido = std::to_string(v.pedido);
  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  p.push_back(m.FormBotao({.nome = "COMPROVANTE",
                           .acao = "/MostraSaidaEstoque",
                           .ocultos = CampoOculto("CONTROLEVENDA", pedido) + CampoOculto("ORIGEM", "CVENDA"),
                           .legenda = "Comprovante"}));
  if (v.dados.primeiraAgora && m.TemDireito("CrQuitar"))
    p.push_back(m.FormBotao({.nome = "EXTDET", .acao = "/ExtratoDetalhadoCRV", .ocultos = CampoOculto("LKEST3A", pedido),
                             .legenda = "Quitar 1ª parcela"}));
  const bool cobranca = v.dados.tipo == TipoPagamento::Cobranca;
  if (cobranca && m.TemDireito("CrImpBoleto")) {
    p.push_back(m.FormBotao({.nome = "EXTDET",
                             .acao = "/ExtratoDetalhadoCRV",
                             .ocultos = CampoOculto("LKEST3A", pedido) + CampoOculto("ACAO", "IMPBOLETO"),
                             .legenda = "Imprimir boletos"}));
    const std::string& email = cliente.email;
    if (!email.empty() && platform::TemInternet())
      p.push_back(m.FormBotao({.nome = "ENVBOL",
                               .acao = "/EnviarBoletos",
                               .ocultos = CampoOculto("LKEST3A", pedido) +
                                          CampoOculto("CODCLIENTE", m.Venda.CodigoCliente) + CampoOculto("EMAIL", email),
                               .legenda = "Enviar boletos"}));
  }
  m.BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
}

}  // namespace

void TwMain::wMainactGravarVendaAction() {
  db::Query cliente(Conexao, "qryClienteVenda");
  if (!ClienteVenda(cliente)) return;
  const ContatoCliente contato = LeContato(cliente);
  cliente.Close();
  PegaLkReceb();
  Gravacao v;
  try {
    if (!ConfereVenda(*this, v)) return;
  } catch (const vendas::RecusaVenda& recusa) {
    return Recusa(recusa.what());
  }
  std::optional<cartao::PagamentoCartao> pagamento;
  if (v.cartao && cartao::ProgramaPresente()) pagamento.emplace(*this);
  cartao::PagamentoCartao* pagamentoCartao = pagamento ? &*pagamento : nullptr;
  // A failure once the card payment is approved (its answer not stored, the write lock not had back after the wait,
  // the cart changed during the wait, the recording) cancels it. The sale is committed here with its history line;
  // what follows (card log, e-mail) writes statement by statement, so a write lock that other requests hold meanwhile
  // never turns a recorded sale into an error page.
  try {
    if (pagamentoCartao && !pagamentoCartao->Autoriza({*v.dadosCartao, CamposEnviados.Value("PagCartPAR"), v.total,
                                                     v.dados.conta, Venda.LkCliente, true}))
      return;
    if (!TransacaoRequisicao.Aberta()) TransacaoRequisicao.Inicia();
    if (pagamentoCartao) ConfereCarrinhoAposEspera(*this, v);
    GravaVenda(*this, v, pagamentoCartao);
    GravaLog(Validador, "Finalizou pedido " + std::to_string(v.pedido) + " - Cliente " + Venda.CodigoCliente);
    GravaHistorico();
    TransacaoRequisicao.Commit();
  } catch (const std::exception&) {
    if (pagamentoCartao && pagamentoCartao->Aprovado()) CancelaCartao(*this, *pagamentoCartao);
    throw;
  }
  if (pagamentoCartao) pagamentoCartao->AnotaPedido(v.pedido);
  PaginaVendaFinalizada(*this, v, pagamentoCartao);
  if (EnviaEmailPedido(*this, v, contato, pagamentoCartao))
    PaginaHTML.push_back("<P>" + std::string(pages::kFonte2) + "Foi enviado um e-mail para <B>" +
                         pages::EscapaHTML(contato.email) +
                         "</B> informando que este pedido foi processado.</FONT></P>");
  BotoesVendaFinalizada(*this, v, contato);
  EnviaPagina();
}

}  // namespace tarvex
