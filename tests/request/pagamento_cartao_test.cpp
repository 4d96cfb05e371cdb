// Card payments through the stand-in card program (tools/pagcartao.py): the card data checks, the
// authorisation's outcomes and arguments, the recording's follow-ups, the cancel (also through the record
// deletion), the card log, and the wait that holds no lock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/TwMain.h"
#include "db/Query.h"
#include "pages/Criptografa.h"
#include "pages/Fragmentos.h"
#include "platform/LogFile.h"
#include "platform/Text.h"
#include "sales/PagamentoCartao.h"
#include "support/Instalacao.h"
#include "support/Paralelo.h"
#include "support/TempDir.h"

using namespace tarvex;
using ::testing::HasSubstr;
using ::testing::Not;
using tarvex::test::InstalacaoTeste;

namespace {

// Path of the card program the tests run, built from the source tree at compile time; SetUp puts
// it in TARVEX_PAGCARTAO and the outcome cases put it back after each override.
constexpr const char* kStandIn = TARVEX_SOURCE_DIR "/tools/pagcartao.py";
// Start of the refusal for every outcome with no usable answer; the cases append the detail that
// follows it, or only a full stop.
const std::string kSemRetorno =
    "Não houve retorno da admnistradora do cartão de crédito, verifique no portal da Cielo se o pagamento foi "
    "autorizado antes de tentar novamente, para evitar duplicidade";
const std::string kNaoAutorizado = "Pagamento no cartão de crédito não foi autorizado";
// A card number that passes the number checks for brand 1, written without separators; it is also
// the text the log checks must never find.
constexpr const char* kNumero = "4111111111111111";

// ADMIN is of level 3, GERENTE of level 2. Brands: VISA; MASTERCARD up to 6 instalments; AM.EXPRESS; CREDICARD
// up to 1 instalment; SOROCRED, which the card program does not take. Orders 100 and 101 have items.
constexpr const char* kCadastros =
    "insert into TABUSER(Controle,Nome,Senha,Nivel) values(1,'ADMIN','123456',3),(2,'GERENTE','gggggg',2);"
    "insert into TABCART(Controle,Cartao,MaxParcSemJuros) values"
    "(1,' visa ',0),(2,'MASTERCARD',6),(3,'AM.EXPRESS',0),(4,'CREDICARD',1),(5,'SOROCRED',0);"
    "insert into TABEST1(Controle,Produto,Quantidade) values(1,'Parafuso',10);"
    "insert into TABEST3A(Controle,Pedido,LkCliente) values(100,100,7),(101,101,7);"
    "insert into TABEST3B(LkEst3a,LkProduto,Quantidade) values(100,1,3),(101,1,1);";

// The module of one request as an action holds it: connected, its transaction open.
class Modulo {
 public:
  // Members are built in declaration order, so request_ exists before m_ is constructed from it;
  // after WebModuleBeforeDispatch the module is ready for card calls.
  Modulo() : request_(InstalacaoTeste::Requisicao("/")), m_(request_, Instalacao{"/usr/lib/cgi-bin/tarvex"}) {
    m_.WebModuleBeforeDispatch();
  }
  // Dereference and arrow give the TwMain, so constructors take *m and members read as m->Conexao.
  TwMain& operator*() { return m_; }
  TwMain* operator->() { return &m_; }

 private:
  web::Request request_;
  TwMain m_;
};

// Order rows 100 and 101 carry LkCliente 7, which this default client matches; parcelas empty lets
// the program choose the count, and the number keeps its spaces so the stripping of separators is
// exercised on every call.
cartao::PedidoCartao Pedido(const std::string& titular, const std::string& bandeira = "1",
                            const std::string& parcelas = "", const std::string& codigo = "987") {
  cartao::PedidoCartao pedido;
  pedido.cartao = {bandeira, "4111 1111 1111 1111", "05/2030", codigo, titular};
  pedido.parcelas = parcelas;
  // FromUnits counts ten-thousandths: 1'505'000 / 10'000 = 150.50, sent as "150,5".
  pedido.valor = Currency::FromUnits(1'505'000);  // 150,50
  pedido.lkConta = 1;
  pedido.lkCliente = 7;
  return pedido;
}

// Copies of what the tests inspect, taken before the module of the request goes away.
struct Autorizacao {
  bool aprovado = false;
  std::int64_t id = 0;
  std::string recusa, pagina, alerta;
};

// One authorisation in a request of its own.
Autorizacao Autoriza(const cartao::PedidoCartao& pedido, bool internet = true) {
  // A fresh module per call gives each authorisation its own connection and transaction, as a
  // separate request would.
  Modulo m;
  cartao::PagamentoCartao pagamento(*m);
  // Replaces the connectivity probe, so the "no internet" case needs no real network change.
  pagamento.TemInternet = [internet] { return internet; };
  Autorizacao resultado;
  resultado.aprovado = pagamento.Autoriza(pedido);
  // Read even on refusal: it stays 0 when the refusal came before any attempt row was written, as
  // the instalment cases check.
  resultado.id = pagamento.Id();
  resultado.recusa = pagamento.Recusa();
  resultado.pagina = m->Response.content;
  resultado.alerta = m->MensagemAlerta;
  return resultado;
}

class PagamentoCartaoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The third argument 1 overwrites any value left by an earlier case or test.
    setenv("TARVEX_PAGCARTAO", kStandIn, 1);
    setenv("TARVEX_PAGCARTAO_INTERVALO", "50", 1);  // 1.4 s for the stand-in to answer
    // Seeds users, brands, a product with 10 units and two orders in the fresh database of this
    // test's installation.
    test::ExecutaSql(inst.Banco(), kCadastros);
  }
  // Unset so a later test, or a child process, does not inherit the program path or interval.
  void TearDown() override {
    unsetenv("TARVEX_PAGCARTAO");
    unsetenv("TARVEX_PAGCARTAO_INTERVALO");
  }

  // Folder where the card program leaves, per attempt id, <id>.arg (its arguments), <id>.ret (its
  // answer) and the -Canc variants for a cancel.
  std::filesystem::path Retorno(const std::string& arquivo) const {
    return inst.Programa() / "PagCartao" / "Retorno" / arquivo;
  }
  // The stand-in's record of a call: its arguments, one a line.
  std::vector<std::string> Argumentos(const std::string& arquivo) const { return platform::ReadLines(Retorno(arquivo)); }
  // The answer may be written in Windows-1252; converting lets the checks compare against UTF-8
  // literals. A full answer has 7 lines, read by the tests as [0] RET, [2] NSU, [3] AUT, [4] TID,
  // [5] MSG, [6] payment id; linking adds an 8th.
  std::vector<std::string> Resposta(std::int64_t id) const {
    std::vector<std::string> linhas = platform::ReadLines(Retorno(std::to_string(id) + ".ret"));
    for (std::string& linha : linhas) linha = platform::ToUtf8FromWindows1252IfNeeded(linha);
    return linhas;
  }
  std::filesystem::path LogCartao() const { return inst.Raiz() / "quorin" / "PagCartVendas.log"; }
  // The marker must be followed by a space or end the line: "| LkCar1: 1" is a prefix of "|
  // LkCar1: 12", so a bare find would return the line of attempt 12 for id 1. Returns an empty
  // string when no line matches.
  std::string LinhaLog(std::int64_t id) const {
    const std::string marca = "| LkCar1: " + std::to_string(id);
    for (const std::string& linha : platform::ReadLines(LogCartao()))
      if (linha.find(marca + " ") != std::string::npos || linha.ends_with(marca)) return linha;
    return "";
  }
  // Runs a query and returns its single value as text, so numbers compare as strings such as "1"
  // or "13.0".
  std::string Valor(const std::string& sql) const { return test::ConsultaValor(inst.Banco(), sql); }
  // colunas is spliced into the select, so several columns are joined with || in one value, for
  // example "null|411111******1111".
  std::string Cartao(std::int64_t id, const std::string& colunas) const {
    return Valor("select " + colunas + " from TABCAR1 where Controle=" + std::to_string(id));
  }
  // The attempt's row in the program's table: its state, and its outcome ("null" for none).
  std::string Estado(std::int64_t id) const {
    // coalesce turns a missing state or outcome into the text null, so "Autorizando|null" is told
    // apart from an empty value.
    return Valor("select coalesce(Estado,'null')||'|'||coalesce(Desfecho,'null') from TabTARVEXCartao where "
                 "LkCar1=" + std::to_string(id));
  }

  // A fresh installation per test, with its own database, program folder and logs.
  InstalacaoTeste inst;
};

// --- Card data checks ------------------------------------------------------------------------------------

TEST_F(PagamentoCartaoTest, CardDataChecksLastFailureWins) {
  // Used as the day of the check; a card of 05/2025 is still valid on 1 June 2025 and expired on 2
  // June.
  const Date junho{2025, 6, 1};
  const std::string kValidadeIncorreta =
      "A validade do cartão está incorreta, use o formato MM/AAAA (dois dígitos para o mês, separador e 4 dígitos "
      "para o ano).";
  // mensagem is what ConfereDadosCartao returns, empty meaning accepted; validade is the validity
  // as the check leaves it in dados, so "05-25" comes back rewritten as "05/2025".
  struct Caso {
    std::string nome;
    cartao::DadosCartao dados;
    Date hoje;
    std::string mensagem, validade;
  } casos[] = {
      {"VISA number with VISA", {"1", "4111 1111 1111 1111", "05/2025", "123", ""}, junho, "", "05/2025"},
      {"VISA number with MASTERCARD", {"2", kNumero, "05/2025", "123", ""}, junho,
       "O número do cartão não coincide com a bandeira selecionada.", "05/2025"},
      {"Luhn failure", {"1", "4111111111111112", "", "123", ""}, junho, "O número do cartão está inválido.", ""},
      {"first digit 0", {"1", "0000000000000000", "", "123", ""}, junho,
       "O número do cartão não coincide com a bandeira selecionada.", ""},
      {"brand id empty", {"", kNumero, "", "123", ""}, junho, "O número do cartão não coincide com a bandeira selecionada.", ""},
      {"brand id 0", {"0", kNumero, "", "123", ""}, junho, "O número do cartão não coincide com a bandeira selecionada.", ""},
      {"brand id unknown", {"99", kNumero, "", "123", ""}, junho, "O número do cartão não coincide com a bandeira selecionada.", ""},
      {"brand id not a number", {"1 or 1=1", kNumero, "", "123", ""}, junho,
       "O número do cartão não coincide com a bandeira selecionada.", ""},
      {"last day of the validity", {"1", kNumero, "05/2025", "123", ""}, Date{2025, 6, 1}, "", "05/2025"},
      {"the day after", {"1", kNumero, "05/2025", "123", ""}, Date{2025, 6, 2}, "Este cartão está vencido!", "05/2025"},
      {"December", {"1", kNumero, "12/2025", "123", ""}, Date{2026, 1, 1}, "", "12/2025"},
      {"two-digit year", {"1", kNumero, "05-25", "123", ""}, junho, "", "05/2025"},
      {"one-digit month", {"1", kNumero, "1/2025", "123", ""}, junho, kValidadeIncorreta, "1/2025"},
      {"month 13", {"1", kNumero, "13/2025", "123", ""}, junho, kValidadeIncorreta, "13/2025"},
      {"too short", {"1", kNumero, "5/25", "123", ""}, junho, kValidadeIncorreta, "5/25"},
      {"code empty", {"1", kNumero, "", "", ""}, junho, "Informe o código de segurança do cartão, composto por 3 ou 4 números.", ""},
      {"code of two", {"1", kNumero, "", "12", ""}, junho, "O código de segurança do cartão deve ter 3 ou 4 números.", ""},
      {"code not a number", {"1", kNumero, "", "12a", ""}, junho,
       "Código de segurança do cartão INVÁLIDO. O código de segurança do cartão é composto por 3 ou 4 números.", ""},
      // What reaches the card program as an argument is bounded and never reads as an option.
      {"number of 40 digits", {"1", "4111111111111111111111111111111111111115", "", "123", ""}, junho,
       "O número do cartão está inválido.", ""},
      {"number of 12 digits", {"1", "411111111117", "", "123", ""}, junho, "O número do cartão está inválido.", ""},
      {"code of 20 digits", {"1", kNumero, "", "12345678901234567890", ""}, junho,
       "O código de segurança do cartão deve ter 3 ou 4 números.", ""},
      {"code of five", {"1", kNumero, "", "12345", ""}, junho, "O código de segurança do cartão deve ter 3 ou 4 números.", ""},
      {"name read as an option", {"1", kNumero, "", "123", " --help"}, junho,
       "O nome impresso no cartão não pode começar com \"-\".", ""},
      {"every check fails", {"1", "4111111111111112", "13/2025", "12", ""}, junho,
       "O código de segurança do cartão deve ter 3 ou 4 números.", "13/2025"},
  };
  // One module serves all cases, since the checks only read TABCART through its connection.
  Modulo m;
  // Taken by non-const reference because the check may rewrite caso.dados.validade, which the
  // second expectation reads.
  for (auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // In "every check fails" the number, the validity and the code are all wrong, yet the code's
    // message comes back: each later failing check replaces the earlier message.
    EXPECT_EQ(cartao::ConfereDadosCartao(m->Conexao, caso.dados, caso.hoje), caso.mensagem);
    EXPECT_EQ(caso.dados.validade, caso.validade);
  }
  // An empty string counts as valid; "79927398713" passes the Luhn sum, and changing its last
  // digit to 0 makes it fail.
  for (const auto& [numero, valido] : {std::pair{"", true}, {"79927398713", true}, {"79927398710", false}})
    EXPECT_EQ(cartao::ValidaLuhn(numero), valido) << numero;
}

TEST_F(PagamentoCartaoTest, BrandRulesOfTheFirstDigit) {
  // Brands 10 to 14 are added so every brand rule is covered, including one (OUTRA) with no
  // name-specific rule.
  test::ExecutaSql(inst.Banco(), "insert into TABCART(Controle,Cartao) values(10,'ELO'),(11,'HIPERCARD'),"
                                 "(12,'DINERS'),(13,'DISCOVER'),(14,'OUTRA');");
  // aceitos lists the first digits a brand takes: brand 1, stored as " visa " with spaces and
  // lower case, is expected to take only 4, so the name must be matched after trimming and
  // ignoring case; OUTRA takes any digit but 0.
  struct Caso {
    std::string bandeira, aceitos;
  } casos[] = {{"1", "4"}, {"2", "25"}, {"4", "25"}, {"3", "3"}, {"10", "456"},
               {"11", "36"}, {"12", "3"}, {"13", "6"}, {"14", "123456789"}};
  Modulo m;
  // Each brand is tried with each first digit 0 to 9, followed by "000"; only the first digit
  // decides this check.
  for (const auto& caso : casos)
    for (char digito = '0'; digito <= '9'; ++digito)
      EXPECT_EQ(cartao::ConfereBandeiraCartao(m->Conexao, caso.bandeira, std::string(1, digito) + "000"),
                caso.aceitos.find(digito) != std::string::npos)
          << caso.bandeira << " " << digito;
}

// --- Authorisation ---------------------------------------------------------------------------------------

TEST_F(PagamentoCartaoTest, OutcomesOfAnAuthorisation) {
  // A plain text file with an .exe name, so starting the program fails rather than the program
  // answering.
  test::WriteFile(inst.Raiz() / "texto.exe", "não executável");
  // The refusal names only the file, "texto.exe", while erros_tarvex.txt records the full path.
  const std::string naoExecuta = (inst.Raiz() / "texto.exe").string();
  // An attempt the card program did not answer in time keeps its row, with no order and no outcome, for
  // reconciliation to read the answer that may still come.
  struct Caso {
    std::string nome, titular;
    bool aprovado;
    std::string recusa, erroGravado, programa = {};
    bool internet = true, fica = false;
  } casos[] = {
      {"approved", "Ana", true, "", ""},
      {"to be confirmed", "Ana CONFIRMAR", true, "", ""},
      {"slow inside the wait", "Ana LENTO0.2", true, "", ""},
      {"completed during the wait", "Ana PARCIAL", true, "", ""},
      {"declined", "Ana RECUSADO", false, kNaoAutorizado + " (Transação não autorizada).",
       "Pagamento no cartão de crédito não foi autorizado (Transação não autorizada)"},
      {"brand not enabled", "Ana KE", false,
       kNaoAutorizado + " (Bandeira VISA não habilitada para este estabelecimento).",
       "não foi autorizado (Bandeira VISA não habilitada"},
      {"HTTP error", "Ana HTTP404", false,
       kSemRetorno + " (Erro HTTP 404). Retorno do webservice: Serviço da administradora indisponível.",
       "(Erro HTTP 404). Retorno do webservice: Serviço da administradora indisponível (Serviço", "", true, true},
      {"no answer", "Ana SEMRESPOSTA", false, kSemRetorno + ".", kSemRetorno, "", true, true},
      {"slow beyond the wait", "Ana LENTO2", false, kSemRetorno + ".", kSemRetorno, "", true, true},
      {"RET not a number", "Ana NAONUMERICO", false,
       kSemRetorno + ". Retorno do webservice: Resposta inválida da administradora.",
       "ERRO! Código retornado pela Cielo não é um número (ERRO)", "", true, true},
      {"no internet", "Ana", false,
       "Não foi possível autorizar o pagamento no cartão de crédito, pois o servidor está sem conexão de internet.", "",
       "", false},
      {"program that cannot be started", "Ana", false, "Erro ao executar texto.exe", "Erro ao executar " + naoExecuta,
       naoExecuta},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Only the case with its own program changes the variable, and the next line restores kStandIn
    // at once so later cases run the usual program.
    if (!caso.programa.empty()) setenv("TARVEX_PAGCARTAO", caso.programa.c_str(), 1);
    const Autorizacao r = Autoriza(Pedido(caso.titular), caso.internet);
    setenv("TARVEX_PAGCARTAO", kStandIn, 1);
    EXPECT_EQ(r.aprovado, caso.aprovado);
    EXPECT_EQ(r.recusa, caso.recusa);
    if (!caso.aprovado) {
      // The refusal is shown on the page, closed by </FONT>, for every refused case.
      EXPECT_THAT(r.pagina, HasSubstr(caso.recusa + "</FONT>"));
    }
    if (!caso.erroGravado.empty()) {
      EXPECT_THAT(test::ReadFile(inst.Programa() / "erros_tarvex.txt"), HasSubstr(caso.erroGravado));
    }
    // A refused attempt leaves no row, an approved or unanswered one leaves exactly one; || binds
    // tighter than ?:, so the choice is (aprovado || fica).
    EXPECT_EQ(Valor("select count(*) from TABCAR1"), caso.aprovado || caso.fica ? "1" : "0");
    if (caso.fica) {
      // The kept row masks the number to its first 6 and last 4 digits and has no order linked.
      EXPECT_EQ(Cartao(r.id, "coalesce(LkEst3a,'null')||'|'||NumCard"), "null|411111******1111");
      EXPECT_EQ(Estado(r.id), "Autorizando|null");
    }
    // Without internet no attempt is made: the id stays 0 and no log line or answer file exists to
    // check.
    if (!caso.internet) {
      EXPECT_EQ(r.id, 0);
      continue;
    }
    // Each log line carries the value in a 7-character column, "150,5" padded with two spaces,
    // then the attempt id.
    const std::string inicio = " - Valor: 150,5  | LkCar1: " + std::to_string(r.id);
    const std::vector<std::string> resposta = Resposta(r.id);
    std::string extensao;
    // A 7-line answer adds RET, NSU, AUT, TID and MSG to the line; with the usual program and no
    // full answer the line names the missing answer file; with a program that cannot start,
    // nothing follows the id.
    if (resposta.size() == 7)
      extensao = " | RET: " + resposta[0] + " | NSU: " + resposta[2] + " | AUT: " + resposta[3] + " | TID: " +
                 resposta[4] + " | MSG: " + resposta[5];
    else if (caso.programa.empty())
      extensao = " | Arquivo " + Retorno(std::to_string(r.id) + ".ret").string() + " não encontrado!";
    const std::string linha = LinhaLog(r.id);
    // The first 19 characters are the time stamp, dd/mm/yyyy hh:mm:ss.
    EXPECT_TRUE(std::regex_match(linha.substr(0, 19), std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)"))) << linha;
    // min keeps substr within the line; an empty line, when LinhaLog found none, would otherwise
    // make substr throw out_of_range.
    EXPECT_EQ(linha.substr(std::min<std::size_t>(19, linha.size())), inicio + extensao);
    if (caso.aprovado) {
      ASSERT_EQ(resposta.size(), 7u);
      // An approved row holds the answer's NSU, AUT, TID and payment id, an empty CodSeg, the
      // masked number, the validity and no order yet.
      EXPECT_EQ(Cartao(r.id, "NSU||'|'||Autoriza||'|'||TID||'|'||PaymentID||'|'||CodSeg||'|'||NumCard||'|'||Validade||'|'||coalesce(LkEst3a,'')"),
                resposta[2] + "|" + resposta[3] + "|" + resposta[4] + "|" + resposta[6] + "||411111******1111|05/2030|");
      EXPECT_FALSE(resposta[6].empty());
    }
    // Both tables are cleared so the next case's count starts from 0 and its Estado query finds
    // only its own row.
    test::ExecutaSql(inst.Banco(), "delete from TABCAR1; delete from TabTARVEXCartao");
  }
  // The brand-not-enabled refusal also sets an alert for the operator, apart from the refusal
  // text.
  EXPECT_EQ(Autoriza(Pedido("Ana KE")).alerta, "Entre em contato com a Cielo para habilitar vendas para a bandeira VISA");
  // Neither the number nor the code reaches a log or an error report.
  for (const auto& arquivo : {LogCartao(), inst.Programa() / "erros_tarvex.txt", inst.Programa() / "TARVEX.Erros.html"}) {
    const std::string texto = test::ReadFile(arquivo);
    EXPECT_FALSE(texto.empty()) << arquivo;
    EXPECT_THAT(texto, Not(HasSubstr("1111 1111"))) << arquivo;
    EXPECT_THAT(texto, Not(HasSubstr(kNumero))) << arquivo;
    EXPECT_THAT(texto, Not(HasSubstr("987"))) << arquivo;
  }
}

TEST_F(PagamentoCartaoTest, InstalmentsAndBrands) {
  struct Caso {
    // bandeiraEnviada is the brand name the program receives, which differs from the stored name:
    // MASTERCARD and CREDICARD go as MASTER, AM.EXPRESS as AMEX; empty or 0 instalments go as 1.
    std::string nome, bandeira, parcelas, codigo, recusa, bandeiraEnviada = {}, parcelasEnviadas = {};
  } casos[] = {
      {"no instalments", "1", "", "987", "", "VISA", "1"},
      {"zero instalments", "1", "0", "987", "", "VISA", "1"},
      {"MASTERCARD at its maximum", "2", "6", "987", "", "MASTER", "6"},
      {"AM.EXPRESS with 4 digits", "3", "2", "9876", "", "AMEX", "2"},
      {"CREDICARD", "4", "1", "987", "", "MASTER", "1"},
      {"100 instalments", "1", "100", "987", "Pagamento no cartão de crédito - Número de parcelas inválido!"},
      {"instalments not a number", "1", "2x", "987", "Pagamento no cartão de crédito - Número de parcelas inválido!"},
      {"past the maximum, plural", "2", "7", "987",
       "O sistema está configurado para permitir o pagamento com cartão de crédito MASTERCARD em até 6 parcelas."},
      {"past the maximum, singular", "4", "2", "987",
       "O sistema está configurado para permitir o pagamento com cartão de crédito CREDICARD em até 1 parcela."},
      {"AM.EXPRESS with 3 digits", "3", "1", "987", "O código de segurança do AMEX deve ter 4 digitos."},
      {"brand not accepted", "5", "1", "987", "A bandeira de cartão de crédito SOROCRED não é aceita."},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Refusals come before any attempt, so a refused case writes no .arg file.
    const Autorizacao r = Autoriza(Pedido("Ana", caso.bandeira, caso.parcelas, caso.codigo));
    EXPECT_EQ(r.recusa, caso.recusa);
    EXPECT_EQ(r.aprovado, caso.recusa.empty());
    if (!r.aprovado) {
      EXPECT_EQ(r.id, 0);  // refused before the attempt
      continue;
    }
    // The program receives 8 arguments; [0] is the brand and [6] the instalment count.
    const auto argumentos = Argumentos(std::to_string(r.id) + ".arg");
    ASSERT_EQ(argumentos.size(), 8u);
    EXPECT_EQ(argumentos[0], caso.bandeiraEnviada);
    EXPECT_EQ(argumentos[6], caso.parcelasEnviadas);
    // ParcLoja is 0 for a single instalment and 1 otherwise; LkCartao keeps the brand id chosen,
    // for example "4" for CREDICARD sent as MASTER.
    EXPECT_EQ(Cartao(r.id, "Parcelas||'|'||ParcLoja||'|'||LkCartao"),
              caso.parcelasEnviadas + "|" + (caso.parcelasEnviadas == "1" ? "0" : "1") + "|" + caso.bandeira);
  }
  // The loop deletes nothing, so the five approved cases leave five rows.
  EXPECT_EQ(Valor("select count(*) from TABCAR1"), "5");
}

TEST_F(PagamentoCartaoTest, ArgumentsArriveExactlyAsOneEachAndRunNothing) {
  // The quotes, semicolon, $(), ampersand and backticks would create files inv1 or inv2 if any
  // argument passed through a shell.
  const std::string titular = "Zé \"A\"; $(touch inv1) & `touch inv2` O'N";  // as long as the column holds
  struct Caso {
    // texto is the value as the argument, with trailing zeros dropped; coluna is its 7-character
    // log column, padded or cut: 12'345'678'900 units is 1234567,89, which the column cuts to
    // "1234567".
    Currency valor;
    std::string texto, coluna;
  } casos[] = {
      {Currency::FromUnits(1'505'000), "150,5", "150,5  "},
      {Currency::FromInteger(100), "100", "100    "},
      {Currency::FromUnits(333'333), "33,3333", "33,3333"},
      {Currency::FromUnits(12'345'678'900), "1234567,89", "1234567"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.texto);
    cartao::PedidoCartao pedido = Pedido(titular);
    // Spaces, a dash and dots around and inside the number are stripped, and the case still has to
    // be approved.
    pedido.cartao.numero = " 4111-1111 1111.1111 ";
    pedido.valor = caso.valor;
    const Autorizacao r = Autoriza(pedido);
    ASSERT_TRUE(r.aprovado) << r.recusa;
    // The arguments in order: brand, number masked but for its last 4 digits, validity, masked
    // code, holder exactly as typed, value, instalments and attempt id.
    EXPECT_EQ(Argumentos(std::to_string(r.id) + ".arg"),
              (std::vector<std::string>{"VISA", "************1111", "05/2030", "***", titular, caso.texto, "1",
                                        std::to_string(r.id)}));
    EXPECT_THAT(LinhaLog(r.id), HasSubstr(" - Valor: " + caso.coluna + "| LkCar1: "));
    // The row keeps the full holder and the exact value as decimal text, not the shortened log
    // column.
    EXPECT_EQ(Cartao(r.id, "Nome||'|'||Valor"), titular + "|" + caso.valor.ToDecimalText());
  }
  // The files are looked for in every directory the program could have run in.
  for (const auto& pasta : {inst.Raiz(), inst.Programa(), std::filesystem::current_path()})
    for (const char* arquivo : {"inv1", "inv2"}) EXPECT_FALSE(std::filesystem::exists(pasta / arquivo));
}

// An answer that stays short fails the sale; when its RET approves, the sale's failure path has a payment to
// cancel, whose row holds what the answer said.
TEST_F(PagamentoCartaoTest, AnAnswerThatStaysShort) {
  // The CURTO marker makes the answer stay short; with RECUSADO its RET refuses as well.
  for (const auto& [titular, aprovado] : {std::pair{"Ana CURTO", true}, {"Bia CURTO RECUSADO", false}}) {
    SCOPED_TRACE(titular);
    Modulo m;
    cartao::PagamentoCartao pagamento(*m);
    pagamento.TemInternet = [] { return true; };
    // Autoriza throws instead of returning false, while Aprovado still reports what RET said.
    EXPECT_THROW(pagamento.Autoriza(Pedido(titular)), std::runtime_error);
    EXPECT_EQ(pagamento.Aprovado(), aprovado);
    // When RET approved, the row is kept with the NSU from the short answer, so the failure path
    // of the sale has a payment to cancel; otherwise no row remains.
    EXPECT_EQ(Cartao(pagamento.Id(), "NSU"), aprovado ? Resposta(pagamento.Id())[2] : "");
    EXPECT_EQ(Cartao(pagamento.Id(), "count(*)"), aprovado ? "1" : "0");
  }
}

TEST_F(PagamentoCartaoTest, RecordingLinksTheAnswerTheLogAndTheReceipt) {
  // The session token used as Validador; the receipt copy goes into temp under this token.
  const std::string token = "012345678012345678012345678012";
  Modulo m;
  m->Validador = token;
  cartao::PagamentoCartao pagamento(*m);
  pagamento.TemInternet = [] { return true; };
  ASSERT_TRUE(pagamento.Autoriza(Pedido("Ana")));
  const std::string id = std::to_string(pagamento.Id());
  // VinculaPedido runs inside the sale's transaction; the answer file is changed only after the
  // commit, through AnotaPedido, so a rolled-back sale leaves it untouched.
  m->Conexao.StartTransaction();  // the sale's own
  pagamento.VinculaPedido(100);
  EXPECT_THAT(test::ReadFile(Retorno(id + ".ret")), Not(HasSubstr("LkEst3a")));  // not before the commit
  m->Conexao.Commit();
  pagamento.AnotaPedido(100);
  // Returns an optional path; ASSERT_TRUE below checks a copy was made before dereferencing it.
  const auto copia = pagamento.CopiaComprovante();

  // The link is appended to the answer as a CRLF line, raising it from 7 to 8 lines.
  EXPECT_THAT(test::ReadFile(Retorno(id + ".ret")), testing::EndsWith("\r\nLkEst3a: 100\r\n"));
  EXPECT_EQ(Resposta(pagamento.Id()).size(), 8u);
  EXPECT_EQ(Cartao(pagamento.Id(), "LkEst3a"), "100");
  EXPECT_THAT(LinhaLog(pagamento.Id()), testing::EndsWith(" | MSG: Transação autorizada | LkEst3a: 100"));
  ASSERT_TRUE(copia);
  EXPECT_EQ(*copia, inst.Programa() / "temp" / token / "Comprovante de pagamento.txt");
  // The copy equals the receipt stored under PagCartao/Comprovantes/<id>.txt and shows only the
  // masked number.
  EXPECT_EQ(test::ReadFile(*copia), test::ReadFile(inst.Programa() / "PagCartao" / "Comprovantes" / (id + ".txt")));
  EXPECT_THAT(platform::ToUtf8FromWindows1252IfNeeded(test::ReadFile(*copia)), HasSubstr("************1111"));
}

// --- Cancel ----------------------------------------------------------------------------------------------

TEST_F(PagamentoCartaoTest, CancelAcceptedRefusedOrUnanswered) {
  // Three approved payments whose holder markers make the program accept, refuse or not answer
  // their later cancel.
  const Autorizacao aceito = Autoriza(Pedido("Ana")), recusado = Autoriza(Pedido("Bia CANCRECUSA")),
                    mudo = Autoriza(Pedido("Caio CANCSEMRESPOSTA"));
  ASSERT_TRUE(aceito.aprovado && recusado.aprovado && mudo.aprovado);
  // An earlier answer of a cancel of it, already read, is moved aside first.
  const std::string anterior = std::to_string(aceito.id) + "-Canc.ret";
  test::WriteFile(Retorno(anterior), "0\r\n0\r\n\r\n\r\n\r\nantigo\r\n");
  struct Caso {
    std::string nome;
    std::int64_t id;
    bool cancelado;
    std::string motivo;
  } casos[] = {
      {"accepted", aceito.id, true, ""},
      {"refused", recusado.id, false, "Cancelamento recusado: transação já liquidada"},
      {"unanswered", mudo.id, false, "Cancelamento pedido à administradora do cartão, aguardando a resposta."},
      {"unknown transaction", 999, false, "Transação 999 não encontrada"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Modulo m;
    // Each cancel runs in a request of its own, with the wait used by record deletion.
    const cartao::Cancelamento r = cartao::Cancela(*m, caso.id, cartao::kEsperasCancelamentoExclusao);
    EXPECT_EQ(r.cancelado, caso.cancelado);
    EXPECT_EQ(r.motivo, caso.motivo);
    // Even the unknown id 999 reaches the program, with the two arguments CANC and the id.
    EXPECT_EQ(Argumentos(std::to_string(caso.id) + "-Canc.arg"),
              (std::vector<std::string>{"CANC", std::to_string(caso.id)}));
  }
  // Exactly one moved file, with the old content, must be found for the accepted id.
  std::vector<std::string> movidos;
  for (const auto& entrada : std::filesystem::directory_iterator(Retorno("")))
    if (entrada.path().filename().string().starts_with(std::to_string(aceito.id) + "-Canc-"))
      movidos.push_back(test::ReadFile(entrada.path()));
  EXPECT_EQ(movidos, std::vector<std::string>{"0\r\n0\r\n\r\n\r\n\r\nantigo\r\n"});

  // With a path that does not exist, the cancel's reason names only the file, while the error file
  // records the full path.
  setenv("TARVEX_PAGCARTAO", "/nao/existe.exe", 1);
  Modulo m;
  EXPECT_EQ(cartao::Cancela(*m, aceito.id, 26).motivo, "Erro ao executar existe.exe");
  const std::string erros = test::ReadFile(inst.Programa() / "erros_tarvex.txt");
  EXPECT_THAT(erros, HasSubstr("Erro ao executar /nao/existe.exe"));
}

// A sale that fails after the approval: what it wrote is undone, the payment cancelled, and the attempt row
// deleted when the cancel was accepted, else kept with its answer and the cancel's outcome for the card pages: a
// refused cancel leaves it to a person, who may cancel it again; an unanswered one keeps it Cancelando, and no
// second cancel is asked before its answer.
TEST_F(PagamentoCartaoTest, FailedSaleCancelsItsApprovedPayment) {
  struct Caso {
    std::string titular;
    bool cancelado;
    // estado is the expected Estado|Desfecho of the kept row; pagina is a piece expected in the
    // reason of a later manual cancel.
    std::string estado, pagina;
  } casos[] = {{"Ana", true, "", ""},
               {"Bia CANCRECUSA", false,
                "AConferir|A conferir: a administradora não aceitou o cancelamento pedido 1 vez, respondendo: "
                "\"Cancelamento recusado: transação já liquidada\". Um administrador confere no portal da "
                "administradora se o pagamento foi cancelado e registra o que encontrou na página \"Cancelar pagamento "
                "no cartão de crédito\" (menu de vendas).",
                "Cancelamento recusado: transação já liquidada"},
               {"Caio CANCSEMRESPOSTA", false,
                "Cancelando|Cancelamento pedido à administradora do cartão, aguardando a resposta.",
                "Cancelamento pedido à administradora do cartão, aguardando a resposta."}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.titular);
    Modulo m;
    cartao::PagamentoCartao pagamento(*m);
    pagamento.TemInternet = [] { return true; };
    ASSERT_TRUE(pagamento.Autoriza(Pedido(caso.titular)));
    // The order 500 inserted in the sale's transaction must vanish when CancelaAposFalha undoes
    // the sale.
    m->Conexao.StartTransaction();  // the sale's own
    db::Query venda(m->Conexao, "qryVenda");
    venda.SetSQL("insert into TABEST3A(Controle,LkCliente) values(500,7)");
    venda.ExecSQL();
    pagamento.VinculaPedido(500);
    const cartao::Cancelamento r = pagamento.CancelaAposFalha();
    EXPECT_EQ(r.cancelado, caso.cancelado);
    EXPECT_EQ(Valor("select count(*) from TABEST3A where Controle=500"), "0");
    // An accepted cancel deletes the attempt row; a refused or unanswered one keeps it.
    EXPECT_EQ(Cartao(pagamento.Id(), "count(*)"), caso.cancelado ? "0" : "1");
    if (caso.cancelado) continue;
    // The kept row is unlinked from the undone order but still holds the NSU of the answer.
    EXPECT_EQ(Cartao(pagamento.Id(), "coalesce(LkEst3a,'null')||'|'||NSU"), "null|" + Resposta(pagamento.Id())[2]);
    EXPECT_EQ(Estado(pagamento.Id()), caso.estado);
    // A separate module plays the card page that a person opens afterwards.
    Modulo pagina;
    const cartao::Cancelamento manual = cartao::CancelaManual(*pagina, pagamento.Id(), false, cartao::kEsperasCancelamentoVenda, true);
    EXPECT_FALSE(manual.cancelado);
    EXPECT_THAT(manual.motivo, HasSubstr(caso.pagina));
  }
}

// The sale took so long that a card page took its attempt as abandoned and asked its cancel: the sale cannot link
// the payment to its order, waits for that cancel's answer within its cancel wait, and asks none of its own.
TEST_F(PagamentoCartaoTest, AnAttemptTakenAsAbandonedIsLeftToWhoTookIt) {
  Modulo m;
  cartao::PagamentoCartao pagamento(*m);
  pagamento.TemInternet = [] { return true; };
  ASSERT_TRUE(pagamento.Autoriza(Pedido("Ana")));
  // Set from outside the request, as a card page that took the attempt as abandoned leaves it.
  test::ExecutaSql(inst.Banco(), "update TabTARVEXCartao set Estado='Cancelando'");
  m->Conexao.StartTransaction();  // the sale's own
  // Linking refuses an attempt in state Cancelando and throws.
  EXPECT_THROW(pagamento.VinculaPedido(100), std::runtime_error);
  const cartao::Cancelamento r = pagamento.CancelaAposFalha();
  EXPECT_FALSE(r.cancelado);
  // comOutra reports that another request already asked the cancel, and no -Canc.arg shows none
  // was asked here.
  EXPECT_TRUE(r.comOutra);
  EXPECT_FALSE(std::filesystem::exists(Retorno(std::to_string(pagamento.Id()) + "-Canc.arg")));
  EXPECT_EQ(Cartao(pagamento.Id(), "coalesce(LkEst3a,'null')"), "null");
  EXPECT_THAT(Estado(pagamento.Id()), testing::StartsWith("Cancelando|"));
  // The answer keeps its 7 lines, since the payment was never linked.
  EXPECT_EQ(Resposta(pagamento.Id()).size(), 7u);  // no "LkEst3a: " line
}

// --- Record deletion -------------------------------------------------------------------------------------

std::string Cifra(const std::string& texto) { return pages::Criptografa(texto, true); }

class ApagarPedidoCartaoTest : public PagamentoCartaoTest {
 protected:
  // Posts to /ApagarRegistro as the order page does: the table and the record id go encrypted
  // through Cifra, the transaction id in plain text.
  std::string Apaga(const std::string& token, const std::string& pedido, const std::string& transacao) {
    return inst
        .Executa("/ApagarRegistro", {{"VALIDADOR", token},
                                     {"TABELA", Cifra("TABEST3A")},
                                     {"CONTROLE", Cifra(pedido)},
                                     {"CANCELARPAGCART", transacao}})
        .content;
  }
  // An approved payment of the order, as the recorded sale leaves it.
  std::int64_t PagamentoDoPedido(const std::string& titular, const std::string& pedido) {
    // EXPECT rather than ASSERT, since an ASSERT cannot stop a function that returns a value.
    const Autorizacao r = Autoriza(Pedido(titular));
    EXPECT_TRUE(r.aprovado) << r.recusa;
    // Sets the order and the Vinculado state directly in SQL, without running a sale.
    test::ExecutaSql(inst.Banco(), "update TABCAR1 set LkEst3a=" + pedido + " where Controle=" + std::to_string(r.id) +
                                       "; update TabTARVEXCartao set Estado='Vinculado' where LkCar1=" +
                                       std::to_string(r.id));
    return r.id;
  }
};

TEST_F(ApagarPedidoCartaoTest, CardPaymentCancelledWithTheOrder) {
  const std::string admin = inst.Entra("ADMIN", "123456"), gerente = inst.Entra("GERENTE", "gggggg");
  // At level 2 the order is deleted only when the cancel is accepted; at level 3 it is deleted
  // whatever the cancel did.
  struct Caso {
    std::string nome, token, titular;
    bool cancelado, apagado;
    std::string motivo;
  } casos[] = {
      {"accepted at level 2", gerente, "Ana", true, true, ""},
      {"refused at level 2", gerente, "Bia CANCRECUSA", false, false, "Cancelamento recusado: transação já liquidada"},
      {"unanswered at level 2", gerente, "Caio CANCSEMRESPOSTA", false, false,
       "Cancelamento pedido à administradora do cartão, aguardando a resposta."},
      {"accepted at level 3", admin, "Ana", true, true, ""},
      {"refused at level 3", admin, "Bia CANCRECUSA", false, true, ""},
      {"unanswered at level 3", admin, "Caio CANCSEMRESPOSTA", false, true, ""},
  };
  // Cases 1, 4, 5 and 6 delete the order, so the expected stock runs 13, 13, 13, 16, 19, 22.
  int estoque = 10;  // each deletion gives the order's 3 units back; one undone gives nothing
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // insert or ignore because an order kept by an earlier case still exists; its items are
    // replaced so each case gives back exactly 3 units.
    test::ExecutaSql(inst.Banco(), "insert or ignore into TABEST3A(Controle,Pedido,LkCliente) values(100,100,7);"
                                   "delete from TABEST3B where LkEst3a=100;"
                                   "insert into TABEST3B(LkEst3a,LkProduto,Quantidade) values(100,1,3);");
    const std::int64_t id = PagamentoDoPedido(caso.titular, "100");
    // An earlier answer of the same cancel does not decide it.
    test::WriteFile(Retorno(std::to_string(id) + "-Canc.ret"), caso.cancelado ? "0\r\n0\r\n" : "10\r\n9\r\n");
    const std::string pagina = Apaga(caso.token, "100", std::to_string(id));
    EXPECT_EQ(Argumentos(std::to_string(id) + "-Canc.arg"), (std::vector<std::string>{"CANC", std::to_string(id)}));
    EXPECT_EQ(Valor("select count(*) from TABEST3A where Controle=100"), caso.apagado ? "0" : "1");
    if (caso.apagado) estoque += 3;
    // The quantity reads back as a real number, hence the ".0".
    EXPECT_EQ(Valor("select Quantidade from TABEST1 where Controle=1"), std::to_string(estoque) + ".0");
    // The page tells the cancel's outcome: cancelled, waiting for the answer, or left to an
    // administrator on the card cancel page.
    EXPECT_THAT(pagina,
                HasSubstr(caso.cancelado ? "<B>O pagamento no cartão de crédito foi cancelado.</FONT></P>"
                          : caso.nome.starts_with("unanswered")
                              ? "aguardando a resposta.</FONT></P>"
                              : "ficou a conferir por um administrador, na página de cancelamento de pagamentos no "
                                "cartão.</FONT></P>"));
    if (caso.apagado) {
      EXPECT_THAT(pagina, HasSubstr("<B>O registro foi apagado.</FONT></P>"));
    } else {
      EXPECT_THAT(pagina, HasSubstr((caso.nome.starts_with("unanswered")
                                         ? "O pedido não foi apagado: "
                                         : "O pagamento no cartão de crédito não foi cancelado: ") +
                                    caso.motivo));
    }
    // The row of a payment that stays outlives a deleted order, without it.
    EXPECT_EQ(Cartao(id, "count(*)||'|'||coalesce(max(LkEst3a),'null')"),
              caso.cancelado ? "0|null" : (caso.apagado ? "1|null" : "1|100"));
    // Clears the payment rows so each case's count and max(LkEst3a) see only its own payment.
    test::ExecutaSql(inst.Banco(), "delete from TABCAR1");
  }
}

TEST_F(ApagarPedidoCartaoTest, ATransactionOfAnotherOrderIsRefused) {
  const std::string admin = inst.Entra("ADMIN", "123456");
  // A payment linked to order 101, given against order 100.
  const std::int64_t outra = PagamentoDoPedido("Ana", "101");
  // Another order's transaction, an unknown id and a value that is not a number are each refused
  // before anything is deleted.
  for (const std::string& transacao : {std::to_string(outra), std::string("999"), std::string("1 or 1=1")}) {
    SCOPED_TRACE(transacao);
    EXPECT_THAT(Apaga(admin, "100", transacao), HasSubstr("Erro de segurança (actApagarRegistroAction)"));
    EXPECT_EQ(Valor("select count(*) from TABEST3A where Controle=100"), "1");
  }
  // No cancel was asked for the other order's payment.
  EXPECT_FALSE(std::filesystem::exists(Retorno(std::to_string(outra) + "-Canc.arg")));
}

// A deletion the order page does not offer (the order holds a service invoice) is refused before any cancel.
TEST_F(ApagarPedidoCartaoTest, ARefusedDeletionAsksNoCancel) {
  const std::string admin = inst.Entra("ADMIN", "123456");
  const std::int64_t id = PagamentoDoPedido("Ana", "100");
  // NFe=0 makes the order one the page does not offer to delete.
  test::ExecutaSql(inst.Banco(), "update TABEST3A set NFe=0 where Controle=100");
  EXPECT_THAT(Apaga(admin, "100", std::to_string(id)), HasSubstr(std::string(pages::kSemAcesso)));
  EXPECT_FALSE(std::filesystem::exists(Retorno(std::to_string(id) + "-Canc.arg")));
  // The payment stays linked to the order, since neither the deletion nor a cancel happened.
  EXPECT_EQ(Cartao(id, "LkEst3a"), "100");
}

// --- Concurrency -----------------------------------------------------------------------------------------

// The wait for the card program holds no lock: another user's main menu is served meanwhile.
TEST_F(PagamentoCartaoTest, AnotherUsersMenuIsServedWhileAnAuthorisationWaits) {
  // A longer interval so the slow answer of this test still falls inside the wait.
  setenv("TARVEX_PAGCARTAO_INTERVALO", "200", 1);  // a wait of up to 5.6 s
  const std::string gerente = inst.Entra("GERENTE", "gggggg");
  std::atomic<bool> autorizacaoTerminada = false;
  Autorizacao autorizacao;
  // Runs the authorisation alongside the test thread; Espera below waits for it to end.
  test::Paralelo lenta([&] {
    autorizacao = Autoriza(Pedido("Ana LENTO3"));
    autorizacaoTerminada = true;
  });
  // Gives the authorisation time to reach the wait before the menu is asked.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the program is under way
  const web::Response menu = inst.Executa("/MenuPrincipal", {{"VALIDADOR", gerente}});
  // Read right after the menu returned: had the menu waited on a lock held by the authorisation,
  // the flag would already be true.
  const bool menuAntes = !autorizacaoTerminada;
  // Waits for the authorisation before reading autorizacao, so its write has finished.
  lenta.Espera();
  EXPECT_TRUE(menuAntes) << "the main menu waited for the card program";
  EXPECT_EQ(menu.status, 200);
  EXPECT_THAT(menu.content, HasSubstr("Menu principal</FONT></B></P>"));
  EXPECT_TRUE(autorizacao.aprovado) << autorizacao.recusa;
}

// Two attempts of two processes at once: each one's log line gets its own answer.
TEST_F(PagamentoCartaoTest, TwoProcessesKeepTheirOwnLogLines) {
  // Set before the children start, so both inherit the longer interval.
  setenv("TARVEX_PAGCARTAO_INTERVALO", "200", 1);  // a wait of up to 5.6 s, so a loaded machine still answers
  std::vector<test::Filho> filhos;
  for (const char* titular : {"Ana LENTO0.3", "Bia LENTO0.1"})
    filhos.emplace_back([&, titular] { return Autoriza(Pedido(titular)).aprovado ? 0 : 1; });
  for (test::Filho& filho : filhos) EXPECT_EQ(filho.Espera(), 0);
  // Two lines, one per attempt, so neither process's line was lost or merged into the other's.
  EXPECT_EQ(platform::ReadLines(LogCartao()).size(), 2u);
  // The tables start empty in this test, so the two attempts got ids 1 and 2; which process got
  // which is not known, so each id is checked against its own answer file.
  for (std::int64_t id : {1, 2}) {
    const std::vector<std::string> resposta = Resposta(id);
    ASSERT_EQ(resposta.size(), 7u);
    EXPECT_THAT(LinhaLog(id), testing::EndsWith("| LkCar1: " + std::to_string(id) + " | RET: 1 | NSU: " + resposta[2] +
                                                " | AUT: " + resposta[3] + " | TID: " + resposta[4] +
                                                " | MSG: Transação autorizada"));
  }
}

}  // namespace
