// The named states of a card-payment attempt and the moves between them.
#include "sales/EstadoCartao.h"

#include <array>
#include <utility>

namespace tarvex::cartao {
namespace {

constexpr std::array<std::pair<Estado, std::string_view>, 10> kNomes = {{{Estado::Autorizando, "Autorizando"},
                                                                        {Estado::Aprovado, "Aprovado"},
                                                                        {Estado::Vinculado, "Vinculado"},
                                                                        {Estado::Cancelando, "Cancelando"},
                                                                        {Estado::Cancelado, "Cancelado"},
                                                                        {Estado::NaoCancelado, "NaoCancelado"},
                                                                        {Estado::Recusado, "Recusado"},
                                                                        {Estado::SemRetorno, "SemRetorno"},
                                                                        {Estado::AConferir, "AConferir"},
                                                                        {Estado::SemArquivo, "SemArquivo"}}};

}  // namespace

std::string_view NomeEstado(Estado estado) {
  for (const auto& [valor, nome] : kNomes)
    if (valor == estado) return nome;
  return {};
}

std::optional<Estado> EstadoDeNome(std::string_view nome) {
  for (const auto& [valor, texto] : kNomes)
    if (texto == nome) return valor;
  return std::nullopt;
}

std::vector<Mudanca> TomadasParaCancelar(Pedinte pedinte) {
  switch (pedinte) {
    case Pedinte::Venda: return {{{Estado::Aprovado}, Estado::Cancelando}};
    case Pedinte::Conciliacao: return {{{Estado::Autorizando, Estado::Aprovado}, Estado::Cancelando, true}};
    case Pedinte::PaginaPedido: return {{{Estado::Vinculado}, Estado::Cancelando}};
    case Pedinte::Pagina:
      // An approved payment belongs to the sale recording it until that sale is gone; an authorisation still
      // awaited is taken, and its sale then waits for the cancel's answer. A payment whose order was deleted
      // without its cancel is still Vinculado: taken only while no order holds it, which a sale may have just
      // recorded.
      return {{{Estado::Autorizando, Estado::NaoCancelado, Estado::SemRetorno, Estado::Recusado}, Estado::Cancelando},
              {.de = {Estado::Vinculado}, .para = Estado::Cancelando, .semPedido = true},
              {.de = {Estado::Aprovado}, .para = Estado::Cancelando, .abandonada = true}};
  }
  return {};
}

Mudanca MudancaDaResposta(RespostaCancelamento resposta) {
  return {{Estado::Cancelando}, resposta == RespostaCancelamento::Aceito ? Estado::Cancelado : Estado::AConferir};
}

}  // namespace tarvex::cartao
