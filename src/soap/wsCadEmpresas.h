// Client of the vendor's company registry service: look-up by CNPJ and registration of a company.
#pragma once

#include <string>

#include "soap/Soap.h"

namespace tarvex::soap {

// The service's data record "Dados".
struct Dados {
  std::string RazaoSocial, NomeFantasia, Logradouro, Numero, Complemento, Bairro, UF, Cidade, CEP, Telefone,
      Email, Situacao, InscricaoEstadual;
};

// The remote interface wsCadEmpresasSoap. Each call throws std::runtime_error on any failure.
class wsCadEmpresasSoap {
 public:
  explicit wsCadEmpresasSoap(std::string endereco) : endereco_(std::move(endereco)) {}
  const std::string& Endereco() const { return endereco_; }

  // "1" when the company was stored. The record's fields go in the service's argument order.
  std::string IncluiEmpresa(const std::string& Token, const std::string& CNPJ, const Dados& empresa);
  // The registered data of the 14-digit CNPJ; an empty RazaoSocial means not found.
  Dados PesquisaCNPJ(const std::string& TokenPesq, const std::string& CNPJ);

  long TempoLimite = kTempoLimitePadrao;  // seconds

 private:
  std::string endereco_;
};

// The proxy of the service at the address of the setting TARVEX_WS_CADEMPRESAS.
wsCadEmpresasSoap ObtemServicoEmpresas();

// The access tokens of the operations (settings TARVEX_TOKEN_PESQUISACNPJ and TARVEX_TOKEN_INCLUIEMPRESA).
std::string TokenPesquisaCNPJ();
std::string TokenIncluiEmpresa();

}  // namespace tarvex::soap
