// The login page ("/", also the answer of every path without an action), logout and the login post.
#include <algorithm>
#include <cstdio>

#include "core/ArquivoLogins.h"
#include "core/Caminhos.h"
#include "core/GuardaSessao.h"
#include "core/Tentativas.h"
#include "core/TwMain.h"
#include "db/Dialeto.h"
#include "db/Indices.h"
#include "db/TextoConexao.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "platform/Folders.h"
#include "platform/Text.h"

namespace tarvex {
namespace {

std::string Paragrafo(std::string_view texto) { return "<P>" + std::string(texto) + "</P>"; }

std::string Vermelho(std::string_view texto) {
  return std::string(pages::kFonteVermelha5) + std::string(texto) + std::string(pages::kFimFonte);
}

constexpr std::string_view kValidaLogin =
    "function ValidaLogin(form){if(form.NOME.value==\"\"){alert(\"Informe o nome de usuário para acesso ao "
    "sistema.\");form.NOME.focus();return false;}return true;}";
// The login ends the session this browser held before it: the form carries its token.
constexpr std::string_view kSessaoAnterior = "SESSAOANTERIOR";
std::string ValidarLogin() {
  return "function Validar(form){if(!ValidaLogin(form))return false;if(!ValidaSAZUN(form))return false;" +
         guarda::SessaoAnterior(kSessaoAnterior) + "desabilitar(form);return true;}";
}

}  // namespace

void TwMain::wMainactLoginAction() {
  // A server short of disk space is told as an alert on the login page.
  auto livreMB = platform::FreeDiskSpace(caminhos::PastaPrograma()) / 1048576;
  if (livreMB < 1000)
    MensagemAlerta = "O servidor está com pouco espaço livre em disco (" + std::to_string(livreMB) + " mb).";
  // The connection data and the driver's message go to the error files only.
  if (!ErroConexao.empty()) {
    PaginaHTML = {"<HTML><BODY>", std::string(pages::kP) + Vermelho("Ocorreu um erro na conexão ao banco de dados."),
                  Paragrafo(std::string(pages::kFonte2) + std::string(pages::kErroRegistrado) +
                            std::string(pages::kFimFonte))};
    EnviaPagina();
    return;
  }
  if (!Conexao.Connected()) {
    PaginaHTML = {"<HTML><BODY>", Vermelho("O banco de dados não está conectado."),
                  Paragrafo("<A HREF=\"" + pages::EscapaAtributo(URLScript) + "\">Tentar novamente</A>")};
    EnviaPagina();
    return;
  }
  // Logout, before the page, so a logged-out token is gone whatever happens below.
  std::string validador = CamposEnviados.Value("VALIDADOR");
  if (PedeEncerramento() && !validador.empty()) EncerraSessao(validador);
  std::string usuarioLembrado = Request.cookieFields.Value("Usuario");
  MontaCabecalho("TARVEX");
  auto& p = PaginaHTML;
  p.push_back("<P><FONT FACE=\"VERDANA\" SIZE=\"" + std::string(NavegadorMovel ? "2" : "4") +
              "\">Digite seu nome de usuário e senha para entrar no sistema:</FONT></P>");
  p.push_back("<SCRIPT LANGUAGE=\"JavaScript\" TYPE=\"text/javascript\">");
  p.push_back(std::string(kValidaLogin));
  JSValidaSenha();
  p.push_back(ValidarLogin());
  p.push_back("</SCRIPT>");
  p.push_back(AbreFormulario("LOGIN", "/LogaUsuario", "return Validar(this)") + "<INPUT TYPE=\"HIDDEN\" NAME=\"" +
              std::string(kSessaoAnterior) + "\">");
  p.push_back(std::string(pages::kTabela));
  p.push_back("<TR><TD>" + std::string(pages::kFonte2) + "Usuário:</FONT></TD><TD>" + InputTexto +
              "NAME=\"NOME\" SIZE=\"20\" VALUE=\"" + pages::EscapaAtributo(usuarioLembrado) + "\"></TD></TR>");
  p.push_back("<TR><TD>" + std::string(pages::kFonte2) +
              "Senha:</FONT></TD><TD><INPUT TYPE=\"PASSWORD\" NAME=\"SAZUN\" SIZE=\"10\" MAXLENGTH=\"6\"></TD></TR>");
  if (ModoVariosBancos) {
    p.push_back("<TR><TD>" + std::string(pages::kFonte2) + "BD:</FONT></TD><TD><SELECT SIZE=\"1\" NAME=\"MSSQLBANCO\">");
    for (const auto& banco : BancosDoServidor()) MontaOpcao(banco, banco, NomeBanco);
    p.push_back("</SELECT></TD></TR>");
  }
  p.push_back(std::string(pages::kFimTabela));
  p.push_back("<INPUT TYPE=\"submit\" VALUE=\"Entrar\" CLASS=btPadrao>");
  p.push_back(std::string(NavegadorMovel ? "<P>" : "&nbsp;&nbsp;") + "<INPUT TYPE=\"CHECKBOX\" NAME=\"LEMBRARNOME\"" +
              (usuarioLembrado.empty() ? "" : " CHECKED") + ">" + std::string(pages::kFonte2) +
              "Gravar o nome do usuário neste " + (NavegadorMovel ? "dispositivo" : "computador") + "</FONT>");
  p.push_back(std::string(pages::kFimForm));
  JSFocar("LOGIN", usuarioLembrado.empty() ? "NOME" : "SAZUN", true, true, false);
  EnviaPagina();
}

// The server's version, read once per login: an older server than the program's statements need lets no one in.
bool TwMain::ServidorAtendeVersao() {
  std::optional<std::string> versao;
  try {
    versao = Conexao.VersaoServidor();
  } catch (const std::exception& erro) {
    GravaErroTexto(std::string("Versão do servidor não lida: ") + erro.what());
  }
  if (!versao || db::VersaoSuportada(*versao)) return true;
  const std::string mensagem = "O servidor de banco de dados é o SQL Server versão " + *versao +
                               "; o TARVEX requer o SQL Server 2012 (versão " +
                               std::to_string(db::kVersaoMinimaSqlServer) + ") ou mais recente.";
  GravaErroTexto(mensagem);
  Response.content = Paragrafo(Vermelho(pages::EscapaHTML(mensagem)));
  return false;
}

void TwMain::AtualizaTamanhosColunas() {
  if (Conexao.GetDialect() != db::Dialect::SqlServer) return;
  const std::filesystem::path arquivo = caminhos::ArquivoTamanhos(ServidorBanco, NomeBanco);
  try {
    Conexao.EsperaBreve([&] { db::GravaTamanhosBanco(Conexao, arquivo); });
  } catch (const std::exception& erro) {
    GravaErroTexto(std::string("Tamanhos das colunas não lidos do catálogo do banco de dados: ") + erro.what());
  }
  Conexao.UsaTamanhos(db::TamanhosBanco(arquivo));
}

// The databases a login may choose: the server's user databases whose names the connection can name.
std::vector<std::string> TwMain::BancosDoServidor() {
  std::vector<std::string> bancos = db::ListaBancos(Conexao);
  std::erase_if(bancos, [](const std::string& banco) { return !db::NomeBancoValido(banco); });
  return bancos;
}

void TwMain::wMainactLogaUsuarioAction() {
  // In multi-database mode the login names one of the databases the login page offers, or is refused here: a name
  // the connection cannot name never falls to the server's default database.
  if (ModoVariosBancos &&
      (NomeBanco.empty() || (Conexao.Connected() && std::ranges::count(BancosDoServidor(), NomeBanco) == 0))) {
    Response.content = std::string(pages::kFonteVermelha5) +
                       "<B>ATENÇÃO: Escolha na lista um banco de dados disponível para entrar no sistema.</B>" +
                       std::string(pages::kVoltar);
    return;
  }
  if (!ServidorAtendeVersao()) return;
  Validador = NovoValidador();
  adValidador();
  Senha senha = Senha::Recusada;
  try {
    senha = ConfereSenha(tentativas::kLogin.codigo, CamposEnviados.Value("NOME"), [&] {
      qryUser.SetSQL("select * from TabUser where ( UPPER(TabUser.Senha)=:pSenha) and ( UPPER(TabUser.Nome)=:pNome)");
      qryUser.Param("pSenha", platform::UpperCase(CamposEnviados.Value("SAZUN")));
      qryUser.Param("pNome", platform::UpperCase(CamposEnviados.Value("NOME")));
      qryUser.Open();
      return qryUser.RecordCount() == 1;
    });
  } catch (const std::exception& erro) {
    PaginaHTML = {"<HTML><BODY>", Vermelho("Ocorreu um erro na abertura do banco de dados (TabUser)."),
                  Paragrafo("Mensagem de erro:<BR>" + pages::EscapaHTML(erro.what()))};
    EnviaPagina();
    GravaErro("Erro no primeiro acesso ao banco de dados: " + std::string(erro.what()), false);
    return;
  }
  if (senha != Senha::Aceita) {
    Response.content = std::string(pages::kFonteVermelha5) + "<B>ATENÇÃO: " +
                       pages::EscapaHTML(RecusaDeSenha(senha, "Usuário e/ou senha incorretos!")) + "</B>" +
                       std::string(pages::kVoltar);
    return;
  }
  if (qryUser.FieldByName("Inativo").AsBoolean()) {
    Response.content = "<B><FONT FACE=\"VERDANA\" SIZE=\"6\" COLOR=\"RED\">" + std::string(pages::kUsuarioInativo) +
                       "</FONT></B>";
    return;
  }
  if (!qryUser.HasField("LkVend")) {
    Response.content = Paragrafo(Vermelho("O campo \"LkVend\" não foi encontrado na tabela TABUSER do banco de dados."));
    return;
  }
  LkUsuario = std::to_string(qryUser.FieldByName("Controle").AsInt64());
  NomeUsuario = qryUser.FieldByName("Nome").AsString();
  NivelUsuario = qryUser.FieldByName("Nivel").AsInteger();
  LkVendedorUsuario = qryUser.FieldByName("LkVend").AsInteger();
  // The session's last-request day has a column of its own, which the program adds to a session table that lacks
  // it; so has the debtor a supervisor's password authorised this session to sell to.
  const bool temDataFim = GaranteColunaSessao("DataFim", "DATE");
  GaranteColunaSessao("LkDevedorAutorizado", "INTEGER");
  // The indexes the pages need, on a database made without them; a database that has them costs one query.
  if (const std::vector<std::string> falhas = db::GaranteIndices(Conexao); !falhas.empty()) {
    std::string texto = "Índices não criados:";
    for (const std::string& falha : falhas) texto += "\n" + falha;
    GravaErroTexto(texto);
  }
  AtualizaTamanhosColunas();
  DateTime agora = Relogio();
  Time hora{agora.time.hour, agora.time.minute, agora.time.second, 0};
  qryInsert.SetSQL(temDataFim ? "insert into tabtarvex(validador,inicio,fim,data,datafim,lkuser,ip) "
                                "values(:pValidador,:pInicio,:pFim,:pData,:pData,:pLkUser,:pIP)"
                              : "insert into tabtarvex(validador,inicio,fim,data,lkuser,ip) "
                                "values(:pValidador,:pInicio,:pFim,:pData,:pLkUser,:pIP)");
  qryInsert.Param("pValidador", Validador);
  qryInsert.Param("pInicio", hora);
  qryInsert.Param("pFim", hora);
  qryInsert.Param("pData", agora.date);
  qryInsert.Param("pLkUser", qryUser.FieldByName("Controle").AsInt64());
  qryInsert.Param("pIP", IPCliente.substr(0, 15));
  AcaoAtual = "Inserindo dados em TabTARVEX - SQL:\n" + qryInsert.SQL();
  qryInsert.ExecSQL();
  AcaoAtual.clear();
  // In multi-database mode the new token is kept with its database, for the requests that follow; only now that
  // the user is checked, and without the lines of sessions that may still live.
  if (ModoVariosBancos)
    logins::Registra(caminhos::Logins(), {Validador, NomeBanco, agora}, DuracaoMaximaSessao(), caminhos::kLimiteLogins);
  // One browser, one session: the session this browser held before ends.
  if (const std::string anterior = CamposEnviados.Value(std::string(kSessaoAnterior));
      anterior.size() == Validador.size() && anterior != Validador)
    EncerraSessao(anterior);
  LoginNovo = true;
  // Internet Explorer starts with the quick menu unless the user chose otherwise.
  const std::string agente = platform::AsciiUpper(AgenteUsuario);
  bool explorer = agente.find("MSIE") != std::string::npos || AgenteUsuario.find("Trident/7.0; rv:11.0") != std::string::npos;
  if (explorer && !Request.cookieFields.Has("MenuRapido")) GravaCookie("MenuRapido", "1", "", 365);
  MenuPrincipal();
  bool lembrar = platform::UpperCase(CamposEnviados.Value("LEMBRARNOME")) == "ON";
  GravaCookie("Usuario", lembrar ? NomeUsuario : "", CaminhoScript, 30);
}

}  // namespace tarvex
