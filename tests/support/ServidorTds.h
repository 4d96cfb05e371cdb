// A TDS server on the loopback for one connection of the FreeTDS driver, recording what the driver sends.
#pragma once

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarvex::test {

// It answers the pre-login (no encryption) and the login, then records each request's packet type and, for a SQL
// batch, its text. A batch that selects @@LOCK_TIMEOUT gets `lockTimeout`, or without one the value of the last
// SET LOCK_TIMEOUT batch, as a server would; any other batch gets DONE. Every other request (a prepared statement's
// RPC, ...) fails as a statement whose lock wait ran out (error 1222).
class ServidorTds {
 public:
  struct Pedido {
    int tipo;  // the packet type
    std::string texto;
  };
  static constexpr int kLote = 0x01;  // a plain SQL batch

  explicit ServidorTds(std::optional<int> lockTimeout = std::nullopt);
  ~ServidorTds();
  ServidorTds(const ServidorTds&) = delete;
  ServidorTds& operator=(const ServidorTds&) = delete;

  // The program's connection text for this server.
  std::string TextoConexao() const;
  // Stops listening and waits for the connection to end; the records are complete after it.
  void Encerra();

  std::string preLogin;  // the pre-login message's data
  std::vector<Pedido> pedidos;

 private:
  std::string Responde(const Pedido& pedido);
  void Atende();

  int escuta_ = -1;
  int porta_ = 0;
  std::optional<int> lockTimeout_;
  int ultimoLockTimeout_ = -1;
  std::jthread thread_;
};

}  // namespace tarvex::test
