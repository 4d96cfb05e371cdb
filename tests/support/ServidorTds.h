// A TDS server on the loopback for the FreeTDS driver's connections, one after another, recording what it sends.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarvex::test {

// It answers the pre-login (no encryption) and the login, then records each request's packet type and text. A
// statement (batch or prepared) whose text holds a chosen piece gets that piece's answer. A batch
// that selects @@LOCK_TIMEOUT gets `lockTimeout`, or without one the value of the last SET LOCK_TIMEOUT batch, as a
// server would; any other batch and every transaction request (begin, commit, rollback) gets DONE. Every other
// request (a prepared statement's RPC, ...) fails as a statement whose lock wait ran out (error 1222).
// Made on an SQLite database file, it runs there every statement it was given no answer for, with its parameters,
// within the transactions the driver begins, commits and rolls back; a deadlock (error 1205) rolls the open
// transaction back, as SQL Server does with its victim. The program's connection then speaks SQLite's dialect: its
// driver is DriverDialetoSqlite().
class ServidorTds {
 public:
  struct Pedido {
    int tipo;           // the packet type
    // a batch's text; a transaction request's kind ("BEGIN", "COMMIT", "ROLLBACK"); any other request's ASCII
    // characters, a prepared statement's text among them (other characters as "?"); on a database, a statement's
    // whole text
    std::string texto;
    std::string trecho;  // the piece of the chosen answer it got, if any
    int ordem = 0;       // on a database, the statement's number (Resposta::ordem); 0 for other requests
  };
  static constexpr int kLote = 0x01;       // a plain SQL batch
  static constexpr int kTransacao = 0x0E;  // a transaction manager request

  // The answer to the statements whose text holds `trecho` (or, with `ordem`, to the ordem-th statement the server
  // got, batches and prepared statements counted from 1 over its connections): the error `erro` with its message;
  // else the rows of `tabela` in text columns named `colunas` (a null cell as null); else DONE with `linhas` rows
  // affected. With `corta` the request (a statement, or a transaction request by its kind, "COMMIT") is run and the
  // connection closed unanswered; the transaction it leaves open is rolled back, as a server does when its
  // connection goes. With `vez`, only the vez-th request that `trecho` chooses gets the answer.
  struct Resposta {
    using Linha = std::vector<std::optional<std::string>>;
    std::string trecho;
    int erro = 0;
    std::string mensagem;
    std::vector<std::string> colunas;
    std::vector<Linha> tabela;
    int linhas = 0;
    int ordem = 0;
    bool corta = false;
    int vez = 0;

    static Resposta Erro(std::string trecho, int erro, std::string mensagem) {
      return {std::move(trecho), erro, std::move(mensagem), {}, {}, 0};
    }
    static Resposta ErroNaOrdem(int ordem, int erro, std::string mensagem) {
      return {{}, erro, std::move(mensagem), {}, {}, 0, ordem};
    }
    static Resposta Texto(std::string trecho, std::string texto) {
      return Tabela(std::move(trecho), {""}, {{std::move(texto)}});
    }
    static Resposta Tabela(std::string trecho, std::vector<std::string> colunas, std::vector<Linha> tabela) {
      return {std::move(trecho), 0, {}, std::move(colunas), std::move(tabela), 0};
    }
    static Resposta Linhas(std::string trecho, int linhas) { return {std::move(trecho), 0, {}, {}, {}, linhas}; }
    static Resposta Corte(std::string trecho, int vez = 0) {
      return {std::move(trecho), 0, {}, {}, {}, 0, 0, true, vez};
    }
  };
  // SQL Server's messages of a lock wait that ran out and of a deadlock's victim.
  static constexpr const char* kMensagem1222 = "Lock request time out period exceeded.";
  static constexpr const char* kMensagem1205 =
      "Transaction (Process ID 57) was deadlocked on lock resources with another process and has been chosen as the "
      "deadlock victim. Rerun the transaction.";

  explicit ServidorTds(std::optional<int> lockTimeout = std::nullopt, std::vector<Resposta> respostas = {});
  ServidorTds(std::filesystem::path banco, std::vector<Resposta> respostas);
  ~ServidorTds();
  ServidorTds(const ServidorTds&) = delete;
  ServidorTds& operator=(const ServidorTds&) = delete;

  // The program's connection text for this server.
  std::string TextoConexao() const;
  // Stops listening and waits for the connection being served to end; the records are complete after it.
  void Encerra();
  // The FreeTDS driver under a folder of `pasta` whose name holds "sqlite", so that the program speaks SQLite's
  // dialect to a server made on a database file.
  static std::filesystem::path DriverDialetoSqlite(const std::filesystem::path& pasta);
  // The statements the server got, as numbered for Resposta::ordem.
  int Comandos() const { return comandos_; }

  std::string preLogin;  // the pre-login message's data
  std::vector<Pedido> pedidos;

 private:
  class Banco;
  std::string Responde(Pedido& pedido, const std::string& dados, Banco* banco, bool& corta);
  const Resposta* Escolhida(const Pedido& pedido, const std::string& dados);
  void Escuta();
  void Atende();
  bool AtendeConexao();  // false when the server stops listening

  int escuta_ = -1;
  int porta_ = 0;
  std::optional<int> lockTimeout_;
  std::optional<std::filesystem::path> banco_;
  int comandos_ = 0;
  std::vector<Resposta> respostas_;
  std::vector<int> vistas_;  // of each answer, the requests its trecho chose so far
  int ultimoLockTimeout_ = -1;
  std::jthread thread_;
};

}  // namespace tarvex::test
