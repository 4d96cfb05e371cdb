// The statements the program's SQLite connections run in this process while an object of the class is alive.
#pragma once

#include <sqlite3.h>

#include <map>
#include <regex>
#include <set>
#include <string>

namespace tarvex::test {

// Every query and change run (select, with, insert, update, delete), counted each time with the engine's steps for
// it and kept as written (its markers unbound), and every analysis, counted by its text; the connections opened
// before it are not watched.
class GravaInstrucoes {
 public:
  GravaInstrucoes() {
    atual_ = this;
    sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(&AoAbrir));
  }
  ~GravaInstrucoes() {
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)(void)>(&AoAbrir));
    atual_ = nullptr;
  }
  GravaInstrucoes(const GravaInstrucoes&) = delete;
  GravaInstrucoes& operator=(const GravaInstrucoes&) = delete;

  long executadas = 0, passos = 0;
  std::set<std::string> instrucoes;
  std::map<std::string, int> analises;  // ANALYZE "main"."TABCAR1": how many times

 private:
  static int AoAbrir(sqlite3* db, const char**, const void*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, &Registra, nullptr);
    return SQLITE_OK;
  }
  static int Registra(unsigned, void*, void* instrucao, void*) {
    static const std::regex consulta(R"(^\s*(select|with|update|insert|delete)\b)", std::regex::icase);
    static const std::regex analise(R"(^\s*analyze\b)", std::regex::icase);
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(instrucao));
    if (atual_ == nullptr || sql == nullptr) return 0;
    if (std::regex_search(sql, analise)) ++atual_->analises[sql];
    if (!std::regex_search(sql, consulta)) return 0;
    ++atual_->executadas;
    atual_->passos += sqlite3_stmt_status(static_cast<sqlite3_stmt*>(instrucao), SQLITE_STMTSTATUS_VM_STEP, 0);
    atual_->instrucoes.insert(sql);
    return 0;
  }
  static inline GravaInstrucoes* atual_ = nullptr;
};

}  // namespace tarvex::test
