// The route table: every action path of the module, in one place.
#include "core/TwMain.h"

namespace tarvex {
namespace {

// The access column: who may run the route (web::ActionTable::Access).
using Acesso = TwMain::Tabela::Access;
// The Public kind. Six rows use it: the login page, the login post, /StatusPedido, /Info, /hello
// and /GerarLinkWhatsApp. The login post must stay in this group, since it is the step that sets
// Validador and inserts the tabtarvex row for the new session. The login page is also where a
// posted VALIDADOR is ended on logout.
constexpr Acesso Publica{Acesso::Kind::Public};
// The Session kind, with no column and no level. Most listing and detail routes use it. So do
// /MenuVendas, /MenuAtendimento and /MenuFinanceiro, whose compact-grid buttons MenuPrincipal
// enables only with certain rights: the button's state comes from the menu, while these rows carry
// only this kind. The rows without a handler carry it too.
constexpr Acesso SoSessao{Acesso::Kind::Session};
// The Right kind, with a column and a minimum level that defaults to 0. Three rows also pass level
// 2: /AlteraDadosFor with MnFornec, /AlteraDadosProd with MnCtrlEst and /CancelaPagCartao with
// MnListVend. The columns match the rights the main menu tests, e.g. MnPedCompras for
// /PedidoCompra, SW_REL for /MenuRelatorios and MnContrCx for /MenuControleCaixa.
constexpr Acesso Direito(std::string_view coluna, int nivelMinimo = 0) {
  return {Acesso::Kind::Right, coluna, nivelMinimo};
}
// The Right kind with an empty column, so only the level is carried. It is used at level 2 for
// /Log, /LogDetalhado and /CancelarPagCart, matching the main menu, which enables Log de acessos
// only from NivelUsuario 2.
constexpr Acesso Nivel(int nivelMinimo) { return {Acesso::Kind::Right, {}, nivelMinimo}; }
// The right is decided by the module's check, written next to the action.
constexpr Acesso Verifica(TwMain::Tabela::Check check) { return {Acesso::Kind::Check, {}, 0, check}; }

}  // namespace

// Actions whose pages are not built yet are registered without a handler, so the default action answers
// them, like the paths that have no handler at all.
const TwMain::Tabela& TwMain::TabelaAcoes() {
  // Built once, on the first call, and kept for the program's life. Each row gives the action
  // name, the path, the handler (nullptr leaves the request to the default action), the access
  // rule, a label in parentheses and, optionally, a flag. The /ContinuarAtendimento row alone adds
  // one more member function. The last argument, "actLogin", names the default action, the login
  // page. Check rows hand the decision to a TwMain member; AcessoVenda alone covers seven rows,
  // /IniciarVenda through /GravarVenda plus /ImprimirOrcamento and /VendaOrcamento, so changing it
  // changes all seven.
  static const Tabela tabela(
      {
      {"actLogin", "/", &TwMain::wMainactLoginAction, Publica, " (actLoginAction)"},
      {"actLogaUsuario", "/logausuario", &TwMain::wMainactLogaUsuarioAction, Publica, " (actLogaUsuarioAction)"},
      {"actMenuPrincipal", "/MenuPrincipal", &TwMain::wMainactMenuPrincipalAction, SoSessao, " (actMenuPrincipalAction)", true},
      {"actMenuAtendimento", "/MenuAtendimento", &TwMain::wMainactMenuAtendimentoAction, SoSessao, " (actMenuAtendimentoAction)"},
      {"actMenuRelatorios", "/MenuRelatorios", &TwMain::wMainactMenuRelatoriosAction, Direito("SW_REL"), " (actMenuRelatoriosAction)", true},
      {"actMenuControleCaixa", "/MenuControleCaixa", &TwMain::wMainactMenuControleCaixaAction, Direito("MnContrCx"), " (actMenuControleCaixaAction)", true},
      {"actMenuCadastroClientes", "/MenuCadastroClientes", &TwMain::wMainactMenuCadastroClientesAction, Direito("MnCliente"), " (actMenuCadastroClientesAction)", true},
      {"actMenuVendas", "/MenuVendas", &TwMain::wMainactMenuVendasAction, SoSessao, " (actMenuVendasAction)", true},
      {"actPedeCodigo", "/PedeCodigo", &TwMain::wMainactPedeCodigoAction, Verifica(&TwMain::AcessoPedeCodigo), " (actPedeCodigoAction)", true},
      {"actIniciarAtendimento", "/IniciarAtendimento", &TwMain::wMainactIniciarAtendimentoAction, Direito("MnAtendIniciar"), " (actIniciarAtendimentoAction)"},
      {"actGravarAtendimento", "/GravarAtendimento", &TwMain::wMainactGravarAtendimentoAction, Direito("MnAtendIniciar"), " (GravarAtendimentoAction)"},
      {"actPedeNumAtend", "/PedeNumAtend", &TwMain::wMainactPedeNumAtendAction, Direito("MnAtendIniciar"), " (actPedeNumAtendAction)"},
      {"actContinuarAtendimento", "/ContinuarAtendimento", &TwMain::wMainactContinuarAtendimentoAction, Direito("MnAtendIniciar"), " (ContinuarAtendimentoAction)", false, &TwMain::NumeroAtendimentoValido},
      {"actGravarContAtendimento", "/GravarContAtendimento", &TwMain::wMainactGravarContAtendimentoAction, Direito("MnAtendIniciar"), " (actGravarContAtendimentoAction)"},
      {"actListarAtendimentos", "/ListarAtendimentos", &TwMain::wMainactListarAtendimentosAction, Direito("MnAtendListar"), " (actListarAtendimentosAction)", true},
      {"actListaDeAtendimentos", "/ListaDeAtendimentos", &TwMain::wMainactListaDeAtendimentoAction, SoSessao, " (actListaDeAtendimentosAction)", true},
      {"actPesquisarCliente", "/PesquisarCliente", &TwMain::wMainactPesquisarClienteAction, SoSessao, " (actPesquisarClienteAction)", true},
      {"actExtratoCliente", "/ExtratoCliente", &TwMain::wMainactExtratoClienteAction, SoSessao, " (actExtratoClienteAction)", true},
      {"actVendasCliente", "/VendasCliente", &TwMain::wMainactVendasClienteAction, SoSessao, " (actVendasClienteAction)", true},
      {"actConfirmaDadosCli", "/ConfirmaDadosCli", &TwMain::wMainactConfirmaDadosCliAction, Verifica(&TwMain::AcessoConfirmaDadosCli), " (actConfirmaDadosCliAction)"},
      {"actLogDetalhado", "/LogDetalhado", &TwMain::wMainLogDetalhadoAction, Nivel(2), " (LogDetalhadoAction)", true},
      {"actVerRecados", "/VerRecados", &TwMain::wMainactVerRecadosAction, Direito("MnRecados"), " (VerRecadosAction)", true},
      {"actLiberarAcessoCli", "/LiberarAcessoCli", &TwMain::wMainactLiberarAcessoCliAction, Direito("MnCliente"), " (actLiberarAcessoCliAction)"},
      {"actEnviarRecado", "/EnviarRecado", &TwMain::wMainactEnviarRecadoAction, Direito("MnRecados"), " (EnviarRecadoAction)"},
      {"actGravarRecado", "/GravarRecado", &TwMain::wMainactGravarRecadoAction, Direito("MnRecados"), " (GravarRecadoAction)"},
      {"actListagemVendas", "/ListagemVendas", &TwMain::wMainactListagemVendasAction, Direito("MnListVend"), " (actListagemVendasAction)", true},
      {"actManutencao", "/Manutencao", nullptr, SoSessao, " (actManutencaoAction)"},  // no handler: the default action answers
      {"actApagarArqTmp", "/ApagarArqTmp", nullptr, SoSessao, " (actApagarArqTmpAction)"},  // no handler: the default action answers
      {"actMostraRecado", "/MostraRecado", &TwMain::wMainactMostraRecadoAction, Direito("MnRecados"), " (actMostraRecadoAction)"},
      {"actResponderRecado", "/ResponderRecado", &TwMain::wMainactResponderRecadoAction, Direito("MnRecados"), " (actResponderRecadoAction)"},
      {"actRecadoLido", "/RecadoLido", &TwMain::wMainactRecadoLidoAction, Direito("MnRecados"), " (actRecadoLidoAction)"},
      {"actGravarCampo", "/GravarCampo", &TwMain::wMainactGravarCampoAction, Verifica(&TwMain::AcessoGravarCampo), " (actGravarCampoAction)"},
      {"actApagarRegistro", "/ApagarRegistro", &TwMain::wMainactApagarRegistroAction, Verifica(&TwMain::AcessoApagarRegistro), " (actApagarRegistroAction)"},
      {"actAtendimentosCliente", "/AtendimentosCliente", &TwMain::wMainactAtendimentosClienteAction, SoSessao, " (actAtendimentosClienteAction)", true},
      {"actAtendDetalhado", "/AtendDetalhado", &TwMain::wMainactAtendDetalhadoAction, SoSessao, " (actAtendDetalhadoAction)", true},
      {"actMeusAtendimentos", "/MeusAtendimentos", &TwMain::wMainactMeusAtendimentosAction, SoSessao, " (actMeusAtendimentos)", true},
      {"actCaixaSaldo", "/CaixaSaldo", &TwMain::wMainactCaixaSaldoAction, Direito("MnContrCx"), " (actCaixaSaldoAction)"},
      {"actCaixa", "/Caixa", &TwMain::wMainactCaixaAction, Direito("MnContrCx"), " (actCaixaAction)", true},
      {"actRAP1", "/RAP1", &TwMain::wMainactRAP1Action, SoSessao, " (actRAP1Action)", true},
      {"actCadastrarNovoCliente", "/CadastrarNovoCliente", &TwMain::wMainactCadastrarNovoClienteAction, SoSessao, " (ctCadastrarNovoCliente)"},
      {"actGravarCadastroNovoCliente", "/GravarCadastroNovoCliente", &TwMain::wMainactGravarCadastroNovoClienteAction, Direito("MnCliente"), " (actGravarCadastroNovoClienteAction)"},
      {"actIniciaCadastroCliente", "/IniciaCadastroCliente", &TwMain::wMainactIniciaCadastroClienteAction, Direito("MnCliente"), " (actIniciaCadastroClienteAction)"},
      {"actExtratoDetalhadoCRV", "/ExtratoDetalhadoCRV", &TwMain::wMainactExtratoDetalhadoCRVAction, SoSessao, " (actExtratoDetalhadoCRVAction)", true},
      {"actConsulta", "/Consulta", &TwMain::wMainactConsultaAction, Verifica(&TwMain::AcessoConsulta), " (actConsultaAction)", true},
      {"actIniciarVenda", "/IniciarVenda", &TwMain::wMainactIniciarVendaAction, Verifica(&TwMain::AcessoVenda), " (actIniciarVendaAction)"},
      {"actSelecionarProdutos", "/SelecionarProdutos", &TwMain::wMainactSelecionarProdutosAction, Verifica(&TwMain::AcessoVenda), " (actSelecionarProdutosAction)"},
      {"actProdutosVendidos", "/ProdutosVendidos", &TwMain::wMainactProdutosVendidosAction, Verifica(&TwMain::AcessoVenda), " (actProdutosVendidosAction)"},
      {"actFinalizarVenda", "/FinalizarVenda", &TwMain::wMainactFinalizarVendaAction, Verifica(&TwMain::AcessoVenda), " (actFinalizarVendaAction)"},
      {"actGravarVenda", "/GravarVenda", &TwMain::wMainactGravarVendaAction, Verifica(&TwMain::AcessoVenda), " (actGravarVendaAction)"},
      {"actVendasNaoFinalizadas", "/VendasNaoFinalizadas", &TwMain::wMainactVendasNaoFinalizadasAction, Direito("SW_VVNF"), " (actVendasNaoFinalizadasAction)"},
      {"actLog", "/Log", &TwMain::wMainactLogAction, Nivel(2), " (actLogAction)", true},
      {"actMenuEstoque", "/MenuEstoque", &TwMain::wMainactMenuEstoqueAction, Direito("MnCtrlEst"), " (actMenuEstoqueAction)", true},
      {"actPesquisarProduto", "/PesquisarProduto", &TwMain::wMainactPesquisarProdutoAction, Direito("MnCtrlEst"), " (actPesquisarProdutoAction)", true},
      {"actMostraSaidaEstoque", "/MostraSaidaEstoque", &TwMain::wMainactMostraSaidaEstoqueAction, Verifica(&TwMain::AcessoMostraSaidaEstoque), " (actMostraSaidaEstoqueAction)"},
      {"actImprimirOrcamento", "/ImprimirOrcamento", &TwMain::wMainactImprimirOrcamentoAction, Verifica(&TwMain::AcessoVenda), " (actImprimirOrcamentoAction)"},
      {"actAlteraDadosCli", "/AlteraDadosCli", &TwMain::wMainactAlteraDadosCliAction, Direito("CliAltera"), " (actAlteraDadosCliAction)"},
      {"actVerOBS", "/VerOBS", &TwMain::wMainactVerOBSAction, SoSessao, " (actVerOBSAction)", true},
      {"actOrcamentos", "/Orcamentos", &TwMain::wMainactOrcamentosAction, Direito("MnOrcamento"), " (actOrcamentosAction)"},
      {"actOrcamentoVenda", "/OrcamentoVenda", &TwMain::wMainactOrcamentoVendaAction, Direito("MnOrcamento"), " (actOrcamentoVendaAction)"},
      {"teste", "/teste", nullptr, SoSessao, " (testeAction)"},  // no handler: the default action answers
      {"actVendaOrcamento", "/VendaOrcamento", &TwMain::wMainactVendaOrcamentoAction, Verifica(&TwMain::AcessoVenda), " (actVendaOrcamentoAction)"},
      {"actPesquisarFornecedor", "/PesquisarFornecedor", &TwMain::wMainactPesquisarFornecedorAction, Direito("MnFornec"), " (actPesquisarFornecedorAction)", true},
      {"actConfig", "/Config", &TwMain::wMainactConfigAction, SoSessao, " (actConfigAction)"},
      {"actPedidoCompra", "/PedidoCompra", &TwMain::wMainactPedidoCompraAction, Direito("MnPedCompras"), " (actPedidoCompraAction)"},
      {"actImprimirPedidoCompra", "/ImprimirPedidoCompra", &TwMain::wMainactImprimirPedidoCompraAction, Direito("MnPedCompras"), " (actImprimirPedidoCompraAction)"},
      {"actStatusPedido", "/StatusPedido", &TwMain::wMainactStatusPedidoAction, Publica, " (actStatusPedidoAction)", true},
      {"actMenuFinanceiro", "/MenuFinanceiro", &TwMain::wMainactMenuFinanceiroAction, SoSessao, " (actMenuFinanceiroAction)", true},
      {"actCheques", "/Cheques", &TwMain::wMainactChequesAction, Verifica(&TwMain::AcessoCheques), " (actChequesAction)"},
      {"actCaixaLanc", "/CaixaLanc", &TwMain::wMainactCaixaLancAction, Direito("MnContrCx"), " (actCaixaLancAction)"},
      {"actContasp", "/Contasp", &TwMain::wMainactContaspAction, Direito("MnContasp"), " (actContaspAction)"},
      {"actContaspInc", "/ContaspInc", &TwMain::wMainactContaspIncAction, Direito("MnContasp"), " (actContaspInc)"},
      {"actAltSenha", "/AltSenha", &TwMain::wMainactAltSenhaAction, SoSessao, " (actAltSenha)"},
      {"actIncluirOrcamento", "/IncluirOrcamento", &TwMain::wMainactIncluirOrcamentoAction, Direito("MnOrcamento"), " (actIncluirOrcamentoAction)"},
      {"actImprimirOrcamentoZUN", "/ImprimirOrcamentoZUN", &TwMain::wMainactImprimirOrcamentoZUNAction, Direito("MnOrcamento"), " (actImprimirOrcamentoZUNAction)"},
      {"actEnviarOrcamento", "/EnviarOrcamento", &TwMain::wMainactEnviarOrcamentoAction, Direito("MnOrcamento"), " (actEnviarOrcamentoAction)"},
      {"actCadastroVendedores", "/CadastroVendedores", &TwMain::wMainactCadastroVendedoresAction, Direito("MnVendedor"), " (actCadastroVendedores)"},
      {"actAlteraDadosFor", "/AlteraDadosFor", &TwMain::wMainactAlteraDadosForAction, Direito("MnFornec", 2), " (actAlteraDadosForAction)"},
      {"actmenuCadFor", "/MenuCadFor", &TwMain::wMainactmenuCadForAction, Direito("MnFornec"), " (actmenuCadForAction)", true},
      {"actCadastrarFornec", "/CadastrarFornec", &TwMain::wMainactCadastrarFornecAction, Direito("MnFornec"), " (actCadastrarFornecAction)"},
      {"actFixas", "/Fixas", &TwMain::wMainactFixasAction, Verifica(&TwMain::AcessoFixas), " (actFixasAction)"},
      {"actQuitarCR", "/QuitarCR", &TwMain::wMainactQuitarCRAction, Direito("CrQuitar"), " (actQuitarCR)"},
      {"actAjuda", "/Ajuda", &TwMain::wMainactAjudaAction, SoSessao, " (actAjudaAction)", true},
      {"actBoleto", "/Boleto", &TwMain::wMainactBoletoAction, Direito("CrImpBoleto"), " (actBoletoAction)"},
      // The listing stores its amounts due in one statement of its own; the alteration begins the transaction.
      {"actContasR", "/Contasr", &TwMain::wMainactContasRAction, Direito("MnContasr"), " (actContasRAction)", true},
      {"actFuncionarios", "/Funcionarios", &TwMain::wMainactFuncionariosAction, Direito("MnFunc"), " (actFuncionariosAction)"},
      {"actCVCartao", "/CVCartao", &TwMain::wMainactCVCartaoAction, SoSessao, " (actCVCartaoAction)"},
      {"actContasRecebidas", "/ContasRecebidas", &TwMain::wMainactContasRecebidasAction, Direito("MnRecebidas"), " (actContasRecebidasAction)", true},
      {"actCaixaAlterarLanc", "/CaixaAlterarLanc", &TwMain::wMainactCaixaAlterarLancAction, Direito("MnContrCx"), " (actCaixaAlterarLancAction)"},
      {"actChequesCliente", "/ChequesCliente", &TwMain::wMainactChequesClienteAction, SoSessao, " (actChequesClienteAction)", true},
      {"actIncluirProduto", "/IncluirProduto", &TwMain::wMainactIncluirProdutoAction, Verifica(&TwMain::AcessoIncluirProduto), " (actIncluirProdutoAction)"},
      {"actAlteraDadosProd", "/AlteraDadosProd", &TwMain::wMainactAlteraDadosProdAction, Direito("MnCtrlEst", 2), " (actAlteraDadosProdAction)"},
      {"actInfo", "/Info", &TwMain::wMainactInfoAction, Publica, " (actInfoAction)", true},
      {"actNovoCampo", "/novocampo", nullptr, SoSessao, " (actNovoCampoAction)"},  // no handler: the default action answers
      {"actEnviarBoletos", "/EnviarBoletos", &TwMain::wMainactEnviarBoletosAction, Direito("CrImpBoleto"), " (actEnviarBoletosAction)"},
      {"actHello", "/hello", &TwMain::wMainactHelloAction, Publica, " (actHelloAction)", true},
      {"actCancelarPagCart", "/CancelarPagCart", &TwMain::wMainactCancelarPagCartAction, Nivel(2), " (actCancelarPagCartAction)"},
      {"actVendasPagCartao", "/VendasPagCartao", &TwMain::wMainactVendasPagCartaoAction, SoSessao, " (actVendasPagCartaoAction)", true},
      {"actCancelaPagCartao", "/CancelaPagCartao", &TwMain::wMainactCancelaPagCartaoAction, Direito("MnListVend", 2), " (actCancelaPagCartaoAction)"},
      {"GerarLinkWhatsApp", "/GerarLinkWhatsApp", &TwMain::wMainGerarLinkWhatsAppAction, Publica, " (wMainGerarLinkWhatsAppAction)", true},
      },
      "actLogin");
  // Returned by reference, so every caller receives the same table object.
  return tabela;
}

}  // namespace tarvex
