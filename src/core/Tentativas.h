// The kinds of password check the throttle records (TwMain::ConfereSenha): the code kept in TabTARVEXSenha and
// the text the access log shows for it.
#pragma once

#include <string_view>

namespace tarvex::tentativas {

struct Verificacao {
  std::string_view codigo, descricao;
};

inline constexpr Verificacao kLogin{"Login", "Entrada no sistema"};
inline constexpr Verificacao kDevedor{"Devedor", "Venda a cliente devedor"};
inline constexpr Verificacao kEstoqueNegativo{"EstoqueNegativo", "Venda com estoque negativo"};
inline constexpr Verificacao kAltSenha{"AltSenha", "Alteração de senha"};
inline constexpr Verificacao kVerificacoes[] = {kLogin, kDevedor, kEstoqueNegativo, kAltSenha};

}  // namespace tarvex::tentativas
