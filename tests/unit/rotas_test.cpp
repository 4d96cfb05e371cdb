// The route table: case-insensitive paths, unhandled paths and the default action.
#include <gtest/gtest.h>

#include <set>

#include "core/TwMain.h"
#include "web/ActionTable.h"

namespace {

struct Modulo {
  void A() {}
  void B() {}
  void Padrao() {}
};

TEST(ActionTable, MatchesPathsWithoutRegardToCaseAndFallsToDefault) {
  using Tabela = tarvex::web::ActionTable<Modulo>;
  Tabela tabela({{"actPadrao", "/", &Modulo::Padrao, true, ""},
                 {"actA", "/logausuario", &Modulo::A, true, ""},
                 {"actSem", "/Manutencao", nullptr, false, ""},
                 {"actB", "/MenuPrincipal", &Modulo::B, false, ""}},
                "actPadrao");
  struct Caso {
    const char* caminho;
    const char* acao;
  } casos[] = {{"/logausuario", "actA"}, {"/LogaUsuario", "actA"},  {"/MENUPRINCIPAL", "actB"},
               {"/Manutencao", "actPadrao"}, {"/nada", "actPadrao"}, {"/", "actPadrao"},
               {"/logausuario/x", "actPadrao"}};
  for (const auto& caso : casos) EXPECT_EQ(tabela.Resolve(caso.caminho).name, caso.acao) << caso.caminho;
}

TEST(TabelaAcoes, ListsEveryPathOnceWithTheSixPublicOnes) {
  const auto& acoes = tarvex::TwMain::TabelaAcoes().Actions();
  EXPECT_EQ(acoes.size(), 99u);
  std::set<std::string> caminhos, publicos, semHandler;
  for (const auto& acao : acoes) {
    std::string caminho(acao.path);
    for (char& c : caminho) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(caminhos.insert(caminho).second) << acao.path;
    if (acao.isPublic) publicos.insert(std::string(acao.path));
  }
  EXPECT_EQ(publicos, (std::set<std::string>{"/", "/logausuario", "/StatusPedido", "/Info", "/hello",
                                              "/GerarLinkWhatsApp"}));
  for (const char* caminho : {"/Manutencao", "/ApagarArqTmp", "/teste", "/novocampo"})
    EXPECT_EQ(tarvex::TwMain::TabelaAcoes().Resolve(caminho).name, "actLogin") << caminho;
}

}  // namespace
