// Client of the vendor's person registry service: look-up by CPF and registration of a person.
#pragma once

#include <string>

#include "soap/Soap.h"

namespace tarvex::soap {

// The remote interface wsCadPessoasSoap. Each call throws std::runtime_error on any failure.
class wsCadPessoasSoap {
 public:
  explicit wsCadPessoasSoap(std::string endereco) : endereco_(std::move(endereco)) {}
  const std::string& Endereco() const { return endereco_; }

  std::string IncluiPessoa(const std::string& Token, const std::string& CPF, const std::string& Nome,
                           const std::string& Nascimento);
  // For the 11-digit CPF: characters 1 to 50 the name, 51 to 60 the birth date dd/mm/yyyy; empty when
  // not found.
  std::string PesquisaCPF(const std::string& Token, const std::string& CPF);

  long TempoLimite = kTempoLimitePadrao;  // seconds

 private:
  std::string endereco_;
};

// The proxy of the service at the address of the setting TARVEX_WS_CADPESSOAS.
wsCadPessoasSoap ObtemServicoPessoas();

// The access token of PesquisaCPF (setting TARVEX_TOKEN_PESQUISACPF).
std::string TokenPesquisaCPF();

}  // namespace tarvex::soap
