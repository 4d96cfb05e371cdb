// Installation folders, settings files and locked log appends.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/LogFile.h"
#include "support/TempDir.h"

using namespace tarvex;
using tarvex::test::ReadFile;
using tarvex::test::TempDir;
using tarvex::test::WriteFile;

TEST(Folders, MapsWindowsPathsUnderTheRoot) {
  TempDir raiz;
  setenv("TARVEX_ROOT", raiz.Path().c_str(), 1);
  EXPECT_EQ(platform::MapPath("c:\\tarvex\\tarvex.ini"), raiz.Path() / "tarvex" / "tarvex.ini");
  EXPECT_EQ(platform::MapPath("C:/inetpub\\wwwroot\\imagens"), raiz.Path() / "inetpub" / "wwwroot" / "imagens");
  EXPECT_EQ(platform::MapPath("d:\\dados"), raiz.Path() / "d" / "dados");
  EXPECT_EQ(platform::MapPath("/var/lib/x.db"), std::filesystem::path("/var/lib/x.db"));
  EXPECT_EQ(platform::PastaEspecial(platform::kCsidlCommonAppData, false), (raiz.Path() / "ProgramData").string());
  EXPECT_THROW(platform::PastaEspecial(5, false), std::runtime_error);
  EXPECT_GT(platform::FreeDiskSpace(raiz.Path()), 0u);
  unsetenv("TARVEX_ROOT");
}

TEST(IniFile, ReadsWithDefaultsCaseAndWindows1252) {
  TempDir dir;
  // "Orçamento" in Windows-1252, a quoted value, integers in the file's forms.
  WriteFile(dir / "a.ini", "[Geral]\r\nEmpresa = Loja \"A\"\r\nDecimais=3\r\nSSL=1\r\nHex=$1F\r\nRuim=abc\r\n"
                            "[Or\xE7" "amento]\r\nAvisaDevedor=0\r\nTexto=\"  com brancos \"\r\n");
  platform::IniFile ini(dir / "a.ini");
  EXPECT_EQ(ini.ReadString("geral", "EMPRESA", "x"), "Loja \"A\"");
  EXPECT_EQ(ini.ReadString("Geral", "Falta", "padrão"), "padrão");
  EXPECT_EQ(ini.ReadInteger("Geral", "Decimais", 2), 3);
  EXPECT_EQ(ini.ReadInteger("Geral", "Hex", 0), 31);
  EXPECT_EQ(ini.ReadInteger("Geral", "Ruim", 7), 7);
  EXPECT_TRUE(ini.ReadBool("Geral", "SSL", false));
  EXPECT_TRUE(ini.ReadBool("Geral", "Ruim", true));
  EXPECT_FALSE(ini.ReadBool("ORÇAMENTO", "AvisaDevedor", true));
  EXPECT_EQ(ini.ReadString("Orçamento", "Texto", ""), "  com brancos ");
}

TEST(IniFile, WritesOneKeyInPlaceAndDropsControlCharacters) {
  TempDir dir;
  WriteFile(dir / "a.ini", "; comentário\r\n[Geral]\r\nEmpresa=Loja\r\n\r\n[SQL Server]\r\nUsuario=sa\r\n");
  platform::IniFile ini(dir / "a.ini");
  ini.WriteString("SQL Server", "Senha", "nova\r\n[Geral]\r\nEmpresa=Invasor");
  ini.WriteString("Geral", "Empresa", "Loja Nova");
  ini.WriteBool("Geral", "GerarLOG", true);
  ini.WriteString("Vendas", "CENSFV", "0");
  EXPECT_EQ(ReadFile(dir / "a.ini"),
            "; comentário\r\n[Geral]\r\nEmpresa=Loja Nova\r\nGerarLOG=1\r\n\r\n[SQL Server]\r\nUsuario=sa\r\n"
            "Senha=nova[Geral]Empresa=Invasor\r\n\r\n[Vendas]\r\nCENSFV=0\r\n");
  platform::IniFile relido(dir / "a.ini");
  EXPECT_EQ(relido.ReadString("Geral", "Empresa", ""), "Loja Nova");
}

TEST(LogFile, EmptiesAtTheLimitAndWritesHeaderOrSeparator) {
  TempDir dir;
  auto arquivo = dir / "log.txt";
  platform::AppendOptions opcoes;
  opcoes.emptyAtLines = 3;
  opcoes.headerIfNew = {"cabeçalho"};
  opcoes.prefixIfNotEmpty = {""};
  platform::AppendLines(arquivo, {"a"}, opcoes);
  EXPECT_EQ(ReadFile(arquivo), "cabeçalho\na\n");
  platform::AppendLines(arquivo, {"b"}, opcoes);
  EXPECT_EQ(ReadFile(arquivo), "cabeçalho\na\n\nb\n");  // 4 lines now: the next append empties first
  platform::AppendLines(arquivo, {"c"}, opcoes);
  EXPECT_EQ(ReadFile(arquivo), "cabeçalho\nc\n");
  EXPECT_EQ(platform::ReadLines(arquivo), (std::vector<std::string>{"cabeçalho", "c"}));
}

TEST(LogFile, PastItsByteLimitKeepsTheNewestLines) {
  TempDir dir;
  auto arquivo = dir / "log.txt";
  platform::AppendOptions opcoes;
  opcoes.maxBytes = 100;
  for (int i = 0; i < 50; ++i) platform::AppendLines(arquivo, {"linha " + std::to_string(i)}, opcoes);
  const std::vector<std::string> linhas = platform::ReadLines(arquivo);
  EXPECT_LE(std::filesystem::file_size(arquivo), 100u);
  ASSERT_FALSE(linhas.empty());
  EXPECT_EQ(linhas.back(), "linha 49");
  EXPECT_EQ(linhas.front().rfind("linha ", 0), 0u);  // whole lines only
  // One entry larger than the limit keeps its own newest part.
  platform::AppendLines(arquivo, {std::string(500, 'x')}, opcoes);
  EXPECT_LE(std::filesystem::file_size(arquivo), 100u);
}

TEST(LogFile, TwoProcessesAppendingAtOnceLoseNoLine) {
  TempDir dir;
  auto arquivo = dir / "concorrente.log";
  constexpr int kLinhas = 2000;
  pid_t filhos[2];
  for (int p = 0; p < 2; ++p) {
    filhos[p] = fork();
    ASSERT_GE(filhos[p], 0);
    if (filhos[p] == 0) {
      for (int i = 0; i < kLinhas; ++i)
        platform::AppendLines(arquivo, {"processo " + std::to_string(p) + " linha " + std::to_string(i)});
      _exit(0);
    }
  }
  for (pid_t filho : filhos) {
    int estado = 0;
    waitpid(filho, &estado, 0);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
  }
  auto linhas = platform::ReadLines(arquivo);
  ASSERT_EQ(linhas.size(), 2u * kLinhas);
  int vistas[2] = {0, 0};
  for (const auto& linha : linhas) {
    ASSERT_EQ(linha.rfind("processo ", 0), 0u) << linha;
    ++vistas[linha[9] - '0'];
  }
  EXPECT_EQ(vistas[0], kLinhas);
  EXPECT_EQ(vistas[1], kLinhas);
}
