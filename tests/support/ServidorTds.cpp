// The TDS messages the driver needs to log in and run a batch, written as a server writes them.
#include "support/ServidorTds.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace tarvex::test {
namespace {

using namespace std::string_literals;

constexpr int kPreLogin = 0x12, kLogin = 0x10, kAtencao = 0x06, kResposta = 0x04;

// A file descriptor closed when it goes.
struct Descritor {
  int fd = -1;
  ~Descritor() {
    if (fd >= 0) close(fd);
  }
};

void U16(std::string& saida, unsigned valor) {
  saida += static_cast<char>(valor & 0xFF);
  saida += static_cast<char>(valor >> 8 & 0xFF);
}
void U32(std::string& saida, std::uint32_t valor) {
  U16(saida, valor & 0xFFFF);
  U16(saida, valor >> 16);
}
// TDS text: UCS-2, little-endian; the tests' texts are ASCII.
std::string Ucs2(std::string_view texto) {
  std::string saida;
  for (char c : texto) saida += {c, '\0'};
  return saida;
}
std::string Ascii(std::string_view ucs2) {
  std::string saida;
  for (std::size_t i = 0; i + 1 < ucs2.size(); i += 2) saida += ucs2[i + 1] == 0 ? ucs2[i] : '?';
  return saida;
}
// The ASCII of a request whose text may begin at an odd byte (a prepared statement's, after its parameters' headers):
// read at the alignment that finds more of it.
std::string AsciiAlinhado(std::string_view dados) {
  const std::string par = Ascii(dados), impar = Ascii(dados.substr(std::min<std::size_t>(1, dados.size())));
  const auto legiveis = [](const std::string& texto) {
    return std::count_if(texto.begin(), texto.end(), [](unsigned char c) { return std::isprint(c) != 0; });
  };
  return legiveis(impar) > legiveis(par) ? impar : par;
}
std::string BVarchar(std::string_view texto) { return static_cast<char>(texto.size()) + Ucs2(texto); }
// A token with a 16-bit length before its data.
std::string Token(unsigned char tipo, const std::string& dados) {
  std::string saida(1, static_cast<char>(tipo));
  U16(saida, static_cast<unsigned>(dados.size()));
  return saida + dados;
}
std::string Done(unsigned status, std::uint32_t linhas) {
  std::string saida = "\xFD";
  U16(saida, status);
  U16(saida, 0xC1);
  U32(saida, linhas);
  U32(saida, 0);
  return saida;
}

// Version, no encryption, one active result set.
std::string RespostaPreLogin() {
  return std::string("\x00\x00\x10\x00\x06\x01\x00\x16\x00\x01\x04\x00\x17\x00\x01\xFF", 16) +
         std::string("\x0B\x00\x0C\x38\x00\x00\x02\x00", 8);
}
// The database, collation and packet size, then the login's acknowledgement (TDS 7.4).
std::string RespostaLogin() {
  const std::string ack = "\x01\x74\x00\x00\x04"s + BVarchar("Microsoft SQL Server") + "\x0B\x00\x0C\x38"s;
  return Token(0xE3, "\x01"s + BVarchar("ZUN") + BVarchar("master")) + Token(0xE3, "\x07\x05\x09\x04\xD0\x00\x34\x00"s) +
         Token(0xE3, "\x04"s + BVarchar("4096") + BVarchar("4096")) + Token(0xAD, ack) + Done(0, 0);
}
// One row of one unnamed int column.
std::string RespostaInteiro(int valor) {
  std::string colunas = "\x81\x01\x00"s;
  U32(colunas, 0);
  colunas += "\x01\x00\x38"s + BVarchar("");
  std::string linha = "\xD1";
  U32(linha, static_cast<std::uint32_t>(valor));
  return colunas + linha + Done(0x10, 1);
}
// Rows of nvarchar columns.
std::string RespostaTabela(const std::vector<std::string>& nomes,
                           const std::vector<ServidorTds::Resposta::Linha>& tabela) {
  std::string saida = "\x81"s;
  U16(saida, static_cast<unsigned>(nomes.size()));
  for (const std::string& nome : nomes) {
    U32(saida, 0);
    saida += "\x01\x00\xE7"s;  // nullable
    U16(saida, 200);
    saida += "\x09\x04\xD0\x00\x34"s + BVarchar(nome);
  }
  for (const ServidorTds::Resposta::Linha& linha : tabela) {
    saida += "\xD1";
    for (const std::optional<std::string>& valor : linha) {
      U16(saida, valor ? static_cast<unsigned>(valor->size() * 2) : 0xFFFF);
      if (valor) saida += Ucs2(*valor);
    }
  }
  return saida + Done(0x10, static_cast<std::uint32_t>(tabela.size()));
}
std::string Recusa(std::uint32_t numero, std::string_view mensagem) {
  std::string erro;
  U32(erro, numero);
  erro += "\x01\x10"s;
  U16(erro, static_cast<unsigned>(mensagem.size()));
  erro += Ucs2(mensagem) + BVarchar("teste") + BVarchar("");
  U32(erro, 1);
  return Token(0xAA, erro) + Done(0x02, 0);
}

bool LeTudo(int cliente, void* destino, std::size_t tamanho) {
  auto* bytes = static_cast<char*>(destino);
  while (tamanho > 0) {
    const ssize_t lidos = recv(cliente, bytes, tamanho, 0);
    if (lidos <= 0) return false;
    bytes += lidos;
    tamanho -= static_cast<std::size_t>(lidos);
  }
  return true;
}
// One message: its packets' data up to the one that ends it. False when the connection ended.
bool Le(int cliente, int& tipo, std::string& dados) {
  dados.clear();
  for (bool fim = false; !fim;) {
    unsigned char cabecalho[8];
    if (!LeTudo(cliente, cabecalho, sizeof cabecalho)) return false;
    const std::size_t tamanho = static_cast<std::size_t>(cabecalho[2] << 8 | cabecalho[3]);
    if (tamanho < sizeof cabecalho) return false;
    std::string pacote(tamanho - sizeof cabecalho, '\0');
    if (!LeTudo(cliente, pacote.data(), pacote.size())) return false;
    tipo = cabecalho[0];
    fim = cabecalho[1] & 0x01;
    dados += pacote;
  }
  return true;
}
void Envia(int cliente, int tipo, const std::string& dados) {
  std::string pacote{static_cast<char>(tipo), '\x01'};
  pacote += static_cast<char>((dados.size() + 8) >> 8);
  pacote += static_cast<char>((dados.size() + 8) & 0xFF);
  pacote += std::string("\0\0\x01\0", 4) + dados;
  send(cliente, pacote.data(), pacote.size(), MSG_NOSIGNAL);
}

// A batch's text follows its headers, whose total length comes first.
std::string TextoDoLote(const std::string& dados) {
  if (dados.size() < 4) return {};
  const std::size_t cabecalhos = static_cast<unsigned char>(dados[0]) | static_cast<unsigned char>(dados[1]) << 8;
  return Ascii(std::string_view(dados).substr(std::min(cabecalhos, dados.size())));
}

// A transaction manager request's kind follows the headers.
std::string PedidoTransacao(const std::string& dados) {
  const std::size_t cabecalhos = dados.size() < 4 ? 0 : static_cast<unsigned char>(dados[0]) | static_cast<unsigned char>(dados[1]) << 8;
  if (cabecalhos + 2 > dados.size()) return {};
  switch (static_cast<unsigned char>(dados[cabecalhos])) {
    case 5: return "BEGIN";
    case 7: return "COMMIT";
    case 8: return "ROLLBACK";
    default: return "TM " + std::to_string(static_cast<unsigned char>(dados[cabecalhos]));
  }
}

}  // namespace

ServidorTds::ServidorTds(std::optional<int> lockTimeout, std::vector<Resposta> respostas)
    : lockTimeout_(lockTimeout), respostas_(std::move(respostas)) {
  escuta_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t tamanho = sizeof endereco;
  if (escuta_ < 0 || bind(escuta_, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 ||
      listen(escuta_, 1) != 0 || getsockname(escuta_, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0) {
    if (escuta_ >= 0) close(escuta_);
    throw std::runtime_error("no listening socket");
  }
  porta_ = ntohs(endereco.sin_port);
  thread_ = std::jthread([this] { Atende(); });
}

ServidorTds::~ServidorTds() {
  Encerra();
  close(escuta_);
}

std::string ServidorTds::TextoConexao() const {
  return "Server=127.0.0.1," + std::to_string(porta_) + ";Database=ZUN;User_Name=tarvex;Password=segredo";
}

void ServidorTds::Encerra() {
  if (!thread_.joinable()) return;
  shutdown(escuta_, SHUT_RDWR);  // an accept still waiting returns
  thread_.join();
}

std::string ServidorTds::Responde(Pedido& pedido, const std::string& dados) {
  if (pedido.tipo == kAtencao) return Done(0x20, 0);
  if (pedido.tipo == kTransacao) return Done(0, 0);
  for (const Resposta& resposta : respostas_) {
    if (dados.find(Ucs2(resposta.trecho)) == std::string::npos) continue;
    pedido.trecho = resposta.trecho;
    if (resposta.erro != 0) return Recusa(static_cast<std::uint32_t>(resposta.erro), resposta.mensagem);
    if (!resposta.colunas.empty()) return RespostaTabela(resposta.colunas, resposta.tabela);
    return Done(0x10, static_cast<std::uint32_t>(resposta.linhas));
  }
  if (pedido.tipo != kLote) return Recusa(1222, "Lock request time out period exceeded.");
  const std::size_t definicao = pedido.texto.find("SET LOCK_TIMEOUT ");
  if (definicao != std::string::npos) ultimoLockTimeout_ = std::stoi(pedido.texto.substr(definicao + 17));
  if (pedido.texto.find("SELECT @@LOCK_TIMEOUT") != std::string::npos)
    return RespostaInteiro(lockTimeout_.value_or(ultimoLockTimeout_));
  return Done(0, 0);
}

void ServidorTds::Atende() {
  while (AtendeConexao()) {
  }
}

bool ServidorTds::AtendeConexao() {
  Descritor cliente{accept(escuta_, nullptr, nullptr)};
  if (cliente.fd < 0) return false;
  timeval espera{30, 0};  // a driver left waiting gives up rather than the test hanging
  setsockopt(cliente.fd, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);
  int tipo = 0;
  std::string dados;
  while (Le(cliente.fd, tipo, dados)) {
    if (tipo == kPreLogin) {
      preLogin = dados;
      Envia(cliente.fd, kResposta, RespostaPreLogin());
    } else if (tipo == kLogin) {
      Envia(cliente.fd, kResposta, RespostaLogin());
    } else {
      pedidos.push_back({tipo,
                         tipo == kLote         ? TextoDoLote(dados)
                         : tipo == kTransacao ? PedidoTransacao(dados)
                                              : AsciiAlinhado(dados),
                         {}});
      Envia(cliente.fd, kResposta, Responde(pedidos.back(), dados));
    }
  }
  return true;
}

}  // namespace tarvex::test
