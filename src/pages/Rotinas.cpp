// Text, number and date routines: pure functions over UTF-8 texts and exact decimals.
#include "pages/Rotinas.h"

#include "pages/Fragmentos.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "core/ZUNINI.h"
#include "db/Dialeto.h"
#include "pages/Escapa.h"
#include "platform/Text.h"
#include "web/Campos.h"

namespace tarvex::pages {
namespace {

// The UTF-8 characters of a text, each as the bytes that encode it; a stray byte counts as one.
std::vector<std::string_view> Caracteres(std::string_view texto) {
  // U8_FWD_1 moves i past one whole character and never past tamanho. So "aé" gives "a", then the
  // two bytes of "é".
  std::vector<std::string_view> caracteres;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(texto.data());
  auto tamanho = static_cast<std::int32_t>(texto.size());
  for (std::int32_t i = 0; i < tamanho;) {
    std::int32_t inicio = i;
    U8_FWD_1(bytes, i, tamanho);
    caracteres.push_back(texto.substr(static_cast<std::size_t>(inicio), static_cast<std::size_t>(i - inicio)));
  }
  return caracteres;
}

// 10 to the power expoente, by repeated multiplication; 0 or a negative exponent gives 1.
std::int64_t Potencia10(int expoente) {
  std::int64_t p = 1;
  for (int i = 0; i < expoente; ++i) p *= 10;
  return p;
}

// Thousands points in a run of integer digits.
std::string AgrupaMilhares(const std::string& digitos) {
  std::string saida;
  for (std::size_t i = 0; i < digitos.size(); ++i) {
    if (i > 0 && (digitos.size() - i) % 3 == 0) saida += '.';
    saida += digitos[i];
  }
  return saida;
}

// Sign, integer digits and exactly `decimais` fraction digits, joined in the Brazilian form.
std::string MontaNumero(bool negativo, const std::string& inteiros, const std::string& fracao, bool milhares) {
  std::string texto = negativo ? "-" : "";
  texto += milhares ? AgrupaMilhares(inteiros) : inteiros;
  if (!fracao.empty()) texto += "," + fracao;
  return texto;
}

// Marked noreturn so the Le* readers can end on this call without a return statement.
[[noreturn]] void ErroConversao(std::string_view texto, std::string_view tipo) {
  throw std::invalid_argument("'" + std::string(texto) + "' is not a valid " + std::string(tipo));
}

const std::vector<std::pair<std::string_view, std::string_view>>& AcentosMaiusculos() {
  static const std::vector<std::pair<std::string_view, std::string_view>> tabela = {
      {"Á", "á"}, {"É", "é"}, {"Í", "í"}, {"Ó", "ó"}, {"Ú", "ú"}, {"Ã", "ã"}, {"Õ", "õ"}, {"Ç", "ç"}};
  return tabela;
}

// Only a single-byte A to Z is changed; multi-byte characters come back as they were.
std::string MinusculaAscii(std::string_view c) {
  std::string s(c);
  if (s.size() == 1 && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

}  // namespace

// --- Money and numbers ---------------------------------------------------------------------------

Currency Arredonda(int decimais, Currency valor) { return valor.Rounded(decimais); }

// Works in whole steps of the last kept decimal. With decimais 2 a step is 100 units. For units
// 10000 times 1 over 3: denominator 300, kept 33, remainder 100; 200 is not above 300, so the
// result is 33 steps, 3300 units.
Currency ArredondaRazao(int decimais, Currency valor, std::int64_t multiplicador, std::int64_t divisor) {
  // Units times multiplicador can pass 64 bits, so the product is taken in 128 bits.
  __extension__ using Int128 = __int128;  // the product of two amounts in ten-thousandths fits
  if (divisor == 0) throw std::invalid_argument("Divisão por zero");
  // Units per last kept decimal. Four or more decimals keep every unit; a negative count rounds
  // like 0, to steps of 10000 units.
  const std::int64_t passo = decimais >= 4 ? 1 : Potencia10(4 - std::max(decimais, 0));
  Int128 numerador = static_cast<Int128>(valor.Units()) * multiplicador;
  Int128 denominador = static_cast<Int128>(divisor) * passo;
  // A negative divisor is moved onto the numerator, so only the numerator's sign decides the
  // rounding direction.
  if (denominador < 0) numerador = -numerador, denominador = -denominador;
  Int128 mantidas = numerador / denominador, resto = numerador % denominador;  // both carry the sign
  // Only a remainder strictly above half a step moves away from zero. An exact half stays toward
  // zero, as Arredonda does.
  if ((resto < 0 ? -resto : resto) * 2 > denominador) mantidas += numerador < 0 ? -1 : 1;
  return Currency::FromUnits(static_cast<std::int64_t>(mantidas * passo));
}

// A zero or negative exponent gives 1.
double Potencia(int expoente, double base) {
  double resultado = 1;
  for (int i = 0; i < expoente; ++i) resultado *= base;
  return resultado;
}

std::string FormataMoeda(Currency valor, int decimais) {
  std::string texto;
  AnexaMoeda(texto, valor, decimais);
  return texto;
}

void AnexaMoeda(std::string& out, Currency valor, int decimais) {
  out.append("R$ ");
  AnexaNumero(out, valor, decimais, true);
}

std::string FormataNumero(Currency valor, int decimais, bool milhares) {
  std::string texto;
  AnexaNumero(texto, valor, decimais, milhares);
  return texto;
}

// Sign, integer digits (with thousands points), and exactly `decimais` fraction digits after a comma: the four
// stored decimals, then zeros.
void AnexaNumero(std::string& out, Currency valor, int decimais, bool milhares) {
  decimais = std::max(decimais, 0);
  // The value is rounded before any digit is written, so the digits below show the rounded amount.
  const std::int64_t unidades = Arredonda(decimais, valor).Units();
  // The magnitude is taken in unsigned arithmetic so that the most negative int64 value also has a
  // magnitude.
  const std::uint64_t modulo =
      unidades < 0 ? 0 - static_cast<std::uint64_t>(unidades) : static_cast<std::uint64_t>(unidades);
  const auto escala = static_cast<std::uint64_t>(Currency::kScale);
  if (unidades < 0) out += '-';
  // 24 chars hold the at most 20 decimal digits of a 64-bit unsigned value.
  char inteiros[24];
  const std::size_t digitos =
      static_cast<std::size_t>(std::to_chars(inteiros, inteiros + sizeof inteiros, modulo / escala).ptr - inteiros);
  for (std::size_t i = 0; i < digitos; ++i) {
    if (milhares && i > 0 && (digitos - i) % 3 == 0) out += '.';
    out += inteiros[i];
  }
  if (decimais == 0) return;
  out += ',';
  std::uint64_t fracao = modulo % escala;
  // Takes the four stored fraction digits from the most significant down, stopping after decimais.
  // With decimais 6, four digits are written here and two zeros below.
  for (std::uint64_t passo = escala / 10; passo > 0 && decimais > 0; passo /= 10, --decimais) {
    out += static_cast<char>('0' + fracao / passo);
    fracao %= passo;
  }
  out.append(static_cast<std::size_t>(decimais), '0');
}

std::string FormataNumero(double valor, int decimais, bool milhares) {
  decimais = std::max(decimais, 0);
  // NaN is the only value unequal to itself.
  if (!std::isfinite(valor)) return valor != valor ? "NAN" : (valor < 0 ? "-INF" : "INF");
  // The 15 significant digits d.dddddddddddddd and the exponent of the first one.
  char buffer[40];
  // 1234.5 prints as "1.23450000000000e+03". The first char plus the 14 after the point give
  // "123450000000000", and the text from position 17 gives exponent 3.
  std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(valor));
  std::string texto = buffer;
  std::string digitos = texto.substr(0, 1) + texto.substr(2, 14);
  int expoente = std::stoi(texto.substr(17));
  // Digits as integer part and fraction, then rounded half up at the last kept decimal.
  int inteirosQtd = expoente + 1;
  std::string inteiros, fracao;
  if (inteirosQtd > 0) {
    digitos.resize(std::max<std::size_t>(digitos.size(), static_cast<std::size_t>(inteirosQtd)), '0');
    inteiros = digitos.substr(0, static_cast<std::size_t>(inteirosQtd));
    fracao = digitos.substr(static_cast<std::size_t>(inteirosQtd));
  } else {
    inteiros = "0";
    // For 0.00123 the exponent is -3. Two zeros go before the digits, giving fraction "00123...".
    fracao = std::string(static_cast<std::size_t>(-inteirosQtd), '0') + digitos;
  }
  // The first dropped digit decides the rounding. For 1234.5 with 0 decimals it is '5', so "1234"
  // becomes "1235".
  bool sobe = fracao.size() > static_cast<std::size_t>(decimais) && fracao[static_cast<std::size_t>(decimais)] >= '5';
  fracao.resize(static_cast<std::size_t>(decimais), '0');
  std::string numero = inteiros + fracao;
  // The carry runs from the right: a 9 becomes 0 and passes the carry on. 9.996 at 2 decimals
  // gives "999", which becomes "000", then "1000" below: "10,00".
  for (std::size_t i = numero.size(); sobe && i-- > 0;) {
    sobe = numero[i] == '9';
    numero[i] = sobe ? '0' : static_cast<char>(numero[i] + 1);
  }
  if (sobe) numero.insert(0, "1");
  inteiros = numero.substr(0, numero.size() - fracao.size());
  fracao = numero.substr(inteiros.size());
  // A negative value that rounds to all zeros prints without its sign: -0.001 at 2 decimals is
  // "0,00".
  bool zero = numero.find_first_not_of('0') == std::string::npos;
  return MontaNumero(valor < 0 && !zero, inteiros, fracao, milhares);
}

Currency LeMoeda(std::string_view texto, int decimais) {
  if (const auto valor = web::LeMoeda(texto, decimais)) return *valor;
  ErroConversao(texto, "floating point value");
}

double LeNumero(std::string_view texto) {
  double valor = 0;
  if (!TextoParaFloat(texto, valor)) ErroConversao(texto, "floating point value");
  return valor;
}

std::int64_t LeInteiro(std::string_view texto) {
  if (const auto valor = web::LeInteiro(texto)) return *valor;
  ErroConversao(texto, "integer value");
}

Date LeData(std::string_view texto) {
  if (const auto data = web::LeData(texto)) return *data;
  ErroConversao(texto, "date");
}

Date LeNascimento(std::string_view texto) {
  if (const auto data = web::LeNascimento(texto)) return *data;
  ErroConversao(texto, "date");
}

// --- Digits --------------------------------------------------------------------------------------

Date DataDeDigitos(std::string_view texto) { return LeData(texto); }

// std::all_of is true for an empty range, so the empty text counts as a number.
bool EhNumero(std::string_view texto) { return std::all_of(texto.begin(), texto.end(), EhDigito); }

bool EhDigito(char c) { return c >= '0' && c <= '9'; }

std::string SoNumeros(std::string_view texto) {
  std::string digitos;
  std::copy_if(texto.begin(), texto.end(), std::back_inserter(digitos), EhDigito);
  return digitos;
}

// Works per UTF-8 character, so a two-byte letter becomes one blank, not two.
std::string NumerosEspacos(std::string_view texto) {
  std::string saida;
  for (std::string_view c : Caracteres(texto)) saida += c.size() == 1 && EhDigito(c[0]) ? c[0] : ' ';
  return saida;
}

std::string IncStringNum(std::string_view numero) {
  if (!EhNumero(numero))
    throw std::invalid_argument("O número " + std::string(numero) +
                                " é inválido - Não foi possível realizar a soma (rotina IncStringNum)");
  // The empty text passes EhNumero, so it is refused here.
  if (numero.empty()) ErroConversao(numero, "integer value");
  // Carried digit by digit, so any length works and the width is kept.
  std::string resultado(numero);
  std::size_t i = resultado.size();
  while (i > 0 && resultado[i - 1] == '9') resultado[--i] = '0';
  // Every digit was a 9, so the width grows by one: "999" gives "1000".
  if (i == 0) return "1" + resultado;
  ++resultado[i - 1];
  return resultado;
}

std::string PreencheZeros(std::int64_t valor, int largura) {
  // The magnitude is taken unsigned, so the sign is dropped and the most negative value still
  // converts.
  std::uint64_t modulo = valor < 0 ? 0 - static_cast<std::uint64_t>(valor) : static_cast<std::uint64_t>(valor);
  std::string texto = std::to_string(modulo);
  if (static_cast<int>(texto.size()) < largura) texto.insert(0, static_cast<std::size_t>(largura) - texto.size(), '0');
  return texto;
}

// --- Formats -------------------------------------------------------------------------------------

std::string CompletaTexto(std::string_view texto, int largura, char preenchimento, std::string_view lado) {
  std::vector<std::string_view> caracteres = Caracteres(texto);
  auto alvo = static_cast<std::size_t>(std::max(largura, 0));
  if (caracteres.size() > alvo) caracteres.resize(alvo);
  std::string saida;
  for (std::string_view c : caracteres) saida += c;
  std::string enchimento(alvo - caracteres.size(), preenchimento);
  if (lado == "E") return enchimento + saida;
  if (lado == "D") return saida + enchimento;
  return saida;
}

namespace {

// The digits of a text cut at the given lengths and joined by the separators, all of them written.
std::string FormataDigitos(std::string_view texto, std::initializer_list<std::size_t> tamanhos,
                           std::string_view separadores) {
  std::string digitos = SoNumeros(texto), saida;
  std::size_t posicao = 0, parte = 0;
  for (std::size_t tamanho : tamanhos) {
    if (posicao < digitos.size()) saida += digitos.substr(posicao, tamanho);
    posicao += tamanho;
    saida += separadores[parte++];
  }
  if (posicao < digitos.size()) saida += digitos.substr(posicao);
  return saida;
}

}  // namespace

std::string FormataCNPJ(std::string_view texto) { return FormataDigitos(texto, {2, 3, 3, 4}, "../-"); }

std::string FormataCPF(std::string_view texto) { return FormataDigitos(texto, {3, 3, 3}, "..-"); }

std::string FormataCEP(std::string_view texto) {
  std::string digitos = SoNumeros(texto);
  // Digits beyond the eighth are dropped.
  if (digitos.size() < 8) return {};
  return digitos.substr(0, 5) + "-" + digitos.substr(5, 3);
}

std::string LimpaTelefone(std::string_view texto) {
  // Non-digits become blanks. Leading zeros go too; an all-zero text becomes empty, since the
  // erase count is capped at the size.
  std::string numero = Apara(NumerosEspacos(Apara(texto)));
  numero.erase(0, std::min(numero.find_first_not_of('0'), numero.size()));
  // Blanks within the first nine characters split area code and number; a later one starts a second number.
  if (numero.size() > 11) {
    for (std::size_t branco = numero.find(' '); branco != std::string::npos; branco = numero.find(' ')) {
      if (branco >= 9) {
        numero.erase(branco);
        break;
      }
      numero.erase(branco, 1);
    }
  }
  return SoNumeros(numero);
}

// --- Letters -------------------------------------------------------------------------------------

std::string MinusculasAcentos(std::string_view texto) {
  std::string saida;
  for (std::string_view c : Caracteres(texto)) {
    // Each character is looked up in the table as a whole UTF-8 sequence, so a two-byte capital is
    // matched as one unit.
    auto acento = std::find_if(AcentosMaiusculos().begin(), AcentosMaiusculos().end(),
                               [&](const auto& par) { return par.first == c; });
    saida += acento != AcentosMaiusculos().end() ? std::string(acento->second) : MinusculaAscii(c);
  }
  return saida;
}

std::string PrimeiroNome(std::string_view texto) {
  // The word runs up to the first blank, so a text that starts with a blank gives an empty word.
  std::string_view palavra = texto.substr(0, texto.find(' '));
  std::string nome = MinusculasAcentos(palavra);
  // The first character, accented or not, in upper case.
  const std::string_view primeira = platform::Utf8Left(nome, 1);
  return Apara(platform::UpperCase(primeira) + nome.substr(primeira.size()));
}

std::string RemoveAcentos(std::string_view texto) {
  // The two tables line up by position: the nth accented character maps to the nth plain letter.
  static const std::vector<std::string_view> acentuados = Caracteres("áàâäãéèêëíìîïóòôöõúùûüçÁÀÂÄÃÉÈÊËÍÌÎÏÓÒÔÖÕÚÙÛÜÇ");
  static constexpr std::string_view simples = "aaaaaeeeeiiiiooooouuuucAAAAAEEEEIIIIOOOOOUUUUC";
  std::string saida;
  for (std::string_view c : Caracteres(texto)) {
    auto achado = std::find(acentuados.begin(), acentuados.end(), c);
    if (achado != acentuados.end()) saida += simples[static_cast<std::size_t>(achado - acentuados.begin())];
    else saida += c;
  }
  return saida;
}

const std::vector<Estado>& Estados() {
  static const std::vector<Estado> estados = {
      {"RJ", "Rio de Janeiro"}, {"SP", "São Paulo"},        {"MG", "Minas Gerais"},      {"ES", "Espírito Santo"},
      {"RS", "Rio Grande do Sul"}, {"PR", "Paraná"},         {"SC", "Santa Catarina"},    {"GO", "Goiás"},
      {"MT", "Mato Grosso"},    {"MS", "Mato Grosso do Sul"}, {"TO", "Tocantins"},         {"DF", "Distrito Federal"},
      {"BA", "Bahia"},          {"PE", "Pernambuco"},       {"MA", "Maranhão"},          {"PB", "Paraíba"},
      {"AL", "Alagoas"},        {"SE", "Sergipe"},          {"PI", "Piauí"},             {"CE", "Ceará"},
      {"RN", "Rio Grande do Norte"}, {"RO", "Rondônia"},    {"AM", "Amazonas"},          {"PA", "Pará"},
      {"RR", "Roraima"},        {"AC", "Acre"},             {"AP", "Amapá"}};
  return estados;
}

std::string NomeEstado(std::string_view uf) {
  for (const Estado& estado : Estados())
    if (estado.uf == uf) return std::string(estado.nome);
  return {};
}

// --- Texts ---------------------------------------------------------------------------------------

db::PadraoLike PadraoPesquisa(const web::FieldList& campos, const std::string& texto) {
  // The field's value is compared after upper-casing, so "on" and "On" also search the whole
  // field.
  return platform::UpperCase(campos.Value("PESQSUB")) == "ON" ? db::Contem(texto) : db::ComecaCom(texto);
}

std::string TextoRecusa(std::string_view fonte, std::string_view mensagemHTML) {
  return std::string(fonte) + std::string(mensagemHTML) + std::string(kVoltar);
}

std::string Apara(std::string_view texto) { return std::string(AparaVista(texto)); }

std::string_view AparaVista(std::string_view texto) {
  // Every byte up to the space, control characters included, counts as blank. The unsigned cast
  // keeps UTF-8 bytes from being taken as blanks.
  auto branco = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  auto inicio = std::find_if_not(texto.begin(), texto.end(), branco);
  // The backward search stops at inicio, so an all-blank text gives an empty view instead of
  // crossing the start.
  auto fim = std::find_if_not(texto.rbegin(), std::make_reverse_iterator(inicio), branco).base();
  return {inicio, fim};
}

std::string EntreAspas(std::string_view texto) { return "\"" + Apara(texto) + "\""; }

std::string InverteTexto(std::string_view texto) {
  std::vector<std::string_view> caracteres = Caracteres(texto);
  std::string saida;
  for (auto c = caracteres.rbegin(); c != caracteres.rend(); ++c) saida += *c;
  return saida;
}

std::string DuplicaBarras(std::string_view texto) {
  std::string saida;
  for (char c : texto) {
    saida += c;
    if (c == '\\') saida += c;
  }
  return saida;
}

bool IguaisSemCaixa(std::string_view a, std::string_view b) {
  // Equal texts return at once, without lower-casing either one.
  return a == b || platform::LowerCase(a) == platform::LowerCase(b);
}

std::vector<std::string> DivideLinhas(std::string_view texto) {
  std::vector<std::string> linhas;
  std::size_t inicio = 0;
  while (inicio < texto.size()) {
    std::size_t quebra = texto.find_first_of("\r\n", inicio);
    if (quebra == std::string_view::npos) {
      linhas.emplace_back(texto.substr(inicio));
      break;
    }
    linhas.emplace_back(texto.substr(inicio, quebra - inicio));
    // A CR LF pair is skipped as one break, so "a\r\nb\n" gives "a" and "b"; "\n\n" gives two
    // empty lines.
    inicio = quebra + (texto.compare(quebra, 2, "\r\n") == 0 ? 2 : 1);
  }
  return linhas;
}

std::string TextoHTML(std::string_view texto, bool negrito) {
  std::string html;
  bool primeira = true;
  for (std::size_t inicio = 0;;) {
    std::size_t quebra = texto.find('\n', inicio);
    std::string_view linha = texto.substr(inicio, quebra == std::string_view::npos ? quebra : quebra - inicio);
    // Only a CR just before an LF is dropped; a lone CR stays in the line.
    if (quebra != std::string_view::npos && !linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
    std::string escapada = EscapaHTML(linha);
    // An empty text with negrito still gives "<B></B>".
    html += primeira && negrito ? "<B>" + escapada + "</B>" : escapada;
    if (quebra == std::string_view::npos) break;
    html += "<BR>";
    inicio = quebra + 1;
    primeira = false;
  }
  return html;
}

void RemoveLinhasVazias(std::vector<std::string>& linhas) {
  while (!linhas.empty() && linhas.back().empty()) linhas.pop_back();
}

void LinhasHTML(std::vector<std::string>& linhas) {
  // Trailing empty lines are removed first, so they add no "<BR>".
  RemoveLinhasVazias(linhas);
  for (std::string& linha : linhas) linha = EscapaHTML(linha) + "<BR>";
}

}  // namespace tarvex::pages
