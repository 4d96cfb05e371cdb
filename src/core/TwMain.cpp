// The web module's life: create and destroy events, dispatch of one request to its action.
#include "core/TwMain.h"

#include <cstdio>
#include <ostream>

#include "core/Caminhos.h"
#include "core/GuardaSessao.h"
#include "core/Sigilo.h"
#include "db/TamanhoColunas.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "platform/LogFile.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

std::string PrimeiraLinha(const std::string& texto) {
  std::string linha = texto.substr(0, texto.find('\n'));
  std::size_t inicio = linha.find_first_not_of(" \t\r");
  if (inicio == std::string::npos) return {};
  return linha.substr(inicio, linha.find_last_not_of(" \t\r") - inicio + 1);
}

}  // namespace

web::Response TwMain::Executar(const web::Request& request, const Instalacao& instalacao, std::ostream* saida) {
  TwMain wMain(request, instalacao, saida);
  return wMain.Despachar();
}

TwMain::TwMain(const web::Request& request, const Instalacao& instalacao, std::ostream* saida)
    : Request(request),
      Rota(TabelaAcoes().Resolve(request.pathInfo.empty() ? "/" : request.pathInfo)),
      Saida(saida),
      qryTmp(Conexao, "qryTmp"),
      qryLCGI(Conexao, "qryLCGI"),
      qryUser(Conexao, "qryUser"),
      qryTmp2(Conexao, "qryTmp2"),
      qryTmp3(Conexao, "qryTmp3"),
      qryTmp4(Conexao, "qryTmp4"),
      qryTmp5(Conexao, "qryTmp5"),
      qryLog(Conexao, "qryLog"),
      qryTotReg(Conexao, "qryTotReg"),
      qryInsert(Conexao, "qryInsert"),
      qryCli(Conexao, "qryCli"),
      instalacao_(instalacao) {
  HoraInicio = Time::Now();
  qryTmp.BeforeOpen = [this](db::Query& q) {
    if (GerarLOG) GravaLogExecucao("Abrindo qryTmp: " + PrimeiraLinha(q.SQL()));
  };
  qryTmp.AfterOpen = [this](db::Query& q) {
    if (GerarLOG)
      GravaLogExecucao("qryTmp aberta - Registros: " +
                       (q.Streaming() ? std::string("lidos ao listar") : std::to_string(q.RecordCount())));
  };
  Inicializar();
}

TwMain::~TwMain() {
  try {
    if (ModoFabricante) {
      int decorrido = (Time::Now().SecondsOfDay() - HoraInicio.SecondsOfDay()) * 1000 +
                      Time::Now().millisecond - HoraInicio.millisecond;
      if (decorrido < 0) decorrido += 24 * 3600 * 1000;
      char duracao[32];
      std::snprintf(duracao, sizeof duracao, "%02d:%02d:%02d (%03d)", decorrido / 3600000, decorrido / 60000 % 60,
                    decorrido / 1000 % 60, decorrido % 1000);
      ListaLOGExecucao.insert(ListaLOGExecucao.end(),
                              {"", DateTime::Now().ToIso(), std::string("Duração: ") + duracao,
                               "********** FIM *************"});
      SalvaLogExecucao();
    }
    Conexao.Close();
  } catch (...) {
    // The destroy event has no one left to report to.
  }
}

web::Response TwMain::Despachar() {
  try {
    WebModuleBeforeDispatch();
    if (!FalhaInicializacao) ExecutaAcao();
  } catch (const std::exception& erro) {
    WebModuleException(erro.what());
    return std::move(Response);
  }
  WebModuleAfterDispatch();
  return std::move(Response);
}

// The route, then what the browser may keep of its answer. A page of a session (behind its gate, or the first one
// after the login) stays in the browser's private cache alone, where the program's own steps back (an alert's
// history.back, "Voltar") find the posted page they return to, and carries the guard that hides it once its session
// ended in this browser; the logout and a refused session token clear that cache, are kept nowhere and tell the
// guards of the session's pages, so Back after a session ends shows nothing of it.
void TwMain::ExecutaAcao() {
  const bool tokenRecusado = !ExecutaRota();
  if (PedeEncerramento() || tokenRecusado) {
    Response.headers.emplace_back("Cache-Control", "no-store");
    Response.headers.emplace_back("Clear-Site-Data", "\"cache\"");
    guarda::InsereScript(Response, guarda::NotaFim(CamposEnviados.Value("VALIDADOR"), guarda::AgoraMs()));
  } else if (PaginaDeSessao() && !Response.headersSent) {
    MarcaPaginaDeSessao();
  }
}

void TwMain::MarcaPaginaDeSessao() {
  Response.headers.emplace_back("Cache-Control", "private, no-cache");
  guarda::InsereScript(Response, guarda::Guarda(guarda::AgoraMs(), URLScript, LoginNovo ? Validador : std::string()));
}

// The action's frame: the method, the session gate of a route that is not public and the route's right, then the
// action; an error it lets escape is reported with the route's label and the page built so far is sent with the
// error text. False when the method or the session gate refused the request.
bool TwMain::ExecutaRota() {
  try {
    if (!MetodoAceito()) return false;
    if (Rota.beforeSession && !(this->*Rota.beforeSession)()) return true;
    if (!Rota.access.IsPublic() && !SessaoValida()) return false;
    if (!AcessoRota()) return true;
    (this->*Rota.handler)();
  } catch (const db::TextoForaDaColuna& recusa) {
    // A text past its column's size (a post beyond the form's limits) undoes the request and is refused.
    GravaErro(MascaraSigilosos(recusa.ParaArquivo(), CamposEnviados) + std::string(Rota.errorLabel) + ContextoErro,
              false);
    Recusa(recusa.what() + std::string(" Nada foi gravado."));
  } catch (const web::ValorRecusado& recusa) {
    // A posted number outside its field's bounds, or a key of no row the field takes: undone and refused.
    DesfazTransacao();
    HistoricoPendente.reset();
    Recusa(recusa.what() + std::string(" Nada foi gravado."));
  } catch (const std::exception& erro) {
    // A database error quotes the values bound to its statement: the request's secrets are masked.
    GravaErro(MascaraSigilosos(erro.what(), CamposEnviados) + std::string(Rota.errorLabel) + ContextoErro, true);
    if (Response.headersSent && !Conexao.Ocupada()) FechaListagemIncompleta("O erro está descrito abaixo.");
    else if (!PaginaHTML.empty()) EnviaPagina();
  }
  return true;
}

// A route that writes takes a posted form only: a GET (a link, an address typed or planted in another site's page)
// is refused before anything runs. The login page, which also answers every unknown path, takes any method: without
// a posted token it ends no session.
bool TwMain::MetodoAceito() {
  if (Request.method == "POST" || Rota.readOnly || &Rota == &TabelaAcoes().Default()) return true;
  Response.status = 405;
  Response.headers.emplace_back("Allow", "POST");
  Response.content = PaginaEntrada("Esta página abre somente pelos formulários do sistema.");
  return false;
}

bool TwMain::PedeEncerramento() const { return CamposEnviados.Value("ORIGEM") == "ENCERRAR"; }

bool TwMain::PaginaDeSessao() const { return !Rota.access.IsPublic() || !LkUsuario.empty(); }

// A page of a mebibyte or more (a long listing, written in blocks) goes out in the pieces it was written in, never
// copied into one text; a shorter one as one text.
void TwMain::EnviaPagina() {
  constexpr std::size_t kPaginaLonga = 1024 * 1024;
  std::size_t tamanho = 0;
  for (const auto& linha : PaginaHTML) tamanho += linha.size() + 2;
  Response.pieces.clear();
  if (tamanho < kPaginaLonga) {
    Response.content = TextoPagina();
    return;
  }
  Response.pieces = std::move(PaginaHTML);
  PaginaHTML.clear();
  Response.content.clear();
}

// The maker's own installation logs each answer whole: its pages are not sent as they are written.
void TwMain::EnviaAoEscrever() {
  if (Saida == nullptr || !Rota.readOnly || ModoFabricante || Response.headersSent) return;
  EnviaPagina();
  PaginaHTML.clear();
  Response.JoinPieces();
  Response.contentType = kTipoPaginaHTML;
  if (PaginaDeSessao()) MarcaPaginaDeSessao();
  InicioHTMLEnviado = Response.content.rfind("<HTML", 0) == 0;
  *Saida << web::CgiHeaders(Response, true) << Response.content;
  Response.content.clear();
  Response.headersSent = true;
}

// The line goes ahead of the footer that the after-dispatch event appends (the error text among it).
void TwMain::FechaListagemIncompleta(std::string_view motivo) {
  PaginaHTML.push_back(std::string(pages::kP) + std::string(pages::kFonteVermelha3) +
                       "<B>Listagem incompleta: ela foi interrompida aqui.</B> " + std::string(motivo) + "</FONT>");
  EnviaPagina();
}

void TwMain::AnexaLinhaListagem(std::string_view linha) {
  pages::AnexaLinha(PaginaHTML, linha);
  if (!Response.headersSent || PaginaHTML.size() < 2) return;
  for (std::size_t i = 0; i + 1 < PaginaHTML.size(); ++i)
    Saida->write(PaginaHTML[i].data(), static_cast<std::streamsize>(PaginaHTML[i].size())).write("\r\n", 2);
  PaginaHTML.erase(PaginaHTML.begin(), PaginaHTML.end() - 1);
}

void TwMain::Recusa(const std::string& mensagem) {
  Response.pieces.clear();
  Response.content = pages::TextoRecusa(pages::kFonteVermelha5, pages::EscapaHTML(mensagem));
}

void TwMain::RecusaNaPagina(const std::string& mensagem) {
  PaginaHTML.push_back(pages::TextoRecusa(pages::kFonteVermelha5, pages::EscapaHTML(mensagem)));
}

void TwMain::RecusaAlerta(std::string_view mensagem) {
  MensagemAlerta = std::string(mensagem);
  DestinoVoltar = "VOLTAR";
}

bool TwMain::PeriodoLegivel() {
  for (const char* campo : {"DATAINICIAL", "DATAFINAL"})
    if (const std::string texto = CamposEnviados.Value(campo); !texto.empty() && !web::LeData(texto)) {
      RecusaAlerta("Informe uma data válida no formato dd/mm/aaaa.");
      return false;
    }
  return true;
}

}  // namespace tarvex
