// The registry service clients against the stand-in service of tools/, run on 127.0.0.1.
#include <gtest/gtest.h>

#include <memory>

#include "soap/wsCadEmpresas.h"
#include "soap/wsCadPessoa.h"
#include "support/Processo.h"
#include "support/TempDir.h"

using namespace tarvex;

namespace {

// Tokens other than the built-in ones, so the tests see the settings reach the calls.
constexpr const char* kTokenCNPJ = "AAAABBBBCCCCDDDDEEEEFFFF00001111";
// Both tokens also appear in the data file's token list, so a search succeeds only when the token
// reaching the call is the one SetUp exported, not a built-in one.
constexpr const char* kTokenCPF = "11110000FFFFEEEEDDDDCCCCBBBBAAAA";

// The suite shares one service process and its data folder; each test points the clients at that
// process through environment variables that SetUp sets and TearDown removes, so tests outside the
// fixture see the built-in settings.
class Registro : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pasta_ = std::make_unique<test::TempDir>();
    // The IncluiEmpresa token written here is the value TokenIncluiEmpresa returns with no
    // variable set, so the insert test passes with the built-in token; "falhas" maps a CNPJ to the
    // fault text the service answers with, and the CNPJ under "demoras" is the one the
    // slow-service test queries.
    test::WriteFile(*pasta_ / "dados.json", std::string(R"({
      "tokens": {"PesquisaCNPJ": ")") + kTokenCNPJ + R"(", "PesquisaCPF": ")" + kTokenCPF + R"(",
                 "IncluiEmpresa": "B5D7F9A1C3E5B7D9F2A4C6E8B0D2F4A6"},
      "empresas": {"11222333000181": {"RazaoSocial": "Padaria São João & Filhos Ltda", "NomeFantasia": "Pão Quente",
                   "Logradouro": "Rua das Flores", "Numero": "120", "Complemento": "Sala 2", "Bairro": "Centro",
                   "UF": "SP", "Cidade": "Campinas", "CEP": "13010-000", "Telefone": "(19) 3333-4444",
                   "Email": "contato@paoquente.com.br", "Situacao": "ATIVA", "InscricaoEstadual": "244.123.456.119"}},
      "pessoas": {"12345678909": "Maria José da Conceição                           15/03/1980"},
      "falhas": {"99999999000191": "Serviço indisponível"},
      "demoras": {"98765432000198": 5}
    })");
    servico_ = std::make_unique<test::Processo>(std::vector<std::string>{test::kPython, std::string(TARVEX_SOURCE_DIR) + "/tools/servico_registro.py",
                                   (*pasta_ / "dados.json").string()});
    // The line read from the started script is used as the port in every URL SetUp builds, so it
    // must be read before any test runs.
    porta_ = servico_->LeLinha(10);
  }
  static void TearDownTestSuite() {
    // The process is released before the folder that holds its data file.
    servico_.reset();
    pasta_.reset();
  }
  void SetUp() override {
    // The last argument 1 overwrites any value already present in the environment.
    setenv("TARVEX_WS_CADEMPRESAS", ("http://127.0.0.1:" + porta_ + "/ws2/wsCadEmpresas.asmx").c_str(), 1);
    setenv("TARVEX_WS_CADPESSOAS", ("http://127.0.0.1:" + porta_ + "/ws2/wsCadPessoas.asmx").c_str(), 1);
    setenv("TARVEX_TOKEN_PESQUISACNPJ", kTokenCNPJ, 1);
    setenv("TARVEX_TOKEN_PESQUISACPF", kTokenCPF, 1);
  }
  void TearDown() override {
    for (const char* nome : {"TARVEX_WS_CADEMPRESAS", "TARVEX_WS_CADPESSOAS", "TARVEX_TOKEN_PESQUISACNPJ",
                             "TARVEX_TOKEN_PESQUISACPF"})
      unsetenv(nome);
  }

  static std::unique_ptr<test::TempDir> pasta_;
  static std::unique_ptr<test::Processo> servico_;
  static std::string porta_;
};

std::unique_ptr<test::TempDir> Registro::pasta_;
std::unique_ptr<test::Processo> Registro::servico_;
std::string Registro::porta_;

// The expected texts carry accents and an ampersand, so they pass only if the client decodes the
// escaped XML of the answer.
TEST_F(Registro, FoundCompanyFillsEveryField) {
  soap::Dados dados = soap::ObtemServicoEmpresas().PesquisaCNPJ(soap::TokenPesquisaCNPJ(), "11222333000181");
  EXPECT_EQ(dados.RazaoSocial, "Padaria São João & Filhos Ltda");
  EXPECT_EQ(dados.NomeFantasia, "Pão Quente");
  EXPECT_EQ(dados.Logradouro, "Rua das Flores");
  EXPECT_EQ(dados.Numero, "120");
  EXPECT_EQ(dados.Complemento, "Sala 2");
  EXPECT_EQ(dados.Bairro, "Centro");
  EXPECT_EQ(dados.UF, "SP");
  EXPECT_EQ(dados.Cidade, "Campinas");
  EXPECT_EQ(dados.CEP, "13010-000");
  EXPECT_EQ(dados.Telefone, "(19) 3333-4444");
  EXPECT_EQ(dados.Email, "contato@paoquente.com.br");
  EXPECT_EQ(dados.Situacao, "ATIVA");
  EXPECT_EQ(dados.InscricaoEstadual, "244.123.456.119");
}

// The answer comes back as one string, padding included, with no splitting into fields.
TEST_F(Registro, FoundPersonIsTheFixedWidthText) {
  std::string resposta = soap::ObtemServicoPessoas().PesquisaCPF(soap::TokenPesquisaCPF(), "12345678909");
  EXPECT_EQ(resposta, "Maria José da Conceição                           15/03/1980");
}

// An unknown document gives empty values rather than an exception.
TEST_F(Registro, NotFoundGivesEmptyAnswers) {
  EXPECT_EQ(soap::ObtemServicoEmpresas().PesquisaCNPJ(soap::TokenPesquisaCNPJ(), "00000000000000").RazaoSocial, "");
  EXPECT_EQ(soap::ObtemServicoPessoas().PesquisaCPF(soap::TokenPesquisaCPF(), "00000000000"), "");
}

// The name holds angle brackets, which the request must escape; the service's answer text "1" is
// returned unchanged.
TEST_F(Registro, IncluiEmpresaSendsTheRecordAndReadsTheAnswer) {
  soap::Dados empresa;
  empresa.RazaoSocial = "Nova <Empresa>";
  EXPECT_EQ(soap::ObtemServicoEmpresas().IncluiEmpresa(soap::TokenIncluiEmpresa(), "11222333000181", empresa), "1");
}

TEST_F(Registro, FaultsAndWrongTokensRaiseTheFaultText) {
  auto empresas = soap::ObtemServicoEmpresas();
  try {
    empresas.PesquisaCNPJ(soap::TokenPesquisaCNPJ(), "99999999000191");
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& erro) {
    EXPECT_STREQ(erro.what(), "Serviço indisponível");
  }
  unsetenv("TARVEX_TOKEN_PESQUISACPF");  // the built-in token is not the one this service knows
  try {
    // With the variable removed, TokenPesquisaCPF falls back to its built-in value, which the data
    // file's token list does not hold, so the service answers with a fault.
    soap::ObtemServicoPessoas().PesquisaCPF(soap::TokenPesquisaCPF(), "12345678909");
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& erro) {
    EXPECT_STREQ(erro.what(), "Token inválido");
  }
}

TEST_F(Registro, SlowAndUnreachableServicesFail) {
  auto lento = soap::ObtemServicoEmpresas();
  // Lowering TempoLimite on this client copy makes the call for the delayed CNPJ end in an
  // exception instead of waiting for the answer.
  lento.TempoLimite = 1;
  EXPECT_THROW(lento.PesquisaCNPJ(soap::TokenPesquisaCNPJ(), "98765432000198"), std::runtime_error);

  // The address uses a port from PortaLivre, where no service is expected to listen, so the
  // connection itself fails.
  soap::wsCadPessoasSoap fechado("http://127.0.0.1:" + std::to_string(test::PortaLivre()) + "/ws2/wsCadPessoas.asmx");
  EXPECT_THROW(fechado.PesquisaCPF(soap::TokenPesquisaCPF(), "12345678909"), std::runtime_error);
}

// A plain TEST, outside the fixture, so none of the variables SetUp exports are present.
TEST(RegistroPadrao, SettingsDefaultToTheBuiltInValues) {
  EXPECT_EQ(soap::TokenPesquisaCNPJ(), "C8E2F4A6B1D3E5F7A9C0B2D4E6F8A1C3");
  EXPECT_EQ(soap::TokenPesquisaCPF(), "2D4F6B8C0E1A3C5E7B9D1F3A5C7E9B0D");
  EXPECT_EQ(soap::TokenIncluiEmpresa(), "B5D7F9A1C3E5B7D9F2A4C6E8B0D2F4A6");
  EXPECT_EQ(soap::ObtemServicoEmpresas().Endereco(), "http://www.quorin.com.br/ws2/wsCadEmpresas.asmx");
  EXPECT_EQ(soap::ObtemServicoPessoas().Endereco(), "http://www.quorin.com.br/ws2/wsCadPessoas.asmx");
}

}  // namespace
