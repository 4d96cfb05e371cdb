// One bank slip and its codes: the FEBRABAN barcode and digitable line, the due factor, the check digits and the
// free field of each bank's layout. No page and no database: the module fills a Boleto and asks for its codes.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Currency.h"
#include "platform/DateTime.h"

namespace tarvex::boleto {

// The banks whose layouts are served here, by their numbers.
inline constexpr int kBancoDoBrasil = 1, kSantander = 33, kCaixa = 104, kBradesco = 237, kItau = 341, kSicredi = 748,
                     kSicoob = 756;

// A slip the bank's layout cannot carry; the message is the plain reason.
class ErroBoleto : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The firm that issues the slip, with the bank account and the collection agreement.
struct Beneficiario {
  int banco = 0;             // the bank's number (1 is Banco do Brasil, 341 Itaú)
  std::string carteira;      // wallet
  std::string convenio;      // agreement
  std::string codigo;        // beneficiary code, as the bank knows the firm
  std::string agencia, agenciaDV, conta, contaDV;
  std::string modalidade;    // collection modality (Sicoob: the wallet)
  std::string codigoTransmissao;
  std::string nome, cnpj, endereco;
  std::string nomeBanco;  // printed where the bank has no logo
};

struct Pagador {
  std::string nome, documento, endereco, bairro, cidade, uf, cep;
};

// One charge: the document, its dates and value, and who pays it.
struct Titulo {
  std::string numeroDocumento;
  std::string nossoNumero;  // digits; the bank's number of the charge
  Date vencimento, dataDocumento, dataProcessamento;
  Currency valor;
  std::string especieDocumento, aceite, localPagamento;
  std::vector<std::string> mensagem;  // the instructions, one line each
  Pagador pagador;
};

struct Boleto {
  Beneficiario beneficiario;
  Titulo titulo;
};

// What is printed and drawn from a slip.
struct Codigos {
  std::string campoLivre;      // 25 digits, by the bank's layout
  std::string codigoBarras;    // 44 digits
  std::string linhaDigitavel;  // "AAAAA.AAAAA BBBBB.BBBBBB CCCCC.CCCCCC D EEEEEEEEEEEEEE"
  std::string nossoNumero;     // as printed, with its check digit where the bank has one
  std::string agenciaCodigo;   // "Agência/Código do Beneficiário" as printed
};

// Days from 07/10/1997 to the due date, up to 9999 (21/02/2025); from 22/02/2025 the count starts again at 1000
// and runs to 9999 in every cycle of 9000 days. A date before 07/10/1997 has no factor (0).
int FatorVencimento(Date vencimento);
// Weights 2, 1, 2... from the right; a product above 9 counts as the sum of its digits; (10 - sum mod 10) mod 10.
int Modulo10(std::string_view digitos);
// The remainder mod 11 of the digits times weights 2 up to `pesoMaximo` from the right, repeating.
int RestoModulo11(std::string_view digitos, int pesoMaximo = 9);
// 11 minus RestoModulo11, where 10 and 11 give 0.
int Modulo11(std::string_view digitos);
// The general digit of the barcode's other 43 digits: 11 minus the remainder, where 0, 10 and 11 give 1.
int DigitoGeral(std::string_view digitos43);
// "001-9", "341-7", "104-0": the bank's number and its Modulo11 digit; Sicredi's is "748-X".
std::string CodigoBanco(int banco);

// Refuses a bank, code length or wallet that no layout here serves; throws ErroBoleto with the reason.
void VerificaLeiaute(const Beneficiario& beneficiario);
// The codes of a slip; throws ErroBoleto when a value does not fit the bank's layout (a nosso número that is not
// digits or too long, a value above the barcode's ten digits).
Codigos Calcula(const Boleto& boleto);

}  // namespace tarvex::boleto
