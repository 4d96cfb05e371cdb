// Dates, installation folders, settings files, locked log appends and line changes, and detached program starts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Currency.h"
#include "platform/DateTime.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/LogFile.h"
#include "platform/Processo.h"
#include "support/TempDir.h"
#include "support/Paralelo.h"

using namespace tarvex;
using tarvex::test::ReadFile;
using tarvex::test::TempDir;
using tarvex::test::WriteFile;

// What a database column holds: the valid dates of 1753 to 9999.
TEST(Date, StorableIsTheRangeOfADateTimeColumn) {
  const std::pair<Date, bool> casos[] = {
      {{1753, 1, 1}, true},  {{9999, 12, 31}, true}, {{1899, 12, 30}, true}, {{1752, 12, 31}, false},
      {{1, 1, 1}, false},    {{10000, 1, 1}, false}, {{2024, 2, 30}, false}, {{-17, 11, 10}, false},
  };
  for (const auto& [data, guarda] : casos) EXPECT_EQ(data.Storable(), guarda) << data.ToIso();
}

// Date arithmetic never wraps a year: past 9999 (or before year 1) it throws.
TEST(Date, AddDaysThrowsRatherThanWrapTheYear) {
  EXPECT_EQ(Date(9999, 12, 30).AddDays(1), Date(9999, 12, 31));
  EXPECT_EQ(Date(1, 1, 2).AddDays(-1), Date(1, 1, 1));
  EXPECT_EQ(Date(2024, 1, 1).AddDays(366), Date(2025, 1, 1));
  for (int dias : {999999 * 3, 999999 * 99, 2'000'000'000}) EXPECT_THROW(Date(2024, 1, 1).AddDays(dias), std::out_of_range);
  EXPECT_THROW(Date(9999, 12, 31).AddDays(1), std::out_of_range);
  EXPECT_THROW(Date(1, 1, 1).AddDays(-1), std::out_of_range);
}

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

TEST(LogFile, AtItsLineLimitDropsTheOldestHalf) {
  TempDir dir;
  const auto arquivo = dir / "log.txt";
  std::string antigas;
  for (int i = 0; i < 10; ++i) antigas += "linha " + std::to_string(i) + "\n";
  platform::ReplaceFile(arquivo, antigas);
  platform::AppendOptions opcoes;
  opcoes.maxLines = 11;
  platform::AppendLines(arquivo, {"nova a"}, opcoes);  // 10 lines, under the limit
  platform::AppendLines(arquivo, {"nova b"}, opcoes);  // 11: the newest 5 are kept first
  EXPECT_EQ(platform::ReadLines(arquivo),
            (std::vector<std::string>{"linha 6", "linha 7", "linha 8", "linha 9", "nova a", "nova b"}));
  // Lines longer than the read buffer are dropped whole.
  platform::ReplaceFile(arquivo, std::string(100'000, 'x') + "\n" + std::string(70'000, 'y') + "\nz\n");
  opcoes.maxLines = 3;
  platform::AppendLines(arquivo, {"nova"}, opcoes);
  EXPECT_EQ(platform::ReadLines(arquivo), (std::vector<std::string>{"z", "nova"}));
}

// A process killed while it halves a file at its line limit (here by the file-size limit, as it writes the kept
// half) leaves the file as it was, its newest line whole; the next rewrite of the file removes the copy it left, and
// leaves a live process's copy and another file's.
TEST(LogFile, AKillWhileHalvingKeepsTheNewestLinesAndTheNextRewriteRemovesItsCopy) {
  TempDir dir;
  const auto arquivo = dir / "erros.txt";
  std::vector<std::string> linhas;
  for (int i = 0; i < 1000; ++i) linhas.push_back("linha " + std::to_string(i) + " " + std::string(90, '.'));
  platform::AppendLines(arquivo, linhas);
  const pid_t filho = ::fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    const rlimit limite{8192, 8192};
    ::setrlimit(RLIMIT_FSIZE, &limite);
    platform::AppendOptions opcoes;
    opcoes.maxLines = 1000;
    try {
      platform::AppendLines(arquivo, {"nova"}, opcoes);
    } catch (...) {
    }
    ::_exit(0);
  }
  int estado = 0;
  ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
  EXPECT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGXFSZ);
  const std::vector<std::string> lidas = platform::ReadLines(arquivo);
  ASSERT_FALSE(lidas.empty());
  EXPECT_EQ(lidas.back(), linhas.back());
  EXPECT_EQ(lidas.size(), linhas.size());

  // The killed write was unnamed: it left nothing. A file system without unnamed files leaves a named copy, which the
  // next rewrite removes.
  const auto copia = dir / ("erros.txt.tmp" + std::to_string(filho));
  ASSERT_FALSE(std::filesystem::exists(copia));
  WriteFile(copia, "morta");
  const auto viva = dir / ("erros.txt.tmp" + std::to_string(::getppid()));
  const auto deOutro = dir / ("erros.txt.old.tmp" + std::to_string(filho));
  WriteFile(viva, "escrevendo");
  WriteFile(deOutro, "outro");
  platform::AppendOptions opcoes;
  opcoes.maxLines = 1000;
  platform::AppendLines(arquivo, {"nova"}, opcoes);
  EXPECT_FALSE(std::filesystem::exists(copia));
  EXPECT_TRUE(std::filesystem::exists(viva));
  EXPECT_TRUE(std::filesystem::exists(deOutro));
  EXPECT_EQ(platform::ReadLines(arquivo).back(), "nova");
}

TEST(LogFile, TwoProcessesAppendingAtOnceLoseNoLine) {
  TempDir dir;
  auto arquivo = dir / "concorrente.log";
  constexpr int kLinhas = 2000;
  std::vector<test::Filho> filhos;
  for (int p = 0; p < 2; ++p)
    filhos.emplace_back([&, p] {
      for (int i = 0; i < kLinhas; ++i)
        platform::AppendLines(arquivo, {"processo " + std::to_string(p) + " linha " + std::to_string(i)});
      return 0;
    });
  for (test::Filho& filho : filhos) EXPECT_EQ(filho.Espera(), 0);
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

TEST(LogFile, ReplacesTheLastChosenLineKeepingTheRest) {
  TempDir dir;
  auto arquivo = dir / "cartao.log";
  WriteFile(arquivo, "a | LkCar1: 1\r\nb | LkCar1: 12\nc | LkCar1: 1 | RET: 1\r\nd | LkCar1: 2\nsem fim");
  auto marca = [](std::string id) {
    return [id](std::string_view linha) {
      auto pos = linha.find("| LkCar1: " + id);
      auto fim = pos + id.size() + 10;
      return pos != std::string_view::npos && (fim == linha.size() || linha[fim] == ' ');
    };
  };
  auto estende = [](std::string_view linha) { return std::string(linha) + " | X"; };
  EXPECT_TRUE(platform::ReplaceLine(arquivo, marca("1"), estende));   // the last line of id 1, not id 12
  EXPECT_TRUE(platform::ReplaceLine(arquivo, marca("2"), estende));
  EXPECT_FALSE(platform::ReplaceLine(arquivo, marca("3"), estende));
  EXPECT_TRUE(platform::ReplaceLine(arquivo, [](std::string_view l) { return l == "sem fim"; }, estende));
  EXPECT_EQ(ReadFile(arquivo),
            "a | LkCar1: 1\r\nb | LkCar1: 12\nc | LkCar1: 1 | RET: 1 | X\r\nd | LkCar1: 2 | X\nsem fim | X");
  EXPECT_FALSE(platform::ReplaceLine(dir / "falta.log", marca("1"), estende));
  EXPECT_FALSE(std::filesystem::exists(dir / "falta.log"));
}

// A started program runs in the given folder, in a session of its own, with /dev/null for its standard
// descriptors and no other descriptor of the starter, and is no child of the starter.
TEST(Processo, StartsDetachedInItsFolder) {
  TempDir dir;
  std::filesystem::create_directories(dir / "pasta");
  int herdado[2];
  ASSERT_EQ(pipe(herdado), 0);  // not close-on-exec: only the start keeps it from the program
  const bool iniciado = platform::IniciaPrograma(
      "/bin/sh",
      // The shell looks at itself from a subshell, so that no redirection of its own shows.
      {"-c", "p=$$; (ls /proc/$p/fd > fds.tmp; readlink /proc/$p/fd/0 /proc/$p/fd/1 /proc/$p/fd/2 > padrao; "
             "cut -d' ' -f6 /proc/$p/stat > sessao; mv fds.tmp fds); true"},
      dir / "pasta");
  close(herdado[0]);
  close(herdado[1]);
  ASSERT_TRUE(iniciado);
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  for (int i = 0; i < 500 && !std::filesystem::exists(dir / "pasta" / "fds"); ++i) usleep(10000);
  EXPECT_EQ(ReadFile(dir / "pasta" / "fds"), "0\n1\n2\n");
  EXPECT_EQ(ReadFile(dir / "pasta" / "padrao"), "/dev/null\n/dev/null\n/dev/null\n");
  EXPECT_NE(ReadFile(dir / "pasta" / "sessao"), std::to_string(getsid(0)) + "\n");
}

TEST(Processo, AStartThatFailsIsNotStarted) {
  TempDir dir;
  WriteFile(dir / "texto.exe", "não executável");
  struct Caso {
    std::string nome;
    std::filesystem::path programa, pasta;
  } casos[] = {
      {"missing program", dir / "falta.exe", dir.Path()},
      {"file that cannot be run", dir / "texto.exe", dir.Path()},
      {"missing folder", "/bin/true", dir / "falta"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    EXPECT_FALSE(platform::IniciaPrograma(caso.programa, {}, caso.pasta));
  }
  EXPECT_TRUE(platform::IniciaPrograma("/bin/true", {}, dir.Path()));
}

// A program that starts the card program and ends: its output closes with it, though the card program lingers.
TEST(Processo, TheStarterEndsWithoutWaitingForALingeringProgram) {
  TempDir dir;
  int saida[2];
  ASSERT_EQ(pipe(saida), 0);
  test::Filho iniciador([&] {
    dup2(saida[1], STDOUT_FILENO);
    return platform::IniciaPrograma(TARVEX_SOURCE_DIR "/tools/pagcartao.py",
                                    {"VISA", "4111111111111111", "05/2030", "123", "Ana FICA20", "10", "1", "5"},
                                    dir.Path())
               ? 0
               : 1;
  });
  close(saida[1]);
  EXPECT_EQ(iniciador.Espera(), 0);
  pollfd espera{saida[0], POLLIN, 0};
  ASSERT_EQ(poll(&espera, 1, 10000), 1) << "the starter's output stayed open with the card program";
  char byte;
  EXPECT_EQ(read(saida[0], &byte, 1), 0);
  close(saida[0]);
  // The card program did run, and lingers after its answer.
  for (int i = 0; i < 500 && !std::filesystem::exists(dir / "PagCartao" / "Retorno" / "5.ret"); ++i) usleep(10000);
  EXPECT_TRUE(std::filesystem::exists(dir / "PagCartao" / "Retorno" / "5.ret"));
}

// The price of one unit of a quantity is exact before the one rounding to the ten-thousandth.
TEST(Currency, DividedByQuantityRoundsOnceToTheTenThousandth) {
  struct Case {
    std::int64_t units;
    double quantity;
    std::int64_t unit;
  };
  const Case cases[] = {
      {1000000, 3, 333333},  // 100,00 / 3 = 33,3333
      {2000000, 3, 666667},
      {1, 2, 1},  // an exact half goes away from zero
      {-1, 2, -1},
      {1, -2, -1},
      {1000000, 0.001, 1000000000},
      {506083559763781, 12.25, 41312943654186},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Currency::FromUnits(c.units).DividedByQuantity(c.quantity).Units(), c.unit) << c.units << " / " << c.quantity;
  EXPECT_THROW(Currency::FromUnits(1).DividedByQuantity(0.00001), std::invalid_argument);
}
