// Text, number and date routines of the page toolkit: money rounding, Brazilian formats and their
// conversions, tax-number and postal-code formats, digits, accents, padding and multi-line texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "web/Fields.h"
#include <vector>

#include "platform/Currency.h"
#include "platform/DateTime.h"

namespace tarvex::db {
struct PadraoLike;
}

namespace tarvex::pages {

// --- Money and numbers ---------------------------------------------------------------------------

// Rounds to `decimais` decimals (0 to 4) on the exact decimal value: above half goes away from zero, an
// exact half or less toward zero (2.125 gives 2.12, 2.1251 gives 2.13, -2.125 gives -2.12).
Currency Arredonda(int decimais, Currency valor);
// valor x multiplicador / divisor, taken exactly and rounded as Arredonda rounds (prices per unit of a quantity
// in ten-thousandths, amounts in proportion to two totals). A divisor of 0 throws std::invalid_argument.
Currency ArredondaRazao(int decimais, Currency valor, std::int64_t multiplicador, std::int64_t divisor);
// 1 multiplied `expoente` times by `base`.
double Potencia(int expoente, double base);

// "R$ 1.234,50": thousands points, decimal comma, `decimais` decimals (rounded with Arredonda);
// negative amounts as "R$ -1.234,50".
std::string FormataMoeda(Currency valor, int decimais);
// FormataMoeda's and FormataNumero's texts appended to `out`, without a text of their own.
void AnexaMoeda(std::string& out, Currency valor, int decimais);
void AnexaNumero(std::string& out, Currency valor, int decimais, bool milhares = false);
// The number with `decimais` decimals and a decimal comma; with `milhares`, thousands points too.
// Money rounds with Arredonda; a floating value rounds its 15 significant digits half away from zero.
std::string FormataNumero(Currency valor, int decimais, bool milhares = false);
std::string FormataNumero(double valor, int decimais, bool milhares = false);

// Conversions of typed values in the Brazilian form, as the readers of web/Campos.h read them, for the callers
// whose malformed (or empty) value is an error of the request. Each throws std::invalid_argument with the
// platform's message, which GravaErro turns into advice:
// "'<text>' is not a valid floating point value", "... valid integer value", "... valid date".
Currency LeMoeda(std::string_view texto, int decimais);
double LeNumero(std::string_view texto);
std::int64_t LeInteiro(std::string_view texto);
Date LeData(std::string_view texto);
Date LeNascimento(std::string_view texto);

// --- Digits --------------------------------------------------------------------------------------

// A typed date as LeData reads it: 01022024, 01/02/2024, 1/2/24 and 01-02-2024 all give 1 February 2024.
Date DataDeDigitos(std::string_view texto);
bool EhNumero(std::string_view texto);  // every character 0-9; true for the empty text
bool EhDigito(char c);
std::string SoNumeros(std::string_view texto);
// The digits kept and every other character replaced by one blank.
std::string NumerosEspacos(std::string_view texto);
// The numeric text plus one, keeping its width ("000123" gives "000124", "999" gives "1000").
std::string IncStringNum(std::string_view numero);
// |valor| in decimal, left-padded with "0" to `largura`; never cut.
std::string PreencheZeros(std::int64_t valor, int largura);

// --- Formats -------------------------------------------------------------------------------------

// The first `largura` characters, padded with `preenchimento` on the left (lado "E") or the right
// ("D"); any other side only cuts.
std::string CompletaTexto(std::string_view texto, int largura, char preenchimento, std::string_view lado);
std::string FormataCNPJ(std::string_view texto);  // 99.999.999/9999-99, separators always written
std::string FormataCPF(std::string_view texto);   // 999.999.999-99, separators always written
std::string FormataCEP(std::string_view texto);   // 99999-999; empty when fewer than 8 digits
// The digits of the first phone number in the text, without leading zeros.
std::string LimpaTelefone(std::string_view texto);

// --- Letters -------------------------------------------------------------------------------------

// ASCII letters lower-cased, and the capitals Á É Í Ó Ú Ã Õ Ç; other accented capitals stay.
std::string MinusculasAcentos(std::string_view texto);
// The first word, capitalised ("MARIA DA SILVA" gives "Maria"); empty when the text starts with a blank.
std::string PrimeiroNome(std::string_view texto);
std::string RemoveAcentos(std::string_view texto);
// The state's name for its upper-case two-letter code; empty for any other code.
std::string NomeEstado(std::string_view uf);
struct Estado {
  std::string_view uf, nome;
};
// The 27 states in the order of the state lists.
const std::vector<Estado>& Estados();

// --- Texts ---------------------------------------------------------------------------------------

std::string Apara(std::string_view texto);
// Apara's text as a view into `texto`.
std::string_view AparaVista(std::string_view texto);
// The LIKE pattern of a name search: the typed text followed by any text, and preceded by any text when the field
// PESQSUB asks to search the whole field.
db::PadraoLike PadraoPesquisa(const web::FieldList& campos, const std::string& texto);
// A refusal: the message (HTML) in the given font, then the "Voltar" link.
std::string TextoRecusa(std::string_view fonte, std::string_view mensagemHTML);  // without leading and trailing blanks and control characters
std::string EntreAspas(std::string_view texto);  // the trimmed text between double quotes
std::string InverteTexto(std::string_view texto);
std::string DuplicaBarras(std::string_view texto);
// Unicode letters compared without regard to case.
bool IguaisSemCaixa(std::string_view a, std::string_view b);
// The lines of a text broken at CR LF, CR or LF; a break at the end starts no further line.
std::vector<std::string> DivideLinhas(std::string_view texto);
// The text as HTML: escaped, every line break a "<BR>"; with `negrito` the first line in "<B>".
std::string TextoHTML(std::string_view texto, bool negrito);
// Drops the empty lines at the end of the list (a line of blanks is not empty).
void RemoveLinhasVazias(std::vector<std::string>& linhas);
// RemoveLinhasVazias, then every line escaped and followed by "<BR>".
void LinhasHTML(std::vector<std::string>& linhas);

}  // namespace tarvex::pages
