// The route table: case-insensitive paths, unhandled paths and the default action.
#include <gtest/gtest.h>

#include <set>

#include "core/TwMain.h"
#include "web/ActionTable.h"

namespace {

// Empty handlers: the table only needs member pointers of this type to bind its actions to.
struct Modulo {
  void A() {}
  void B() {}
  void Padrao() {}
};

// The cases show that Resolve matches the whole path without regard to case, and that anything
// else falls to actPadrao: an unknown path, a path with an extra segment such as /logausuario/x,
// and a row such as /Manutencao whose handler is null.
TEST(ActionTable, MatchesPathsWithoutRegardToCaseAndFallsToDefault) {
  using Tabela = tarvex::web::ActionTable<Modulo>;
  constexpr Tabela::Access publica{Tabela::Access::Kind::Public}, sessao{Tabela::Access::Kind::Session};
  Tabela tabela({{"actPadrao", "/", &Modulo::Padrao, publica, ""},
                 {"actA", "/logausuario", &Modulo::A, publica, ""},
                 {"actSem", "/Manutencao", nullptr, sessao, ""},
                 {"actB", "/MenuPrincipal", &Modulo::B, sessao, ""}},
                "actPadrao");
  struct Caso {
    const char* caminho;
    const char* acao;
  } casos[] = {{"/logausuario", "actA"}, {"/LogaUsuario", "actA"},  {"/MENUPRINCIPAL", "actB"},
               {"/Manutencao", "actPadrao"}, {"/nada", "actPadrao"}, {"/", "actPadrao"},
               {"/logausuario/x", "actPadrao"}};
  for (const auto& caso : casos) EXPECT_EQ(tabela.Resolve(caso.caminho).name, caso.acao) << caso.caminho;
}

// Checks the program's own table: 99 actions, no two paths equal once lowered, exactly six public
// ones, and paths without a handler resolving to actLogin.
TEST(TabelaAcoes, ListsEveryPathOnceWithTheSixPublicOnes) {
  const auto& acoes = tarvex::TwMain::TabelaAcoes().Actions();
  EXPECT_EQ(acoes.size(), 99u);
  std::set<std::string> caminhos, publicos, semHandler;
  for (const auto& acao : acoes) {
    std::string caminho(acao.path);
    // Paths are lowered so that two paths differing only in case count as one, as Resolve would
    // treat them.
    for (char& c : caminho) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(caminhos.insert(caminho).second) << acao.path;
    // The public set keeps each path's own case, so the expected names below must match it
    // exactly.
    if (acao.access.IsPublic()) publicos.insert(std::string(acao.path));
  }
  EXPECT_EQ(publicos, (std::set<std::string>{"/", "/logausuario", "/StatusPedido", "/Info", "/hello",
                                              "/GerarLinkWhatsApp"}));
  for (const char* caminho : {"/Manutencao", "/ApagarArqTmp", "/teste", "/novocampo"})
    EXPECT_EQ(tarvex::TwMain::TabelaAcoes().Resolve(caminho).name, "actLogin") << caminho;
}

}  // namespace
