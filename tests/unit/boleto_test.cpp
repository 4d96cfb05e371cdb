// The slip layer: due factor, check digits, each bank's free field with the barcode and digitable line, the
// layouts that are refused, and the bars of Interleaved 2 of 5.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <regex>
#include <thread>

#include "db/Query.h"
#include "finance/Boletos.h"
#include "finance/boleto/Boleto.h"
#include "finance/boleto/Intercalado25.h"
#include "pages/Rotinas.h"
#include "support/Paralelo.h"
#include "support/SqliteDb.h"
#include "support/TempDir.h"

using namespace tarvex;
using namespace tarvex::boleto;
using ::testing::HasSubstr;

namespace {

// Takes cents. FromUnits counts hundredths of a cent, so Reais(295295) is 29529500 units, which
// the barcode writes as 0000295295 in its last ten digits.
Currency Reais(std::int64_t centavos) { return Currency::FromUnits(centavos * 100); }

// One `codigo` fills both the agreement and the beneficiary code, and the wallet also fills the
// modality, so each bank reads the field its layout uses. The document date is fixed at
// 10/02/2025.
Boleto Exemplo(int banco, std::string carteira, std::string agencia, std::string conta, std::string codigo,
               std::string nossoNumero, Date vencimento, Currency valor) {
  Boleto b;
  b.beneficiario.banco = banco;
  b.beneficiario.carteira = carteira;
  b.beneficiario.agencia = agencia;
  b.beneficiario.conta = conta;
  b.beneficiario.convenio = codigo;
  b.beneficiario.codigo = codigo;
  b.beneficiario.modalidade = carteira;
  b.titulo.nossoNumero = nossoNumero;
  b.titulo.vencimento = vencimento;
  b.titulo.dataDocumento = Date{2025, 2, 10};
  b.titulo.valor = valor;
  return b;
}

// The count of days from 07/10/1997 runs to 9999 on 21/02/2025 and only then starts again at 1000.
TEST(Boleto, DueFactorCountsDaysAndRestartsOnlyFrom2025) {
  // Dates before the base, such as 06/10/1997, count as 0. After 9999 the count restarts at 1000
  // and runs 9000 days to the next 9999, as 21/02/2025 and 13/10/2049 show.
  const struct {
    Date vencimento;
    int fator;
  } casos[] = {
      {{1997, 10, 6}, 0},     {{1997, 10, 7}, 0},      {{1997, 10, 8}, 1},      {{1999, 1, 10}, 460},
      {{2000, 7, 2}, 999},    {{2000, 7, 3}, 1000},    {{2011, 3, 8}, 4900},    {{2025, 2, 21}, 9999},
      {{2025, 2, 22}, 1000},  {{2025, 2, 23}, 1001},   {{2049, 10, 13}, 9999},  {{2049, 10, 14}, 1000},
  };
  // ToBrazilian labels a failing case by its date.
  for (const auto& c : casos) EXPECT_EQ(FatorVencimento(c.vencimento), c.fator) << c.vencimento.ToBrazilian();
}

// The digit follows a dash as text, so a digit that is a letter, as 748's "X", is kept as it is.
TEST(Boleto, BankCodeCarriesItsDigit) {
  struct Caso {
    int banco;
    const char* codigo;
  } casos[] = {{1, "001-9"}, {33, "033-7"}, {104, "104-0"}, {237, "237-2"}, {341, "341-7"}, {748, "748-X"}, {756, "756-0"}};
  for (const auto& c : casos) EXPECT_EQ(CodigoBanco(c.banco), c.codigo);
}

// The first two are the published vectors of Banco do Brasil and Itaú; the Sicoob nosso número digit (21-8 for
// cooperative 0001 and client 1-9) is the manual's worked example; the others follow the banks' manuals' rules.
TEST(Boleto, BarcodeAndLineOfEachLayout) {
  // The barcode is bank (3), currency, general digit, due factor (4), value (10) and a 25-digit
  // free field. The first case reads 001, 9, 6, 4900 (08/03/2011 in the factor test), 0000295295,
  // then its free field.
  struct Caso {
    const char* nome;
    Boleto boleto;
    const char *barras, *linha, *nossoNumero;
  } casos[] = {
      {"001, convênio de 7", Exemplo(1, "18", "9999", "99999", "7777777", "87654", {2011, 3, 8}, Reais(295295)),
       "00196490000002952950000007777777000008765418", "00190.00009 07777.777009 00087.654182 6 49000000295295",
       "77777770000087654"},
      {"341, carteira 109", Exemplo(341, "109", "0293", "01328", "", "157", {2009, 10, 19}, Reais(2980)),
       "34199439500000029801090000015710293013280000", "34191.09008 00015.710296 30132.800001 9 43950000002980",
       "109/00000157-1"},
      {"033", Exemplo(33, "101", "1234", "", "1234567", "123", {2025, 3, 10}, Reais(15000)),
       "03396101600000150009123456700000000012360101", "03399.12347 56700.000005 00123.601015 6 10160000015000",
       "000000000123-6"},
      {"104, código de 6", Exemplo(104, "RG", "1565", "", "123456", "321", {2025, 4, 1}, Reais(100000)),
       "10491103800001000001234560000100040000003217", "10491.23456 60000.100044 00000.032177 1 10380000100000",
       "14000000000000321-8"},
      {"104, código de 11", Exemplo(104, "SR", "1565", "", "87000000412", "8", {2025, 4, 1}, Reais(100000)),
       "10491103800001000000000000008156587000000412", "10490.00001 00008.156580 70000.004120 1 10380000100000",
       "0000000008-6"},
      {"237", Exemplo(237, "06", "1172", "0403005", "", "123", {2025, 5, 5}, Reais(5050)),
       "23794107200000050501172060000000012304030050", "23791.17209 60000.000012 23040.300503 4 10720000005050",
       "06/00000000123-8"},
      {"756", Exemplo(756, "01", "0001", "", "19", "21", {2025, 3, 10}, Reais(25000)),
       "75693101600000250001000101000001900000218001", "75691.00014 01000.001907 00002.180016 3 10160000025000",
       "0000021-8"},
  };
  // Each layout is checked for three outputs: the barcode, the digitable line with its group
  // digits, and the nosso número as printed.
  for (const auto& c : casos) {
    const Codigos codigos = Calcula(c.boleto);
    EXPECT_EQ(codigos.codigoBarras, c.barras) << c.nome;
    EXPECT_EQ(codigos.linhaDigitavel, c.linha) << c.nome;
    EXPECT_EQ(codigos.nossoNumero, c.nossoNumero) << c.nome;
  }
}

// With the restart on 22/02/2025 at 1000, 10/03/2025 is 16 days later, so 1016 follows "748", the
// currency and the general digit.
TEST(Boleto, SicrediNumberCarriesYearAndDigit) {
  Boleto b = Exemplo(748, "1", "0100", "12345", "12345", "3", {2025, 3, 10}, Reais(1000));
  b.beneficiario.agenciaDV = "05";
  // The barcode's last 25 digits are the free field, and agenciaDV "05" reappears between branch
  // and account in agenciaCodigo.
  const Codigos c = Calcula(b);
  EXPECT_EQ(c.campoLivre, "1125200003001000512345103");
  EXPECT_EQ(c.codigoBarras, "74899101600000010001125200003001000512345103");
  EXPECT_EQ(c.linhaDigitavel, "74891.12529 00003.001005 05123.451030 9 10160000001000");
  EXPECT_EQ(c.nossoNumero, "25/200003-0");
  EXPECT_EQ(c.agenciaCodigo, "0100.05.12345");
}

// Wallet 126's digit covers only its wallet and 8-digit number, not branch and account.
TEST(Boleto, ItauWalletsWithoutAccountTakeTheDigitOfWalletAndNumber) {
  const Codigos semConta = Calcula(Exemplo(341, "126", "0293", "01328", "", "157", {2009, 10, 19}, Reais(2980)));
  // The 12th character of the free field follows the 3-digit wallet and the 8-digit number.
  EXPECT_EQ(semConta.campoLivre.substr(11, 1), std::to_string(Modulo10("12600000157")));
  // Every other wallet, 112 too, takes branch, account, wallet and number.
  const Codigos comConta = Calcula(Exemplo(341, "112", "0293", "01328", "", "157", {2009, 10, 19}, Reais(2980)));
  EXPECT_EQ(comConta.nossoNumero, "112/00000157-5");
  EXPECT_EQ(comConta.linhaDigitavel, "34191.12002 00015.750292 30132.800001 6 43950000002980");
}

// The mod-10 and mod-11 digit rules on short inputs.
TEST(Boleto, CheckDigits) {
  EXPECT_EQ(Modulo10("001900000"), 9);
  EXPECT_EQ(Modulo10("341910900"), 8);
  EXPECT_EQ(Modulo11("261533"), 9);
  // The remainder 0 gives 11, which is written as 0.
  EXPECT_EQ(Modulo11("0000000000"), 0);  // 11 - 0 gives 0
  // The second argument caps the cycling weights, and the remainder itself is returned instead of
  // a digit.
  EXPECT_EQ(RestoModulo11("0600000000123", 7), 3);
  // The general digit of 43 zeros is 1, where Modulo11 above gave 0 for zeros.
  EXPECT_EQ(DigitoGeral(std::string(43, '0')), 1);
}

// Every refused layout throws ErroBoleto with a readable reason; a case that returns is a failure.
TEST(Boleto, RefusedLayoutsAndValuesGiveAPlainReason) {
  struct Caso {
    const char* nome;
    Boleto boleto;
    const char* motivo;
  } casos[] = {
      {"banco sem leiaute", Exemplo(422, "1", "1", "1", "1", "1", {2025, 3, 1}, Reais(100)),
       "O banco 422 não tem leiaute de boleto."},
      {"convênio de 5", Exemplo(1, "18", "1", "1", "12345", "1", {2025, 3, 1}, Reais(100)),
       "O convênio do Banco do Brasil precisa ter 6 ou 7 dígitos."},
      {"Caixa de 8", Exemplo(104, "RG", "1", "1", "12345678", "1", {2025, 3, 1}, Reais(100)),
       "O código do beneficiário da Caixa precisa ter 6 ou 11 dígitos."},
      {"carteira da Caixa", Exemplo(104, "XX", "1", "1", "123456", "1", {2025, 3, 1}, Reais(100)),
       "A carteira \"XX\" da Caixa precisa ser RG ou SR."},
      {"carteira 106 do Itaú", Exemplo(341, "106", "1", "1", "", "1", {2025, 3, 1}, Reais(100)),
       "A carteira 106 do Itaú não tem leiaute de boleto."},
      {"carteira do Sicredi", Exemplo(748, "2", "1", "1", "1", "1", {2025, 3, 1}, Reais(100)),
       "A carteira \"2\" do Sicredi precisa ser 1 (com registro) ou 3 (sem registro)."},
      {"conta do Itaú longa", Exemplo(341, "109", "0293", "123456", "", "1", {2025, 3, 1}, Reais(100)),
       "A conta \"123456\" precisa ter de 1 a 5 dígitos."},
      {"nosso número com letra", Exemplo(341, "109", "0293", "01328", "", "12A", {2025, 3, 1}, Reais(100)),
       "O nosso número \"12A\" precisa ter de 1 a 8 dígitos."},
      {"nosso número longo", Exemplo(341, "109", "0293", "01328", "", "123456789", {2025, 3, 1}, Reais(100)),
       "O nosso número \"123456789\" precisa ter de 1 a 8 dígitos."},
      {"valor acima do código", Exemplo(341, "109", "0293", "01328", "", "1", {2025, 3, 1}, Reais(10'000'000'000)),
       "não cabe no código de barras."},
  };
  // HasSubstr lets the value case match only the end of its message.
  for (const auto& c : casos) {
    try {
      Calcula(c.boleto);
      ADD_FAILURE() << c.nome;
    } catch (const ErroBoleto& erro) {
      EXPECT_THAT(erro.what(), HasSubstr(c.motivo)) << c.nome;
    }
  }
  // VerificaLeiaute looks only at the beneficiary, so an empty nosso número, a default date and a
  // zero value still pass.
  EXPECT_NO_THROW(VerificaLeiaute(Exemplo(341, "109", "0293", "01328", "", "", {}, {}).beneficiario));
}

// The widths come as 1 (narrow) and 3 (wide), bars and spaces alternating, with a pair of digits
// interleaved per ten elements.
TEST(Intercalado25, StartPairsAndStop) {
  const std::vector<int> e = Intercalado25("12");
  // Start, then 1 (WNNNW) in the bars and 2 (NWNNW) in the spaces, then stop.
  EXPECT_EQ(e, (std::vector<int>{1, 1, 1, 1, 3, 1, 1, 3, 1, 1, 1, 1, 3, 3, 3, 1, 1}));
  // Each pair has four wide and six narrow elements, 4×3+6=18. Forty-four digits are 22 pairs
  // between a four-element start and a stop that sums to 5.
  const std::vector<int> barras = Intercalado25(std::string(44, '7'));
  EXPECT_EQ(std::accumulate(barras.begin(), barras.end(), 0), 4 + 22 * 18 + 5);
  // An odd count of digits or any non-digit is refused, since digits only go in pairs.
  EXPECT_THROW(Intercalado25("123"), std::invalid_argument);
  EXPECT_THROW(Intercalado25("1a"), std::invalid_argument);
}

// Shorter text is padded on the left with the fill; longer text keeps its leftmost characters.
TEST(AjustaTamanho, PadsOrCuts) {
  EXPECT_EQ(financeiro::AjustaTamanho("123", 5, "0"), "00123");
  EXPECT_EQ(financeiro::AjustaTamanho("123456", 5, "0"), "12345");
  EXPECT_EQ(financeiro::AjustaTamanho("12345", 5, "0"), "12345");
}

// "/" and "." are dropped from the number, and an empty number leaves no dash. A 16-digit
// lowercase hex part before ".pdf" makes each name distinct, and NomeAnexoBoleto strips it back
// off.
TEST(NomeArquivoBoleto, KeepsSafeCharactersAndAddsARandomPart) {
  struct Caso {
    const char *numero, *anexo;
  } casos[] = {{"000123", "boleto-000123.pdf"}, {"A-12/../x", "boleto-A-12x.pdf"}, {"", "boleto.pdf"}};
  for (const auto& c : casos) {
    const std::string arquivo = financeiro::NomeArquivoBoleto(c.numero);
    const std::string base = std::string(c.anexo).substr(0, std::string(c.anexo).size() - 4);
    EXPECT_TRUE(std::regex_match(arquivo, std::regex(base + "-[0-9a-f]{16}\\.pdf"))) << arquivo;
    EXPECT_EQ(financeiro::NomeAnexoBoleto(arquivo), c.anexo);
  }
  EXPECT_NE(financeiro::NomeArquivoBoleto("1"), financeiro::NomeArquivoBoleto("1"));
}

// Two connections number slips of one bank at once: the second waits for the first's commit and takes the number
// after the one the first stored. The embedded engine's writer waits at its IMMEDIATE begin; the ODBC driver begins
// deferred, so there only the bank row's lock makes it wait.
TEST(NossoNumero, ConcurrentNumberingOfOneBankTakesDistinctNumbers) {
  using namespace std::chrono_literals;
  test::TempDir dir;
  for (const bool odbc : {false, true}) {
    SCOPED_TRACE(odbc ? "ODBC" : "native");
    const std::string path = (dir / (odbc ? "odbc.db" : "nativo.db")).string();
    // Both connections of a round open the same file by the chosen path.
    auto abre = [&](db::Conexao& conexao) {
      if (odbc) conexao.OpenOdbc("Driver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so;Database=" + path);
      else conexao.OpenSqlite(path);
    };
    db::Conexao primeira, segunda;
    abre(primeira);
    abre(segunda);
    test::Exec(primeira, "create table tabbanco (controle integer primary key, inicial varchar(20))");
    // The stored value has spaces around it; the test expects the number back without them.
    test::Exec(primeira, "insert into tabbanco values (1, ' 000123 ')");
    db::Transacao transacao(primeira);
    transacao.Inicia();
    // A bank with no row gives no number, not an error.
    EXPECT_EQ(financeiro::ProximoNossoNumero(primeira, 2), std::nullopt);
    ASSERT_EQ(financeiro::ProximoNossoNumero(primeira, 1), "000123");
    std::atomic<bool> leu = false;
    std::string lido;
    // The thread keeps any exception's message in `lido`, so a failure shows in the final
    // expectation instead of escaping the thread.
    test::Paralelo outra([&] {
      try {
        db::Transacao sua(segunda);
        sua.Inicia();
        lido = financeiro::ProximoNossoNumero(segunda, 1).value_or("nenhum");
        leu = true;
        financeiro::GravaProximoNossoNumero(segunda, 1, pages::IncStringNum(lido));
        sua.Commit();
      } catch (const std::exception& erro) {
        lido = erro.what();
      }
    });
    // After 300 ms the second connection must still be waiting on the first's open transaction.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(leu);
    // The first stores 000124 and commits; the second then reads that and writes its increment,
    // 000125.
    financeiro::GravaProximoNossoNumero(primeira, 1, "000124");
    transacao.Commit();
    outra.Espera();
    EXPECT_EQ(lido, "000124");
    EXPECT_EQ(test::Scalar(primeira, "select inicial from tabbanco"), "000125");
  }
}

}  // namespace
