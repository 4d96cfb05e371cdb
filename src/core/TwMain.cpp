// The web module's life: create and destroy events, dispatch of one request to its action.
#include "core/TwMain.h"

#include <cstdio>

#include "core/Caminhos.h"
#include "platform/LogFile.h"

namespace tarvex {

web::Response TwMain::Executar(const web::Request& request, const Instalacao& instalacao) {
  TwMain wMain(request, instalacao);
  return wMain.Despachar();
}

TwMain::TwMain(const web::Request& request, const Instalacao& instalacao)
    : Request(request),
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
  WebModuleBeforeDispatch();
  try {
    std::string caminho = Request.pathInfo.empty() ? "/" : Request.pathInfo;
    const Tabela::Action& acao = TabelaAcoes().Resolve(caminho);
    (this->*(acao.handler ? acao.handler : TabelaAcoes().Default().handler))();
  } catch (const std::exception& erro) {
    WebModuleException(erro.what());
    return Response;
  }
  WebModuleAfterDispatch();
  return Response;
}

void TwMain::EnviaPagina() {
  std::string texto;
  for (const auto& linha : PaginaHTML) texto += linha + "\r\n";
  Response.content = std::move(texto);
}

}  // namespace tarvex
