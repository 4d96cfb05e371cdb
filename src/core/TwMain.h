// The web module: one object per request holding the module state, the life-cycle events and the actions.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ZUNINI.h"
#include "db/Conexao.h"
#include "db/Query.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "web/ActionTable.h"
#include "web/Request.h"
#include "web/Response.h"

namespace tarvex {

namespace boleto {
struct Boleto;
}

// What a sale's payment method is: one of the fixed methods, by their ids, or another method of the table.
enum class TipoPagamento { Dinheiro, Cheque, CartaoCredito, CartaoDebito, APrazo, Cobranca, Pix, Troca, Outro };
// Paid in instalments, as receivables: bank collection (with slips) or "A prazo".
constexpr bool Parcelado(TipoPagamento tipo) {
  return tipo == TipoPagamento::Cobranca || tipo == TipoPagamento::APrazo;
}

// The maker's registration number (CNPJ, 14 digits): with the company name it turns on vendor mode, and it is the
// key of the maker's PIX code. A setting of the environment.
std::string CNPJFabricante();

// What the process knows of itself before the request: where its executable lives.
struct Instalacao {
  std::filesystem::path executavel;  // the CGI program; its file name ends the script path
};

// The content type of every page.
inline constexpr const char* kTipoPaginaHTML = "text/html; charset=\"UTF-8\"";

class TwMain {
 public:
  // Serves one request from start to end: create, before dispatch, the action, after dispatch (or the
  // exception event), destroy.
  // A long listing of a reading route is sent to `saida` as it is written (TwMain::EnviaAoEscrever); the answer
  // returned is then the rest of it. Without `saida` every page is returned whole.
  static web::Response Executar(const web::Request& request, const Instalacao& instalacao,
                                std::ostream* saida = nullptr);

  TwMain(const web::Request& request, const Instalacao& instalacao,
         std::ostream* saida = nullptr);  // the create event
  TwMain(web::Request&&, const Instalacao&) = delete;                   // the module keeps a reference to its request
  ~TwMain();                                                           // the destroy event
  TwMain(const TwMain&) = delete;
  TwMain& operator=(const TwMain&) = delete;

  // Runs before dispatch, the action of the request's path in its error frame and after dispatch. A route
  // that is not public runs only with a valid session and the access its row of the route table asks for; a
  // request whose start failed runs no action.
  web::Response Despachar();

  using Tabela = web::ActionTable<TwMain>;
  static const Tabela& TabelaAcoes();

  // --- Start of a request -------------------------------------------------------------------------
  void Inicializar();
  void Conectar();
  bool ServidorHospedado() const;

  // --- Dispatch events ----------------------------------------------------------------------------
  void WebModuleBeforeDispatch();
  void WebModuleAfterDispatch();
  void WebModuleException(const std::string& mensagem);
  void adValidador();
  bool IPInternet(const std::string& ip = {}) const;

  // --- Errors and logs ----------------------------------------------------------------------------
  void GravaLogExecucao(const std::string& texto);
  // One line in the error text file; a file that cannot be written goes to the trace log and stops nothing.
  void GravaErroTexto(const std::string& texto);
  // Appends the date and time and `linha` to a log file of the program; a file that cannot be written is reported
  // in the error file and stops nothing.
  void GravaLinhaLog(const std::filesystem::path& arquivo, const std::string& linha);
  // With `desfazTransacao` false the error is written without rolling the request's transaction back.
  void GravaErro(const std::string& msgErro, bool exibeErro, bool desfazTransacao = true);
  void DescreveQuery(db::Query& query);
  void GravaErroHTML();
  // A refused session token: one short line in the error text file at its address's first refusal of the day and at
  // every tenfold count, never the error report.
  void AnotaTokenRecusado();
  void ContaTokenRecusado();
  void ApagaPastasTemp(bool comAviso);
  void ApagaPastas(const std::filesystem::path& pasta, bool comAviso);

  // --- Session, rights and menus -----------------------------------------------------------------
  // A new session token: 30 digits from "0" to "8" from the system's secure random source.
  static std::string NovoValidador();
  std::string Validar(const std::string& validador);
  // The longest a session lives after its login, whatever its activity: TARVEX_DURACAO_SESSAO hours (1 to 24, 12
  // when unset or out of bounds), in seconds.
  static long long DuracaoMaximaSessao();
  // The databases the multi-database login offers and accepts.
  std::vector<std::string> BancosDoServidor();
  // A column the program adds to the session table, added when missing; false when the table lacks it and it
  // could not be added (a database login without the right to alter tables), written to the error file: the
  // session then goes without what the column keeps.
  bool GaranteColunaSessao(std::string_view coluna, std::string_view tipo);
  // False, with the refusal as the response, when the database server is older than the program supports.
  bool ServidorAtendeVersao();
  // On SQL Server, the sizes of the database's text columns read from its catalogue into the installation's file
  // that later requests check their texts against; a catalogue that cannot be read leaves the file as it was and is
  // written to the error file.
  void AtualizaTamanhosColunas();
  bool AbreSessao(const std::string& validador);
  // Runs `abre(comDataFim)`, which opens a query on the session table, with the DataFim column; again without it
  // (and false) when the table lacks it.
  bool AbreComDataFim(const std::function<void(bool)>& abre);
  // Runs `passo`, a statement on a column the login adds to the session table; false when it failed because the
  // table lacks the column (the login could not add it). Other failures go on.
  bool NaColunaSessao(std::string_view coluna, const std::function<void()>& passo);
  // Validar with the posted token; on refusal the response is the refusal and false returns.
  bool SessaoValida();
  // The page that sends a request without a session to the entry address, under the red `aviso`.
  std::string PaginaEntrada(std::string_view aviso) const;
  // False, with the refusal (405) as the response, when a route that writes is asked by anything but a post.
  bool MetodoAceito();
  // The request asks to end its session (the login page's logout).
  bool PedeEncerramento() const;
  // The page belongs to a session: a route behind the session gate, or the first page after the login.
  bool PaginaDeSessao() const;
  // Ends the session of `validador` (its token is refused from then on) and deletes the slips it made.
  void EncerraSessao(const std::string& validador);
  // Deletes the slip folders of sessions that ended without deleting them (by inactivity); any request does it.
  void ApagaBoletosDeSessoesEncerradas();
  bool SessaoEncerrada(std::int64_t sessao);
  // The request's line of the session history: the first call's text, kept until the request's work is committed.
  void GravaLog(const std::string& validador, const std::string& txt);
  // Appends the kept line. Inside a transaction it goes with the work it tells of, committed or undone with it; a
  // line the server refuses goes to the error file and undoes nothing. Without one (a reading route) it is written on
  // its own, and a lock not had in time drops it to the error file.
  void GravaHistorico();
  // The user's right column, from the login's user row right after login, else from the session query.
  bool TemDireito(std::string_view coluna);
  // The right, when given, and a minimum level of the session's user (the dispatcher checked the session);
  // on refusal the response is the refusal and false returns.
  bool AcessoPermitido(std::string_view direito = {}, int nivelMinimo = 0);
  // The access column of the request's route, after its session check; on refusal the response is the refusal
  // and false returns.
  bool AcessoRota();
  // A test of rights, refused like a missing right.
  bool AcessoPermitidoSe(const std::function<bool()>& permitido);
  bool ClienteTemDebito(const std::string& lkCliente);
  // A supervisor's password authorised this session's sale to the debtor `lkCliente`: kept in the session row, so
  // the recording of the sale can check it (the customer key of the later pages is a posted field).
  void AutorizaVendaDevedor(std::int64_t lkCliente);
  // The customer owes nothing, or this session was authorised to sell to him.
  bool VendaDevedorAutorizada(std::int64_t lkCliente);
  // The outcome of a password check under the throttle (Tentativas.cpp).
  enum class Senha { Aceita, Recusada, Bloqueada };
  // Runs the password check `confere` (of the kind `verificacao`, for the user name `nome`) unless the name or the
  // client's address is locked by its recent failures; a failure is recorded for the access log. Bloqueada: the
  // check did not run, and TextoBloqueio says until when.
  Senha ConfereSenha(std::string_view verificacao, const std::string& nome, const std::function<bool()>& confere);
  // The refusal of a password check: the lock's text, or the check's own `recusa`.
  std::string RecusaDeSenha(Senha resultado, std::string_view recusa) const;
  // A supervisor's password that authorises a sale to a debtor: exactly one active user has it (compared in upper
  // case) and that user has the right PVLibDev. Throttled as the session's user.
  Senha AutorizaDevedor(const std::string& senha);
  // A password that authorises selling a product into negative stock: the first active user that has it (compared in
  // upper case) is of level 2 or 3. Throttled as the session's user.
  Senha AutorizaEstoqueNegativo(const std::string& senha);
  // A customer whose salesperson is not the user's, when the settings keep salespeople to their own customers.
  bool ClienteDeOutroVendedor(int lkVendedor) const;
  // The message that keeps this user from selling to a customer of salesperson `lkVendedor`, if any: the
  // setting above, or the right SW_VSCP (a salesperson who sells to his own customers only).
  std::optional<std::string> RecusaVendedor(int lkVendedor);
  // A right that also counts as granted when the user table has no such column.
  bool DireitoOuSemColuna(std::string_view coluna);
  static bool LojaVirtualInstalada();
  // A response cookie that lives `dias` days from now.
  void GravaCookie(const std::string& nome, const std::string& valor, const std::string& caminho, int dias);
  void MenuPrincipal();
  void VerificaRecados();
  void VerificaAtendimentos();
  void BotaoMenu(const std::string& legenda, const std::string& acao, bool desabilitado, const std::string& origem = {},
                 const std::string& tecla = {}, const std::string& campoExtra = {}, const std::string& valorExtra = {});

  // --- Page frame ---------------------------------------------------------------------------------
  std::string MontaCabecalho(const std::string& titulo, bool comSomenteNumeros = false, bool comEfeitoLinha = false);
  void EstiloPagina();
  void EstiloMenu(const std::string& largura);
  void BotaoMenuPrincipal(bool naCelula, bool fechaFormAntes, bool celulaEnvolveForm, const std::string& classe);
  std::string PaginaErro(const std::string& mensagem);
  void JSMenuRapido();
  void BotaoFormulario(const std::string& nomeForm, const std::string& legenda, const std::string& acao, bool naCelula,
                       bool fechaFormAntes);
  void BotaoVoltar(bool celulaEnvolveForm);
  // A tight table of one row: the "Voltar" and "Menu principal" buttons.
  void BotoesVoltarMenu();
  // Refusals: the whole response is the message in large red type with the "Voltar" link; the same appended to
  // the page buffer; or an alert that steps back.
  void Recusa(const std::string& mensagem);
  void RecusaNaPagina(const std::string& mensagem);
  void RecusaAlerta(std::string_view mensagem);
  // A period date posted that is no date is refused in the words of the period form's check; false then.
  bool PeriodoLegivel();
  // The page buffer's text, every line followed by CR LF.
  std::string TextoPagina() const;
  // The response content becomes the page buffer's text.
  void EnviaPagina();
  // A listing of every row of a period or a search: from here, on a reading route, the page goes to the web server
  // as it is written: its headers and its text so far now, each block of lines as it fills, the rest at the end.
  // An error met after this is told at the end of what was sent, under the status already sent. A writing route,
  // whose commit decides what its page may show, keeps its page whole.
  void EnviaAoEscrever();
  // A listing's line appended to the page buffer (pages::AnexaLinha); while the page is sent as it is written,
  // the blocks it fills go out.
  void AnexaLinhaListagem(std::string_view linha);

  // --- Page toolkit -------------------------------------------------------------------------------
  using ParametrosSQL = std::vector<std::pair<std::string, db::Value>>;
  std::string MontaSelect(const std::string& sql, const std::string& colunaValor, const std::string& colunaLegenda,
                          const std::string& nomeCampo, const std::string& valorSelecionado, bool somenteLeitura,
                          bool comTodos, const ParametrosSQL& parametros = {});
  void MontaOpcao(const std::string& valor, const std::string& legenda, const std::string& valorSelecionado);
  void SelectUF(const std::string& uf);
  void SeletorPagina(db::Query& consulta, int paginaAtual);
  // The page selector of a result of `registros` rows counted in SQL: the select `campo` of the form `formulario`.
  void SeletorPagina(std::int64_t registros, int paginaAtual, std::string_view campo = "PAGINA",
                     std::string_view formulario = "GOPAGE");
  // The form GOPAGE posting to `acao` with the request's fields and the page selector of `registros` rows.
  void FormSeletorPagina(const std::string& acao, std::int64_t registros, int paginaAtual);
  void RepassaCampos(const std::string& excluido1, const std::string& excluido2);
  void FormPeriodo(const std::string& tipoFiltro, const std::string& acao, bool comValidacao,
                   const std::string& condicaoExtra, const std::string& nomeCampo, const std::string& valorFixo);
  void CamposData();
  void BotoesPeriodo();
  void LinhaTabela(const std::string& rotulo, const db::Field& campo);
  // A listing of more than 30 rows is paged unless NAOPAGINAR was posted; the page is PAGINA, 1 when empty.
  bool Paginar(int registros) const;
  int PaginaAtual() const;
  // The page a listing's selector `campo` asks for: 1 when empty, at least 1 and at most INT_MAX.
  int PaginaPedida(std::string_view campo) const;
  // Client-side scripts appended to the page buffer.
  void JSFocarPrimeiro(bool comTag, bool chamar, const std::string& formulario);
  void JSFocar(const std::string& formulario, const std::string& campo, bool comTag, bool chamar, bool selecionar);
  void JSAlerta(const std::string& texto, bool comTag);
  void JSValidaSenha();
  void JSValidarCampos();
  void JSValidaCampo(const std::string& campo, const std::string& tipo, const std::string& mensagem, bool desabilita,
                     bool comTag);
  void JSValidaContato();
  void JSEmailCheck(bool comTag, bool desabilita);
  void JSPergunta(const std::string& pergunta, const std::string& nome, bool comTag);
  void JSIsDate(const std::string& anoMinimo);
  void JSMascaraData(bool comTag, int campos, const std::string& anoMinimo);
  void JSValidaPeriodo();
  void JSCampoObrigatorio(const std::string& campo, const std::string& mensagem, bool primeiro);
  void JSPedeTexto(const std::string& pergunta, const std::string& campo, bool desabilita,
                   const std::string& respostaPadrao);
  // A table cell holding a form of one submit button (class btPadrao) posting to CaminhoScript + `acao`: the
  // session field, the hidden inputs `ocultos` (built with pages::CampoOculto) and the button.
  struct FormularioBotao {
    std::string nome, acao, ocultos, legenda;
    std::string tecla = {}, nomeBotao = {};  // accessKey and name of the button, when given
    bool desabilitado = false;
    std::string aoEnviar = "return desabilitar(this)";
    std::string classe = "btPadrao";
    bool novaJanela = false;  // the answer opens in a new window
  };
  std::string FormBotao(const FormularioBotao& formulario) const;
  // The previous, next and all buttons of a record card that browses its search, and the number of matches.
  struct NavegacaoCartao {
    std::string acao, campoMostrar, pesquisa;  // pesquisa: the hidden fields that repeat the search
    std::string nomeAnterior, nomeProximo, legendaAnterior, legendaProximo;
    std::string teclaAnterior = {}, teclaProximo = {}, teclaTodos = {};
    std::string contagem;  // the caption before the number of matches
  };
  // `anterior` and `proximo` are the neighbours' keys, empty at either end.
  void BotoesNavegacao(const NavegacaoCartao& n, const std::string& anterior, const std::string& proximo,
                       std::int64_t total);
  // An image button that submits its form; `dica` is the picture's tip, none when empty.
  std::string BotaoImagem(const std::string& imagem, const std::string& dica) const;
  // A centred table cell holding only an image button, which submits the form around its row.
  std::string CelulaBotaoImagem(const std::string& imagem, const std::string& dica) const;
  // A centred table cell holding a form of one image button posting the session and the hidden inputs
  // `ocultos` to `acao`; `dica` is the picture's tip.
  std::string CelulaImagem(const std::string& nome, const std::string& acao, const std::string& aoEnviar,
                           const std::string& ocultos, const std::string& imagem, const std::string& dica,
                           bool novaJanela = false) const;
  // CelulaImagem's text before and after its hidden inputs, to write many cells that differ only in them.
  struct MolduraCelula {
    std::string antes, depois;
  };
  MolduraCelula MolduraCelulaImagem(const std::string& nome, const std::string& acao, const std::string& aoEnviar,
                                    const std::string& imagem, const std::string& dica, bool novaJanela = false) const;
  // The opening of a POST form to CaminhoScript + `acao`; `aoEnviar` is the submit handler, none when empty.
  // With `novaJanela` the answer opens in a new window (AlvoLink).
  std::string AbreFormulario(const std::string& nome, const std::string& acao, const std::string& aoEnviar,
                             bool novaJanela = false) const;

  // --- Shared services ----------------------------------------------------------------------------
  // Appends "coluna=:parameter," to the query's SQL and binds the request field's value, when it has one.
  void AdicionaCampoSQL(const std::string& campoForm, const std::string& coluna, const std::string& tipoCampo,
                        db::Query& consulta);
  std::string PesquisaCidadeIBGE(const std::string& cidade, const std::string& uf);
  // Sends one message outside the request's transaction: the work so far and its history line are committed first.
  // `anota`, what records the sending (an order's note, a call's NAEE), runs after a message that went out in a
  // transaction of its own that waits without end (db::Conexao::Insiste). A message sent is kept in
  // FeitoForaDoBanco for the page of a request that ends busy, lost or in error after it; an error met after the
  // sending is passed on.
  bool EnviaEmail(const std::string& nomeRemetente, const std::string& emailRemetente, const std::string& senha,
                  const std::string& servidorSMTP, const std::string& destinatario, const std::string& assunto,
                  const std::string& corpo, bool silencioso, const std::vector<std::string>& anexos = {},
                  const std::function<void()>& anota = {});
  void CabecalhoEmail();
  std::string ImagemQRCode(const std::string& texto, const std::string& nomeArquivo, int largura, int altura);
  std::string LinkWhatsApp(const std::string& telefone, const std::string& mensagem, bool comTexto);
  std::string LinkConsultaCNPJ(const std::string& cnpj);
  // "major.minor.release" of a file's version block, or "Erro ao recuperar versão.".
  std::string VersaoArquivo(const std::string& arquivo);
  // Adds the signed amount to the cash box's stored balance by one relative update; a box id that is not an
  // integer only sets the alert "O saldo do caixa não foi atualizado.".
  void AtualizaSaldoCaixa(const std::string& lkCaixa, Currency valor);
  // The amount due of the open instalment on the current row of `conta` on `dataRef`; with `consultaGravar` the
  // amount and the partial payments are stored in the row when they changed or a waiver was used (and the
  // waiver with them). `consultaAux` sums the partial payments.
  Currency ValorAtualizado(const db::Query& conta, db::Query& consultaAux, db::Query* consultaGravar, Date dataRef,
                           bool semJuros, bool semTaxa);
  // SQLCaixas becomes the query of the active cash boxes, for MontaSelect (value Controle, caption Descricao).
  void SQLCaixasAtivos();

  // --- Bank slips ---------------------------------------------------------------------------------
  // The PDF of the open instalment `controle` in the session's folder of the slips folder, numbered from its bank
  // when it has no number; its path under the slips folder ("<session>/boleto-...pdf"), or "" with the reason in
  // ErroInicializacao (nothing is then written).
  std::string GerarBoleto(std::int64_t controle);
  // The slip's beneficiary from the bank row on the current row of `bancos` and the settings; false with the
  // reason in ErroInicializacao when the bank's layout cannot serve it.
  bool ConfiguraACBrBoleto(boleto::Boleto& cobranca, db::Query& bancos);
  // Deletes the files of `pasta` matching `mascara` that are older than `idadeMinima`, noting it in the trace log.
  void ApagaArquivos(const std::filesystem::path& pasta, const std::string& mascara, std::chrono::seconds idadeMinima);
  // The slips of every session older than `idadeMinima`, and the folders they leave empty.
  void ApagaBoletosAntigos(std::chrono::seconds idadeMinima);
  // The folder of the slips that the session row `sessao` makes, under the slips folder.
  std::filesystem::path PastaBoletosSessao(std::int64_t sessao) const;
  std::string PrefixoPastaSessao() const;

  // --- Customers ----------------------------------------------------------------------------------
  // qryTmp gets the customer query of the posted search fields; false, with the response set, when none
  // was posted or the column searched is not one the search form offers.
  bool PreparaSQLPesqCli();
  // The pick list of the customers of the posted search (the chosen column counting only `comCampoTexto`), 30
  // rows to a page; each row posts `origem` and its key to `acao`.
  void ListaSelecaoCliente(const std::string& origem, const std::string& acao, bool comCampoTexto);
  // Appends the debtor authorisation form, which posts the password and every request field to "/" + `destino`.
  void adPedeSenhaCliDevedor(const std::string& controle, const std::string& destino);
  // Tag event of the confirmation page; the customer is the current row of qryTmp.
  std::string pgpConfirmaDadosCliHTMLTag(std::string_view tag);

  // --- Sale: the pending cart and the payment methods ---------------------------------------------
  // A right of the pages of a customer's cart: MnPv starts a sale, MnOrcamento concludes one from a quote and
  // SW_VVNF from the unfinished sales; on refusal the response is the refusal and false returns.
  bool AcessoVenda();
  // The posted CONTROLECLIENTE's row of TABCLI into `cliente`, and the sale's customer in Venda (with the
  // fixed-price percentage of its type, PercentualPrecoFixo); false, with the refusal as the response, when the
  // key is not a number or not found (`naoLocalizado`, the sale's own text when empty) or when the salesperson
  // rules keep the customer from the user.
  bool ClienteVenda(db::Query& cliente, std::string_view naoLocalizado = {});
  // Loads the cart of a customer (every cart line of every customer without one) into `consulta`, applying a
  // new total posted for the whole sale first, and returns the number of lines.
  int ConsultaPedidoCliente(db::Query& consulta, std::optional<std::int64_t> lkCliente);
  // The cart loaded by ConsultaPedidoCliente: its totals (`resumo`) or the editable grid whose lines post to
  // `caminho`.
  void MostrarPedidoCliente(db::Query& consulta, bool resumo, const std::string& caminho);
  // True when the unit value may NOT be changed; sets PercentualPrecoFixo and PodeDescontoValor.
  bool PodeAlterarPreco(const std::string& tipoCliente);
  // True when the product may be sold for the unit value; otherwise the reason is in MensagemAlerta or AvisoVenda.
  bool VerificaPrecoMinimo(const std::string& produto, Currency precoVenda, Currency valor);
  // The hidden fields of the sale's context that every sale form re-posts (the session field not included);
  // without VENDEDORVENDA and PAGAMENTO when the form sets them itself.
  std::string CamposVenda(bool comVendedorPagamento = true) const;
  // The script function FormataValor(num): the number at the configured decimals, all of them shown, with a
  // decimal comma ("76,10"); and EscalaValor, 10 to the configured decimals, the unit scripts count amounts in.
  void JSFormataValor();
  // The ids of the fixed payment methods; "Troca" and "PIX" are added, or marked fixed, when missing.
  void PegaLkReceb();
  // The table row "Forma de pagamento" with the select PAGAMENTO of every method but "Troca".
  void adFormaPagamento(bool fechaTabela);

  // --- Actions ------------------------------------------------------------------------------------
  // The rights the route table leaves to a check of the request, each next to its action (the access column,
  // web::ActionTable::Access): run after the session check and before the action; on refusal the response is the
  // refusal and false returns.
  bool AcessoPedeCodigo();
  bool AcessoConfirmaDadosCli();
  bool AcessoGravarCampo();
  bool AcessoApagarRegistro();
  bool AcessoIncluirProduto();
  bool AcessoMostraSaidaEstoque();
  bool AcessoFixas();
  bool AcessoCheques();
  bool AcessoConsulta();
  void wMainactLoginAction();
  void wMainactLogaUsuarioAction();
  void wMainactMenuPrincipalAction();
  void wMainGerarLinkWhatsAppAction();
  void wMainactMenuEstoqueAction();
  void wMainactMenuFinanceiroAction();
  void wMainactMenuControleCaixaAction();
  void wMainactMenuCadastroClientesAction();
  void wMainactmenuCadForAction();
  void wMainactMenuVendasAction();
  void wMainactPedeCodigoAction();
  void wMainactPesquisarClienteAction();
  void wMainactConfirmaDadosCliAction();
  void wMainactLiberarAcessoCliAction();
  void wMainactIniciaCadastroClienteAction();
  void wMainactCadastrarNovoClienteAction();
  void wMainactGravarCadastroNovoClienteAction();
  void wMainactAlteraDadosCliAction();
  void wMainactLogAction();
  void wMainLogDetalhadoAction();
  void wMainactConfigAction();
  void wMainactAltSenhaAction();
  void wMainactAjudaAction();
  void wMainactInfoAction();
  void wMainactHelloAction();
  // Service desk: calls and messages between users.
  void wMainactMenuAtendimentoAction();
  void wMainactIniciarAtendimentoAction();
  void wMainactGravarAtendimentoAction();
  void wMainactPedeNumAtendAction();
  void wMainactContinuarAtendimentoAction();
  // The call number of "/ContinuarAtendimento", checked before the session; false when refused.
  bool NumeroAtendimentoValido();
  void wMainactGravarContAtendimentoAction();
  void wMainactListarAtendimentosAction();
  void wMainactListaDeAtendimentoAction();
  void wMainactAtendimentosClienteAction();
  void wMainactAtendDetalhadoAction();
  void wMainactMeusAtendimentosAction();
  void wMainactRAP1Action();
  void wMainactVerRecadosAction();
  void wMainactEnviarRecadoAction();
  void wMainactGravarRecadoAction();
  void wMainactMostraRecadoAction();
  void wMainactResponderRecadoAction();
  void wMainactRecadoLidoAction();
  // Tag events of the service desk's page producers; the call shown is AtendimentoAtual.
  std::string pgpIniciarAtendimentoHTMLTag(std::string_view tag);
  std::string pgpContinuarAtendimentoHTMLTag(std::string_view tag);
  std::string pgpListarAtendimentosHTMLTag(std::string_view tag);
  std::string pgpListagemHTMLTag(std::string_view tag);
  void wMainactGravarCampoAction();
  void wMainactApagarRegistroAction();
  // Products: search and card, notes and photo, edit and new product.
  void wMainactPesquisarProdutoAction();
  void wMainactVerOBSAction();
  void wMainactAlteraDadosProdAction();
  void wMainactIncluirProdutoAction();
  // Suppliers and salespeople.
  void wMainactCadastrarFornecAction();
  void wMainactPesquisarFornecedorAction();
  void wMainactAlteraDadosForAction();
  void wMainactCadastroVendedoresAction();
  // Purchase orders: the dialogue that builds an order and its printing and e-mail.
  void wMainactPedidoCompraAction();
  void wMainactImprimirPedidoCompraAction();
  // The pick list of an open supplier query; each row posts `origem` and its CONTROLE to `acao`.
  // The pick list of the suppliers open in `consulta`; when `registros` is above a page, the query holds one page
  // (at most one row more) of a result of `registros` rows, shown as page `pagina` with the page selector.
  void ListaSelecaoFornecedor(db::Query& consulta, const std::string& origem, const std::string& acao,
                              std::int64_t registros = 0, int pagina = 0);
  // The sale: its start, the product page and the cart page.
  void wMainactIniciarVendaAction();
  void wMainactSelecionarProdutosAction();
  void wMainactProdutosVendidosAction();
  // The payment page and the recording of the sale.
  void wMainactFinalizarVendaAction();
  void wMainactGravarVendaAction();
  // A sales order: its search, page, receipt and change pages.
  void wMainactMostraSaidaEstoqueAction();
  // Sales lists, the public order status and the card-payment pages.
  void wMainactStatusPedidoAction();
  void wMainactVendasNaoFinalizadasAction();
  void wMainactVendasClienteAction();
  void wMainactListagemVendasAction();
  void wMainactCancelarPagCartAction();
  void wMainactCancelaPagCartaoAction();
  void wMainactVendasPagCartaoAction();
  void wMainactCVCartaoAction();
  // Quotes: the list, the editor, the conversions to and from the cart, printing and e-mail.
  void wMainactOrcamentosAction();
  void wMainactIncluirOrcamentoAction();
  void wMainactOrcamentoVendaAction();
  void wMainactVendaOrcamentoAction();
  void wMainactImprimirOrcamentoAction();
  void wMainactImprimirOrcamentoZUNAction();
  void wMainactEnviarOrcamentoAction();
  // Cash boxes and entries; a customer's statement and cheques.
  void wMainactCaixaAction();
  void wMainactCaixaLancAction();
  void wMainactCaixaAlterarLancAction();
  void wMainactCaixaSaldoAction();
  void wMainactExtratoClienteAction();
  void wMainactChequesClienteAction();
  // Receivables: the statement of open instalments and a customer's settled ones.
  void wMainactExtratoDetalhadoCRVAction();
  void wMainactContasRecebidasAction();
  // Payables, fixed expenses and revenues, cheques.
  void wMainactContaspAction();
  void wMainactContaspIncAction();
  void wMainactFixasAction();
  void wMainactChequesAction();
  // Receivables: settlement, and the list with its alteration.
  void wMainactQuitarCRAction();
  void wMainactContasRAction();
  // Bank slips: one slip in the browser, and the slips of an order by e-mail.
  void wMainactBoletoAction();
  void wMainactEnviarBoletosAction();
  // Employees and their salary discounts.
  void wMainactFuncionariosAction();
  // The report menu and the report engine.
  void wMainactMenuRelatoriosAction();
  void wMainactConsultaAction();

  // --- Module state -------------------------------------------------------------------------------
  const web::Request& Request;
  const Tabela::Action& Rota;  // the route of the request's path
  web::Response Response;
  std::ostream* Saida;  // where a page is sent as it is written (EnviaAoEscrever); none: pages are returned whole
  bool InicioHTMLEnviado = false;  // the page sent as it was written began an HTML document

  std::vector<std::string> PaginaHTML;
  std::vector<std::string> RodapeHTML;
  web::FieldList CamposEnviados;
  std::vector<std::string> ListaLOGExecucao;  // trace lines not yet written to the trace log
  std::vector<std::string> ListaLogins;
  platform::IniFile ArquivoIni;
  db::Conexao Conexao;
  // The request's write transaction: begun before dispatch on a writing route, committed after it.
  db::Transacao TransacaoRequisicao{Conexao};
  std::unique_ptr<TZUNINI> ConfigBanco;

  std::string Validador, CampoValidador;
  std::string LkUsuario, NomeUsuario;
  int NivelUsuario = 0, LkVendedorUsuario = 0;
  double DescontoMaximo = 0;
  bool DireitoSW_VPC = false, DireitoOrcIncAPV = false, EquipeFabricante = false;
  std::string NomeEmpresa, EmailEmpresa;
  std::string URLBase, URLImagens, URLScript, CaminhoScript, URLLogotipo, URLLojaVirtual, URLFabricante;
  std::string PastaCGI, PastaCGIDisco, LinkLogotipo, Dominio;
  std::string AlvoLink, AgenteUsuario, IPCliente;
  bool NavegadorMovel = false, NavegadorAndroid = false, AcessoApp = false, NavegadorIE = false;
  bool UsaMenuRapido = false, FocoDefinido = false;
  std::string MensagemAlerta, DestinoVoltar, TextoErroPagina, ComplementoErro, RelatorioErro, AcaoAtual;
  std::string TituloPagina;
  std::string ErroInicializacao;
  bool FalhaInicializacao = false;
  std::string ErroConexao;
  bool ModoFabricante = false, ModoVariosBancos = false, TokenEncontrado = false, Criptografado = false;
  std::string ServidorBanco, NomeBanco, LoginBanco, SenhaBanco, TextoConexao;
  bool GerarLOG = false, MenuCompleto = false, BloqueiaVendedor = false, CPFCNPJObrigatorio = true;
  bool CENSFV = false, BloqListaVendas1 = false, SSL = false;
  int Decimais = 2;
  std::string VersaoPrograma;
  Time HoraInicio;
  bool LoginNovo = false;
  std::int64_t ControleSessao = 0;  // TabTARVEX.Controle of the validated session
  int AtendimentosPendentes = 0, RecadosNaoLidos = 0;
  // The service call a page producer of the service desk shows, set by the action of the same request.
  struct ContextoAtendimento {
    std::int64_t cliente = 0;  // TABCLI.Controle; 0 without customer
    std::string codigo, nomeCliente, tipoCliente;
    int quantidade = 0, pendentes = 0;  // the customer's calls and the unfinished ones
    std::string ultimaData;             // dd/mm/yyyy of the customer's last call
    bool devedor = false;
    std::int64_t numero = 0;  // the call being continued
    std::string data, hora, nome, telefone, email, assunto, lkTipo;
  } AtendimentoAtual;
  // The sale being built for one customer over the requests of its pages.
  struct ContextoVenda {
    std::int64_t LkCliente = 0;  // TABCLI.Controle of the customer, once ClienteVenda found it
    std::string CodigoCliente, NomeClienteVenda;
    std::string TipoClienteVenda;     // TABCLI.LkTipo as text
    std::string AvisoVenda;           // a refused unit value or the result of a cart edit
    double PercentualPrecoFixo = 0;   // the fixed-price discount of the customer's type, percent; 0: none
    bool PodeDescontoValor = false;   // the cart page takes a new total for the whole sale
    // Fixed payment methods (TABEST7.Controle), 0 until PegaLkReceb finds them; cash is always 2.
    std::int64_t RecCartaoCredito = 0, RecTroca = 0, RecAPrazo = 0, RecCobranca = 0, RecPIX = 0, RecCheque = 0,
                 RecCartaoDebito = 0;
    static constexpr std::int64_t RecDinheiro = 2;
    // The method of `pagamento`: cash for 2, else the fixed method whose id it is; an id still 0 names none.
    TipoPagamento Classifica(std::int64_t pagamento) const;
  } Venda;
  bool LogSeparado = false;  // the trace log already got this request's separator line
  std::string TextoValidacao;
  std::string TextoBloqueio;  // the refusal of a password check its lock kept from running (ConfereSenha)
  std::string ContextoErro;  // what an action adds to the error report of an exception it lets escape
  bool Ocupado = false;      // the request's transaction could not start, or the engine ended it
  std::vector<std::string> SegredosResposta;  // texts the page shows (a new password) that no log may keep
  struct LinhaHistorico {
    std::string validador, texto;
  };
  std::optional<LinhaHistorico> HistoricoPendente;  // the request's history line, written with its work
  // What the request did outside the database (a message sent), told by the page that ends it busy, lost or in
  // error: the text, and whether the record of it was written (`anotado`; without one to write, nullopt).
  struct FeitoFora {
    std::string texto;
    std::optional<bool> anotado;
  };
  std::vector<FeitoFora> FeitoForaDoBanco;
  // ComplementoErro, then what the request did outside the database and what it left undone, as page HTML.
  std::string ComplementoPagina() const;
  std::function<DateTime()> Relogio = &DateTime::Now;  // the clock of sessions (tests set it)
  bool GradeCompleta = false;  // the main menu is being built as the full button grid
  std::string InputTexto = "<INPUT TYPE=TEXT ";
  std::string InputEmail = "<INPUT TYPE=EMAIL onKeyDown='if(event.keyCode==13) event.keyCode=9;' ";
  std::string AtributoDica = "alt=";
  int ContadorBotoes = 0;  // standard buttons written so far
  std::string SQLCaixas;  // the active cash boxes' query, once SQLCaixasAtivos ran
  bool BoletosAntigosApagados = false;  // the slips folder was cleaned in this request

  db::Query qryTmp, qryLCGI, qryUser, qryTmp2, qryTmp3, qryTmp4, qryTmp5, qryLog, qryTotReg, qryInsert, qryCli;

 private:
  const Instalacao instalacao_;
  std::string NomeExecutavel() const;
  void FinalizaSemLogin();
  void MontaRodape(bool paginaHTML);
  void ConfirmaTrabalho();
  std::string SemSegredos(std::string texto) const;
  void DespejaRequisicao();
  void SalvaLogExecucao();
  void AbreConexaoConfigurada();
  void IniciaTransacaoEConfig();
  void ExecutaAcao();
  bool ExecutaRota();
  // The headers of a page of a session and its guard script (ExecutaAcao).
  void MarcaPaginaDeSessao();
  // The page of a request whose transaction the engine ended.
  static std::string_view TextoFim(db::Fim fim);
  void FalhaOcupado(db::Fim fim);
  void DesisteOcupado();
  // A listing sent as it was written that ends early keeps what it sent and the lines read since, then says it is
  // incomplete and why (`motivo`).
  void FechaListagemIncompleta(std::string_view motivo);
  bool RespondeSeOcupado();
  void DesfazTransacao();
};

}  // namespace tarvex
