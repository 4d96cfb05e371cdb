// What the browser keeps of a session, on the browser's side: a small script in every page of a session. The
// browser's storage holds the token of the session it holds now and the server's time of its last session end
// (a login, which ends the session before it, or the end or refusal of the session it holds); a page made before
// that time hides itself and goes to the login page whenever it is shown again (Back, the browser's cache or page
// cache, a restored tab, another tab's login or logout).
#pragma once

#include <string>
#include <string_view>

#include "web/Response.h"

namespace tarvex::guarda {

// The server's clock in milliseconds: pages are compared by the times the server made them.
long long AgoraMs();

// The guard of a page of a session made at `feita`; the first page after a login passes its new token, noted as
// the browser's session (and every page made before it ends).
std::string Guarda(long long feita, const std::string& urlLogin, const std::string& validadorNovo = {});

// The end (logout) or refusal of the session of `validador` at `agora`: the pages made before it hide, unless the
// browser holds another session since (a logout or a refused token of an earlier session leaves the next one alone).
std::string NotaFim(const std::string& validador, long long agora);

// A statement that fills the form's field `campo` with the token of the session the browser holds, if any.
std::string SessaoAnterior(std::string_view campo);

// Puts the script into the page: at the end of its head, at its start when it has none, or after the text of a
// fragment.
void InsereScript(std::string& pagina, const std::string& script);
// The same in an answer: a page kept in pieces has its head in its first pieces, which are joined into one for it.
void InsereScript(web::Response& resposta, const std::string& script);

}  // namespace tarvex::guarda
