// The main menu: quick drop-down menu, full button grid or compact grid, with the user's notices.
#include <vector>

#include "core/Caminhos.h"
#include "core/TwMain.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "platform/Folders.h"

namespace tarvex {
namespace {

// --- Quick drop-down menu ---------------------------------------------------------------------------

struct ItemMenu {
  // Fields are filled by position in the table below, so a sub-menu entry spells out an empty
  // comando, np1 and vp1 before its sub list. An empty comando writes no cmd attribute. np1 and
  // vp1 become attributes only when np1 is set. A non-empty sub makes the item point at a panel of
  // its own, styled with classeSub. soLojaVirtual drops the item unless
  // TwMain::LojaVirtualInstalada() is true.
  std::string_view legenda, comando, np1 = {}, vp1 = {};
  std::vector<ItemMenu> sub = {};
  std::string_view classeSub = "menu";
  bool soLojaVirtual = false;
};

// One heading of the bar: its caption, the CSS class of its panel and the items that panel lists.
struct EntradaBarra {
  std::string_view legenda, classe;
  std::vector<ItemMenu> itens;
};

// Built once, on the first call, and shared by every request afterwards. The position of a heading
// fixes its panel id: the heading at index i opens menu{i+1}, so inserting or reordering headings
// renumbers every panel and item id under it. No right is tested here or in EscrevePainel: every
// item is written, and whether its command runs is left to the access rule of its route.
const std::vector<EntradaBarra>& BarraMenuRapido() {
  static const std::vector<EntradaBarra> barra = {
      {"Cadastros", "menu",
       {{"Clientes", "", {}, {}, {{"Pesquisar", "/PedeCodigo", "ORIGEM", "PESQ_CLI"}, {"Cadastrar", "/IniciaCadastroCliente"}}},
        {"Fornecedores", "", {}, {}, {{"Pesquisar", "/PedeCodigo", "ORIGEM", "PESQ_FOR"}, {"Cadastrar", "/CadastrarFornec"}}},
        {"Produtos", "", {}, {}, {{"Pesquisar", "/PesquisarProduto"}, {"Cadastrar", "/IncluirProduto"}}},
        {"Vendedores", "/CadastroVendedores"},
        {"Funcionários", "/Funcionarios"},
        {"Transportadoras", "/Consulta", "CODRELAT", "8"}}},
      {"Vendas", "menu170",
       {{"Iniciar venda", "/PedeCodigo", "ORIGEM", "VENDA"},
        {"Listagem de vendas", "/ListagemVendas"},
        {"Vendas não finalizadas", "/VendasNaoFinalizadas"},
        {"Pesquisar pedido", "/MostraSaidaEstoque", "ORIGEM", "PESQUISA"},
        {"Orçamento", "", {}, {}, {{"Novo orçamento", "/PedeCodigo", "ORIGEM", "ORCAMENTO"}, {"Listagem", "/Orcamentos"}}},
        {"Vendas loja virtual", "/ListagemVendas", "VENDASLV", "ON", {}, "menu", true}}},
      {"Compras", "menu140", {{"Pedido de compra", "/PedidoCompra"}}},
      {"Financeiro", "menu160",
       {{"Contas a receber", "/Contasr"},
        {"Contas a pagar", "", {}, {},
         {{"Listagem", "/Contasp"}, {"Incluir", "/ContaspInc"}, {"Despesas fixas", "/Fixas", "NOME", "CPFIXAS"}}},
        {"Controle de cheques", "/Cheques"},
        {"Controle de caixa", "", {}, {},
         {{"Listagem", "/Caixa"}, {"Novo lançamento", "/CaixaLanc"}, {"Saldo", "/CaixaSaldo"}}, "menu140"}}},
      {"Relatórios", "menu215",
       {{"Vendas por período", "/Consulta", "CODRELAT", "0"},
        {"Vendas por tipo de cliente", "/Consulta", "CODRELAT", "3"},
        {"Vendas por tipo de recebimento", "/Consulta", "CODRELAT", "4"},
        {"Vendas por produto", "/Consulta", "CODRELAT", "13"},
        {"Produtos mais vendidos", "/Consulta", "CODRELAT", "11"},
        {"Compras por fornecedor", "/Consulta", "CODRELAT", "1"},
        {"Compras por período", "/Consulta", "CODRELAT", "6"},
        {"Contas pagas por fornecedor", "/Consulta", "CODRELAT", "2"},
        {"Contas a pagar por fornecedor", "/Consulta", "CODRELAT", "5"},
        {"Clientes por bairro", "/Consulta", "CODRELAT", "7"},
        {"Clientes devedores", "/Consulta", "CODRELAT", "9"},
        {"Clientes inativos por vendedor", "/Consulta", "CODRELAT", "12"},
        {"Totais por mídia", "/Consulta", "CODRELAT", "10"}}},
      {"Atendimento", "menu160",
       {{"Iniciar atendimento", "/PedeCodigo", "ORIGEM", "INIC_ATND"},
        {"Continuar atendimento", "/PedeNumAtend"},
        {"Listar atendimentos", "/ListarAtendimentos"},
        {"Meus atendimentos", "/MeusAtendimentos"}}},
      {"Utilitários", "menu",
       {{"Enviar recado", "/EnviarRecado"},
        {"Log de acessos", "/Log"},
        {"Trocar usuário", "/", "ORIGEM", "ENCERRAR"},
        {"Configuração", "/Config"},
        {"Ajuda", "/Ajuda"}}},
  };
  return barra;
}

// Writes a panel and, after it, the panels of its entries' sub-menus (panels are siblings in the page).
void EscrevePainel(std::vector<std::string>& p, const std::string& id, std::string_view classe,
                   const std::vector<ItemMenu>& itens, const std::string& caminhoScript) {
  // Sub-panels are queued and written after this panel's closing tag, so panels never nest in the
  // page. The pointers point into itens, which the caller keeps alive for the whole recursion.
  std::vector<std::pair<std::string, const ItemMenu*>> subPaineis;
  p.push_back("<DIV ID=\"" + id + "\" CLASS=\"" + std::string(classe) + "\">");
  // n counts only the items actually written, so a skipped item leaves no gap. Example: in the
  // Vendas panel (menu2) the fifth item, Orçamento, gets menu2_5, its sub-panel menu2_5_m and its
  // two entries menu2_5_m_1 and menu2_5_m_2. Vendas loja virtual becomes menu2_6 only when
  // LojaVirtualInstalada holds.
  int n = 0;
  for (const auto& item : itens) {
    if (item.soLojaVirtual && !TwMain::LojaVirtualInstalada()) continue;
    std::string itemId = id + "_" + std::to_string(++n);
    std::string div = "<DIV ID=\"" + itemId + "\" CLASS=\"menuItem\" title=\"" + std::string(item.legenda) + "\"";
    if (!item.sub.empty()) {
      div += " menu=\"" + itemId + "_m\"";
      subPaineis.emplace_back(itemId + "_m", &item);
    }
    // The command is the escaped script path followed by the route, e.g. CaminhoScript +
    // "/Contasr". The route part comes from the constant table and is written as it stands.
    if (!item.comando.empty()) div += " cmd=\"" + pages::EscapaAtributo(caminhoScript) + std::string(item.comando) + "\"";
    if (!item.np1.empty()) div += " np1=\"" + std::string(item.np1) + "\" vp1=\"" + std::string(item.vp1) + "\"";
    p.push_back(div + ">" + std::string(item.legenda) + "</DIV>");
  }
  p.push_back("</DIV>");
  // The recursion goes as deep as the table nests. The shown table has two levels: Controle de
  // caixa's sub-panel takes the class menu140, and the other sub-panels take the default menu.
  for (const auto& [subId, item] : subPaineis) EscrevePainel(p, subId, item->classeSub, item->sub, caminhoScript);
}

// --- Button grids -----------------------------------------------------------------------------------

struct BotaoGrade {
  // Filled by position: legenda, acao, origem, tecla, direitos, campoExtra, valorExtra,
  // nivelMinimo. An empty legenda, as in kNovaLinha, is not a button but a row break.
  std::string_view legenda, acao, origem = {}, tecla = {};
  std::vector<std::string_view> direitos = {};  // disabled when the user has none of them
  std::string_view campoExtra = {}, valorExtra = {};
  // Compared with NivelUsuario using >=. A value of 0 lets every level through; Log de acessos
  // asks for 2.
  int nivelMinimo = 0;
};

// The user's count of a "select count(*) as regs ... :pUser" statement; a failure is reported without
// undoing the request's transaction (the session row of a new login must stay).
int ContaDoUsuario(TwMain& m, const std::string& sql, const char* rotina) {
  // qryTotReg is a query shared through the module, so it is closed after the read. Any exception,
  // whether from the SQL or from a missing regs field, yields 0, which hides the matching notice
  // on the menu.
  try {
    m.qryTotReg.SetSQL(sql);
    m.qryTotReg.Param("pUser", m.LkUsuario);
    m.qryTotReg.Open();
    int total = m.qryTotReg.FieldByName("regs").AsInteger();
    m.qryTotReg.Close();
    return total;
  } catch (const std::exception& erro) {
    m.GravaErro(std::string(erro.what()) + " (" + rotina + ")", true, false);
    return 0;
  }
}

}  // namespace

// Each button is a form of its own that posts the session field, ORIGEM when origem is set, and
// one optional extra field. The form is named MENU plus the access key, so buttons without a key
// share the name MENU. The values come from the menu's constant tables.
void TwMain::BotaoMenu(const std::string& legenda, const std::string& acao, bool desabilitado, const std::string& origem,
                       const std::string& tecla, const std::string& campoExtra, const std::string& valorExtra) {
  // The form disables itself on submit only when the action contains no space.
  std::string form =
      AbreFormulario("MENU" + tecla, acao, acao.find(' ') == std::string::npos ? "desabilitar(this)" : "") +
      CampoValidador;
  if (!origem.empty()) form += "<INPUT TYPE=\"HIDDEN\" NAME=\"ORIGEM\" VALUE=\"" + origem + "\">";
  if (!campoExtra.empty()) form += "<INPUT TYPE=\"HIDDEN\" NAME=\"" + campoExtra + "\" VALUE=\"" + valorExtra + "\">";
  // accessKey is written only when a key is given. The full grid uses the btMedio2 class and the
  // other grids use btPadrao. A disabled button is still written and takes its cell.
  std::string botao = "<INPUT TYPE=\"submit\" NAME=\"BT\"" + (tecla.empty() ? "" : " accessKey=\"" + tecla + "\"") +
                      " VALUE=\"" + legenda + "\" CLASS=" + (GradeCompleta ? "btMedio2" : "btPadrao") +
                      (desabilitado ? " disabled=true" : "") + ">";
  // In the full grid the form wraps the cell; elsewhere the cell wraps the form. Both variants
  // close the cell and the form they opened.
  if (GradeCompleta) PaginaHTML.push_back(form + "<td>" + botao + "</td></FORM>");
  else PaginaHTML.push_back("<td>" + form + botao + "</FORM></td>");
}

// ORIGEM switches the layout. BOTOES stores MenuRapido=0 and MENURAPIDO stores 1, each for 365
// days. Any non-empty ORIGEM also sets UsaMenuRapido for this request, true only for MENURAPIDO,
// so another value such as PESQ_CLI shows a grid without touching the cookie. An empty ORIGEM
// keeps the current choice.
void TwMain::wMainactMenuPrincipalAction() {
  std::string origem = CamposEnviados.Value("ORIGEM");
  if (origem == "BOTOES") GravaCookie("MenuRapido", "0", "", 365);
  else if (origem == "MENURAPIDO") GravaCookie("MenuRapido", "1", "", 365);
  if (!origem.empty()) UsaMenuRapido = origem == "MENURAPIDO";
  MenuPrincipal();
}

// A message counts as unread when OK is 0 or null.
void TwMain::VerificaRecados() {
  RecadosNaoLidos = ContaDoUsuario(
      *this, "select count(*) as regs from TabRecad where (LkUser=:pUser) and ((OK=0) or (OK is null))", "VerificaRecados");
}

// In ModoFabricante only LkTipo 20 is counted. FINALIZADO<>1 evaluates to unknown in SQL for a
// null FINALIZADO, so such rows are not counted.
void TwMain::VerificaAtendimentos() {
  AtendimentosPendentes = ContaDoUsuario(*this,
                                         std::string("select count(*) as regs from TabAtnd1 where ") +
                                             (ModoFabricante ? "(LkTipo=20) and " : "") + "(LkUser=:pUser) and (FINALIZADO<>1)",
                                         "VerificaAtendimentos");
}

// Three layouts: the drop-down when UsaMenuRapido is set, the sectioned full grid when
// MenuCompleto is set on a non-mobile browser, and the compact grid otherwise. The notices, the
// database line and the disk line follow in all three. The two counters are queried only for users
// holding MnRecados or MnAtendListar.
void TwMain::MenuPrincipal() {
  AcaoAtual.clear();
  MontaCabecalho("Menu principal");
  auto& p = PaginaHTML;
  if (TemDireito("MnRecados")) VerificaRecados();
  if (TemDireito("MnAtendListar")) VerificaAtendimentos();

  // True when the user holds at least one of the listed rights; an empty list gives false.
  auto algum = [this](std::initializer_list<std::string_view> direitos) {
    for (auto direito : direitos)
      if (TemDireito(direito)) return true;
    return false;
  };
  // A button is enabled when it lists no right or the user holds any listed right, and
  // NivelUsuario also reaches nivelMinimo. Example: Log de acessos lists no right and asks for
  // level 2, so a level-1 user sees it disabled, while a level-2 user can press it.
  auto botoes = [&](const std::vector<BotaoGrade>& lista) {
    for (const auto& b : lista) {
      // Closes the current table row and opens the next one.
      if (b.legenda.empty()) {  // a new row
        p.push_back("</TR><TR>");
        continue;
      }
      bool habilitado = b.direitos.empty();
      for (auto direito : b.direitos) habilitado = habilitado || TemDireito(direito);
      habilitado = habilitado && NivelUsuario >= b.nivelMinimo;
      BotaoMenu(std::string(b.legenda), std::string(b.acao), !habilitado, std::string(b.origem), std::string(b.tecla),
                std::string(b.campoExtra), std::string(b.valorExtra));
    }
  };
  // Default-constructed, so its legenda is empty: this is the row-break marker.
  const BotaoGrade kNovaLinha{};

  if (UsaMenuRapido) {
    // A DIV cannot stand inside a paragraph or a FONT element, so the menu's font comes from its wrapper.
    p.push_back("<DIV STYLE=\"font-family:Arial; font-size:small; margin:1em 0\">");
    // The bar's menu attributes and the panel ids written below both come from index i+1, so the
    // two loops must walk the same list in the same order.
    p.push_back("<DIV ID=\"menuBar\" CLASS=\"menuBar\">");
    const auto& barra = BarraMenuRapido();
    for (std::size_t i = 0; i < barra.size(); ++i)
      p.push_back("<DIV CLASS=\"Bar\" menu=\"menu" + std::to_string(i + 1) + "\">" + std::string(barra[i].legenda) + "</DIV>");
    p.push_back("</DIV>");
    for (std::size_t i = 0; i < barra.size(); ++i)
      EscrevePainel(p, "menu" + std::to_string(i + 1), barra[i].classe, barra[i].itens, CaminhoScript);
    p.push_back("</DIV>");
    // The ini entry Geral/LogoMenuRapido overrides the logo. Without it, level-3 users get
    // LogoMenuRapidoCfg.jpg and other users get LogoMenuRapido1.jpg.
    std::string logo = ArquivoIni.ReadString("Geral", "LogoMenuRapido", "");
    if (logo.empty()) logo = NivelUsuario == 3 ? "/imagens/LogoMenuRapidoCfg.jpg" : "/imagens/LogoMenuRapido1.jpg";
    p.push_back("<BR><IMG SRC=\"" + pages::EscapaAtributo(logo) + "\" WIDTH=\"700\" HEIGHT=\"225\" BORDER=\"0\">");
    // Leaving the drop-down posts ORIGEM=BOTOES to /MenuPrincipal, which stores MenuRapido=0.
    p.push_back(AbreFormulario("semmenurap", "/MenuPrincipal", "desabilitar(this)") + CampoValidador +
                "<INPUT TYPE=\"HIDDEN\" NAME=\"ORIGEM\" VALUE=\"BOTOES\"><INPUT TYPE=\"submit\" VALUE=\"Botões\" CLASS=btPadrao></FORM>");
  } else if (MenuCompleto && !NavegadorMovel) {
    // BotaoMenu reads GradeCompleta to pick its class and cell layout. It is true only while this
    // branch writes buttons and is reset at the branch's end.
    GradeCompleta = true;
    bool primeira = true;
    // Each section is a bold title followed by a table of its own. When NavegadorIE is set, every
    // title after the first is preceded by a line break.
    auto secao = [&](std::string_view titulo, const std::vector<BotaoGrade>& lista) {
      p.push_back(std::string(NavegadorIE && !primeira ? "<BR>" : "") + "&nbsp<B>" + std::string(pages::kFonte2) +
                  std::string(titulo) + "</FONT></B>");
      primeira = false;
      p.push_back("<TABLE><TR>");
      botoes(lista);
      p.push_back("</TR><TR><TD>&nbsp;</TD></TR></TABLE>");
    };
    // The third positional field is origem, posted as ORIGEM to /PedeCodigo (PESQ_CLI here,
    // PESQ_FOR for suppliers).
    if (TemDireito("MnCliente"))
      secao("Cadastro de clientes", {{"Pesquisar cliente", "/PedeCodigo", "PESQ_CLI"},
                                     {"Cadastrar cliente", "/IniciaCadastroCliente"}});
    if (TemDireito("MnFornec"))
      secao("Cadastro de fornecedores", {{"Pesquisar fornecedor", "/PedeCodigo", "PESQ_FOR"},
                                         {"Cadastrar fornecedor", "/CadastrarFornec"}});
    // A section appears only with its gate right. Inside it, buttons with their own rights can
    // still be disabled, e.g. Pedido de compra without MnPedCompras.
    if (TemDireito("MnCtrlEst"))
      secao("Controle de estoque", {{"Pesquisar produto", "/PesquisarProduto"},
                                    {"Cadastrar produto", "/IncluirProduto"},
                                    {"Pedido de compra", "/PedidoCompra", {}, {}, {"MnPedCompras"}}});
    // Shown when the user holds any of the four rights. Transportadoras needs MnTransp, which does
    // not open the section, and posts CODRELAT=8 as its extra field. pesquisarPedido stays empty
    // in ModoFabricante, which enables Pesquisar pedido for everyone who sees the section.
    if (algum({"MnPv", "MnListVend", "MnOrcamento", "MnVendedor"})) {
      std::vector<std::string_view> pesquisarPedido;
      if (!ModoFabricante) pesquisarPedido = {"MnListVend"};
      secao("Vendas", {{"Iniciar venda", "/PedeCodigo", "VENDA", {}, {"MnPv"}},
                       {"Vendas não finalizadas", "/VendasNaoFinalizadas", {}, {}, {"SW_VVNF"}},
                       {"Listagem de vendas", "/ListagemVendas", {}, {}, {"MnListVend"}},
                       {"Pesquisar pedido", "/MostraSaidaEstoque", "PESQUISA", {}, pesquisarPedido},
                       kNovaLinha,
                       {"Orçamentos", "/Orcamentos", {}, {}, {"MnOrcamento"}},
                       {"Novo orçamento", "/PedeCodigo", "ORCAMENTO", {}, {"MnOrcamento"}},
                       {"Cadastro de vendedores", "/CadastroVendedores", {}, {}, {"MnVendedor"}},
                       {"Transportadoras", "/Consulta", {}, {}, {"MnTransp"}, "CODRELAT", "8"}});
    }
    if (TemDireito("MnAtendIniciar"))
      secao("Atendimento", {{"Iniciar atendimento", "/PedeCodigo", "INIC_ATND"},
                            {"Continuar atendimento", "/PedeNumAtend"},
                            {"Listar atendimentos", "/ListarAtendimentos", {}, {}, {"MnAtendListar"}},
                            {"Meus atendimentos", "/MeusAtendimentos"}});
    if (algum({"MnContasr", "MnContasp", "MnCheques", "MnContrCx"}))
      secao("Financeiro", {{"Contas a receber", "/Contasr", {}, {}, {"MnContasr"}},
                           {"Contas a pagar", "/Contasp", {}, {}, {"MnContasp"}},
                           {"Controle de cheques", "/Cheques", {}, {}, {"MnCheques"}},
                           {"Controle de caixa", "/MenuControleCaixa", {}, {}, {"MnContrCx"}}});
    // Always shown. The fourth field is the access key. Log de acessos is gated by level 2 alone.
    // Trocar usuário posts ORIGEM=ENCERRAR with an empty action. Configuração and Ajuda list no
    // right.
    std::vector<BotaoGrade> outros = {{"Funcionários", "/Funcionarios", {}, "3", {"MnFunc"}},
                                      {"Relatórios", "/MenuRelatorios", {}, "R", {"SW_REL"}},
                                      {"Enviar recado", "/EnviarRecado", {}, "2", {"MnRecados"}},
                                      {"Log de acessos", "/Log", {}, "L", {}, {}, {}, 2},
                                      kNovaLinha,
                                      {"Trocar usuário", "", "ENCERRAR", "U"},
                                      {"Configuração", "/Config", {}, "N"},
                                      {"Ajuda", "/Ajuda", {}, "H"}};
    // Only when NavegadorIE is set: a further row with the button that posts ORIGEM=MENURAPIDO,
    // which stores MenuRapido=1.
    if (NavegadorIE) outros.insert(outros.end(), {kNovaLinha, {"Menu rápido", "/MenuPrincipal", "MENURAPIDO"}});
    secao("Outros", outros);
    GradeCompleta = false;
  } else {
    // Each area is one button whose enabled state is computed once, when the list is built, from
    // the rights; the keys are the same as in the full grid.
    struct Area {
      std::string_view legenda, acao, tecla;
      bool habilitado;
      std::string_view origem = {};
    };
    std::vector<Area> areas = {
        {"Cadastro de clientes", "/MenuCadastroClientes", "C", TemDireito("MnCliente")},
        {"Controle de estoque", "/MenuEstoque", "E", TemDireito("MnCtrlEst")},
        {"Vendas", "/MenuVendas", "V", algum({"MnPv", "MnListVend"})},
        {"Atendimento", "/MenuAtendimento", "A", algum({"MnAtendIniciar", "MnAtendListar"})},
        {"Financeiro", "/MenuFinanceiro", "F", algum({"MnContasr", "MnContasp", "MnCheques", "MnContrCx"})},
        {"Fornecedores", "/MenuCadFor", "O", TemDireito("MnFornec")},
        {"Funcionários", "/Funcionarios", "3", TemDireito("MnFunc")},
        {"Relatórios", "/MenuRelatorios", "R", TemDireito("SW_REL")},
        {"Enviar recado", "/EnviarRecado", "2", TemDireito("MnRecados")},
        {"Log de acessos", "/Log", "L", NivelUsuario >= 2},
        {"Trocar usuário", "", "U", true, "ENCERRAR"},
        {"Configuração", "/Config", "N", true},
    };
    // Ajuda is left out on mobile browsers. Menu rápido appears only when NavegadorIE is set, and
    // it has no access key.
    if (!NavegadorMovel) areas.push_back({"Ajuda", "/Ajuda", "H", true});
    if (NavegadorIE) areas.push_back({"Menu rápido", "/MenuPrincipal", "", true, "MENURAPIDO"});
    p.push_back("<BR>");
    p.push_back("<table border=\"0\" cellpadding=\"4\">");
    p.push_back("<TR>");
    for (std::size_t i = 0; i < areas.size(); ++i) {
      const Area& area = areas[i];
      BotaoMenu(std::string(area.legenda), std::string(area.acao), !area.habilitado, std::string(area.origem),
                std::string(area.tecla));
      // Row breaks come on mobile after every odd index, giving two buttons a row, and on desktop
      // after Financeiro and Log de acessos. With all 14 areas on desktop that gives rows of 5, 5
      // and 4 (Trocar usuário, Configuração, Ajuda, Menu rápido).
      bool fimLinha = NavegadorMovel ? i % 2 == 1 : (area.legenda == "Financeiro" || area.legenda == "Log de acessos");
      // The i + 1 < size test keeps an empty row from being opened after the last button.
      if (fimLinha && i + 1 < areas.size()) p.push_back("</TR><TR>");
    }
    p.push_back("</TR></table>");
  }

  // A single unread message is shown in blue; more than one is shown in red with the count.
  if (RecadosNaoLidos > 0) {
    std::string aviso = RecadosNaoLidos == 1
                            ? "<FONT FACE=\"VERDANA\" SIZE=\"2\" COLOR=\"BLUE\"><B>Existe 1 recado não lido para você"
                            : "<FONT FACE=\"VERDANA\" SIZE=\"2\" COLOR=\"RED\"><B>Existem " +
                                  std::to_string(RecadosNaoLidos) + " recados não lidos para você";
    // This form posts the session field without the self-disabling onsubmit; the button's access
    // key is 1.
    p.push_back(AbreFormulario("VERRECADOS", "/VerRecados", "") + CampoValidador);
    p.push_back(aviso + "</B></FONT> &#187; <INPUT TYPE=\"submit\" VALUE=\"Ver recados\" accessKey=\"1\" "
                        "CLASS=\"submitLinkLinha\"></FORM>");
  }
  if (AtendimentosPendentes > 0) {
    std::string aviso = AtendimentosPendentes == 1 ? "Existe 1 atendimento pendente para você."
                                                   : "Existem " + std::to_string(AtendimentosPendentes) +
                                                         " atendimentos pendentes para você.";
    p.push_back("<P>" + std::string(pages::kFonteVermelha2) + "<B>" + aviso + "</B></FONT>");
    // TIPOLISTAGEM=5 is the listing kind this notice sends to /ListaDeAtendimentos.
    p.push_back(AbreFormulario("ATENDPEND", "/ListaDeAtendimentos", "desabilitar(this)") +
                "<INPUT TYPE=\"HIDDEN\" NAME=\"TIPOLISTAGEM\" VALUE=\"5\">" + CampoValidador +
                "<INPUT TYPE=\"submit\" VALUE=\"Ver atendimentos pendentes\" CLASS=\"btGrande\"></FORM></P>");
  }
  // Level-3 users see the database name, escaped, or a fixed text when Criptografado is set; on
  // mobile browsers they also see the program version.
  if (NivelUsuario == 3) {
    p.push_back("<P><FONT FACE=\"VERDANA\" SIZE=\"2\" COLOR=\"BLUE\">Banco de dados: " +
                (Criptografado ? std::string("Dados de conexão criptografados.") : pages::EscapaHTML(NomeBanco)) +
                "</FONT></P>");
    if (NavegadorMovel)
      p.push_back("<P>" + std::string(pages::kFonte1) + "Módulo TARVEX " + VersaoPrograma + "</FONT></P>");
  }
  if (ModoFabricante) {
    // Dividing bytes by 1073741824 (2^30) gives GB, printed with two decimals. Example: 4831838208
    // bytes give 4.50 GB, which is under 5, so the line is written in the red font.
    double gigas = static_cast<double>(platform::FreeDiskSpace(caminhos::PastaPrograma())) / 1073741824.0;
    char texto[32];
    std::snprintf(texto, sizeof texto, "%.2f", gigas);
    std::string linha = "Espaço livre em disco no servidor: " + std::string(texto) + " GB";
    p.push_back("<P>" + std::string(gigas < 5 ? pages::kFonteVermelha5 : pages::kFonte2) + linha + "</FONT></P>");
  }
  if (UsaMenuRapido) FocoDefinido = true;
  EnviaPagina();
}

}  // namespace tarvex
