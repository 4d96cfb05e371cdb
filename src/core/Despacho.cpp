// The dispatch events: preparing the request, completing the page, the exception and the session field.
#include <algorithm>
#include <filesystem>

#include "core/ArquivoLogins.h"
#include "core/Caminhos.h"
#include "core/Sigilo.h"
#include "core/TwMain.h"
#include "pages/Rotinas.h"
#include "platform/Text.h"
#include "db/Indices.h"
#include "db/TextoConexao.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "platform/LogFile.h"

namespace tarvex {
namespace {



bool Contem(std::string_view texto, std::string_view parte) { return texto.find(parte) != std::string_view::npos; }

// Focuses the first enabled text input of the first form, else its first enabled submit button.
constexpr std::string_view kFocarBotao =
    "function FocarBotao(){"
    "if(document.forms.length==0)return;"
    "var f=document.forms[0],i,e;"
    "for(i=0;i<f.elements.length;i++){e=f.elements[i];if(e.type==\"text\"&&!e.disabled){e.focus();return;}}"
    "for(i=0;i<f.elements.length;i++){e=f.elements[i];if(e.type==\"submit\"&&!e.disabled){e.focus();return;}}"
    "}\r\nFocarBotao();";

// The alert text keeps "\n" as a line break; every other character is shown as it is.
std::string TextoAlerta(std::string_view mensagem) {
  std::string texto;
  for (std::size_t i = 0; i < mensagem.size(); ++i) {
    if (mensagem[i] == '\\' && i + 1 < mensagem.size() && mensagem[i + 1] == 'n') {
      texto += '\n';
      ++i;
    } else {
      texto += mensagem[i];
    }
  }
  return texto;
}

}  // namespace

// The text with the request's session token and every secret the page shows replaced by "***". A posted text that
// cannot be a token (they are 30 digits) is no secret: masking it would garble the trace.
std::string TwMain::SemSegredos(std::string texto) const {
  constexpr std::string_view kMascara = "***";
  std::vector<std::string_view> segredos(SegredosResposta.begin(), SegredosResposta.end());
  if (Validador.size() == 30 && pages::EhNumero(Validador)) segredos.push_back(Validador);
  for (const std::string_view segredo : segredos) {
    if (segredo.empty()) continue;
    for (auto pos = texto.find(segredo); pos != std::string::npos; pos = texto.find(segredo, pos + kMascara.size()))
      texto.replace(pos, segredo.size(), kMascara);
  }
  return texto;
}

void TwMain::adValidador() {
  if (Validador.empty()) Validador = CamposEnviados.Value("VALIDADOR");
  CampoValidador = "<INPUT TYPE=\"HIDDEN\" NAME=\"VALIDADOR\" VALUE=\"" + pages::EscapaAtributo(Validador) + "\">";
}

bool TwMain::IPInternet(const std::string& ip) const {
  const std::string& endereco = ip.empty() ? IPCliente : ip;
  return endereco.rfind("192.168", 0) != 0 && endereco.rfind("10.", 0) != 0;
}

void TwMain::WebModuleBeforeDispatch() {
  URLScript = URLBase + (Request.host.empty() ? std::string() : Request.host) + CaminhoScript;
  GravaLogExecucao("Origem: " + Request.referer);
  IPCliente = Request.remoteAddr;
  try {
    // The posted fields, or the query's when nothing was posted, trimmed.
    CamposEnviados = Request.contentFields.Empty() ? Request.queryFields : Request.contentFields;
    for (auto& campo : CamposEnviados.Items()) campo.value = pages::Apara(campo.value);
    // The session token is taken from a posted form only: one in an address stays in the web server's log and the
    // browser's history, and a link on another site could carry it.
    if (Request.method != "POST" || Request.contentFields.Empty())
      std::erase_if(CamposEnviados.Items(),
                    [](const web::Field& campo) { return web::EqualsNoCase(campo.name, "VALIDADOR"); });
    // The app and mobile browsers are told by the user agent.
    AgenteUsuario = Request.userAgent;
    std::string agente = platform::LowerCase(AgenteUsuario);
    AcessoApp = Contem(agente, "tarvexapp");
    NavegadorAndroid = Contem(agente, "android");
    NavegadorMovel = AcessoApp || NavegadorAndroid || Contem(agente, "mobile");
    URLBase += Request.host;
    // A window another site opens from our link cannot reach back into this one.
    AlvoLink = AcessoApp ? "" : " target=\"new\" rel=\"noopener\"";
    std::string base = platform::LowerCase(URLBase);
    if (!Contem(base, "localhost") && !Contem(base, "192.168")) URLImagens = URLBase + "/imagens";
    // The quick menu's cookie is read on the main menu and at login only.
    if (Request.pathInfo == "/MenuPrincipal" || Request.pathInfo == "/LogaUsuario")
      UsaMenuRapido = Request.cookieFields.Value("MenuRapido") == "1";
    adValidador();
    // In multi-database mode the database is the posted one, or else the one kept with the session token.
    if (ModoVariosBancos && !FalhaInicializacao) {
      std::string banco = CamposEnviados.Value("MSSQLBANCO");
      if (!banco.empty() && !db::NomeBancoValido(banco)) {
        GravaLogExecucao("MSSQLBANCO recusado: não é um nome de banco de dados.");
        banco.clear();
      }
      NomeBanco = banco;
      TokenEncontrado = false;
      const std::string validador = CamposEnviados.Value("VALIDADOR");
      if (!validador.empty()) ListaLogins = platform::ReadLines(caminhos::Logins());
      for (const auto& texto : ListaLogins) {
        const logins::Linha linha = logins::LeLinha(texto);
        if (linha.validador != validador) continue;
        TokenEncontrado = true;
        if (NomeBanco.empty() && db::NomeBancoValido(linha.banco)) NomeBanco = linha.banco;
        break;
      }
      if (!NomeBanco.empty()) TextoConexao += ";Database=" + NomeBanco;
      // A login that names no database the connection can name is refused by its action, never sent to the
      // server's default database.
      if (NomeBanco.empty() && Rota.handler == &TwMain::wMainactLogaUsuarioAction) return;
      Conectar();
      if (!Conexao.Connected()) return;
      IniciaTransacaoEConfig();
    }
    if (ModoFabricante) DespejaRequisicao();
  } catch (const std::exception& erro) {
    GravaErro(std::string(erro.what()) + " (WebModuleBeforeDispatch)", true);
  }
}

void TwMain::DespejaRequisicao() {
  auto& l = ListaLOGExecucao;
  l.push_back("");
  l.push_back("Versão do software: " + VersaoPrograma);
  l.push_back("IP: " + Request.remoteAddr);
  l.push_back("Browser: " + Request.userAgent);
  if (NavegadorMovel) l.push_back("ACESSO MOBILE");
  l.push_back("Origem: " + Request.referer);
  l.push_back("PathInfo: " + Request.pathInfo);
  l.push_back("Host: " + Request.host);
  l.push_back("Accept: " + Request.accept);
  l.push_back(Request.method == "GET" ? "Method: " + Request.method : "METHOD: " + Request.method);
  if (!Request.contentType.empty() && platform::LowerCase(Request.contentType) != "application/x-www-form-urlencoded")
    l.push_back("CONTENTTYPE: " + Request.contentType);
  if (Request.protocol != "HTTP/1.1") l.push_back("PROTOCOLVERSION: " + Request.protocol);
  if (platform::LowerCase(Request.connection) != "keep-alive") l.push_back("CONNECTION: " + Request.connection);
  std::string parametros = pages::Apara(CamposEnviados.Text());
  if (parametros.size() > 2) {
    l.push_back("");
    l.push_back("Parâmetros:");
    for (const auto& campo : CamposEnviados.Items()) l.push_back(campo.name + "=" + ValorParaLog(campo));
  }
}

void TwMain::WebModuleAfterDispatch() {
  Response.contentType = kTipoPaginaHTML;
  // A listing already going out keeps its lines under the status sent: it ends saying why it stops there.
  const bool listagemCortada = Conexao.Ocupada() && Response.headersSent;
  if (listagemCortada) {
    DesfazTransacao();
    TextoErroPagina.clear();
    FechaListagemIncompleta(TextoFim(Conexao.FimTransacao()));
  } else if (Conexao.Ocupada()) {
    DesisteOcupado();
  }
  if (FalhaInicializacao) {
    if (Ocupado) Response.status = 503;
    if (ErroInicializacao != "SEMLOGIN") {
      Response.pieces.clear();
      Response.content = ErroInicializacao;
    } else {
      FinalizaSemLogin();
    }
    return;
  }
  const bool paginaHTML = Response.headersSent ? InicioHTMLEnviado
                                              : (Response.pieces.empty() ? Response.content : Response.pieces.front())
                                                        .rfind("<HTML", 0) == 0;
  if (!std::filesystem::is_directory(caminhos::PastaPrograma()))
    Response.content += std::string(pages::kP) + std::string(pages::kFonteVermelha5) + std::string(pages::kErro) +
                        ": A pasta " + std::string(caminhos::kPastaPrograma) + " não foi localizada no servidor.";
  MontaRodape(paginaHTML);
  for (const auto& linha : RodapeHTML) Response.content += linha + "\r\n";
  if (paginaHTML) Response.content += "</BODY></HTML>";
  if (!listagemCortada) ConfirmaTrabalho();  // a listing cut short has nothing to commit
  try {
    if (Conexao.Connected() && !Conexao.Ocupada()) Conexao.Dispensavel([this] { ApagaBoletosDeSessoesEncerradas(); });
  } catch (const std::exception& erro) {
    GravaErro(std::string(erro.what()) + " (ApagaBoletosDeSessoesEncerradas)", false, false);
  }
  try {
    if (Conexao.Connected()) db::AtualizaEstatisticas(Conexao);
  } catch (const std::exception& erro) {
    GravaErro(std::string(erro.what()) + " (AtualizaEstatisticas)", false, false);
  }
  Conexao.Close();
  // The maker's own installation logs the answer and keeps the user's key in a cookie.
  if (ModoFabricante) {
    if (!NomeUsuario.empty()) ListaLOGExecucao.push_back("Usuário: " + NomeUsuario);
    ListaLOGExecucao.insert(ListaLOGExecucao.end(), {"", "Resposta:", Response.Text(), ""});
    if (!LkUsuario.empty()) Response.cookies.push_back({"LkUser", LkUsuario, "", std::nullopt});
  }
}

// A commit that fails is an error, never a completed page. The history line goes with the work it tells of.
void TwMain::ConfirmaTrabalho() {
  try {
    GravaHistorico();
    TransacaoRequisicao.Commit();
  } catch (const std::exception& erro) {
    GravaErro(std::string(erro.what()) + " (Commit)", true);
    Response.pieces.clear();
    if (!RespondeSeOcupado()) {
      Response.status = 500;
      Response.content = "<HTML><BODY>" + TextoErroPagina + "</BODY></HTML>";
    }
  }
}

void TwMain::MontaRodape(bool paginaHTML) {
  RodapeHTML.clear();
  bool focar = paginaHTML && !FocoDefinido;
  if (focar || !MensagemAlerta.empty() || !DestinoVoltar.empty()) {
    RodapeHTML.push_back("<SCRIPT LANGUAGE=\"JavaScript\" TYPE=\"text/javascript\">");
    if (focar) RodapeHTML.push_back(std::string(kFocarBotao));
    if (!MensagemAlerta.empty()) RodapeHTML.push_back("alert(" + pages::StringJS(TextoAlerta(MensagemAlerta)) + ");");
    if (DestinoVoltar == "VOLTAR") RodapeHTML.push_back("history.back(-1);");
    else if (!DestinoVoltar.empty()) RodapeHTML.push_back("location.href=" + pages::StringJS(DestinoVoltar) + ";");
    RodapeHTML.push_back("</script>");
  }
  if (paginaHTML && UsaMenuRapido) {
    RodapeHTML.push_back("<FORM METHOD=\"POST\" NAME=\"menusw\">");
    RodapeHTML.push_back(CampoValidador);
    RodapeHTML.push_back("<INPUT TYPE=\"HIDDEN\" NAME=\"NOME\">");
    RodapeHTML.push_back("</FORM>");
  }
  if (!TextoErroPagina.empty()) RodapeHTML.push_back(std::string(pages::kP) + TextoErroPagina);
}

// The database login is missing: ask for it, or store the one just posted.
void TwMain::FinalizaSemLogin() {
  if (LoginBanco.empty()) LoginBanco = CamposEnviados.Value("SQLSERVERLOGIN");
  if (SenhaBanco.empty()) SenhaBanco = CamposEnviados.Value("SQLSERVERSENHA");
  MontaCabecalho("Conexão com o banco de dados");
  if (!LoginBanco.empty() && !SenhaBanco.empty()) {
    GravaLogExecucao("Gravando login de conexão ao banco de dados");
    try {
      ArquivoIni.WriteString("SQL Server", "Usuario", LoginBanco);
      ArquivoIni.WriteString("SQL Server", "Senha", SenhaBanco);
      // The file now holds the database password: only its owner (the program's user) may read it.
      std::filesystem::permissions(ArquivoIni.FileName(),
                                   std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
      PaginaHTML.push_back("<P>Os dados foram gravados.</P>");
      PaginaHTML.push_back("<P><A HREF=\"" + pages::EscapaAtributo(URLScript) + "\">Iniciar aplicativo</A></P>");
    } catch (const std::exception& erro) {
      GravaLogExecucao(std::string("ERRO: ") + erro.what());
      PaginaHTML = {std::string(pages::kFonteVermelha5) + std::string(pages::kErro) + ": " +
                    pages::EscapaHTML(erro.what())};
    }
  } else {
    auto& p = PaginaHTML;
    p.push_back("<P>Informe o usuário e senha criados na configuração de rede do software ZUN, estes dados foram "
                "gravados no arquivo \"Dados do servidor.txt\":</P>");
    p.push_back(AbreFormulario("CFGBD", "", "desabilitar(this)"));
    p.push_back(std::string(pages::kTabela));
    p.push_back("<TR><TD>Usuário:</TD><TD>" + InputTexto + "NAME=\"SQLSERVERLOGIN\" SIZE=\"20\" required VALUE=\"" +
                pages::EscapaAtributo(LoginBanco) + "\"></TD></TR>");
    p.push_back("<TR><TD>Senha:</TD><TD><INPUT TYPE=\"PASSWORD\" NAME=\"SQLSERVERSENHA\" SIZE=\"20\" required></TD></TR>");
    p.push_back(std::string(pages::kFimTabela));
    p.push_back("<INPUT TYPE=\"submit\" VALUE=\"Continuar\" CLASS=btPadrao>");
    p.push_back(std::string(pages::kFimForm));
    p.push_back("<P>ATENÇÃO: Caso não tenha estes dados, execute o software ZUN neste computador e entre no menu "
                "\"Configuração\" e selecione \"Rede\".</P>");
  }
  EnviaPagina();
}

void TwMain::WebModuleException(const std::string& mensagem) {
  GravaErro(mensagem, true);
  DesfazTransacao();
  Response.contentType = kTipoPaginaHTML;
  Response.pieces.clear();
  if (RespondeSeOcupado()) return;
  Response.status = 500;
  Response.content = "<HTML><BODY>" + TextoErroPagina + "</BODY></HTML>";
}

// The page of DesisteOcupado when the engine ended the transaction; false when it did not.
bool TwMain::RespondeSeOcupado() {
  if (!Conexao.Ocupada()) return false;
  DesisteOcupado();
  Response.status = 503;
  Response.content = ErroInicializacao;
  return true;
}

void TwMain::DesfazTransacao() {
  try {
    TransacaoRequisicao.Rollback();
  } catch (const std::exception&) {
    // GravaErro already rolled back or the connection is gone; nothing more to undo.
  }
}

// The engine ended the request's transaction (a lock not had in time, a deadlock, the connection lost), wherever it
// met it: nothing it wrote is kept, and it answers the busy page (or the lost connection's) whatever its action made
// of the error, with what the action did outside the database (a card payment it cancelled) in the error page's
// complement.
void TwMain::DesisteOcupado() {
  DesfazTransacao();
  FalhaOcupado(Conexao.FimTransacao());
  if (const std::string complemento = ComplementoPagina(); !complemento.empty())
    ErroInicializacao.insert(ErroInicializacao.rfind("</BODY>"), std::string(pages::kP) + complemento);
}

std::string TwMain::ComplementoPagina() const {
  std::string texto = ComplementoErro;
  if (FeitoForaDoBanco.empty()) return texto;
  const auto paragrafo = [&](const std::string& html) {
    texto += (texto.empty() ? "" : std::string(pages::kP)) + std::string(pages::kFonte2) + html + "</FONT>";
  };
  for (const FeitoFora& feito : FeitoForaDoBanco) {
    std::string html = "<B>" + pages::EscapaHTML(feito.texto) + "</B>";
    if (feito.anotado)
      html += *feito.anotado ? " O envio ficou registrado."
                             : " O registro do envio não foi gravado: confira antes de enviar de novo.";
    paragrafo(html);
  }
  paragrafo("O que foi gravado antes do envio está gravado; o que viria depois dele não foi gravado.");
  return texto;
}

}  // namespace tarvex
