// The person registry service: its address, token and the two operations.
#include "soap/wsCadPessoa.h"

#include "platform/Folders.h"

namespace tarvex::soap {
namespace {

constexpr std::string_view kEnderecoPadrao = "http://www.quorin.com.br/ws2/wsCadPessoas.asmx";

}  // namespace

std::string TokenPesquisaCPF() {
  return platform::Setting("TARVEX_TOKEN_PESQUISACPF", "2D4F6B8C0E1A3C5E7B9D1F3A5C7E9B0D");
}

wsCadPessoasSoap ObtemServicoPessoas() {
  return wsCadPessoasSoap(platform::Setting("TARVEX_WS_CADPESSOAS", kEnderecoPadrao));
}

std::string wsCadPessoasSoap::IncluiPessoa(const std::string& Token, const std::string& CPF, const std::string& Nome,
                                           const std::string& Nascimento) {
  pugi::xml_document resposta;
  return ChamaOperacao(endereco_, "IncluiPessoa",
                       {{"Token", Token}, {"CPF", CPF}, {"Nome", Nome}, {"Nascimento", Nascimento}}, TempoLimite,
                       resposta)
      .text()
      .get();
}

std::string wsCadPessoasSoap::PesquisaCPF(const std::string& Token, const std::string& CPF) {
  pugi::xml_document resposta;
  return ChamaOperacao(endereco_, "PesquisaCPF", {{"Token", Token}, {"CPF", CPF}}, TempoLimite, resposta).text().get();
}

}  // namespace tarvex::soap
