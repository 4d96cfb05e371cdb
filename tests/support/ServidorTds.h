// A TDS server on the loopback for the FreeTDS driver's connections, one after another, recording what it sends.
#pragma once

#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarvex::test {

// It answers the pre-login (no encryption) and the login, then records each request's packet type and text. A statement (batch or prepared) whose text holds a chosen piece gets that piece's answer. A batch
// that selects @@LOCK_TIMEOUT gets `lockTimeout`, or without one the value of the last SET LOCK_TIMEOUT batch, as a
// server would; any other batch and every transaction request (begin, commit, rollback) gets DONE. Every other
// request (a prepared statement's RPC, ...) fails as a statement whose lock wait ran out (error 1222).
class ServidorTds {
 public:
  struct Pedido {
    int tipo;           // the packet type
    // a batch's text; a transaction request's kind ("BEGIN", "COMMIT", "ROLLBACK"); any other request's ASCII
    // characters, a prepared statement's text among them (other characters as "?")
    std::string texto;
    std::string trecho;  // the piece of the chosen answer it got, if any
  };
  static constexpr int kLote = 0x01;       // a plain SQL batch
  static constexpr int kTransacao = 0x0E;  // a transaction manager request

  // The answer to the statements whose text holds `trecho`: the error `erro` with its message; else the rows of
  // `tabela` in text columns named `colunas` (a null cell as null); else DONE with `linhas` rows affected.
  struct Resposta {
    using Linha = std::vector<std::optional<std::string>>;
    std::string trecho;
    int erro = 0;
    std::string mensagem;
    std::vector<std::string> colunas;
    std::vector<Linha> tabela;
    int linhas = 0;

    static Resposta Erro(std::string trecho, int erro, std::string mensagem) {
      return {std::move(trecho), erro, std::move(mensagem), {}, {}, 0};
    }
    static Resposta Texto(std::string trecho, std::string texto) {
      return Tabela(std::move(trecho), {""}, {{std::move(texto)}});
    }
    static Resposta Tabela(std::string trecho, std::vector<std::string> colunas, std::vector<Linha> tabela) {
      return {std::move(trecho), 0, {}, std::move(colunas), std::move(tabela), 0};
    }
    static Resposta Linhas(std::string trecho, int linhas) { return {std::move(trecho), 0, {}, {}, {}, linhas}; }
  };

  explicit ServidorTds(std::optional<int> lockTimeout = std::nullopt, std::vector<Resposta> respostas = {});
  ~ServidorTds();
  ServidorTds(const ServidorTds&) = delete;
  ServidorTds& operator=(const ServidorTds&) = delete;

  // The program's connection text for this server.
  std::string TextoConexao() const;
  // Stops listening and waits for the connection being served to end; the records are complete after it.
  void Encerra();

  std::string preLogin;  // the pre-login message's data
  std::vector<Pedido> pedidos;

 private:
  std::string Responde(Pedido& pedido, const std::string& dados);
  void Atende();
  bool AtendeConexao();  // false when the server stops listening

  int escuta_ = -1;
  int porta_ = 0;
  std::optional<int> lockTimeout_;
  std::vector<Resposta> respostas_;
  int ultimoLockTimeout_ = -1;
  std::jthread thread_;
};

}  // namespace tarvex::test
