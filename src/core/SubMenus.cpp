// The six area sub-menus: pages of one-button forms, each enabled by the user's rights.
#include <filesystem>
#include <vector>

#include "core/TwMain.h"
#include "pages/Construtores.h"
#include "platform/Folders.h"

namespace tarvex {
namespace {

// Sempre always shows the button. ComIncluirProduto shows it only when the user has EstIncProd or
// that column is absent. ComLojaVirtual shows it only when LojaVirtual.cgi exists.
enum class Exibicao { Sempre, ComIncluirProduto, ComLojaVirtual };

// One name and value pair, written into the button's form through pages::CampoOculto.
struct CampoOculto {
  std::string_view nome, valor;
};

// The tables below initialise this positionally, so reordering these fields changes the meaning of
// every entry.
struct BotaoSubMenu {
  std::string_view form, legenda, caminho;
  std::vector<CampoOculto> ocultos = {};
  std::string_view tecla = {};
  std::vector<std::string_view> direitos = {};  // disabled when the user has none of them
  Exibicao exibicao = Exibicao::Sempre;
  bool linhaMovel = false;  // a new row follows on mobile devices
  bool novaLinha = false;   // a new row always follows
};

// classe is applied to every button of the page, and classeMenuPrincipal goes to the main-menu
// button that ends the row.
struct SubMenu {
  std::string_view acao, titulo, classe;
  int cellPadding;
  std::string_view classeMenuPrincipal;
  std::vector<BotaoSubMenu> botoes;
};

// "Incluir produto" is hidden entirely without EstIncProd. "Pedido de compra" is shown but
// disabled without MnPedCompras.
const SubMenu kMenuEstoque{
    "MenuEstoque", "Controle de estoque", "btPadrao", 4, "",
    {{"PESQUISAPROD", "Pesquisar produto", "/PesquisarProduto"},
     {"INCLUIRPROD", "Incluir produto", "/IncluirProduto", {}, {}, {}, Exibicao::ComIncluirProduto, true},
     {"PEDIDOCOMPRA", "Pedido de compra", "/PedidoCompra", {}, {}, {"MnPedCompras"}}}};

// "Controle de cheques" is enabled by either MnCheques or MnChqDep. The last button forces a row
// break before the main-menu button.
const SubMenu kMenuFinanceiro{
    "MenuFinanceiro", "Financeiro", "btMedio", 4, "btMedio",
    {{"CONTASR", "Contas a receber", "/Contasr", {}, {}, {"MnContasr"}},
     {"CONTASP", "Contas a pagar", "/Contasp", {}, "P", {"MnContasp"}, Exibicao::Sempre, true},
     {"CHEQUES", "Controle de cheques", "/Cheques", {}, "H", {"MnCheques", "MnChqDep"}},
     {"CAIXA", "Controle de caixa", "/MenuControleCaixa", {}, "X", {"MnContrCx"}, Exibicao::Sempre, false, true}}};

// Two buttons share the form name CAIXA and differ only by path. No button lists rights, so all
// three are always enabled.
const SubMenu kMenuControleCaixa{
    "MenuControleCaixa", "Controle de caixa", "btPadrao", 5, "",
    {{"CAIXA", "Listagem do caixa", "/Caixa"},
     {"CAIXA", "Lançamento no caixa", "/CaixaLanc", {}, {}, {}, Exibicao::Sempre, true},
     {"SALDOCAIXA", "Saldo do caixa", "/CaixaSaldo"}}};

const SubMenu kMenuCadastroClientes{
    "MenuCadastroClientes", "Cadastro de clientes", "btPadrao", 4, "",
    {{"PESQUISACLI", "Pesquisar cliente", "/PedeCodigo", {{"ORIGEM", "PESQ_CLI"}}},
     {"CADASTROCLI", "Cadastrar cliente", "/IniciaCadastroCliente", {}, {}, {}, Exibicao::Sempre, true},
     {"SENHACLI", "Liberar acesso", "/PedeCodigo", {{"ORIGEM", "SENHA_CLI"}}, {}, {}, Exibicao::ComLojaVirtual}}};

const SubMenu kMenuCadFor{
    "menuCadFor", "Cadastro de fornecedores", "btPadrao", 4, "",
    {{"PESQUISAFOR", "Pesquisar fornecedor", "/PedeCodigo", {{"ORIGEM", "PESQ_FOR"}}},
     {"CADASTROFOR", "Cadastrar fornecedor", "/CadastrarFornec", {}, {}, {}, Exibicao::Sempre, true}}};

// "Pesquisar" sets both row flags, so its row always breaks and the mobile flag adds nothing.
const SubMenu kMenuVendas{
    "MenuVendas", "Vendas", "btMedio", 4, "btMedio",
    {{"INICIARVENDA", "Iniciar venda", "/PedeCodigo", {{"ORIGEM", "VENDA"}}, {}, {"MnPv"}},
     {"VENDASNF", "Vendas não finalizadas", "/VendasNaoFinalizadas", {}, {}, {"SW_VVNF"}, Exibicao::Sempre, true},
     {"LISTARVENDAS", "Listagem de vendas", "/ListagemVendas", {}, {}, {"MnListVend"}},
     {"PESQVENDAS", "Pesquisar", "/MostraSaidaEstoque", {{"ORIGEM", "PESQUISA"}}, "P", {}, Exibicao::Sempre, true, true},
     {"ORCAMENTOS", "Orçamentos", "/Orcamentos", {}, {}, {"MnOrcamento"}},
     {"INCORCAMENTO", "Novo orçamento", "/PedeCodigo", {{"ORIGEM", "ORCAMENTO"}}, {}, {"MnOrcamento"}, Exibicao::Sempre, true},
     {"CADVEND", "Cadastro de vendedores", "/CadastroVendedores", {}, {}, {"MnVendedor"}},
     {"CADTRANS", "Transportadoras", "/Consulta", {{"CODRELAT", "8"}}, {}, {"MnTransp"}, Exibicao::Sempre, false, true},
     {"LISTARVENDASLV", "Vendas loja virtual", "/ListagemVendas", {{"VENDASLV", "ON"}}, {}, {"MnListVend"},
      Exibicao::ComLojaVirtual}}};

// Builds one sub-menu page: a table of one-button forms.
void MontaSubMenu(TwMain& m, const SubMenu& menu) {
  auto& PaginaHTML = m.PaginaHTML;
  m.MontaCabecalho(std::string(menu.titulo));
  PaginaHTML.push_back("<BR>");
  PaginaHTML.push_back("<table border=\"0\" cellpadding=\"" + std::to_string(menu.cellPadding) + "\">");
  PaginaHTML.push_back("<TR>");
  for (const auto& botao : menu.botoes) {
    // A button whose display condition fails is left out of the page altogether, while a missing
    // right below only disables it.
    if (botao.exibicao == Exibicao::ComLojaVirtual && !TwMain::LojaVirtualInstalada()) continue;
    if (botao.exibicao == Exibicao::ComIncluirProduto && !m.DireitoOuSemColuna("EstIncProd")) continue;
    // A button is enabled when it lists no rights or when the user holds any one of them. For
    // example, holding MnChqDep alone enables "Controle de cheques".
    bool habilitado = botao.direitos.empty();
    for (auto direito : botao.direitos) habilitado = habilitado || m.TemDireito(direito);
    std::string ocultos;
    for (const auto& campo : botao.ocultos) ocultos += pages::CampoOculto(campo.nome, campo.valor);
    PaginaHTML.push_back(m.FormBotao({.nome = std::string(botao.form),
                                      .acao = std::string(botao.caminho),
                                      .ocultos = ocultos,
                                      .legenda = std::string(botao.legenda),
                                      .tecla = std::string(botao.tecla),
                                      .desabilitado = !habilitado,
                                      .aoEnviar = "desabilitar(this)",
                                      .classe = std::string(menu.classe)}));
    // A new table row starts after this button when it always breaks, or when it breaks on mobile
    // and the browser is mobile.
    if ((botao.linhaMovel && m.NavegadorMovel) || botao.novaLinha) PaginaHTML.push_back("</TR><TR>");
  }
  // The main-menu button is placed in the current row before the table is closed and the page is
  // sent.
  m.BotaoMenuPrincipal(true, true, true, std::string(menu.classeMenuPrincipal));
  PaginaHTML.push_back("</TR></table>");
  m.EnviaPagina();
}

}  // namespace

// Checks the mapped path on every call, once per ComLojaVirtual button of a page.
bool TwMain::LojaVirtualInstalada() {
  return std::filesystem::exists(platform::MapPath("c:\\inetpub\\wwwroot\\cgi-bin\\LojaVirtual.cgi"));
}

// Each action builds its page only from its constant table, so adding a button means adding an
// entry there.
void TwMain::wMainactMenuEstoqueAction() { MontaSubMenu(*this, kMenuEstoque); }
void TwMain::wMainactMenuFinanceiroAction() { MontaSubMenu(*this, kMenuFinanceiro); }
void TwMain::wMainactMenuControleCaixaAction() { MontaSubMenu(*this, kMenuControleCaixa); }
void TwMain::wMainactMenuCadastroClientesAction() { MontaSubMenu(*this, kMenuCadastroClientes); }
void TwMain::wMainactmenuCadForAction() { MontaSubMenu(*this, kMenuCadFor); }
void TwMain::wMainactMenuVendasAction() { MontaSubMenu(*this, kMenuVendas); }

}  // namespace tarvex
