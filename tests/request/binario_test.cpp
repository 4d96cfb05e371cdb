// The built program run as a CGI server runs it: environment, body on standard input, answer on output.
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

#include "core/TwMain.h"
#include "support/Instalacao.h"

using tarvex::test::InstalacaoTeste;

namespace {

// Runs the binary with the CGI variables and the body; returns its whole output.
std::string ExecutaCgi(const InstalacaoTeste& inst, const std::string& variaveis, const std::string& corpo) {
  tarvex::test::WriteFile(inst.Raiz() / "corpo.txt", corpo);
  std::string comando = "env -i " + inst.AmbienteCgi() + " GATEWAY_INTERFACE=CGI/1.1 " + variaveis +
                        " CONTENT_LENGTH=" + std::to_string(corpo.size()) + " " + TARVEX_BINARY + " < '" +
                        (inst.Raiz() / "corpo.txt").string() + "'";
  std::string saida;
  FILE* processo = popen(comando.c_str(), "r");
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, processo)) > 0) saida.append(buffer, n);
  pclose(processo);
  return saida;
}

TEST(Binario, AnswersARequestAsCgi) {
  InstalacaoTeste inst;
  std::string saida = ExecutaCgi(inst,
                                 "REQUEST_METHOD=POST PATH_INFO=/Manutencao SCRIPT_NAME=/cgi-bin/tarvex "
                                 "HTTP_HOST=localhost CONTENT_TYPE=application/x-www-form-urlencoded",
                                 "VALIDADOR=123&NOME=Menu");
  EXPECT_EQ(saida.rfind("Status: 200 OK\r\n", 0), 0u) << saida;
  EXPECT_NE(saida.find("Content-Type: text/html; charset=\"UTF-8\"\r\n"), std::string::npos);
  EXPECT_NE(saida.find("\r\n\r\n<HTML translate=\"no\">"), std::string::npos);
  EXPECT_EQ(saida.substr(saida.size() - 14), "</BODY></HTML>");
}

// A few paths through the built program and without a session (the in-process test walks every path): a
// public page, a refused page, a path registered without handler and an unknown one, each a complete CGI
// answer whose HTML pages are closed.
TEST(Binario, PathsAnswerThroughTheProgram) {
  InstalacaoTeste inst;
  for (const std::string_view caminho : {"/", "/MenuPrincipal", "/Caixa", "/Manutencao", "/nao/existe", "/Info"}) {
    std::string saida = ExecutaCgi(inst,
                                   "REQUEST_METHOD=POST PATH_INFO=" + std::string(caminho) +
                                       " SCRIPT_NAME=/cgi-bin/tarvex HTTP_HOST=localhost "
                                       "CONTENT_TYPE=application/x-www-form-urlencoded",
                                   "NOME=x");
    EXPECT_EQ(saida.rfind("Status: 200 OK\r\n", 0), 0u) << caminho << "\n" << saida.substr(0, 300);
    auto corpo = saida.find("\r\n\r\n");
    ASSERT_NE(corpo, std::string::npos) << caminho;
    bool paginaHTML = saida.compare(corpo + 4, 5, "<HTML") == 0;
    EXPECT_TRUE(!paginaHTML || saida.ends_with("</BODY></HTML>")) << caminho;
    EXPECT_GT(saida.size(), corpo + 4) << caminho;
  }
}

TEST(Binario, RefusesBadInputWithAShortAnswer) {
  InstalacaoTeste inst;
  struct Caso {
    std::string variaveis, corpo, status;
  } casos[] = {
      {"REQUEST_METHOD=POST CONTENT_TYPE=application/x-www-form-urlencoded", "A=%zz", "Status: 400"},
      {"REQUEST_METHOD=POST CONTENT_TYPE=application/json", "{}", "Status: 400"},
  };
  for (const auto& caso : casos) {
    std::string saida = ExecutaCgi(inst, caso.variaveis, caso.corpo);
    EXPECT_EQ(saida.rfind(caso.status, 0), 0u) << saida;
    EXPECT_NE(saida.find("text/plain"), std::string::npos);
  }
  // A length larger than the cap is refused without reading the body.
  std::string grande = "env -i REQUEST_METHOD=POST CONTENT_TYPE=application/x-www-form-urlencoded "
                       "CONTENT_LENGTH=999999999999 " + std::string(TARVEX_BINARY) + " < /dev/null";
  FILE* processo = popen(grande.c_str(), "r");
  char buffer[256] = {};
  std::fread(buffer, 1, sizeof buffer - 1, processo);
  pclose(processo);
  EXPECT_EQ(std::string(buffer).rfind("Status: 413", 0), 0u) << buffer;
  // A body shorter than its length.
  std::string curto = "echo -n 'A=1' | env -i REQUEST_METHOD=POST CONTENT_TYPE=application/x-www-form-urlencoded "
                      "CONTENT_LENGTH=50 " + std::string(TARVEX_BINARY);
  processo = popen(curto.c_str(), "r");
  char buffer2[256] = {};
  std::fread(buffer2, 1, sizeof buffer2 - 1, processo);
  pclose(processo);
  EXPECT_EQ(std::string(buffer2).rfind("Status: 400", 0), 0u) << buffer2;
}

}  // namespace
