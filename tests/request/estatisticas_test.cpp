// The embedded engine's statistics kept current: the plans of the card pages and of the amount-due statements stay
// on their indexes after the tables grow far past what their statistics say.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/LogFile.h"
#include "support/GravaInstrucoes.h"
#include "support/Instalacao.h"
#include "support/TesteComSessao.h"
#include "support/TempDir.h"

namespace tarvex {
namespace {

// The lines of the plans of `instrucoes` on the database `banco` that read a whole table of `tabelas` (a search by an
// index reads "SEARCH"), each after its statement.
std::vector<std::string> Varreduras(const std::filesystem::path& banco, const std::set<std::string>& instrucoes,
                                    const std::string& tabelas) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(banco.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("sqlite3_open_v2 failed");
  }
  const std::regex varredura("\\bSCAN (" + tabelas + ")\\b", std::regex::icase);
  std::vector<std::string> achadas;
  for (const std::string& sql : instrucoes) {
    sqlite3_stmt* plano = nullptr;
    if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &plano, nullptr) != SQLITE_OK) {
      achadas.push_back(std::string("not explained: ") + sqlite3_errmsg(db) + " in " + sql);
      continue;
    }
    while (sqlite3_step(plano) == SQLITE_ROW) {
      const std::string linha = reinterpret_cast<const char*>(sqlite3_column_text(plano, 3));
      if (std::regex_search(linha, varredura)) achadas.push_back(linha + " in " + sql);
    }
    sqlite3_finalize(plano);
  }
  sqlite3_close(db);
  return achadas;
}

// ADMIN may list receivables. Statistics gathered when the card attempts and the partial payments were one each; then 3,000 attempts of a month
// ago, each of its order or never answered, and 3,000 open instalments of customer 1 due a week ago, each partly paid.
constexpr const char* kPequenas =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,MnContasr) values(1,'ADMIN','123456',3,1);"
    "insert into TABCLI(Controle,Codigo,Nome) values(1,'000001','Ana');"
    "insert into TABCAR1(Data,Hora,Valor,NumCard,LkEst3a,TID) values(date('now','localtime','-30 days'),'10:00:00',10,"
    "'411111******1111',1,'T');"
    "insert into TABCR1(LkCliente,Devedor,Valor,Divida,Vencimento,Juros) values(1,'Ana',10,10,"
    "date('now','localtime','-7 days'),0.33);"
    "insert into TABCR3(data,lkcr,valor) select date('now','localtime','-1 day'),max(Controle),1 from TABCR1;"
    "analyze;";
constexpr const char* kCrescidas =
    "insert into TABCAR1(Data,Hora,Valor,NumCard,LkEst3a,TID) "
    "with recursive n(i) as (select 1 union all select i+1 from n where i<3000) "
    "select date('now','localtime','-30 days'),'10:00:00',10,'411111******1111',case when i%2=0 then i end,"
    "case when i%2=0 then 'T'||i end from n;"
    "insert into TabTARVEXCartao(LkCar1,Estado,Desde) select Controle,'SemRetorno',date('now','localtime','-30 days') "
    "from TABCAR1 where LkEst3a is null;"
    "insert into TABCR1(LkCliente,Devedor,Valor,Divida,Vencimento,Juros) "
    "with recursive n(i) as (select 1 union all select i+1 from n where i<3000) "
    "select 1,'Ana',10,10,date('now','localtime','-7 days'),0.33 from n;"
    "insert into TABCR3(data,lkcr,valor) select date('now','localtime','-1 day'),Controle,1 from TABCR1;";

// An installation whose card program answers nothing (its files are looked for), and what its error files hold.
// Another connection takes the write lock the moment a statistics step of the program's connections begins (its
// first PRAGMA), and holds it until Libera: the lock a concurrent writer holds at that moment.
class BloqueioNaEstatistica {
 public:
  explicit BloqueioNaEstatistica(const std::filesystem::path& banco) {
    if (sqlite3_open(banco.c_str(), &outra_) != SQLITE_OK) throw std::runtime_error("sqlite3_open failed");
    atual_ = this;
    sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(&AoAbrir));
  }
  ~BloqueioNaEstatistica() {
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)(void)>(&AoAbrir));
    atual_ = nullptr;
    Libera();
    sqlite3_close(outra_);
  }
  BloqueioNaEstatistica(const BloqueioNaEstatistica&) = delete;
  BloqueioNaEstatistica& operator=(const BloqueioNaEstatistica&) = delete;

  void Libera() {
    if (tomado_) sqlite3_exec(outra_, "ROLLBACK", nullptr, nullptr, nullptr);
    tomado_ = false;
  }
  int vezes = 0;  // how many times the lock was taken

 private:
  static int AoAbrir(sqlite3* db, const char**, const void*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &AoExecutar, nullptr);
    return SQLITE_OK;
  }
  static int AoExecutar(unsigned, void*, void* instrucao, void*) {
    static const std::regex estatistica(R"(^PRAGMA (optimize|analysis_limit)\b)", std::regex::icase);
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(instrucao));
    if (atual_ == nullptr || atual_->tomado_ || sql == nullptr || !std::regex_search(sql, estatistica)) return 0;
    atual_->tomado_ = sqlite3_exec(atual_->outra_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    atual_->vezes += atual_->tomado_ ? 1 : 0;
    return 0;
  }
  static inline BloqueioNaEstatistica* atual_ = nullptr;
  sqlite3* outra_ = nullptr;
  bool tomado_ = false;
};

// An installation whose card program answers nothing (its files are looked for), and what its error files hold.
// Another process's write transaction on the database, held while the object lives.
class BloqueioEscrita {
 public:
  explicit BloqueioEscrita(const std::filesystem::path& banco) {
    if (sqlite3_open(banco.c_str(), &db_) != SQLITE_OK ||
        sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
      sqlite3_close(db_);
      throw std::runtime_error("write lock not taken");
    }
  }
  ~BloqueioEscrita() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }
  BloqueioEscrita(const BloqueioEscrita&) = delete;
  BloqueioEscrita& operator=(const BloqueioEscrita&) = delete;

 private:
  sqlite3* db_ = nullptr;
};

class ComCartaoMudo : public test::TesteComSessao {
 protected:
  void SetUp() override {
    const std::filesystem::path programa = inst.Raiz() / "pagcartao.sh";
    test::WriteFile(programa, "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(programa, std::filesystem::perms::owner_all);
    setenv("TARVEX_PAGCARTAO", programa.c_str(), 1);
  }
  void TearDown() override { unsetenv("TARVEX_PAGCARTAO"); }

  std::vector<std::string> Erros() {
    std::vector<std::string> linhas = platform::ReadLines(inst.Programa() / "erros_tarvex.txt");
    if (std::filesystem::exists(inst.Programa() / "TARVEX.Erros.html")) linhas.emplace_back("TARVEX.Erros.html");
    return linhas;
  }
};

class EstatisticasTest : public ComCartaoMudo {
 protected:
  void SetUp() override {
    ComCartaoMudo::SetUp();
    test::ExecutaSql(inst.Banco(), kPequenas);
    test::ExecutaSql(inst.Banco(), kCrescidas);
  }

  // The card pages, the receivables of the last week and the customer's statements.
  void Paginas(const std::string& token) {
    const std::string hoje = test::ConsultaValor(inst.Banco(), "select strftime('%d/%m/%Y','now','localtime')");
    const std::string semana =
        test::ConsultaValor(inst.Banco(), "select strftime('%d/%m/%Y','now','localtime','-7 days')");
    Pagina("/CVCartao", token);
    Pagina("/VendasPagCartao", token, {{"DATAINICIAL", hoje}, {"DATAFINAL", hoje}});
    Pagina("/Contasr", token, {{"DATAINICIAL", semana}, {"DATAFINAL", hoje}});
    Pagina("/ExtratoCliente", token, {{"CONTROLECLIENTE", "1"}});
    Pagina("/ExtratoDetalhadoCRV", token, {{"CONTROLECLIENTE", "1"}});
  }
};

// The amount-due statements name the index of the partial payments, so even the statistics of a table of one row
// leave them on it; after a few ordinary requests the statistics are gathered again, and no statement of those pages
// reads every card attempt or partial payment.
TEST_F(EstatisticasTest, PlansStayOnTheirIndexesAfterTheTablesGrowPastTheirStatistics) {
  const std::string admin = Entra("ADMIN", "123456");  // the login adds the session's columns
  ASSERT_EQ(test::ConsultaValor(inst.Banco(), "select stat from sqlite_stat1 where idx='IX_TABCAR1_Data'"), "1 1");
  const test::TempDir copia;
  const std::filesystem::path defasado = copia / "defasado.db";
  test::ExecutaSql(inst.Banco(), "vacuum into '" + defasado.string() + "'");

  Paginas(admin);  // the ordinary requests
  test::GravaInstrucoes gravadas;
  Paginas(admin);
  ASSERT_GT(gravadas.instrucoes.size(), 10u);
  EXPECT_THAT(Varreduras(defasado, gravadas.instrucoes, "TABCR3"), ::testing::IsEmpty());
  EXPECT_THAT(Varreduras(inst.Banco(), gravadas.instrucoes, "TABCAR1|TABCR3"), ::testing::IsEmpty());
  EXPECT_GT(std::stoi(test::ConsultaValor(inst.Banco(), "select stat from sqlite_stat1 where idx='IX_TABCAR1_Data'")),
            100);  // gathered again, within the analysis limit
}

// Statistics wanted while another process holds the write lock: the pages answer as ever, the step gives up within
// its second and writes no error; a later request gathers them.
TEST_F(EstatisticasTest, AHeldWriteLockSkipsTheStepWithoutAnError) {
  const std::string admin = Entra("ADMIN", "123456");
  const std::string hoje = test::ConsultaValor(inst.Banco(), "select strftime('%d/%m/%Y','now','localtime')");
  const std::string semana = test::ConsultaValor(inst.Banco(), "select strftime('%d/%m/%Y','now','localtime','-7 days')");
  {
    BloqueioNaEstatistica bloqueio(inst.Banco());
    EXPECT_THAT(Pagina("/VendasPagCartao", admin, {{"DATAINICIAL", hoje}, {"DATAFINAL", hoje}}),
                ::testing::HasSubstr("</HTML>"));
    bloqueio.Libera();
    EXPECT_THAT(Pagina("/Contasr", admin, {{"DATAINICIAL", semana}, {"DATAFINAL", hoje}}),
                ::testing::HasSubstr("</HTML>"));
    EXPECT_EQ(bloqueio.vezes, 2);
  }
  EXPECT_THAT(Erros(), ::testing::IsEmpty());
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select stat from sqlite_stat1 where idx='IX_TABCAR1_Data'"), "1 1");
  Pagina("/VendasPagCartao", admin, {{"DATAINICIAL", hoje}, {"DATAFINAL", hoje}});
  EXPECT_GT(std::stoi(test::ConsultaValor(inst.Banco(), "select stat from sqlite_stat1 where idx='IX_TABCAR1_Data'")),
            100);
}

// A database that keeps statistics, with no card attempt yet: analyzing an empty table stores nothing, so the card
// pages leave the empty tables alone instead of analyzing them on every request (the tables that grow, as the
// sessions', may be analyzed again as they grow).
TEST_F(ComCartaoMudo, EmptyTablesAreAnalyzedAtMostOnce) {
  test::ExecutaSql(inst.Banco(),
                   "insert into TABUSER(Controle,Nome,Senha,Nivel,MnContasr) values(1,'ADMIN','123456',3,1); analyze;");
  const std::string admin = Entra("ADMIN", "123456");
  const std::string hoje = test::ConsultaValor(inst.Banco(), "select strftime('%d/%m/%Y','now','localtime')");
  test::GravaInstrucoes gravadas;
  for (int i = 0; i < 10; ++i) {
    Pagina("/CVCartao", admin);
    Pagina("/VendasPagCartao", admin, {{"DATAINICIAL", hoje}, {"DATAFINAL", hoje}});
  }
  for (const auto& [analise, vezes] : gravadas.analises) {  // ANALYZE "main"."TabTARVEXCartao"
    const std::string tabela = analise.substr(analise.find(' ') + 1);
    if (test::ConsultaValor(inst.Banco(), "select count(*) from " + tabela) == "0") {
      EXPECT_LE(vezes, 1) << analise;
    }
  }
  EXPECT_THAT(Erros(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace tarvex
