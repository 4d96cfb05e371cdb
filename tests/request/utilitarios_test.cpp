// The utility pages: access logs, settings page, password change, help, the public info and test pages,
// and the file routines behind them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "BuildInfo.h"
#include "core/TwMain.h"
#include "pages/Ajuda.h"
#include "platform/IniFile.h"
#include "pages/Fragmentos.h"
#include "support/Instalacao.h"
#include "support/Javascript.h"
#include "support/Modulo.h"
#include "support/TempDir.h"

using ::testing::HasSubstr;
using ::testing::Not;

using tarvex::test::Contem;
using namespace tarvex;
using tarvex::test::InstalacaoTeste;

namespace {

// Searching resumes one past the previous hit, so overlapping matches each count. For example,
// "aa" occurs 3 times in "aaaa".
int Ocorrencias(const std::string& texto, const std::string& parte) {
  int n = 0;
  for (auto pos = texto.find(parte); pos != std::string::npos; pos = texto.find(parte, pos + 1)) ++n;
  return n;
}

const std::string kSemAcesso(pages::kSemAcesso);
// Start of each session row in the log table; counting it gives the number of sessions a page
// lists.
constexpr const char* kLinhaSessao = "<TR class=\"moduleRow\"";

// ADMIN (level 3), Super (level 2), Vende (level 1).
constexpr const char* kUsuarios =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,LkVend) values"
    "(1,'ADMIN','123456',3,1),(2,'Super','abcdef',2,1),(3,'Vende','vvvvvv',1,2);";

// Unlike the demo-based fixture, this one starts from its own installation with just three users,
// one per access level.
class UtilitariosTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ExecutaSql(inst.Banco(), kUsuarios); }

  // Logs in; the test fails when the login does not create a session.
  std::string Entra(const std::string& nome, const std::string& senha) {
    // A 30-character token is taken as proof that a session was created; any other size fails the
    // test but still returns the token.
    std::string token = inst.Entra(nome, senha);
    EXPECT_EQ(token.size(), 30u) << nome;
    return token;
  }

  // The list is taken by value, so appending VALIDADOR never changes the caller's list. An empty
  // token still sends an empty VALIDADOR field. `menuRapido` adds the MenuRapido cookie, which the
  // settings page needs before it shows its logo field.
  std::string Pagina(const std::string& caminho, InstalacaoTeste::Campos campos, const std::string& token,
                     const std::string& agente = test::kNavegadorDesktop, bool menuRapido = false) {
    campos.emplace_back("VALIDADOR", token);
    web::Request request = InstalacaoTeste::Requisicao(caminho, campos);
    request.userAgent = agente;
    if (menuRapido) request.cookieFields.Add("MenuRapido", "1");
    return inst.Executa(request).content;
  }

  // `quantas` desktop-product sessions, keys 1 to `quantas`, of user 1 from a local address.
  void SessoesZUN(int quantas) {
    test::ExecutaSql(inst.Banco(),
                     "with recursive n(i) as (select 1 union all select i+1 from n where i<" + std::to_string(quantas) +
                         ") insert into TabLOG(controle,data,inicio,fim,ip,lkuser,Acoes) "
                         "select i,'2024-05-02','08:00:00','09:00:00','10.0.0.1',1,'Vendas' from n;");
  }

  std::string Historico(const std::string& token) {
    // Tests compare this text before and after a request to see whether a page recorded a history
    // line.
    return test::ConsultaValor(inst.Banco(), "select Historico from TabTARVEX where Validador='" + token + "'");
  }

  // Re-reads the file on each call, so the checks see what the last request wrote.
  platform::IniFile Ini() const { return platform::IniFile(inst.IniTarvex()); }

  InstalacaoTeste inst;
};

// --- Access logs ------------------------------------------------------------------------------------

TEST_F(UtilitariosTest, PagesRefuseWithoutSessionAndBelowTheirLevel) {
  // The names are typed in another case than stored ("Super", "Vende"), and `Entra` requires a
  // session, so these logins rely on name matching that ignores case.
  std::string super = Entra("super", "abcdef");
  std::string vende = Entra("vende", "vvvvvv");
  const InstalacaoTeste::Campos detalhe = {{"MODULO", "1"}, {"NUMLOG", "1"}};
  // Without a token every page gives the authentication error. Level 1 (Vende) is refused both log
  // pages, while level 2 (Super) sees them.
  struct Caso {
    std::string token, caminho;
    InstalacaoTeste::Campos campos;
    std::string esperado;
  } casos[] = {
      {"", "/Log", {}, "Erro de autenticação."},
      {"", "/LogDetalhado", detalhe, "Erro de autenticação."},
      {"", "/Config", {}, "Erro de autenticação."},
      {"", "/AltSenha", {}, "Erro de autenticação."},
      {"", "/Ajuda", {}, "Erro de autenticação."},
      {vende, "/Log", {{"MODULO", "1"}}, kSemAcesso},
      {vende, "/LogDetalhado", detalhe, kSemAcesso},
      {super, "/Log", {}, "Selecione o LOG que deseja visualizar: "},
      {super, "/LogDetalhado", detalhe, "Login nº 1"},
  };
  // On failure the first 600 characters of the page are printed, which is usually enough to show
  // which refusal was given.
  for (const auto& caso : casos) {
    std::string pagina = Pagina(caso.caminho, caso.campos, caso.token);
    EXPECT_THAT(pagina, HasSubstr(caso.esperado)) << caso.caminho << " " << caso.esperado << "\n" << pagina.substr(0, 600);
  }
  // A refused user's request leaves no history line of the page.
  EXPECT_THAT(Historico(vende), Not(HasSubstr("Log de acessos")));
}

// An empty MODULO, or an unknown one such as "12", falls back to the chooser. "x1" still opens
// module 1, so only the digits of the value are read. "3" is the wrong-password log.
TEST_F(UtilitariosTest, LogAsksForTheKindAndCountsOnlyItsDigits) {
  std::string admin = Entra("ADMIN", "123456");
  struct Caso {
    std::string modulo, esperado;
  } casos[] = {
      {"", "Selecione o LOG que deseja visualizar: "},
      {"3", "Log de acessos: senhas incorretas"},
      {"12", "Selecione o LOG que deseja visualizar: "},
      {"1", "Log de acessos ao Módulo TARVEX"},
      {"x1", "Log de acessos ao Módulo TARVEX"},
      {"2", "Log de acessos ao Software ZUN"},
  };
  for (const auto& caso : casos) {
    std::string pagina = Pagina("/Log", {{"MODULO", caso.modulo}}, admin);
    EXPECT_THAT(pagina, HasSubstr(caso.esperado)) << caso.modulo;
  }
  // Without MODULO the chooser preselects TARVEX and posts back to /Log.
  std::string escolha = Pagina("/Log", {}, admin);
  EXPECT_THAT(escolha, HasSubstr("<OPTION VALUE=\"1\" SELECTED>TARVEX</option>"));
  EXPECT_THAT(escolha, HasSubstr("<OPTION VALUE=\"2\">ZUN</option>"));
  EXPECT_THAT(escolha, HasSubstr("NAME=\"LOGACESSOS\" ACTION=\"/cgi-bin/tarvex/Log\""));
}

// Exactly 30 sessions fit on one page, so neither the pager nor the "own sessions only" box
// appears.
TEST_F(UtilitariosTest, LogIsPagedThirtyToAPage) {
  std::string admin = Entra("ADMIN", "123456");
  SessoesZUN(30);
  std::string trinta = Pagina("/Log", {{"MODULO", "2"}}, admin);
  EXPECT_EQ(Ocorrencias(trinta, kLinhaSessao), 30);
  EXPECT_THAT(trinta, Not(HasSubstr("NAME=\"PAGINA\"")));
  EXPECT_THAT(trinta, Not(HasSubstr("Somente meus acessos")));

  // A 31st row makes two pages. Rows are listed newest key first, so page 1 runs from 31 down to 2
  // and row 1 moves to page 2. The pager then has 2 options and a hidden MODULO field that keeps
  // the module across pages.
  test::ExecutaSql(inst.Banco(), "insert into TabLOG(controle,data,inicio,fim,lkuser) values(31,'2024-05-02','08:00','09:00',1)");
  std::string primeira = Pagina("/Log", {{"MODULO", "2"}}, admin);
  EXPECT_EQ(Ocorrencias(primeira, kLinhaSessao), 30);
  EXPECT_THAT(primeira, HasSubstr("<TD>31</TD>"));
  EXPECT_THAT(primeira, HasSubstr("<TD>2</TD>"));
  EXPECT_THAT(primeira, Not(HasSubstr("<TD>1</TD>")));
  EXPECT_EQ(Ocorrencias(primeira, "<OPTION VALUE=\""), 2);
  EXPECT_THAT(primeira, HasSubstr("NAME=\"GOPAGE\""));
  EXPECT_THAT(primeira, HasSubstr("<input type=\"HIDDEN\" name=\"MODULO\" value=\"2\">"));
  EXPECT_THAT(primeira, HasSubstr("Somente meus acessos"));

  std::string segunda = Pagina("/Log", {{"MODULO", "2"}, {"PAGINA", "2"}}, admin);
  EXPECT_EQ(Ocorrencias(segunda, kLinhaSessao), 1);
  EXPECT_THAT(segunda, HasSubstr("<TD>1</TD>"));
  EXPECT_THAT(segunda, HasSubstr("<OPTION VALUE=\"2\" SELECTED>"));

  // NAOPAGINAR lists all 31 with no pager. The three history lines counted next come from the
  // 30-row view, the 31-row first page and this unpaged view.
  std::string todas = Pagina("/Log", {{"MODULO", "2"}, {"NAOPAGINAR", "1"}}, admin);
  EXPECT_EQ(Ocorrencias(todas, kLinhaSessao), 31);
  EXPECT_THAT(todas, Not(HasSubstr("NAME=\"PAGINA\"")));

  // Every first page records a history line; page 2 does not.
  EXPECT_EQ(Ocorrencias(Historico(admin), "Log de acessos - Software ZUN"), 3);
}

// Row 1: a local address, same start and end, no actions. Row 2: a public address, user 2. Row 3:
// a private 192.168 address, user 1. Only the public address is shown in red bold. Detail forms
// appear for rows 2 and 3 but not for row 1.
TEST_F(UtilitariosTest, LogRowsShowDetailsAddressesAndOwnSessions) {
  std::string admin = Entra("ADMIN", "123456");
  test::ExecutaSql(inst.Banco(),
                   "insert into TabLOG(controle,data,inicio,fim,ip,lkuser) values"
                   "(1,'2024-05-02','08:00:00','08:00:00','10.0.0.7',1),"
                   "(2,'2024-05-02','08:00:00','08:30:00','200.1.2.3',2),"
                   "(3,'2024-05-03','07:15:00','07:45:00','192.168.0.5',1);");
  std::string pagina = Pagina("/Log", {{"MODULO", "2"}}, admin);
  EXPECT_THAT(pagina, HasSubstr("<TD>1</TD><TD>02/05/2024</TD><TD>08:00:00</TD><TD>08:00:00</TD><TD>ADMIN</TD>"
                             "<TD>10.0.0.7</TD><TD>Sem ações</TD>"));
  EXPECT_THAT(pagina, HasSubstr("<TD><FONT COLOR=\"RED\"><B>200.1.2.3</B></FONT></TD>"));
  EXPECT_THAT(pagina, HasSubstr("<TD>192.168.0.5</TD>"));
  EXPECT_EQ(Ocorrencias(pagina, "NAME=\"LOGDET\" ACTION=\"/cgi-bin/tarvex/LogDetalhado\""), 2);
  EXPECT_THAT(pagina, HasSubstr("<input type=\"HIDDEN\" name=\"NUMLOG\" value=\"2\"><input type=\"HIDDEN\" name=\"MODULO\" "
                             "value=\"2\"><INPUT TYPE=\"IMAGE\" SRC=\"/imagens/ok.gif\""));
  EXPECT_THAT(pagina, HasSubstr("title=\"Detalhar login 3\""));
  EXPECT_THAT(pagina, Not(HasSubstr("Detalhar login 1\"")));

  // MEUSACESSOS keeps only the logged-in user's rows, 1 and 3, so user 2's public address
  // disappears.
  std::string proprias = Pagina("/Log", {{"MODULO", "2"}, {"MEUSACESSOS", "on"}}, admin);
  EXPECT_EQ(Ocorrencias(proprias, kLinhaSessao), 2);
  EXPECT_THAT(proprias, Not(HasSubstr("200.1.2.3")));
}

// The history update hits every TabTARVEX row, Super's session included. Its two lines, joined by
// a carriage return, must each come out followed by <BR> with their HTML escaped.
TEST_F(UtilitariosTest, LogDetalhadoShowsOneSessionsActions) {
  std::string super = Entra("super", "abcdef");
  test::ExecutaSql(inst.Banco(),
                   "update TabTARVEX set Historico='09:00 - Menu principal' || char(13) || '09:05 - <b>Caixa</b>';"
                   "insert into TabLOG(controle,data,inicio,fim,Acoes) values(7,'2024-05-02','08:00','09:00','');");
  struct Caso {
    std::string modulo, numero;
    std::vector<std::string> esperados;
  } casos[] = {
      {"1", "1", {"Login nº 1", "09:00 - Menu principal<BR>", "09:05 - &lt;b&gt;Caixa&lt;/b&gt;<BR>", ">Voltar</a>"}},
      {"2", "7", {"Sem ações."}},
      {"2", "99", {"ERRO! Registro não foi encontrado no banco de dados."}},
      {"", "1", {"ERRO: Não foi informado o módulo.", ">Voltar</a>"}},
  };
  for (const auto& caso : casos) {
    std::string pagina = Pagina("/LogDetalhado", {{"MODULO", caso.modulo}, {"NUMLOG", caso.numero}}, super);
    for (const auto& esperado : caso.esperados) EXPECT_THAT(pagina, HasSubstr(esperado)) << caso.numero << " " << esperado;
  }
}

// --- Settings page ----------------------------------------------------------------------------------

// The value of the page's hidden list of shown fields, as a browser would post it back.
std::string CamposExibidos(const std::string& pagina) {
  std::smatch m;
  EXPECT_TRUE(std::regex_search(pagina, m, std::regex("name=\"CAMPOSCONFIG\" value=\"([^\"]*)\""))) << pagina;
  return m.size() > 1 ? m[1].str() : "";
}

// The quick-menu cookie and the two customer types make the logo field and the customer-type list
// appear. CNPJOBRIG is checked from its default, BLOQVEND is not.
TEST_F(UtilitariosTest, ConfigSavesTheShownSettingsAndTheNextRequestReadsThem) {
  std::string admin = Entra("ADMIN", "123456");
  test::ExecutaSql(inst.Banco(), "insert into TABCLIT(Controle,Tipo) values(1,'Varejo'),(2,'Atacado');");
  std::string antes = Pagina("/Config", {}, admin, test::kNavegadorDesktop, true);
  EXPECT_THAT(antes, HasSubstr("NAME=\"EMAIL\" SIZE=\"50\" MAXLENGTH=\"50\" VALUE=\"loja@example.com\""));
  EXPECT_THAT(antes, HasSubstr("NAME=\"LINKLOGOMR\""));
  EXPECT_THAT(antes, HasSubstr("<OPTION VALUE=\"1\">Varejo</option>"));
  EXPECT_THAT(antes, HasSubstr("<INPUT TYPE=\"CHECKBOX\" NAME=\"CNPJOBRIG\" CHECKED>"));  // default true
  EXPECT_THAT(antes, HasSubstr("<INPUT TYPE=\"CHECKBOX\" NAME=\"BLOQVEND\">"));
  EXPECT_THAT(antes, HasSubstr("Permitir desconto por valor na tela \"Produtos vendidos\""));
  EXPECT_THAT(antes, HasSubstr("VALUE=\"Gravar\""));

  // Only BLOQVEND and PodeDescontoValor are posted ("on", "ON"), so both are saved as 1. Every
  // other shown checkbox, being absent from the post, is saved as 0.
  std::string gravada = Pagina("/Config",
                               {{"ACAO", "GRAVAR"}, {"CAMPOSCONFIG", CamposExibidos(antes)}, {"EMAIL", "novo@loja.com"},
                                {"WEB", "www.loja.com.br"}, {"LINKLOGOMR", "/imagens/logo.jpg"}, {"TIPOCLIDVA", "1"},
                                {"PERCDVA", "15"}, {"BLOQVEND", "on"}, {"PodeDescontoValor", "ON"}},
                               admin, test::kNavegadorDesktop, true);
  EXPECT_THAT(gravada, HasSubstr("As configurações foram gravadas."));

  // Keys the page does not edit, such as Empresa and the SQL Server password, must keep their
  // values after the save rewrites the file.
  platform::IniFile ini = Ini();
  struct Chave {
    const char *secao, *chave, *valor;
  } chaves[] = {
      {"Geral", "Email", "novo@loja.com"}, {"Geral", "LinkLojaVirtual", "www.loja.com.br"},
      {"Geral", "LogoMenuRapido", "/imagens/logo.jpg"}, {"Vendas", "TipoCliDVA", "1"}, {"Vendas", "PercDVA", "15"},
      {"Geral", "BloqueiaVendedor", "1"}, {"Geral", "CPFCNPJObrigatorio", "0"}, {"Geral", "PCliDup", "0"},
      {"Vendas", "CENSFV", "0"}, {"Vendas", "PodeDescontoValor", "1"}, {"Vendas", "PedEnviaEmail", "0"},
      {"Orçamento", "AvisaDevedor", "0"}, {"Vendas", "BloqListaVendas1", "0"}, {"Geral", "MenuCompleto", "0"},
      {"Geral", "Empresa", "Loja Teste"}, {"SQL Server", "Senha", "segredo"},  // other keys stay
  };
  for (const auto& chave : chaves) EXPECT_EQ(ini.ReadString(chave.secao, chave.chave, "?"), chave.valor) << chave.chave;

  std::string depois = Pagina("/Config", {}, admin, test::kNavegadorDesktop, true);
  EXPECT_THAT(depois, HasSubstr("VALUE=\"novo@loja.com\""));
  EXPECT_THAT(depois, HasSubstr("NAME=\"WEB\" SIZE=\"50\" MAXLENGTH=\"50\" VALUE=\"http://www.loja.com.br\""));
  EXPECT_THAT(depois, HasSubstr("<OPTION SELECTED VALUE=\"1\">Varejo</option>"));
  EXPECT_THAT(depois, HasSubstr("NAME=\"BLOQVEND\" CHECKED>"));
  EXPECT_THAT(depois, HasSubstr("NAME=\"CNPJOBRIG\">"));
}

// The file holds values for the four fields a phone without the cookie and no customer types never
// shows. This lets the test check that they survive.
TEST_F(UtilitariosTest, ConfigNeverTouchesKeysThePageDidNotShow) {
  std::string admin = Entra("ADMIN", "123456");
  inst.EscreveIniTarvex(InstalacaoTeste::IniTarvexPadrao() +
                        "[Geral]\r\nLogoMenuRapido=/antigo.jpg\r\nMenuCompleto=1\r\n[Vendas]\r\nTipoCliDVA=7\r\nPercDVA=10\r\n");
  // A phone without the quick-menu cookie and no customer types: no logo, fixed-price or full-menu fields.
  std::string pagina = Pagina("/Config", {}, admin, test::kNavegadorMovel);
  std::string exibidos = CamposExibidos(pagina);
  for (const char* oculto : {"LINKLOGOMR", "TIPOCLIDVA", "PERCDVA", "MENUCOMPLETO"}) {
    EXPECT_THAT(pagina, Not(HasSubstr(std::string("NAME=\"") + oculto + "\""))) << oculto;
    EXPECT_THAT(exibidos, Not(HasSubstr(oculto))) << oculto;
  }
  // Every checkbox cleared, a field posted that the page did not show, a value trying to add a line.
  Pagina("/Config",
         {{"ACAO", "GRAVAR"}, {"CAMPOSCONFIG", exibidos}, {"EMAIL", "a@b.com\r\nGerarLOG=1"}, {"WEB", ""},
          {"LINKLOGOMR", "/novo.jpg"}, {"MENUCOMPLETO", ""}},
         admin, test::kNavegadorMovel);
  // The hidden keys keep their old values even though LINKLOGOMR and MENUCOMPLETO were posted.
  // Shown checkboxes left out become 0. The CR LF in EMAIL is dropped, so the value stays on one
  // line and no GerarLOG key is created.
  platform::IniFile ini = Ini();
  EXPECT_EQ(ini.ReadString("Geral", "LogoMenuRapido", ""), "/antigo.jpg");
  EXPECT_EQ(ini.ReadString("Geral", "MenuCompleto", ""), "1");
  EXPECT_EQ(ini.ReadString("Vendas", "TipoCliDVA", ""), "7");
  EXPECT_EQ(ini.ReadString("Vendas", "PercDVA", ""), "10");
  EXPECT_EQ(ini.ReadString("Geral", "CPFCNPJObrigatorio", ""), "0");
  EXPECT_EQ(ini.ReadString("Orçamento", "AvisaDevedor", ""), "0");
  EXPECT_EQ(ini.ReadString("Geral", "Email", ""), "a@b.comGerarLOG=1");
  EXPECT_FALSE(ini.ValueExists("Geral", "GerarLOG"));

  // Saving without the list of shown fields writes nothing.
  std::string antes = test::ReadFile(inst.IniTarvex());
  // The file is compared byte for byte, so even a rewrite with the same values would fail.
  Pagina("/Config", {{"ACAO", "GRAVAR"}, {"EMAIL", "x@y.com"}}, admin);
  EXPECT_EQ(test::ReadFile(inst.IniTarvex()), antes);
}

// A level-2 user posting a full save leaves the file unchanged. The page offers only the password
// change and the main-menu button.
TEST_F(UtilitariosTest, ConfigBelowLevelThreeOffersOnlyThePasswordChange) {
  std::string super = Entra("super", "abcdef");
  std::string antes = test::ReadFile(inst.IniTarvex());
  std::string pagina = Pagina("/Config", {{"ACAO", "GRAVAR"}, {"CAMPOSCONFIG", "EMAIL,BLOQVEND"}, {"EMAIL", "x@y.com"},
                                          {"BLOQVEND", "on"}},
                              super);
  EXPECT_EQ(test::ReadFile(inst.IniTarvex()), antes);
  EXPECT_THAT(pagina, Not(HasSubstr("As configurações foram gravadas.")));
  EXPECT_THAT(pagina, Not(HasSubstr("NAME=\"CONFIG\"")));
  EXPECT_THAT(pagina, Not(HasSubstr("VALUE=\"Gravar\"")));
  EXPECT_THAT(pagina, HasSubstr("NAME=\"ALTSENHA\" ACTION=\"/cgi-bin/tarvex/AltSenha\""));
  EXPECT_THAT(pagina, HasSubstr("VALUE=\"Alterar minha senha\""));
  EXPECT_THAT(pagina, HasSubstr("value=\"Menu principal\""));
}

// --- Password change --------------------------------------------------------------------------------

constexpr const char* kSenhaInvalida =
    "A senha deve ter 6 caracteres: letras sem acento, números ou sinais, sem espaços.";

// The post here skips the page's script, so every check below has to be made by the server.
TEST_F(UtilitariosTest, AltSenhaChecksOnTheServer) {
  std::string admin = Entra("ADMIN", "123456");
  std::string formulario = Pagina("/AltSenha", {}, admin);
  for (const char* campo : {"SAZUN", "NSAZUN", "NSAZUN2"})
    EXPECT_THAT(formulario, HasSubstr(std::string("<INPUT TYPE=\"PASSWORD\" NAME=\"") + campo +
                                       "\" SIZE=\"10\" MAXLENGTH=\"6\">"));
  EXPECT_THAT(formulario, HasSubstr("NAME=\"LOGIN\" ACTION=\"/cgi-bin/tarvex/AltSenha\" onSubmit=\"return Validar(this)\""));

  // Case 7 succeeds with "abcdef" as the current password against the stored "AbCdEf", so that
  // comparison ignores case; case 3 fails on a different letter. "NovaSe7" has 7 characters and
  // gets the general rule message, not the minimum-length one, so the new password must be exactly
  // 6.
  struct Caso {
    std::string atual, nova, repetida, mensagem, guardada;
  } casos[] = {
      {"AbCdEf", "abcde", "abcde", "A senha deve ter no mínimo 6 caracteres.", "AbCdEf"},
      {"AbCdEf", "abcdef", "abcdeg", "Você não digitou novamente a mesma senha.", "AbCdEf"},
      {"AbCdEg", "qwerty", "qwerty", "A senha atual digitada não é a mesma cadastrada no sistema.", "AbCdEf"},
      // Only what the login page sends: six characters, none a blank or an accented letter.
      {"abcdef", "NovaSe7", "NovaSe7", kSenhaInvalida, "AbCdEf"},
      {"abcdef", "abc de", "abc de", kSenhaInvalida, "AbCdEf"},
      {"ABCDEF", "çãoÁé1", "çãoÁé1", kSenhaInvalida, "AbCdEf"},
      {"abcdef", "Nova#1", "Nova#1", "Sua senha foi alterada.", "Nova#1"},  // stored as typed
  };
  for (const auto& caso : casos) {
    // The stored password is reset before each case, so every case starts from "AbCdEf".
    test::ExecutaSql(inst.Banco(), "update TABUSER set Senha='AbCdEf' where Controle=1");
    std::string pagina =
        Pagina("/AltSenha", {{"SAZUN", caso.atual}, {"NSAZUN", caso.nova}, {"NSAZUN2", caso.repetida}}, admin);
    EXPECT_THAT(pagina, HasSubstr(caso.mensagem)) << caso.nova;
    EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select Senha from TABUSER where Controle=1"), caso.guardada);
  }
  EXPECT_THAT(Historico(admin), HasSubstr("Alterou senha de acesso."));
  // The wrong current password is a failed password check, recorded for the access log.
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select group_concat(Verificacao || '/' || Nome) from TabTARVEXSenha"),
            "AltSenha/ADMIN");
}

// The trigger makes the password update fail. The error page must show the database message and
// the action name, but neither password may appear in it or in either error file, and the stored
// password stays as it was.
TEST_F(UtilitariosTest, AltSenhaKeepsPasswordsOutOfErrorReports) {
  std::string admin = Entra("ADMIN", "123456");
  test::ExecutaSql(inst.Banco(), "create trigger senha_bloqueada before update of Senha on TABUSER "
                                 "begin select raise(abort, 'alteração bloqueada'); end;");
  std::string pagina = Pagina("/AltSenha", {{"SAZUN", "123456"}, {"NSAZUN", "Secr#9"}, {"NSAZUN2", "Secr#9"}}, admin);
  EXPECT_THAT(pagina, HasSubstr("alteração bloqueada")) << pagina;
  EXPECT_THAT(pagina, HasSubstr("(actAltSenha)"));
  for (const std::string& texto : {pagina, test::ReadFile(inst.Programa() / "erros_tarvex.txt"),
                                   test::ReadFile(inst.Programa() / "TARVEX.Erros.html")}) {
    EXPECT_THAT(texto, Not(HasSubstr("Secr#9")));
    EXPECT_THAT(texto, Not(HasSubstr("123456")));
  }
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select Senha from TABUSER where Controle=1"), "123456");
}

// The page's Validar function runs in node against stubs. alert collects messages, desabilitar
// marks the form, and the form has the three password fields. Output is "result
// alerts|new-password value". For example, reusing the current password returns false and leaves
// the new-password field empty.
TEST_F(UtilitariosTest, AltSenhaPageScriptRefusesTheSamePassword) {
  if (!test::NodeDisponivel()) GTEST_SKIP() << "node is not installed";
  std::string admin = Entra("ADMIN", "123456");
  std::string codigo;
  for (const auto& script : test::ScriptsDaPagina(Pagina("/AltSenha", {}, admin)))
    if (Contem(script.codigo, "function Validar(")) codigo = script.codigo;
  ASSERT_EQ(test::ErroSintaxe(codigo), "");
  const std::string navegador =
      "var alertas=[];function alert(m){alertas.push(m);}"
      "function desabilitar(f){f.enviado=true;}"
      "function Campo(v){return {value:v,focus:function(){},select:function(){}};}"
      "function Form(a,n,r){return {SAZUN:Campo(a),NSAZUN:Campo(n),NSAZUN2:Campo(r)};}\n";
  struct Caso {
    std::string atual, nova, repetida, saida;
  } casos[] = {
      {"123456", "123456", "123456", "false A nova senha informada é a mesma utilizada atualmente.|"},
      {"123456", "abc", "abc", "false Informe a nova senha para acesso ao sistema.|abc"},
      {"123456", "abcdef", "abcdeg", "false Digite novamente a nova senha para acesso ao sistema.|abcdef"},
      {"123456", "abc de", "abc de", std::string("false ") + kSenhaInvalida + "|abc de"},
      {"12345", "abcdef", "abcdef", "false Senha inválida.|abcdef"},
      {"123456", "abcdef", "abcdef", "true |abcdef"},
  };
  for (const auto& caso : casos) {
    // The values are placed inside single-quoted script literals; none of the cases contains a
    // quote.
    std::string teste = "var f=Form('" + caso.atual + "','" + caso.nova + "','" + caso.repetida +
                        "');var r=Validar(f);console.log(r+' '+alertas.join(';')+'|'+f.NSAZUN.value);";
    EXPECT_EQ(test::ExecutaNode(navegador + codigo + "\n" + teste), caso.saida + "\n") << caso.nova;
  }
}

// --- Help, info and test pages ----------------------------------------------------------------------

TEST_F(UtilitariosTest, AjudaShowsShortcutsAndTheAccessCode) {
  // The history taken before the request must equal the one after, so the help page records
  // nothing. The access QR image has to be written under the web root.
  std::string admin = Entra("ADMIN", "123456");
  std::string historico = Historico(admin);
  std::string pagina = Pagina("/Ajuda", {}, admin);
  for (const char* esperado : {"Bem vindo a ajuda para utilização do módulo TARVEX.",
                               "<LI><B>ESC ou ALT+S</B> - Aciona sempre o botão \"Menu principal\"",
                               "ALT+L - Log de acessos<BR>", "ALT+N - Configuração<BR>",
                               "<img src=\"http://localhost/imagens/qrcode/acesso.bmp\" width=\"100\" height=\"100\">",
                               "<P>http://localhost/cgi-bin/tarvex</P>",
                               "<A HREF=\"https://www.quorin.com.br/suporte\" target=\"new\" rel=\"noopener\">www.quorin.com.br/suporte</a>",
                               "value=\"Menu principal\""})
    EXPECT_THAT(pagina, HasSubstr(esperado)) << esperado;
  EXPECT_THAT(pagina, Not(HasSubstr("FocarBotao")));
  EXPECT_TRUE(std::filesystem::exists(inst.Raiz() / "inetpub" / "wwwroot" / "imagens" / "qrcode" / "acesso.bmp"));
  EXPECT_EQ(Historico(admin), historico);

  // With MenuCompleto=1 the paragraph about the buttons-only main menu is left out.
  inst.EscreveIniTarvex(InstalacaoTeste::IniTarvexPadrao() + "[Geral]\r\nMenuCompleto=1\r\n");
  EXPECT_THAT(Pagina("/Ajuda", {}, admin), Not(HasSubstr("No menu principal (somente com botões)")));
}

// The database server and the program's path go to a session of level 3 alone: not to a visitor, nor to a level-2
// session, nor to a token in the address.
TEST_F(UtilitariosTest, InfoShowsTheSystemOnlyForItsParameter) {
  // Only "sistema" in lower case is accepted. Without a token it shows the basic data. The server
  // and path need a level-3 token sent by POST: the same token in a GET, or Super's token by POST,
  // does not reveal them. The shop's email is never shown.
  const std::string admin = Entra("ADMIN", "123456"), super = Entra("Super", "abcdef");
  struct Caso {
    std::string p, token;
    bool post, mostra, servidor;
  } casos[] = {{"", "", false, false, false},          {"Sistema", "", false, false, false},
               {"SISTEMA", "", false, false, false},   {"sistema", "", false, true, false},
               {"sistema", super, true, true, false},  {"sistema", admin, false, true, false},
               {"sistema", admin, true, true, true}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.p + " " + caso.token + (caso.post ? " POST" : " GET"));
    InstalacaoTeste::Campos campos = {{"p", caso.p}};
    if (!caso.token.empty()) campos.emplace_back("VALIDADOR", caso.token);
    web::Request request = InstalacaoTeste::Requisicao("/Info", campos, caso.post);
    request.referer = "http://intranet/ajuda";
    std::string pagina = inst.Executa(request).content;
    EXPECT_EQ(Contem(pagina, "Parâmetro inválido."), !caso.mostra);
    EXPECT_EQ(Contem(pagina, "Versão do software: "), caso.mostra);
    EXPECT_THAT(pagina, Not(HasSubstr("loja@example.com")));
    if (!caso.mostra) continue;
    for (const char* esperado : {"Endereço de acesso: /cgi-bin/tarvex", "IP que efetuou esta consulta: 127.0.0.1",
                                 "Origem: http://intranet/ajuda", "Nº de casas decimais no servidor: 2", " mb)."})
      EXPECT_THAT(pagina, HasSubstr(esperado)) << esperado;
    for (const char* servidor : {"Servidor onde está o banco de dados: (localdb)\\MSSQLLocalDB",
                                 "Caminho da aplicação no servidor: /usr/lib/cgi-bin/tarvex"})
      EXPECT_EQ(Contem(pagina, servidor), caso.servidor) << servidor;
  }
  // An executable whose file date is not its build date is pointed out.
  const auto executavel = inst.Raiz() / "cgi" / "tarvex.cgi";
  test::WriteFile(executavel, "");
  std::filesystem::last_write_time(executavel, std::filesystem::last_write_time(executavel) - std::chrono::days(400));
  web::Response antigo =
      TwMain::Executar(InstalacaoTeste::Requisicao("/Info", {{"p", "sistema"}}, false), Instalacao{executavel});
  EXPECT_TRUE(std::regex_search(antigo.content, std::regex("<P>Data do arquivo tarvex\\.cgi: \\d\\d/\\d\\d/\\d{4}</B>")));
}

// The reply must match in full: date, time and "Hello World". The upper-case path is accepted too.
// With a remote server in the settings and an ODBC driver path that does not exist, it still
// answers; the variable is unset right after the call.
TEST_F(UtilitariosTest, HelloAnswersEvenWithoutTheDatabase) {
  const std::regex resposta(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d - Hello World)");
  EXPECT_TRUE(std::regex_match(inst.Executa("/hello", {}, false).content, resposta));
  inst.EscreveIniQuorin("[SQL Server]\r\nServidor=servidor-remoto\r\nBanco=ZUN\r\n");
  setenv("TARVEX_ODBC_DRIVER", "/nao/existe.so", 1);
  web::Response semBanco = inst.Executa("/HELLO", {}, false);
  unsetenv("TARVEX_ODBC_DRIVER");
  EXPECT_TRUE(std::regex_match(semBanco.content, resposta)) << semBanco.content;
}

// --- File routines ----------------------------------------------------------------------------------

TEST(InfoVersaoArquivo, ReadsTheExecutablesVersionBlock) {
  // The version read from the binary must equal the build constants.
  auto versao = pages::InfoVersaoArquivo(TARVEX_BINARY);
  ASSERT_TRUE(versao.has_value());
  EXPECT_EQ(versao->major, platform::build::kVersionMajor);
  EXPECT_EQ(versao->minor, platform::build::kVersionMinor);
  EXPECT_EQ(versao->release, platform::build::kVersionRelease);
  EXPECT_EQ(versao->build, platform::build::kVersionBuild);

  test::ModuloTeste m;
  // VersaoArquivo prints major.minor.release without the build number. A missing file, a text file
  // and /bin/sh all give no version and the error text.
  EXPECT_EQ(m->VersaoArquivo(TARVEX_BINARY), std::to_string(platform::build::kVersionMajor) + "." +
                                                 std::to_string(platform::build::kVersionMinor) + "." +
                                                 std::to_string(platform::build::kVersionRelease));
  const auto texto = m.Inst().Programa() / "tarvex.ini";
  for (const std::string& semVersao : {std::string("/nao/existe"), texto.string(), std::string("/bin/sh")}) {
    EXPECT_FALSE(pages::InfoVersaoArquivo(semVersao).has_value()) << semVersao;
    EXPECT_EQ(m->VersaoArquivo(semVersao), "Erro ao recuperar versão.");
  }
}

TEST(CopiaLogotipo, CopiesOnceAndKeepsTheFirstCopy) {
  InstalacaoTeste inst;
  const auto temp = inst.Raiz() / "inetpub" / "wwwroot" / "imagens" / "temp";
  // With the source missing, the call returns false and creates no temp directory.
  EXPECT_FALSE(pages::CopiaLogotipo("c:\\zun\\logo.jpg"));
  EXPECT_FALSE(std::filesystem::exists(temp));

  // The "c:\zun\..." paths resolve under the installation root, which is why the files are created
  // there. The second copy returns true but leaves logozun.jpg with the first file's content.
  std::filesystem::create_directories(inst.Raiz() / "zun");
  test::WriteFile(inst.Raiz() / "zun" / "logo.jpg", "primeiro");
  test::WriteFile(inst.Raiz() / "zun" / "outro.jpg", "segundo");
  EXPECT_TRUE(pages::CopiaLogotipo("c:\\zun\\logo.jpg"));
  EXPECT_TRUE(pages::CopiaLogotipo("c:\\zun\\outro.jpg"));
  EXPECT_EQ(test::ReadFile(temp / "logozun.jpg"), "primeiro");
}

}  // namespace
