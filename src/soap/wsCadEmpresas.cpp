// The company registry service: its address, tokens and the two operations.
#include "soap/wsCadEmpresas.h"

#include "platform/Folders.h"

namespace tarvex::soap {
namespace {

constexpr std::string_view kEnderecoPadrao = "http://www.quorin.com.br/ws2/wsCadEmpresas.asmx";

}  // namespace

std::string TokenPesquisaCNPJ() {
  return platform::Setting("TARVEX_TOKEN_PESQUISACNPJ", "C8E2F4A6B1D3E5F7A9C0B2D4E6F8A1C3");
}

std::string TokenIncluiEmpresa() {
  return platform::Setting("TARVEX_TOKEN_INCLUIEMPRESA", "B5D7F9A1C3E5B7D9F2A4C6E8B0D2F4A6");
}

wsCadEmpresasSoap ObtemServicoEmpresas() {
  return wsCadEmpresasSoap(platform::Setting("TARVEX_WS_CADEMPRESAS", kEnderecoPadrao));
}

std::string wsCadEmpresasSoap::IncluiEmpresa(const std::string& Token, const std::string& CNPJ, const Dados& empresa) {
  pugi::xml_document resposta;
  return ChamaOperacao(endereco_, "IncluiEmpresa",
                       {{"Token", Token},
                        {"CNPJ", CNPJ},
                        {"RazaoSocial", empresa.RazaoSocial},
                        {"NomeFantasia", empresa.NomeFantasia},
                        {"Logradouro", empresa.Logradouro},
                        {"Numero", empresa.Numero},
                        {"Complemento", empresa.Complemento},
                        {"Bairro", empresa.Bairro},
                        {"UF", empresa.UF},
                        {"Cidade", empresa.Cidade},
                        {"CEP", empresa.CEP},
                        {"Telefone", empresa.Telefone},
                        {"Email", empresa.Email},
                        {"Situacao", empresa.Situacao},
                        {"InscricaoEstadual", empresa.InscricaoEstadual}},
                       TempoLimite, resposta)
      .text()
      .get();
}

Dados wsCadEmpresasSoap::PesquisaCNPJ(const std::string& TokenPesq, const std::string& CNPJ) {
  pugi::xml_document resposta;
  pugi::xml_node r = ChamaOperacao(endereco_, "PesquisaCNPJ", {{"TokenPesq", TokenPesq}, {"CNPJ", CNPJ}}, TempoLimite, resposta);
  return Dados{TextoFilho(r, "RazaoSocial"), TextoFilho(r, "NomeFantasia"), TextoFilho(r, "Logradouro"),
               TextoFilho(r, "Numero"),      TextoFilho(r, "Complemento"),  TextoFilho(r, "Bairro"),
               TextoFilho(r, "UF"),          TextoFilho(r, "Cidade"),       TextoFilho(r, "CEP"),
               TextoFilho(r, "Telefone"),    TextoFilho(r, "Email"),        TextoFilho(r, "Situacao"),
               TextoFilho(r, "InscricaoEstadual")};
}

}  // namespace tarvex::soap
