// Starting a sale ("/IniciarVenda"): the contact data corrected on the confirmation page, the salesperson rules,
// cancelling the pending cart and the start page with the salesperson, the payment method and the pending cart.
#include <vector>

#include "customers/FormularioCliente.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Formularios.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "pages/Validacao.h"
#include "sales/Venda.h"

namespace tarvex {
namespace {

using pages::CampoOculto;

// The customer types the vendor sells to.
bool TipoVendavelFabricante(int tipo) { return tipo == 38 || tipo == 63; }

// A contact column the confirmation page posts, by its field and its label in the change note.
struct CampoContato {
  const char* campo;
  const char* rotulo;
};
constexpr CampoContato kContato[] = {{"ENDERECO", "Endereço"}, {"ENDNUMERO", "Número"}, {"ENDCOMPLEMENTO", "Complemento"},
                                     {"BAIRRO", "Bairro"},     {"CIDADE", "Cidade"},     {"CEP", "CEP"},
                                     {"TELEFONE", "Telefone"}, {"email", "Email"}};

// The columns that change and the note of the values they replace.
struct AlteracaoContato {
  std::vector<db::ColumnValue> valores;
  std::string nota;
};

// The note's first line: the day and the user, after an empty line.
std::string InicioNota(const TwMain& m) { return "\r\n" + Date::Today().ToBrazilian() + " - " + m.NomeUsuario; }

// VerificaAlteracao: a posted value that differs from the stored column of the same name changes it; a stored
// value that was not empty goes into the note. A failure is written to the error file and the sale goes on.
void VerificaAlteracao(TwMain& m, const db::Query& cliente, const CampoContato& c, AlteracaoContato& alteracao) {
  try {
    const std::string postado = m.CamposEnviados.Value(c.campo);
    const std::string gravado = cliente.FieldByName(c.campo).AsString();
    if (postado == gravado) return;
    alteracao.valores.push_back({c.campo, postado});
    if (gravado.empty()) return;
    if (alteracao.nota.empty())
      alteracao.nota = InicioNota(m) + "\r\nAlteração de dados para venda. Dados anteriores:";
    alteracao.nota += "\r\n" + std::string(c.rotulo) + ": " + gravado;
  } catch (const std::exception& erro) {
    m.GravaErroTexto(std::string(pages::kErro) + " na rotina VerificaAlteracao: " + pages::Apara(erro.what()) +
                     " (actIniciarVendaAction)");
  }
}

// Stores the contact data corrected on the confirmation page; false, with the refusal as the response, when the
// e-mail or the tax number is not valid, and then nothing is written.
bool GravaContato(TwMain& m, const db::Query& cliente) {
  const std::string email = pages::Apara(m.CamposEnviados.Value("EMAIL"));
  if (!email.empty() && !pages::ValidaEmail(email)) {
    m.Recusa("O endereço de e-mail " + email + " não é válido.");
    return false;
  }
  // A CEP that cannot be formatted leaves the stored one as it is.
  const std::string cep = pages::FormataCEP(m.CamposEnviados.Value("CEP"));
  if (!cep.empty()) m.CamposEnviados.Set("CEP", cep);
  AlteracaoContato alteracao;
  for (const CampoContato& c : kContato)
    if (std::string_view(c.campo) != "CEP" || !cep.empty()) VerificaAlteracao(m, cliente, c, alteracao);
  // The tax number is taken only while none is stored, as the confirmation page offers it.
  const std::string cgc = m.CamposEnviados.Value("CGC");
  if (!cgc.empty() && pages::SoNumeros(cliente.FieldByName("CGC").AsString()).empty()) {
    const bool pessoa = cliente.FieldByName("TagFisica").AsBoolean();
    const clientes::Documento documento = clientes::MascaraDocumento(cgc, pessoa);
    if (!documento.valido) {
      m.Response.content = std::string(pages::kFonteVermelha5) + (pessoa ? "O CPF " : "O CNPJ ") +
                           pages::EscapaHTML(documento.mascara) + " é inválido." +
                           std::string(pages::kVoltarTentarNovamente);
      return false;
    }
    alteracao.valores.push_back({"CGC", documento.mascara});
    if (alteracao.nota.empty()) alteracao.nota = InicioNota(m) + ":";
    alteracao.nota += std::string("\r\nIncluído o ") + (pessoa ? "CPF." : "CNPJ.");
  }
  if (alteracao.valores.empty()) return true;
  if (!alteracao.nota.empty()) {
    const std::string obs = pages::Apara(cliente.FieldByName("OBS").AsString());
    alteracao.valores.push_back({"OBS", obs + (obs.empty() ? "" : "\r\n") + alteracao.nota});
  }
  db::UpdateRow(m.Conexao, "tabcli", {{"controle", m.Venda.LkCliente}}, alteracao.valores);
  m.GravaLog(m.Validador, "Alterou dados do cliente " + m.Venda.CodigoCliente);
  return true;
}

// Cancels the customer's pending sale: its lines and, when there were any, its header.
void ApagaVenda(TwMain& m) {
  db::Query apaga(m.Conexao, "qryApagaVenda");
  apaga.SetSQL("delete from TabTARVEXVenda where LkCliente=:pCliente");
  apaga.Param("pCliente", m.Venda.LkCliente);
  apaga.ExecSQL();
  if (apaga.RowsAffected() == 0) {
    m.MensagemAlerta = "ERRO! A venda não foi apagada.";
    return;
  }
  apaga.SetSQL("delete from TabTARVEXVenda2 where LkCliente=:pCliente");
  apaga.Param("pCliente", m.Venda.LkCliente);
  apaga.ExecSQL();
}

void VendaNaoPermitida(TwMain& m) {
  m.MontaCabecalho("Vendas");
  m.PaginaHTML.push_back(std::string(pages::kFonteVermelha4) +
                         "Não é possível efetuar vendas para este cliente. Verifique o campo \"Tipo de cliente\"." +
                         std::string(pages::kFimFonte));
  m.BotaoMenuPrincipal(false, false, true, "");
  m.EnviaPagina();
}

void DadosConfirmados(TwMain& m) {
  m.MontaCabecalho("Confirmação de dados do cliente");
  m.PaginaHTML.push_back("<P>" + std::string(pages::kFonte3) + "Os dados do cliente foram confirmados." +
                         std::string(pages::kFimFonte) + "</P>");
  m.PaginaHTML.push_back(std::string(pages::kTabelaJusta) + "<TR>" +
                         m.FormBotao({.nome = "MOSTRARPEDIDO",
                                      .acao = "/ProdutosVendidos",
                                      .ocultos = CampoOculto("CONTROLECLIENTE", std::to_string(m.Venda.LkCliente)),
                                      .legenda = "Concluir venda"}) +
                         "</TR></table>");
  m.EnviaPagina();
}

// The warning about orders already recorded for the customer today.
void VendasHoje(TwMain& m) {
  db::Query q(m.Conexao, "qryVendasHoje");
  q.SetSQL("select Controle from TabEst3a where (Data=:Hoje) and (LkCliente=:pCliente)");
  q.Param("Hoje", Date::Today());
  q.Param("pCliente", m.Venda.LkCliente);
  q.Open();
  const int vendas = q.RecordCount();
  if (vendas == 0) return;
  q.First();
  const std::string aviso =
      vendas == 1 ? "ATENÇÃO! Já foi efetuada uma venda para este cliente hoje. Nº do pedido: " +
                        q.FieldByName("Controle").AsString()
                  : "ATENÇÃO! Já foram efetuadas " + std::to_string(vendas) + " vendas para este cliente hoje.";
  m.PaginaHTML.push_back("<P>" + std::string(pages::kFonteVermelha4) + "<B>" + aviso + "</B></FONT></P>");
}

// The three ways on from a pending cart: to the payment page with the salesperson and payment method of the
// first form, into a quote, or cancelled.
void BotoesVendaPendente(TwMain& m) {
  auto& p = m.PaginaHTML;
  p.push_back("<P>" + std::string(pages::kFonteVermelha3) + "Existe uma venda efetuada para este cliente não finalizada." +
              std::string(pages::kFimFonte) + "</P>");
  p.push_back(std::string(pages::kAbreScript) +
              "function PassaValores(form){var f=document.SELPROD;"
              "if(f.PAGAMENTO)form.PAGAMENTO.value=f.PAGAMENTO.value;"
              "if(f.VENDEDORVENDA)form.VENDEDORVENDA.value=f.VENDEDORVENDA.value;desabilitar(form);return true;}" +
              std::string(pages::kFechaScript));
  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  p.push_back(m.FormBotao({.nome = "FINALIZARVENDA",
                           .acao = "/FinalizarVenda",
                           .ocultos = m.CamposVenda(false) + CampoOculto("PAGAMENTO", "") + CampoOculto("VENDEDORVENDA", ""),
                           .legenda = "Finalizar venda",
                           .aoEnviar = "return PassaValores(this)"}));
  p.push_back(m.FormBotao(
      {.nome = "CONVERTERVENDA", .acao = "/VendaOrcamento", .ocultos = m.CamposVenda(), .legenda = "Converter em orçamento"}));
  p.push_back(m.FormBotao({.nome = "APAGARVENDA",
                           .acao = "/IniciarVenda",
                           .ocultos = m.CamposVenda() + CampoOculto("ORIGEM", "APAGARVENDA"),
                           .legenda = "Cancelar venda"}));
  p.push_back("</TR></table>");
}

void PaginaInicial(TwMain& m) {
  auto& p = m.PaginaHTML;
  m.MontaCabecalho("Lançar pedido de cliente", true, false);
  VendasHoje(m);
  p.push_back("<P>" + std::string(pages::kFonte3) + "<FONT COLOR=\"BLUE\"><B>Cliente: " +
              pages::EscapaHTML(m.Venda.NomeClienteVenda) + " - Código: " + pages::EscapaHTML(m.Venda.CodigoCliente) +
              "</B></FONT></FONT></P>");
  db::Query carrinho(m.Conexao, "qryCarrinho");
  const int itens = m.ConsultaPedidoCliente(carrinho, m.Venda.LkCliente);
  p.push_back(m.AbreFormulario("SELPROD", "/SelecionarProdutos", "return desabilitar(this)") + m.CampoValidador +
              CampoOculto("CONTROLECLIENTE", std::to_string(m.Venda.LkCliente)) +
              CampoOculto("NOMECLIENTE", m.Venda.NomeClienteVenda));
  p.emplace_back(pages::kTabelaJusta);
  vendas::LinhaVendedor(m);
  m.PegaLkReceb();
  m.adFormaPagamento(true);
  p.push_back(std::string(pages::kTabelaJusta) +
              "<TR><td><INPUT TYPE=\"submit\" VALUE=\"Selecionar produtos\" CLASS=btPadrao></FORM></td>");
  m.BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
  if (itens > 0) {
    BotoesVendaPendente(m);
    m.MostrarPedidoCliente(carrinho, true, "/IniciarVenda");
  }
  m.EnviaPagina();
}

}  // namespace

void TwMain::wMainactIniciarVendaAction() {
  db::Query cliente(Conexao, "qryClienteVenda");
  if (!ClienteVenda(cliente)) return;
  if (ModoFabricante && !TipoVendavelFabricante(cliente.FieldByName("LkTipo").AsInteger())) return VendaNaoPermitida(*this);
  const std::string origem = CamposEnviados.Value("ORIGEM");
  if (origem == "APAGARVENDA") ApagaVenda(*this);
  if (CamposEnviados.Value("CADASTROCLIENTE") == "CONFIRMARCADASTRO" && !GravaContato(*this, cliente)) return;
  if (origem == "CONCLUIRVENDA") return DadosConfirmados(*this);
  PaginaInicial(*this);
}

}  // namespace tarvex
