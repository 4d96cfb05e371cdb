// Pieces the service-desk pages share: refusals, the customer of a call and its restrictions, handling
// times, the contact rows of the call forms, the saving deadline, the call e-mail and the row buttons.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/TwMain.h"
#include "web/Campos.h"

namespace tarvex::atendimentos {

// The HTML text in the red size-5 font followed by the back link.
std::string AvisoVoltar(std::string_view html);

// The kind of call posted in TIPOATENDIMENTO: absent when none was chosen, malformed when it names no kind.
web::Lido<std::int64_t> TipoPostado(TwMain& m);
inline constexpr std::string_view kTipoInvalido = "Tipo de atendimento inválido.";


// Fills the customer of AtendimentoAtual (code, name, type caption) from TABCLI; false when there is no
// such customer. `atendBloq` gets the customer's service block.
bool CarregaCliente(TwMain& m, std::int64_t cliente, bool& atendBloq);

// How a step weighs the restrictions that keep a call of the customer from being opened or continued: the
// service block, then the debt when AtendBDev is on.
enum class Etapa {
  Abertura,     // opening a call: the debt rule always runs (AtendimentoAtual.devedor gets its answer)
  Continuacao,  // continuing one: the debt rule runs only when it counts, and in vendor mode a user above
                // level 1 is only warned of the restrictions
};

// The page that lists the restrictions, below the customer line.
struct PaginaRestricao {
  std::string titulo, fonteCliente, fonteAviso;
  bool comExtrato;  // a debtor gets the statement button
};

// Checks the restrictions of the customer in AtendimentoAtual for `etapa`; when some block, the page that
// lists them is the answer and false comes back. Saving a form repeats the check of the page that showed it
// (`repeticao`): the alerts of that check were shown with the form and are not raised again.
bool SemRestricoes(TwMain& m, bool atendBloq, Etapa etapa, const PaginaRestricao& pagina, bool repeticao);

// Handling time: the stored value is an offset from 1899-12-30; a null reads as 0.
DateTime DuracaoArmazenada(long long segundos);
long long SegundosDuracao(const db::Field& campo);
// The time value as the platform writes it: the time alone when it holds no whole day.
std::string TextoDuracao(const db::Field& campo);
// Seconds from INICIO ("HH:mm:ss") to `agora`, negative when midnight passed; a bad text throws.
long long SegundosDesde(std::string_view inicio, const Time& agora);

// hh:mm:ss of the time, without its milliseconds.
std::string HoraTexto(const Time& hora);
// A date or time column as dd/mm/yyyy or hh:mm:ss; empty for a null.
std::string TextoData(const db::Field& campo);
std::string TextoHora(const db::Field& campo);

// The contact rows of the call forms (Nome, Telefones, E-mail, kind, Assunto, the finish checkbox),
// pre-filled from AtendimentoAtual; the kind list pre-selects `tipo` (the first kind when empty).
void CamposContato(TwMain& m, const std::string& tipo);
// The alert before the session runs out, the focus on `campo` of `formulario` and the saving deadline line.
void PrazoGravacao(TwMain& m, const std::string& formulario, const std::string& campo);

// The caption of the kind, "Genérico" when there is none.
std::string LegendaTipo(TwMain& m, std::string_view tipo);
// Sends the call e-mail to `destinatario`: the letterhead, `paragrafos` after the greeting, the follow-up
// link, the note on an unfinished call and the signature; `anota` records the sending (TwMain::EnviaEmail).
// EnviaEmail's answer.
bool EnviaEmailAtendimento(TwMain& m, const std::string& destinatario, const std::string& nome,
                           const std::string& numero, const std::vector<std::string>& paragrafos, bool finalizado,
                           const std::function<void()>& anota = {});

// Listing rows: a heading row of the coloured data tables, and a cell of the text in `fonte` ("-" when empty).
std::string LinhaTitulos(std::initializer_list<std::string_view> titulos);
std::string Celula(std::string_view fonte, std::string_view texto);

// Row buttons of a call: the customer card, and the deletion (with its confirmation script) of the call
// from `tabela`.
std::string BotaoDadosCliente(TwMain& m, std::int64_t cliente);
std::string BotaoApagarAtendimento(TwMain& m, const std::string& numero, const std::string& tabela);

}  // namespace tarvex::atendimentos
