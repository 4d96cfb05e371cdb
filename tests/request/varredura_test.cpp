// A crawl over every action with hostile field values: every answer completes, nothing the request sent
// comes back as markup, no database error leaks from a value pasted into SQL, and no page declares a
// charset other than the UTF-8 it is sent in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "core/TwMain.h"
#include "support/Instalacao.h"

using ::testing::HasSubstr;
using ::testing::Not;

using namespace tarvex;
using tarvex::test::Contem;
using tarvex::test::InstalacaoTeste;

namespace {

std::string DadosDemo() {
  std::vector<std::filesystem::path> arquivos;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(TARVEX_SOURCE_DIR) / "schema" / "demo"))
    if (e.path().extension() == ".sql") arquivos.push_back(e.path());
  std::sort(arquivos.begin(), arquivos.end());
  std::string sql;
  for (const auto& arquivo : arquivos) sql += test::ReadFile(arquivo) + "\n";
  return sql;
}

// Field names the pages post; each gets every hostile value in turn.
constexpr const char* kCampos[] = {"ORIGEM", "ACAO", "NOME", "CONTROLE", "CONTROLECLIENTE", "CODIGOCLIENTE",
                                    "NOMECLIENTE", "PAGINA", "NAOPAGINAR", "TABELA", "CAMPO", "CAMPO_TXT",
                                    "CNPJ_CPF", "MOSTRARCLIENTE", "PESQSUB", "NUMLOG", "RETORNO", "p",
                                    "DATAINICIAL", "DATAFINAL", "VALOR", "NUMERO", "TIPOLISTAGEM", "CODRELAT"};

constexpr const char* kMarcacao = "<script>alert(7)</script>";

const std::vector<std::string>& ValoresHostis() {
  static const std::vector<std::string> valores = {
      std::string("'\"><script>alert(7)</script>"), "1' or '1'='1", "-1", "99999999999999999999999", "%",
      "1,5e308", "31/02/2024", std::string("\xff\xfe\xc3", 3), std::string(5000, 'A')};
  return valores;
}

TEST(Varredura, EveryActionSurvivesHostileValues) {
  InstalacaoTeste inst;
  test::ExecutaSql(inst.Banco(), DadosDemo());
  std::string token = inst.Entra("ADMIN", "123456");
  ASSERT_EQ(token.size(), 30u);
  for (const auto& acao : TwMain::TabelaAcoes().Actions()) {
    if (!acao.handler) continue;
    for (const auto& valor : ValoresHostis()) {
      InstalacaoTeste::Campos campos = {{"VALIDADOR", token}};
      for (const char* campo : kCampos) campos.emplace_back(campo, valor);
      web::Response resposta = inst.Executa(std::string(acao.path), campos);
      std::string contexto = std::string(acao.path) + " with " + valor.substr(0, 40);
      EXPECT_EQ(resposta.status, 200) << contexto << "\n" << resposta.content.substr(0, 600);
      EXPECT_THAT(resposta.content, Not(HasSubstr(kMarcacao))) << contexto;
      EXPECT_THAT(resposta.content, Not(HasSubstr("syntax error"))) << contexto;
      EXPECT_THAT(resposta.content, Not(HasSubstr("unrecognized token"))) << contexto;
      EXPECT_THAT(resposta.content, Not(HasSubstr("8859"))) << contexto;  // pages are sent as UTF-8 and say so
    }
    // The session survives every page: the next request is still served.
    EXPECT_EQ(inst.Executa("/MenuPrincipal", {{"VALIDADOR", token}}).content.find("Erro de autenticação"),
              std::string::npos)
        << "after " << acao.path;
  }
}

}  // namespace
