// A request-test fixture with its own installation, logins and pages requested with a session.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/Instalacao.h"

namespace tarvex::test {

class TesteComSessao : public ::testing::Test {
 protected:
  // Logs in; the test fails when the login does not create a session.
  std::string Entra(const std::string& nome, const std::string& senha) {
    std::string token = inst.Entra(nome, senha);
    EXPECT_EQ(token.size(), 30u) << nome;
    return token;
  }

  // The page of `caminho` requested with the session `token` and the fields.
  std::string Pagina(const std::string& caminho, const std::string& token, InstalacaoTeste::Campos campos = {}) {
    campos.insert(campos.begin(), {"VALIDADOR", token});
    return inst.Executa(caminho, campos).content;
  }

  InstalacaoTeste inst;
};

}  // namespace tarvex::test
