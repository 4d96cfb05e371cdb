// Dispatch events: request fields, browser flags, the trailer, commit, the exception event.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include <sqlite3.h>

#include "core/TwMain.h"
#include "pages/Criptografa.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "support/Instalacao.h"

using ::testing::HasSubstr;
using ::testing::Not;

using tarvex::test::Contem;
using namespace tarvex;
using tarvex::test::InstalacaoTeste;

namespace {

TEST(BeforeDispatch, FormFieldsWinOverQueryFieldsAndArriveTrimmed) {
  InstalacaoTeste inst;
  auto request = InstalacaoTeste::Requisicao("/", {{"ORIGEM", "  form  "}, {"ACAO", "\tx "}});
  request.queryFields.Add("ORIGEM", "query");
  request.queryFields.Add("SO_QUERY", "1");
  {
    TwMain wMain(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});
    wMain.WebModuleBeforeDispatch();
    EXPECT_EQ(wMain.CamposEnviados.Value("origem"), "form");
    EXPECT_EQ(wMain.CamposEnviados.Value("ACAO"), "x");
    EXPECT_FALSE(wMain.CamposEnviados.Has("SO_QUERY"));
  }

  auto get = InstalacaoTeste::Requisicao("/", {{"ORIGEM", " q "}}, false);
  TwMain wGet(get, Instalacao{"/usr/lib/cgi-bin/tarvex"});
  wGet.WebModuleBeforeDispatch();
  EXPECT_EQ(wGet.CamposEnviados.Value("ORIGEM"), "q");
}

TEST(BeforeDispatch, BrowserFlagsTokenAndQuickMenuCookie) {
  InstalacaoTeste inst;
  struct Caso {
    std::string agente, caminho;
    bool movel, android, app, menuRapido;
  } casos[] = {
      {"Mozilla/5.0 (Linux; Android 13) Mobile", "/MenuPrincipal", true, true, false, true},
      {"TarvexApp/2.0", "/LogaUsuario", true, false, true, true},
      {"Mozilla/5.0 (iPhone) Mobile Safari", "/logausuario", true, false, false, false},
      {"Mozilla/5.0 (Windows NT 10.0)", "/Outra", false, false, false, false},
  };
  for (const auto& caso : casos) {
    auto request = InstalacaoTeste::Requisicao(caso.caminho, {{"VALIDADOR", "123456789012345678901234567890"}});
    request.userAgent = caso.agente;
    request.cookieFields.Add("MenuRapido", "1");
    TwMain wMain(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});
    wMain.WebModuleBeforeDispatch();
    EXPECT_EQ(wMain.NavegadorMovel, caso.movel) << caso.agente;
    EXPECT_EQ(wMain.NavegadorAndroid, caso.android) << caso.agente;
    EXPECT_EQ(wMain.AcessoApp, caso.app) << caso.agente;
    EXPECT_EQ(wMain.AlvoLink, caso.app ? "" : " target=\"new\" rel=\"noopener\"") << caso.agente;
    EXPECT_EQ(wMain.UsaMenuRapido, caso.menuRapido) << caso.caminho;
    EXPECT_EQ(wMain.CampoValidador,
              "<INPUT TYPE=\"HIDDEN\" NAME=\"VALIDADOR\" VALUE=\"123456789012345678901234567890\">");
    EXPECT_EQ(wMain.URLScript, "http://localhost/cgi-bin/tarvex");
  }
}

TEST(BeforeDispatch, IPInternetTellsLocalAddresses) {
  InstalacaoTeste inst;
  auto request = InstalacaoTeste::Requisicao("/");
  request.remoteAddr = "10.1.2.3";
  TwMain wMain(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});
  wMain.WebModuleBeforeDispatch();
  EXPECT_FALSE(wMain.IPInternet());
  EXPECT_FALSE(wMain.IPInternet("192.168.0.9"));
  EXPECT_TRUE(wMain.IPInternet("200.1.2.3"));
  EXPECT_TRUE(wMain.IPInternet("172.16.0.1"));
}

// Runs after dispatch on a content and the pending alert and back target.
std::string Completa(const std::string& conteudo, const std::string& alerta, const std::string& voltar,
                     bool menuRapido = false) {
  InstalacaoTeste inst;
  auto request = InstalacaoTeste::Requisicao("/");
  TwMain wMain(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});
  wMain.WebModuleBeforeDispatch();
  wMain.Response.content = conteudo;
  wMain.MensagemAlerta = alerta;
  wMain.DestinoVoltar = voltar;
  wMain.UsaMenuRapido = menuRapido;
  wMain.WebModuleAfterDispatch();
  EXPECT_EQ(wMain.Response.contentType, "text/html; charset=\"UTF-8\"");
  return wMain.Response.content;
}

TEST(AfterDispatch, AlertTextKeepsLineBreaksAndEscapesTheRest) {
  struct Caso {
    std::string alerta, script;
  } casos[] = {
      {"x", "alert(\"x\");"},
      {"termina em \\", "alert(\"termina em \\\\\");"},
      {"linha 1\\nlinha 2", "alert(\"linha 1\\nlinha 2\");"},
      {"c:\\temp\\novo", "alert(\"c:\\\\temp\\novo\");"},  // "\n" of "\novo" is a line break, as written
      {"diz \"oi\"</script><b>", "alert(\"diz \\\"oi\\\"\\x3C/script\\x3E\\x3Cb\\x3E\");"},
  };
  for (const auto& caso : casos) {
    std::string pagina = Completa("", caso.alerta, "");
    EXPECT_THAT(pagina, HasSubstr(caso.script)) << caso.alerta << "\n" << pagina;
  }
}

TEST(AfterDispatch, BackTargetAndPageCompletion) {
  std::string voltar = Completa("<HTML><BODY>x", "", "VOLTAR");
  EXPECT_THAT(voltar, HasSubstr("history.back(-1);"));
  EXPECT_THAT(voltar, HasSubstr("FocarBotao();"));
  EXPECT_EQ(voltar.substr(voltar.size() - 14), "</BODY></HTML>");

  std::string navega = Completa("<HTML><BODY>x", "", "/MenuPrincipal");
  EXPECT_THAT(navega, HasSubstr("location.href=\"/MenuPrincipal\";"));

  std::string menu = Completa("<HTML><BODY>x", "", "", true);
  EXPECT_THAT(menu, HasSubstr("<FORM METHOD=\"POST\" NAME=\"menusw\">"));

  // Not an HTML page: the alert only, no focus script, no quick-menu form, no closing tags.
  std::string texto = Completa("%PDF-1.4", "aviso", "", true);
  EXPECT_THAT(texto, HasSubstr("alert(\"aviso\");"));
  EXPECT_THAT(texto, Not(HasSubstr("FocarBotao")));
  EXPECT_THAT(texto, Not(HasSubstr("menusw")));
  EXPECT_THAT(texto, Not(HasSubstr("</HTML>")));
  EXPECT_EQ(Completa("%PDF-1.4", "", ""), "%PDF-1.4");
}

TEST(AfterDispatch, CommitsTheRequestsTransaction) {
  InstalacaoTeste inst;
  auto request = InstalacaoTeste::Requisicao("/");
  {
    TwMain wMain(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});
    wMain.WebModuleBeforeDispatch();
    wMain.ConfigBanco->WriteString("Geral", "Estado", "MG");
    wMain.WebModuleAfterDispatch();
    EXPECT_FALSE(wMain.Conexao.Connected());
  }
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select Valor from TABZUNINI where Ident='Estado'"), "MG");
}

// What every answer carries: no other site may frame it, the browser takes its type as sent and a link to another
// site tells nothing of the page.
void ConfereCabecalhosDeSeguranca(const web::Response& resposta, std::string_view contexto) {
  const std::string cabecalhos = web::CgiHeaders(resposta);
  for (const char* linha : {"\r\nX-Frame-Options: DENY\r\n", "\r\nContent-Security-Policy: frame-ancestors 'none'\r\n",
                            "\r\nX-Content-Type-Options: nosniff\r\n", "\r\nReferrer-Policy: same-origin\r\n"})
    EXPECT_THAT(cabecalhos, HasSubstr(linha)) << contexto;
}

// Without a session every path answers: the login page, or the refusal of the session check; and every answer,
// with a session too and the plain answer of a request that cannot be read, carries the headers that keep it out of
// other sites' frames (a page sent as it is written has its headers from the same routine).
TEST(Despachar, EveryPathAnswersACompletedPage) {
  InstalacaoTeste inst;
  test::ExecutaSql(inst.Banco(),
                   "insert into TABUSER(Controle,Nome,Senha,Nivel,MnCliente) values(1,'ADMIN','123456',3,1)");
  const std::string token = inst.Entra("ADMIN", "123456");
  ASSERT_EQ(token.size(), 30u);
  for (const auto& acao : TwMain::TabelaAcoes().Actions()) {
    web::Response resposta = inst.Executa(std::string(acao.path));
    ConfereCabecalhosDeSeguranca(resposta, acao.path);
    ConfereCabecalhosDeSeguranca(inst.Executa(std::string(acao.path), {{"VALIDADOR", token}}), acao.path);
    EXPECT_EQ(resposta.status, 200) << acao.path;
    bool paginaHTML = resposta.content.rfind("<HTML", 0) == 0;
    EXPECT_TRUE(!paginaHTML || Contem(resposta.content, "</BODY></HTML>")) << acao.path;
    // "/hello" answers plain text by design; "/ContinuarAtendimento" checks the call number before the session.
    EXPECT_TRUE(paginaHTML || acao.path == "/hello" || Contem(resposta.content, "ATENÇÃO: Usuário e/ou senha incorretos!") ||
                Contem(resposta.content, "Nº de atendimento inválido !"))
        << acao.path;
  }
  web::Response desconhecido = inst.Executa("/nao/existe");
  EXPECT_THAT(desconhecido.content, HasSubstr("</BODY></HTML>"));
  ConfereCabecalhosDeSeguranca(web::PlainTextResponse(400, "Malformed percent-encoding"), "400");
}

// The session token is read from a posted form alone, and a route that writes answers a post alone: a GET carrying
// a live token (a link planted in another site's page, an address typed) is refused by every writing route before
// anything runs, reaches no reading route's session, and changes nothing. The public pages keep their GET forms.
TEST(Despachar, AGetCarryingTheTokenIsRefused) {
  InstalacaoTeste inst;
  test::ExecutaSql(inst.Banco(), "insert into TABUSER(Controle,Nome,Senha,Nivel,MnRecados) values"
                                 "(1,'ADMIN','123456',3,1),(2,'MARIA','222222',2,1)");
  const std::string token = inst.Entra("ADMIN", "123456");
  ASSERT_EQ(token.size(), 30u);
  const std::string antes = test::ConteudoBanco(inst.Banco());
  const InstalacaoTeste::Campos recado = {{"VALIDADOR", token}, {"ORIGEM", "NOVO"}, {"DESTINO", "2"},
                                          {"NOME", "Cliente"}, {"RECADO", "pago"}, {"ACAO", "GRAVAR"}};
  int recusadas = 0;
  for (const auto& acao : TwMain::TabelaAcoes().Actions()) {
    if (!acao.handler || acao.path == "/") continue;
    SCOPED_TRACE(std::string(acao.path));
    const web::Response resposta = inst.Executa(std::string(acao.path), recado, false);
    if (!acao.readOnly) {
      EXPECT_EQ(resposta.status, 405);
      EXPECT_THAT(resposta.headers, ::testing::Contains(std::pair<std::string, std::string>{"Allow", "POST"}));
      EXPECT_THAT(resposta.content, HasSubstr("Esta página abre somente pelos formulários do sistema."));
      ++recusadas;
    } else if (!acao.access.IsPublic()) {
      EXPECT_THAT(resposta.content, HasSubstr("Erro de autenticação."));
    } else {
      EXPECT_EQ(resposta.status, 200);
    }
  }
  EXPECT_GT(recusadas, 50);
  EXPECT_EQ(test::ConteudoBanco(inst.Banco()), antes);
  // A post whose token is in its address, with nothing in its body, has no session either.
  web::Request postada = InstalacaoTeste::Requisicao("/MenuPrincipal");
  postada.queryFields.Add("VALIDADOR", token);
  EXPECT_THAT(inst.Executa(postada).content, HasSubstr("Erro de autenticação."));
  // The public pages' GET forms, and the session, still work.
  EXPECT_THAT(inst.Executa("/", {}, false).content, HasSubstr("Digite seu nome de usuário e senha"));
  EXPECT_THAT(inst.Executa("/Info", {{"p", "sistema"}}, false).content, HasSubstr("Versão do software: "));
  EXPECT_THAT(inst.Executa("/GerarLinkWhatsApp", {{"NUMERO", "11987654321"}}, false).content,
              HasSubstr("api.whatsapp.com/send?phone=5511987654321"));
  EXPECT_THAT(inst.Executa("/GravarRecado", recado).content, Not(HasSubstr("Erro de autenticação")));
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select count(*) from TabRecad where Recado='pago'"), "1");
}

// Another request holds the write lock past the wait: every route answers the busy page, and a writing one runs
// nothing. A reading route meets the lock at the session's refresh, which is no failed login.
TEST(Despachar, EveryRouteThatCannotHaveTheWriteLockAnswersBusy) {
  InstalacaoTeste inst;
  test::ExecutaSql(inst.Banco(), "insert into TABUSER(Controle,Nome,Senha,Nivel,MnContrCx,MnCliente) "
                                 "values(1,'ADMIN','123456',3,1,1);"
                                 "insert into tabcx3(Controle,Descricao,Saldo,Inativo) values(1,'Loja',0,0)");
  const std::string admin = inst.Entra("ADMIN", "123456");
  ASSERT_EQ(admin.size(), 30u);
  const std::pair<std::string, InstalacaoTeste::Campos> pedidos[] = {
      {"/CaixaLanc", {{"VALIDADOR", admin}, {"GRAVAR", "1"}, {"VALOR", "10,00"}, {"LkCaixa", "1"}}},
      {"/MenuPrincipal", {{"VALIDADOR", admin}}},
      {"/PesquisarCliente", {{"VALIDADOR", admin}, {"NOME", "MARIA"}}},
  };
  setenv("TARVEX_ESPERA_BLOQUEIO", "0", 1);
  sqlite3* outro = nullptr;
  ASSERT_EQ(sqlite3_open(inst.Banco().c_str(), &outro), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(outro, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::vector<web::Response> respostas;
  for (const auto& [caminho, campos] : pedidos) respostas.push_back(inst.Executa(caminho, campos));
  sqlite3_exec(outro, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(outro);
  unsetenv("TARVEX_ESPERA_BLOQUEIO");
  for (std::size_t i = 0; i < respostas.size(); ++i) {
    SCOPED_TRACE(pedidos[i].first);
    EXPECT_EQ(respostas[i].status, 503);
    EXPECT_THAT(respostas[i].content, HasSubstr("O sistema está ocupado; tente novamente em alguns instantes."));
    EXPECT_THAT(respostas[i].content, ::testing::EndsWith("</BODY></HTML>"));
    EXPECT_THAT(respostas[i].content, Not(HasSubstr("locked")));
    EXPECT_THAT(respostas[i].content, Not(HasSubstr("Erro de autenticação")));
  }
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select count(*) from tabcx1 where valor=10"), "0");
}

// The dispatcher's session gate: no route but the public ones runs without a valid session, whatever it is
// posted, and none of them writes.
TEST(Despachar, EveryRouteButThePublicOnesRefusesARequestWithoutAValidSession) {
  InstalacaoTeste inst;
  const std::string antes = test::ConteudoBanco(inst.Banco());
  const InstalacaoTeste::Campos hostis = {{"NUMATEND", "1"}, {"CONTROLE", "1"}, {"GRAVAR", "1"}, {"ACAO", "GRAVAR"},
                                          {"VALOR", "10,00"}, {"LkCaixa", "1"}, {"CODRELAT", "1"}};
  const std::optional<std::string> tokens[] = {std::nullopt, "", std::string(30, '1')};
  for (const auto& acao : TwMain::TabelaAcoes().Actions()) {
    if (acao.access.IsPublic() || !acao.handler) continue;
    for (const auto& token : tokens) {
      InstalacaoTeste::Campos campos = hostis;
      if (token) campos.emplace_back("VALIDADOR", *token);
      const std::string pagina = inst.Executa(std::string(acao.path), campos).content;
      EXPECT_THAT(pagina, ::testing::HasSubstr("Erro de autenticação")) << acao.path << " token " << token.value_or("-");
    }
  }
  EXPECT_EQ(test::ConteudoBanco(inst.Banco()), antes);
}

// The guard of a page of a session, and the note of a session's end that arms it.
const std::string kGuarda = "window.addEventListener(\"pageshow\",f);";
const std::string kNotaFim = "localStorage.removeItem(\"tarvexSessao\");";

// What the browser may keep. A page of a session (and the first one after the login) stays in its private cache
// alone, for the program's own steps back to the posted page; the logout and every refusal of a session token clear
// that cache and are kept nowhere; the public pages without a session say nothing.
TEST(Despachar, PagesOfASessionStayPrivateAndItsEndClearsThem) {
  InstalacaoTeste inst;
  test::ExecutaSql(inst.Banco(), "insert into TABUSER(Controle,Nome,Senha,Nivel,MnCliente) values(1,'ADMIN','123456',3,1)");
  using Cabecalhos = std::vector<std::pair<std::string, std::string>>;
  const Cabecalhos privada = {{"Cache-Control", "private, no-cache"}};
  const Cabecalhos fim = {{"Cache-Control", "no-store"}, {"Clear-Site-Data", "\"cache\""}};
  for (const auto& acao : TwMain::TabelaAcoes().Actions()) {
    if (!acao.access.IsPublic() && acao.handler && acao.path != "/ContinuarAtendimento") {
      const web::Response recusa = inst.Executa(std::string(acao.path), {{"VALIDADOR", std::string(30, '1')}});
      EXPECT_EQ(recusa.headers, fim) << acao.path;
      EXPECT_THAT(recusa.content, HasSubstr(kNotaFim)) << acao.path;
    }
  }
  const std::string token = inst.Entra("ADMIN", "123456");
  ASSERT_EQ(token.size(), 30u);
  // The script of each: the guard, which the first page after the login gives the browser's new session, the
  // note of the session's end, or none.
  const std::string loginNovo = "localStorage.setItem(\"tarvexSessao\",";
  const struct {
    std::string caminho;
    InstalacaoTeste::Campos campos;
    Cabecalhos cabecalhos;
    std::string script;
  } casos[] = {
      {"/MenuPrincipal", {{"VALIDADOR", token}}, privada, kGuarda},
      {"/PesquisarCliente", {{"VALIDADOR", token}, {"NOME", "A"}}, privada, kGuarda},
      {"/LogaUsuario", {{"NOME", "ADMIN"}, {"SAZUN", "123456"}}, privada, loginNovo},
      {"/", {{"ORIGEM", "ENCERRAR"}, {"VALIDADOR", token}}, fim, kNotaFim},
      {"/MenuPrincipal", {{"VALIDADOR", token}}, fim, kNotaFim},  // the token just ended
      {"/MenuPrincipal", {}, fim, kNotaFim},
      {"/", {}, {}, {}},
      {"/LogaUsuario", {{"NOME", "ADMIN"}, {"SAZUN", "999999"}}, {}, {}},
      {"/StatusPedido", {}, {}, {}},
      {"/Info", {}, {}, {}},
  };
  for (const auto& caso : casos) {
    const web::Response resposta = inst.Executa(caso.caminho, caso.campos);
    EXPECT_EQ(resposta.headers, caso.cabecalhos) << caso.caminho << " " << resposta.content.substr(0, 300);
    if (caso.script.empty())
      EXPECT_THAT(resposta.content, Not(HasSubstr("tarvexFim"))) << caso.caminho;
    else
      EXPECT_THAT(resposta.content, HasSubstr(caso.script)) << caso.caminho;
  }
  // The headers reach the CGI answer.
  EXPECT_THAT(web::FormatCgiResponse(inst.Executa("/MenuPrincipal")),
              HasSubstr("\r\nCache-Control: no-store\r\nClear-Site-Data: \"cache\"\r\n"));
}

// The refusal of a right: the whole page, or for the routes that refuse with an alert, the alert that steps back.
bool Recusada(const std::string& pagina) {
  const std::string recusa = pages::TextoRecusa(pages::kFonteVermelha5, pages::kSemAcesso);
  if (pagina.rfind(recusa, 0) == 0 && pagina.find("<SCRIPT>try{", recusa.size()) == recusa.size()) return true;
  return pagina.rfind("<SCRIPT", 0) == 0 &&
         Contem(pagina, "alert(" + pages::StringJS(pages::kSemAcesso) + ");\r\nhistory.back(-1);");
}

// The route table's access column: a level-1 user without any right is refused by every route that asks for more
// than a session, before its action writes anything, and reaches the session-only ones; the administrator with
// every right reaches them all. A route whose right depends on the request is asked what needs a right.
TEST(Despachar, EveryRouteChecksItsRightBeforeItsAction) {
  InstalacaoTeste inst;
  test::ExecutaSql(inst.Banco(),
                   "insert into TABUSER(Controle,Nome,Senha,Nivel) values(1,'SEMDIREITO','111111',1);"
                   "insert into TABUSER(Controle,Nome,Senha,Nivel) values(2,'ADMIN','123456',3);"
                   "insert into tabcx3(Controle,Descricao,Saldo,Inativo) values(1,'Loja',0,0)");
  std::string todos;
  for (const char* coluna : {"MnAtendIniciar", "MnAtendListar", "MnCheques", "MnChqDep", "MnCliente", "MnContasp",
                             "MnContasr", "MnContrCx", "MnCtrlEst", "MnFornec", "MnFunc", "MnListVend",
                             "MnOrcaApagar", "MnOrcamento", "MnPedCompras", "MnPv", "MnRecados", "MnRecebidas",
                             "MnTransp", "MnVendedor", "SW_REL", "SW_VVNF", "CliAltera", "CrDispJuros",
                             "CrImpBoleto", "CrQuitar", "ChqDepositar", "EstIncProd", "NPFVM", "PVAltPreco",
                             "PVLibDev"})
    todos += std::string(todos.empty() ? "" : ",") + coluna + "=1";
  test::ExecutaSql(inst.Banco(), "update TABUSER set " + todos + " where Nome='ADMIN'");
  const std::string semDireito = inst.Entra("SEMDIREITO", "111111"), admin = inst.Entra("ADMIN", "123456");
  ASSERT_EQ(semDireito.size(), 30u);
  ASSERT_EQ(admin.size(), 30u);

  const InstalacaoTeste::Campos escritas = {{"NUMATEND", "1"}, {"CONTROLE", "1"}, {"GRAVAR", "1"},
                                            {"ACAO", "GRAVAR"}, {"VALOR", "10,00"}, {"LkCaixa", "1"}};
  const std::map<std::string_view, InstalacaoTeste::Campos> pedeDireito = {
      {"/PedeCodigo", {{"ORIGEM", "VENDA"}}},
      {"/ConfirmaDadosCli", {{"ORIGEM", "SENHA_CLI"}, {"CODIGOCLIENTE", "1"}}},
      {"/GravarCampo", {{"TABELA", "TABCX1"}, {"CAMPO1", "VISTO"}}},
      {"/ApagarRegistro", {{"TABELA", pages::Criptografa("TABCX1", true)}}},
      {"/Consulta", {{"CODRELAT", "8"}}},
      {"/MostraSaidaEstoque", {{"ORIGEM", "ALTERARDADOS"}, {"CONTROLEVENDA", "1"}}},
  };
  auto pedido = [&](const auto& acao, const std::string& token) {
    InstalacaoTeste::Campos campos = {{"VALIDADOR", token}};
    if (auto extras = pedeDireito.find(acao.path); extras != pedeDireito.end())
      campos.insert(campos.end(), extras->second.begin(), extras->second.end());
    campos.insert(campos.end(), escritas.begin(), escritas.end());
    return inst.Executa(std::string(acao.path), campos);
  };

  using Tipo = TwMain::Tabela::Access::Kind;
  const std::vector<std::string> sessao = {"TabTARVEX.Fim", "TabTARVEX.DataFim"};
  int recusadas = 0;
  for (const auto& acao : TwMain::TabelaAcoes().Actions()) {
    if (acao.access.IsPublic() || !acao.handler) continue;
    SCOPED_TRACE(std::string(acao.path));
    const std::string antes = test::ConteudoBanco(inst.Banco(), sessao);
    const web::Response resposta = pedido(acao, semDireito);
    EXPECT_EQ(resposta.status, 200);
    EXPECT_THAT(resposta.content, Not(HasSubstr("Erro de autenticação")));
    if (acao.access.kind == Tipo::Session) {
      EXPECT_FALSE(Recusada(resposta.content)) << resposta.content;
    } else {
      EXPECT_TRUE(Recusada(resposta.content)) << resposta.content;
      EXPECT_EQ(test::ConteudoBanco(inst.Banco(), sessao), antes);
      ++recusadas;
    }
  }
  EXPECT_GT(recusadas, 60);

  // Every page of a session carries the guard, whatever builds it (print pages and the bank slip included).
  for (const auto& acao : TwMain::TabelaAcoes().Actions()) {
    if (acao.access.IsPublic() || !acao.handler) continue;
    const std::string pagina = pedido(acao, admin).content;
    EXPECT_FALSE(Recusada(pagina)) << acao.path;
    EXPECT_THAT(pagina, HasSubstr(kGuarda)) << acao.path;
  }
}

}  // namespace
