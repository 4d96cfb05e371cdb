// The next boleto document numbers of a bank, handed out inside the request's transaction.
#pragma once

#include <cstdint>
#include <string>

#include "db/Conexao.h"
#include "platform/Currency.h"

namespace tarvex::vendas {

// Takes the bank's next number through financeiro::ProximoNossoNumero, which locks the bank row until the
// transaction ends, so that a concurrent request never reads the same next number; then reads the bank's name and fee.
class NumeracaoBanco {
 public:
  NumeracaoBanco(db::Conexao& conexao, std::int64_t banco);
  bool Existe() const { return existe_; }
  std::int64_t Controle() const { return banco_; }
  const std::string& Nome() const { return nome_; }
  Currency Taxa() const { return taxa_; }
  // False when the bank hands out no numbers (its next number is empty).
  bool Numera() const { return !proximo_.empty(); }
  // The current next number; the one after it becomes current.
  std::string Proximo();
  // The number after `numero` becomes current.
  void SegueDe(const std::string& numero);
  // Stores the next number in the bank row when it changed.
  void Grava();

 private:
  db::Conexao& conexao_;
  std::int64_t banco_;
  bool existe_ = false;
  std::string nome_, inicial_, proximo_;
  Currency taxa_;
};

}  // namespace tarvex::vendas
