// A web module ready for page-toolkit tests: a throw-away installation, one request (browser and fields
// chosen by the test) and the module after its before-dispatch event.
#pragma once

#include <memory>
#include <string>

#include "core/TwMain.h"
#include "support/Instalacao.h"

namespace tarvex::test {

inline constexpr const char* kNavegadorDesktop = "Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0";
inline constexpr const char* kNavegadorMovel = "Mozilla/5.0 (Linux; Android 13) AppleWebKit/537.36 Mobile Safari/537.36";

class ModuloTeste {
 public:
  explicit ModuloTeste(const std::string& agente = kNavegadorDesktop, const InstalacaoTeste::Campos& campos = {},
                       const std::string& sqlExtra = {}) {
    if (!sqlExtra.empty()) ExecutaSql(inst_.Banco(), sqlExtra);
    request_ = InstalacaoTeste::Requisicao("/", campos);
    request_.userAgent = agente;
    modulo_ = std::make_unique<TwMain>(request_, Instalacao{"/usr/lib/cgi-bin/tarvex"});
    modulo_->WebModuleBeforeDispatch();
  }

  TwMain& operator*() { return *modulo_; }
  TwMain* operator->() { return modulo_.get(); }
  const InstalacaoTeste& Inst() const { return inst_; }

 private:
  InstalacaoTeste inst_;
  web::Request request_;
  std::unique_ptr<TwMain> modulo_;
};

}  // namespace tarvex::test
