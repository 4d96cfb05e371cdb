// The codes of a bank slip: FEBRABAN barcode and digitable line, and the free field of each bank's layout.
#include "finance/boleto/Boleto.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "pages/Rotinas.h"
#include "platform/Text.h"

namespace tarvex::boleto {
namespace {

constexpr Date kBaseFator{1997, 10, 7};
constexpr int kFimPrimeiroCiclo = 10000;  // 22/02/2025, the first day counted again from 1000
constexpr std::int64_t kMaiorValor = 9'999'999'999;  // cents in the barcode's ten digits

// True for an empty text as well, so callers that need at least one digit check emptiness
// themselves, as Numero does.
bool SoDigitos(std::string_view texto) {
  return std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Apara(std::string_view texto) { return std::string(platform::Trim(texto)); }

// The trimmed value as `largura` digits, zeros on the left; `oque` names it in the reason of a value that is not
// digits or does not fit.
std::string Numero(std::string_view valor, std::size_t largura, std::string_view oque) {
  // Example: "  42 " with width 5 gives "00042"; "123456" with width 5, an empty text or "4a"
  // throws ErroBoleto.
  const std::string texto = Apara(valor);
  if (texto.empty() || texto.size() > largura || !SoDigitos(texto))
    throw ErroBoleto(std::string(oque) + " \"" + texto + "\" precisa ter de 1 a " + std::to_string(largura) +
                     " dígitos.");
  return std::string(largura - texto.size(), '0') + texto;
}

std::string NossoNumero(const Titulo& t, std::size_t largura) { return Numero(t.nossoNumero, largura, "O nosso número"); }

std::string Digito(int digito) { return std::to_string(digito); }

// An empty check digit leaves the number alone, with no trailing hyphen.
std::string ComDigito(const std::string& numero, const std::string& digito) {
  return digito.empty() ? numero : numero + "-" + digito;
}

// "agência-dígito / conta-dígito", the form most banks print.
std::string AgenciaConta(const Beneficiario& b) {
  return ComDigito(Apara(b.agencia), Apara(b.agenciaDV)) + " / " + ComDigito(Apara(b.conta), Apara(b.contaDV));
}

// What a layout yields: the 25-digit free field that goes into the barcode, plus the printed nosso
// número and agency/code, which Calcula moves into Codigos.
struct Leiaute {
  std::string campoLivre, nossoNumero, agenciaCodigo;
};

// --- The banks' layouts ---------------------------------------------------------------------------------

Leiaute BancoDoBrasil(const Beneficiario& b, const Titulo& t) {
  // The width is the convênio's own trimmed length, so this only checks that it is digits and
  // never pads. A 7-digit convênio takes a 10-digit nosso número, and any other, which
  // VerificaLeiaute limits to 6, takes 5. Both add up to 25 digits.
  const std::string convenio = Numero(b.convenio, Apara(b.convenio).size(), "O convênio");
  const std::string carteira = Numero(b.carteira, 2, "A carteira");
  if (convenio.size() == 7) {
    const std::string nosso = NossoNumero(t, 10);
    return {"000000" + convenio + nosso + carteira, convenio + nosso, AgenciaConta(b)};
  }
  const std::string nosso = NossoNumero(t, 5);
  return {convenio + nosso + Numero(b.agencia, 4, "A agência") + Numero(b.conta, 8, "A conta") + carteira,
          convenio + nosso, AgenciaConta(b)};
}

Leiaute Santander(const Beneficiario& b, const Titulo& t) {
  const std::string nosso = NossoNumero(t, 12), digito = Digito(Modulo11(nosso));
  // "9", code (7), nosso número (12), its mod-11 digit, "0" and wallet (3) make 25 digits.
  return {"9" + Numero(b.codigo, 7, "O código do beneficiário") + nosso + digito + "0" +
              Numero(b.carteira, 3, "A carteira"),
          ComDigito(nosso, digito), Apara(b.agencia) + " / " + Apara(b.codigo)};
}

// Registered ("RG", 1) or not ("SR", 2): the first digit of the Caixa's nosso número.
char ModalidadeCaixa(std::string_view carteira) {
  // Upper-casing makes "rg" and "sr" acceptable too.
  const std::string texto = platform::AsciiUpper(Apara(carteira));
  if (texto == "RG" || texto == "1") return '1';
  if (texto == "SR" || texto == "2") return '2';
  throw ErroBoleto("A carteira \"" + Apara(carteira) + "\" da Caixa precisa ser RG ou SR.");
}

Leiaute Caixa(const Beneficiario& b, const Titulo& t) {
  const std::string codigo = Apara(b.codigo);
  // An 11-character code gives nosso número (10), agency (4) and code (11), which is 25 digits
  // with no check digit of its own.
  if (codigo.size() == 11) {
    const std::string nosso = NossoNumero(t, 10);
    return {nosso + Numero(b.agencia, 4, "A agência") + codigo, ComDigito(nosso, Digito(Modulo11(nosso))),
            Apara(b.agencia) + " / " + codigo};
  }
  // Otherwise the nosso número is 17 characters: modality, "4" and 15 digits. The free field
  // interleaves code (6) and its digit with 3 + 1 + 3 + 1 + 9 of those characters, making 24, and
  // the final mod-11 digit makes 25.
  const std::string nosso = std::string{ModalidadeCaixa(b.carteira), '4'} + NossoNumero(t, 15);
  const std::string livre = codigo + Digito(Modulo11(codigo)) + nosso.substr(2, 3) + nosso[0] + nosso.substr(5, 3) +
                            nosso[1] + nosso.substr(8, 9);
  return {livre + Digito(Modulo11(livre)), ComDigito(nosso, Digito(Modulo11(nosso))),
          Apara(b.agencia) + " / " + ComDigito(codigo, Digito(Modulo11(codigo)))};
}

// Weights 2 to 7 over wallet and nosso número; a remainder of 1 prints "P".
std::string DigitoBradesco(const std::string& carteiraNosso) {
  // Weights cycle 2 to 7 from the right. Remainder 0 gives "0", 1 gives "P", and any other r gives
  // 11 − r.
  const int resto = RestoModulo11(carteiraNosso, 7);
  if (resto == 0) return "0";
  return resto == 1 ? "P" : Digito(11 - resto);
}

Leiaute Bradesco(const Beneficiario& b, const Titulo& t) {
  const std::string carteira = Numero(b.carteira, 2, "A carteira"), nosso = NossoNumero(t, 11);
  // Agency (4), wallet (2), nosso número (11), account (7) and "0" make 25 digits.
  return {Numero(b.agencia, 4, "A agência") + carteira + nosso + Numero(b.conta, 7, "A conta") + "0",
          carteira + "/" + ComDigito(nosso, DigitoBradesco(carteira + nosso)), AgenciaConta(b)};
}

constexpr std::array<std::string_view, 5> kCarteirasItauSemConta = {"126", "131", "146", "150", "168"};
constexpr std::array<std::string_view, 8> kCarteirasItauRecusadas = {"106", "107", "122", "142",
                                                                     "143", "195", "196", "198"};

Leiaute Itau(const Beneficiario& b, const Titulo& t) {
  const std::string carteira = Numero(b.carteira, 3, "A carteira"), nosso = NossoNumero(t, 8);
  const std::string agencia = Numero(b.agencia, 4, "A agência"), conta = Numero(b.conta, 5, "A conta");
  const bool semConta = std::find(kCarteirasItauSemConta.begin(), kCarteirasItauSemConta.end(), carteira) !=
                        kCarteirasItauSemConta.end();
  // For wallets in kCarteirasItauSemConta the check digit covers only wallet and nosso número;
  // every other wallet also includes agency and account.
  const std::string dac = Digito(Modulo10(semConta ? carteira + nosso : agencia + conta + carteira + nosso));
  const std::string dacConta = Digito(Modulo10(agencia + conta));
  // Wallet (3), nosso número (8), digit, agency (4), account (5), account digit and "000" make 25
  // digits.
  return {carteira + nosso + dac + agencia + conta + dacConta + "000", carteira + "/" + ComDigito(nosso, dac),
          agencia + " / " + ComDigito(conta, dacConta)};
}

// "1" registered, "3" not, from the wallet.
std::string TipoCobrancaSicredi(std::string_view carteira) {
  const std::string texto = Apara(carteira);
  if (texto == "1" || texto == "3") return texto;
  throw ErroBoleto("A carteira \"" + texto + "\" do Sicredi precisa ser 1 (com registro) ou 3 (sem registro).");
}

Leiaute Sicredi(const Beneficiario& b, const Titulo& t) {
  const std::string tipo = TipoCobrancaSicredi(b.carteira);
  const std::string cooperativa = Numero(b.agencia, 4, "A cooperativa"), posto = Numero(b.agenciaDV, 2, "O posto");
  const std::string codigo = Numero(b.codigo, 5, "O código do beneficiário");
  // Two-digit year of the document date, so 2024 gives "24".
  const std::string ano = pages::PreencheZeros(t.dataDocumento.year % 100, 2);
  const std::string base = ano + "2" + NossoNumero(t, 5);
  // The nosso número is year, "2", 5 digits and a mod-11 digit over cooperative, post, code and
  // those 8 characters, 9 in all. The printed form is "yy/2NNNNN-D".
  const std::string nosso = base + Digito(Modulo11(cooperativa + posto + codigo + base));
  // Type, "1", nosso número (9), cooperative (4), post (2), code (5) and "10" make 24 digits; the
  // mod-11 digit below makes 25.
  const std::string livre = tipo + "1" + nosso + cooperativa + posto + codigo + "10";
  return {livre + Digito(Modulo11(livre)), ano + "/" + nosso.substr(2, 6) + "-" + nosso.substr(8),
          cooperativa + "." + posto + "." + codigo};
}

// Weights 3, 1, 9, 7 from the left over agency, code (10) and nosso número; remainders 0 and 1 give 0.
std::string DigitoSicoob(const std::string& digitos) {
  constexpr int kPesos[] = {3, 1, 9, 7};
  int soma = 0;
  // Weights restart every four digits, so the 5th digit is weighted 3 again.
  for (std::size_t i = 0; i < digitos.size(); ++i) soma += (digitos[i] - '0') * kPesos[i % 4];
  const int resto = soma % 11;
  return Digito(resto <= 1 ? 0 : 11 - resto);
}

Leiaute Sicoob(const Beneficiario& b, const Titulo& t) {
  const std::string agencia = Numero(b.agencia, 4, "A agência"), codigo = Numero(b.codigo, 7, "O código do beneficiário");
  const std::string nosso = NossoNumero(t, 7), digito = DigitoSicoob(agencia + "000" + codigo + nosso);
  // "1", agency (4), modality (2), code (7), nosso número (7), digit and "001" make 25 digits.
  return {"1" + agencia + Numero(b.modalidade, 2, "A modalidade") + codigo + nosso + digito + "001",
          ComDigito(nosso, digito), agencia + " / " + codigo};
}

Leiaute LeiauteDoBanco(const Beneficiario& b, const Titulo& t) {
  switch (b.banco) {
    case kBancoDoBrasil: return BancoDoBrasil(b, t);
    case kSantander: return Santander(b, t);
    case kCaixa: return Caixa(b, t);
    case kBradesco: return Bradesco(b, t);
    case kItau: return Itau(b, t);
    case kSicredi: return Sicredi(b, t);
    case kSicoob: return Sicoob(b, t);
    default: throw ErroBoleto("O banco " + pages::PreencheZeros(b.banco, 3) + " não tem leiaute de boleto.");
  }
}

std::string ValorEmCentavos(Currency valor) {
  // Rounds to cents first, then drops the extra scale digits. Example: 1234.56 gives 123456 cents
  // and "0000123456". Negative amounts and amounts above 99,999,999.99 throw.
  const std::int64_t centavos = pages::Arredonda(2, valor).Units() / (Currency::kScale / 100);
  if (centavos < 0 || centavos > kMaiorValor)
    throw ErroBoleto("O valor " + pages::FormataMoeda(valor, 2) + " não cabe no código de barras.");
  return pages::PreencheZeros(centavos, 10);
}

// "AAAAA.AAAAA" and the like: the field with its mod-10 digit, a point after the first five.
std::string CampoLinha(const std::string& digitos) {
  // Example: "123456789" has mod-10 digit 7 and becomes "12345.67897".
  const std::string campo = digitos + Digito(Modulo10(digitos));
  return campo.substr(0, 5) + "." + campo.substr(5);
}

}  // namespace

int FatorVencimento(Date vencimento) {
  const auto dias = static_cast<int>((vencimento.ToSysDays() - kBaseFator.ToSysDays()).count());
  // Due dates before the base give 0. Days 0–9999 count directly; from then on the factor cycles
  // through 1000–9999. For example, 10000 and 19000 days both give 1000.
  if (dias < 0) return 0;
  if (dias < kFimPrimeiroCiclo) return dias;
  return (dias - kFimPrimeiroCiclo) % 9000 + 1000;
}

int Modulo10(std::string_view digitos) {
  int soma = 0, peso = 2;
  for (auto i = digitos.rbegin(); i != digitos.rend(); ++i) {
    const int produto = (*i - '0') * peso;
    // A two-digit product counts as the sum of its digits: 14 counts as 5. For "123" the products
    // from the right are 6, 2 and 2, the sum is 10, and the digit is 0.
    soma += produto / 10 + produto % 10;
    peso = 3 - peso;
  }
  return (10 - soma % 10) % 10;
}

int RestoModulo11(std::string_view digitos, int pesoMaximo) {
  int soma = 0, peso = 2;
  for (auto i = digitos.rbegin(); i != digitos.rend(); ++i) {
    soma += (*i - '0') * peso;
    // Weights run 2, 3, … up to pesoMaximo from the rightmost digit, then start again at 2.
    peso = peso == pesoMaximo ? 2 : peso + 1;
  }
  return soma % 11;
}

int Modulo11(std::string_view digitos) {
  const int digito = 11 - RestoModulo11(digitos);
  // Remainders 0 and 1 would give 11 and 10, so both become 0.
  return digito >= 10 ? 0 : digito;
}

int DigitoGeral(std::string_view digitos43) {
  const int digito = 11 - RestoModulo11(digitos43);
  // Same weights as Modulo11, but remainders 0 and 1 give 1, so the barcode's general digit is
  // never 0.
  return digito >= 10 ? 1 : digito;
}

// Sicredi prints its digit 10 as "X"; the Caixa, whose digit is also 10, prints 0.
std::string CodigoBanco(int banco) {
  const std::string numero = pages::PreencheZeros(banco, 3);
  return numero + "-" + (banco == kSicredi ? "X" : Digito(Modulo11(numero)));
}

void VerificaLeiaute(const Beneficiario& b) {
  auto tamanho = [](const std::string& texto) { return Apara(texto).size(); };
  switch (b.banco) {
    case kBancoDoBrasil:
      if (tamanho(b.convenio) != 6 && tamanho(b.convenio) != 7)
        throw ErroBoleto("O convênio do Banco do Brasil precisa ter 6 ou 7 dígitos.");
      break;
    case kCaixa:
      if (tamanho(b.codigo) != 6 && tamanho(b.codigo) != 11)
        throw ErroBoleto("O código do beneficiário da Caixa precisa ter 6 ou 11 dígitos.");
      break;
    case kItau:
      if (std::find(kCarteirasItauRecusadas.begin(), kCarteirasItauRecusadas.end(), Apara(b.carteira)) !=
          kCarteirasItauRecusadas.end())
        throw ErroBoleto("A carteira " + Apara(b.carteira) + " do Itaú não tem leiaute de boleto.");
      break;
    default: break;
  }
  // The bank must have a layout, and every code of the account be digits that fit it.
  Titulo exemplo;
  // "0" fits any nosso número width. Running the layout this way therefore raises, ahead of any
  // real slip, the ErroBoleto of a beneficiary field that is not digits or does not fit.
  exemplo.nossoNumero = "0";
  LeiauteDoBanco(b, exemplo);
}

Codigos Calcula(const Boleto& boleto) {
  // Checked first so the bank-specific length and wallet rules reject the account before the
  // layout slices its fields.
  VerificaLeiaute(boleto.beneficiario);
  const Titulo& t = boleto.titulo;
  Leiaute leiaute = LeiauteDoBanco(boleto.beneficiario, t);
  const std::string banco = pages::PreencheZeros(boleto.beneficiario.banco, 3) + "9";
  const std::string fatorValor = pages::PreencheZeros(FatorVencimento(t.vencimento), 4) + ValorEmCentavos(t.valor);
  const std::string& livre = leiaute.campoLivre;
  const std::string barras =
      banco + Digito(DigitoGeral(banco + fatorValor + livre)) + fatorValor + livre;
  Codigos codigos;
  // The three fields split the free field 5/10/10: the first is prefixed by bank and "9", and each
  // carries its own mod-10 digit. Then come the barcode's general digit (index 4) and the factor
  // with the value.
  codigos.linhaDigitavel = CampoLinha(banco + livre.substr(0, 5)) + " " + CampoLinha(livre.substr(5, 10)) + " " +
                           CampoLinha(livre.substr(15, 10)) + " " + barras.substr(4, 1) + " " + fatorValor;
  codigos.campoLivre = std::move(leiaute.campoLivre);
  codigos.codigoBarras = barras;
  codigos.nossoNumero = std::move(leiaute.nossoNumero);
  codigos.agenciaCodigo = std::move(leiaute.agenciaCodigo);
  return codigos;
}

}  // namespace tarvex::boleto
