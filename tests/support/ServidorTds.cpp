// The TDS messages the driver needs to log in and run a batch, written as a server writes them.
#include "support/ServidorTds.h"

#include <arpa/inet.h>
#include <iconv.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <variant>

#include "db/SqliteExtensions.h"
#include "platform/DateTime.h"

namespace tarvex::test {
namespace {

using namespace std::string_literals;

// `texto` converted from the character set `de` to `para`.
std::string Converte(std::string_view texto, const char* de, const char* para) {
  // iconv_open takes the target set first and the source second. A set it does not know comes back
  // as (iconv_t)-1, which is turned into an exception.
  iconv_t cd = iconv_open(para, de);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
  // The output gets four bytes per input byte plus four. For example, 10 input bytes get 44. The
  // conversion is a single iconv call, so any failure, including a result too long for the buffer,
  // throws below.
  std::string entrada(texto), saida(texto.size() * 4 + 4, '\0');
  char* in = entrada.data();
  char* out = saida.data();
  std::size_t resta = entrada.size(), livre = saida.size();
  const std::size_t r = iconv(cd, &in, &resta, &out, &livre);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) throw std::runtime_error("iconv");
  // livre is the part of the buffer iconv left unwritten, so trimming it keeps only the converted
  // bytes. With 44 bytes and 34 free, 10 remain.
  saida.resize(saida.size() - livre);
  return saida;
}
// These handle any Unicode text through iconv, unlike Ucs2 and Ascii below, which only widen or
// narrow single bytes.
std::string Utf16(std::string_view utf8) { return Converte(utf8, "UTF-8", "UTF-16LE"); }
std::string DeUtf16(std::string_view ucs2) { return Converte(ucs2, "UTF-16LE", "UTF-8"); }

// These are compared against the first byte of a packet header. Every reply this file sends
// carries kResposta.
constexpr int kPreLogin = 0x12, kLogin = 0x10, kAtencao = 0x06, kResposta = 0x04;

// A file descriptor closed when it goes.
struct Descritor {
  // -1 means no descriptor, and so does a failed accept, so the destructor closes only a real one.
  int fd = -1;
  ~Descritor() {
    if (fd >= 0) close(fd);
  }
};

// Little-endian and 16 bits only: 0x1234 appends 0x34 then 0x12, and higher bits are dropped.
void U16(std::string& saida, unsigned valor) {
  saida += static_cast<char>(valor & 0xFF);
  saida += static_cast<char>(valor >> 8 & 0xFF);
}
// The low half goes first, which makes all four bytes little-endian.
void U32(std::string& saida, std::uint32_t valor) {
  U16(saida, valor & 0xFFFF);
  U16(saida, valor >> 16);
}
// TDS text: UCS-2, little-endian; the tests' texts are ASCII.
std::string Ucs2(std::string_view texto) {
  std::string saida;
  // Each byte is followed by a zero byte, so "AB" becomes 'A',0,'B',0.
  for (char c : texto) saida += {c, '\0'};
  return saida;
}
std::string Ascii(std::string_view ucs2) {
  std::string saida;
  // Reads whole pairs only, so a trailing odd byte is dropped. A pair with a nonzero high byte
  // becomes '?': 'A',0,0x3A,0x04 gives "A?".
  for (std::size_t i = 0; i + 1 < ucs2.size(); i += 2) saida += ucs2[i + 1] == 0 ? ucs2[i] : '?';
  return saida;
}
// The ASCII of a request whose text may begin at an odd byte (a prepared statement's, after its parameters' headers):
// read at the alignment that finds more of it.
std::string AsciiAlinhado(std::string_view dados) {
  // Readability is the count of printable characters in each reading. On a tie the even reading is
  // kept.
  const std::string par = Ascii(dados), impar = Ascii(dados.substr(std::min<std::size_t>(1, dados.size())));
  const auto legiveis = [](const std::string& texto) {
    return std::count_if(texto.begin(), texto.end(), [](unsigned char c) { return std::isprint(c) != 0; });
  };
  return legiveis(impar) > legiveis(par) ? impar : par;
}
// The single length byte counts characters, not bytes: "ZUN" is 3 followed by six bytes.
std::string BVarchar(std::string_view texto) { return static_cast<char>(texto.size()) + Ucs2(texto); }
// A token with a 16-bit length before its data.
std::string Token(unsigned char tipo, const std::string& dados) {
  // One type byte, a 16-bit little-endian length, then the data. Five bytes of data make an 8-byte
  // token.
  std::string saida(1, static_cast<char>(tipo));
  U16(saida, static_cast<unsigned>(dados.size()));
  return saida + dados;
}
// Always 13 bytes: the marker, the status, the fixed field, the row count, then four zero bytes.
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
  // The lengths are given explicitly because both pieces hold zero bytes, which would end a plain
  // C string.
  return std::string("\x00\x00\x10\x00\x06\x01\x00\x16\x00\x01\x04\x00\x17\x00\x01\xFF", 16) +
         std::string("\x0B\x00\x0C\x38\x00\x00\x02\x00", 8);
}
// The database, collation and packet size, then the login's acknowledgement (TDS 7.4).
std::string RespostaLogin() {
  // The "s" literals keep their embedded zero bytes, which a char pointer would cut at the first
  // zero.
  const std::string ack = "\x01\x74\x00\x00\x04"s + BVarchar("Microsoft SQL Server") + "\x0B\x00\x0C\x38"s;
  // Three environment-change tokens, the acknowledgement, then a closing done. The database named
  // here is the one TextoConexao asks for.
  return Token(0xE3, "\x01"s + BVarchar("ZUN") + BVarchar("master")) + Token(0xE3, "\x07\x05\x09\x04\xD0\x00\x34\x00"s) +
         Token(0xE3, "\x04"s + BVarchar("4096") + BVarchar("4096")) + Token(0xAD, ack) + Done(0, 0);
}
// One row of one unnamed int column.
std::string RespostaInteiro(int valor) {
  // Column metadata announcing one column, the count written as two little-endian bytes.
  std::string colunas = "\x81\x01\x00"s;
  U32(colunas, 0);
  colunas += "\x01\x00\x38"s + BVarchar("");
  std::string linha = "\xD1";
  // A negative value keeps its two's-complement bits through the unsigned cast: -1 is sent as FF
  // FF FF FF.
  U32(linha, static_cast<std::uint32_t>(valor));
  return colunas + linha + Done(0x10, 1);
}
// Rows of nvarchar columns.
std::string RespostaTabela(const std::vector<std::string>& nomes,
                           const std::vector<ServidorTds::Resposta::Linha>& tabela) {
  // Column count, then for each column: user type, flags, type, a maximum of 200 bytes, collation
  // and name.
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
      // The length is in bytes, twice the character count: "abc" sends 6 and six bytes. An absent
      // value sends 0xFFFF and no data.
      U16(saida, valor ? static_cast<unsigned>(valor->size() * 2) : 0xFFFF);
      if (valor) saida += Ucs2(*valor);
    }
  }
  return saida + Done(0x10, static_cast<std::uint32_t>(tabela.size()));
}
// Error number, two fixed bytes, then the message as a 16-bit character count and UCS-2 text. Then
// "teste", an empty name and the value 1, followed by a done with status 0x02.
std::string Recusa(std::uint32_t numero, std::string_view mensagem) {
  std::string erro;
  U32(erro, numero);
  erro += "\x01\x10"s;
  U16(erro, static_cast<unsigned>(mensagem.size()));
  erro += Ucs2(mensagem) + BVarchar("teste") + BVarchar("");
  U32(erro, 1);
  return Token(0xAA, erro) + Done(0x02, 0);
}

// recv may return less than asked, so it loops. A closed connection (0), an error, or the receive
// timeout set in AtendeConexao (-1) ends it with false.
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
    // The length is big-endian in bytes 2 and 3 and includes the 8-byte header. 0x00,0x20 means 32
    // bytes, of which 24 are data.
    const std::size_t tamanho = static_cast<std::size_t>(cabecalho[2] << 8 | cabecalho[3]);
    // A length smaller than the header cannot be read further, so it is treated as the
    // connection's end.
    if (tamanho < sizeof cabecalho) return false;
    std::string pacote(tamanho - sizeof cabecalho, '\0');
    if (!LeTudo(cliente, pacote.data(), pacote.size())) return false;
    // Set from every packet, so the message's type is that of its last packet.
    tipo = cabecalho[0];
    // Bit 0 of the status byte marks the last packet of a message.
    fim = cabecalho[1] & 0x01;
    dados += pacote;
  }
  return true;
}
// Each reply goes as one packet marked last. The 16-bit length means the data must stay under
// 65528 bytes.
void Envia(int cliente, int tipo, const std::string& dados) {
  std::string pacote{static_cast<char>(tipo), '\x01'};
  pacote += static_cast<char>((dados.size() + 8) >> 8);
  pacote += static_cast<char>((dados.size() + 8) & 0xFF);
  // The remaining four header bytes, given with their length because they contain zeros.
  pacote += std::string("\0\0\x01\0", 4) + dados;
  // With MSG_NOSIGNAL, sending to a closed peer fails quietly instead of raising SIGPIPE. The
  // result is not checked.
  send(cliente, pacote.data(), pacote.size(), MSG_NOSIGNAL);
}

// Where a request's data begin: after its headers, whose total length comes first.
std::size_t FimCabecalhos(const std::string& dados) {
  // With fewer than 4 bytes there is no header total, so the data start at the end and read as
  // empty.
  if (dados.size() < 4) return dados.size();
  // Takes the low 16 bits of the 32-bit little-endian total and clamps it to the size. 22,0,0,0
  // means the request starts at byte 22.
  const std::size_t cabecalhos = static_cast<unsigned char>(dados[0]) | static_cast<unsigned char>(dados[1]) << 8;
  return std::min(cabecalhos, dados.size());
}

std::string TextoDoLote(const std::string& dados) {
  return Ascii(std::string_view(dados).substr(FimCabecalhos(dados)));
}
std::string Utf8DoLote(const std::string& dados) {
  return DeUtf16(std::string_view(dados).substr(FimCabecalhos(dados)));
}

// Whether a commit or rollback asks for a new transaction after it: its type, the transaction's name, then the flag.
bool IniciaOutra(const std::string& dados) {
  // After the headers come a 2-byte request kind, a name-length byte, the name in UCS-2, then the
  // flag. With 22 header bytes and an empty name, the flag is at 25.
  const std::size_t nome = FimCabecalhos(dados) + 2;
  if (nome >= dados.size()) return false;
  // The length byte counts characters, hence two bytes each: a 3-character name moves the flag 6
  // bytes on.
  const std::size_t flag = nome + 1 + static_cast<unsigned char>(dados[nome]) * 2u;
  return flag < dados.size() && dados[flag] != 0;
}

// A transaction manager request's kind follows the headers.
std::string PedidoTransacao(const std::string& dados) {
  const std::size_t cabecalhos = FimCabecalhos(dados);
  // The 2-byte kind must fit after the headers. Otherwise the kind is empty, and it matches only
  // responses whose snippet is empty.
  if (cabecalhos + 2 > dados.size()) return {};
  // Only the low byte of the 2-byte kind is looked at.
  switch (static_cast<unsigned char>(dados[cabecalhos])) {
    case 5: return "BEGIN";
    case 7: return "COMMIT";
    case 8: return "ROLLBACK";
    // Other kinds get their number as text, so Escolhida can still match them by snippet.
    default: return "TM " + std::to_string(static_cast<unsigned char>(dados[cabecalhos]));
  }
}


// The request's data, read in order.
class Leitor {
 public:
  explicit Leitor(std::string_view dados) : dados_(dados) {}
  bool Fim() const { return pos_ >= dados_.size(); }
  // Little-endian over `bytes` bytes: 0x34,0x12 with bytes=2 gives 0x1234.
  std::uint64_t Numero(std::size_t bytes) {
    std::uint64_t valor = 0;
    for (std::size_t i = 0; i < bytes; ++i) valor |= std::uint64_t{static_cast<unsigned char>(Byte())} << (8 * i);
    return valor;
  }
  char Byte() {
    // Running past the end throws, and AtendeConexao turns that into an error 50000 reply.
    if (pos_ >= dados_.size()) throw std::runtime_error("RPC truncated");
    return dados_[pos_++];
  }
  std::string_view Bytes(std::size_t n) {
    if (pos_ + n > dados_.size()) throw std::runtime_error("RPC truncated");
    pos_ += n;
    return dados_.substr(pos_ - n, n);
  }
  // A value sent in pieces (PLP); nothing for null.
  std::optional<std::string> Plp() {
    // An 8-byte total of all ones means null; any other total is read but not checked. Chunks,
    // each led by a 4-byte length, follow until a zero length.
    if (Numero(8) == ~std::uint64_t{0}) return std::nullopt;
    std::string valor;
    while (std::uint32_t pedaco = static_cast<std::uint32_t>(Numero(4))) valor += Bytes(pedaco);
    return valor;
  }

 private:
  std::string_view dados_;
  std::size_t pos_ = 0;
};

using Parametro = std::variant<std::monostate, std::int64_t, double, std::string>;

// Days since 0001-01-01.
Date DataDeDias(std::uint64_t dias) { return Date{1, 1, 1}.AddDays(static_cast<int>(dias)); }
// A moment as ISO text, from the seconds of its day.
std::string Momento(const Date& data, std::uint64_t segundos) {
  // Splits the seconds into hours, minutes and seconds with zero milliseconds. For example, 3725
  // gives 01:02:05.
  const auto s = static_cast<int>(segundos);
  return DateTime{data, Time{s / 3600, s / 60 % 60, s % 60, 0}}.ToIso();
}

// One parameter value of an RPC, by its TYPE_INFO; dates and times as ISO text.
Parametro LeParametro(Leitor& l) {
  const auto tipo = static_cast<unsigned char>(l.Byte());
  switch (tipo) {
    case 0x26:  // INTN
    case 0x68: {  // BITN
      // Skips the maximum-length byte. The actual length follows, and 0 means null.
      l.Byte();
      const auto n = static_cast<std::size_t>(static_cast<unsigned char>(l.Byte()));
      if (n == 0) return {};
      std::uint64_t v = l.Numero(n);
      // Sign-extends INTN only, from the top bit of its n bytes: n=2 and 0xFFFE give -2. BITN
      // stays unsigned.
      if (n < 8 && tipo == 0x26 && (v >> (8 * n - 1)) & 1) v |= ~std::uint64_t{0} << (8 * n);
      return static_cast<std::int64_t>(v);
    }
    case 0x6D: {  // FLTN
      l.Byte();
      const auto n = static_cast<std::size_t>(static_cast<unsigned char>(l.Byte()));
      if (n == 0) return {};
      const std::uint64_t bits = l.Numero(n);
      // Four bytes are a float. Any other nonzero length is reinterpreted as the bits of a double.
      if (n == 4) {
        float f;
        const auto b = static_cast<std::uint32_t>(bits);
        std::memcpy(&f, &b, 4);
        return static_cast<double>(f);
      }
      double d;
      std::memcpy(&d, &bits, 8);
      return d;
    }
    case 0x6F: {  // DATETIMEN
      l.Byte();
      const auto n = static_cast<std::size_t>(static_cast<unsigned char>(l.Byte()));
      if (n == 0) return {};
      // Signed days from 1900-01-01, then ticks of 1/300 second, truncated to whole seconds. 900
      // ticks are 3 seconds.
      const auto dias = static_cast<std::int32_t>(l.Numero(4));
      const auto tiques = l.Numero(4);
      return Momento(Date{1900, 1, 1}.AddDays(dias), tiques / 300);
    }
    case 0x28: {  // DATE
      // A zero length byte is null. Otherwise 3 bytes of days since 0001-01-01 follow.
      if (l.Byte() == 0) return {};
      return DataDeDias(l.Numero(3)).ToIso();
    }
    case 0x2A: {  // DATETIME2
      // The length counts the time bytes plus 3 date bytes. The time comes first and is divided by
      // 10 per scale digit to get whole seconds. With scale 7, 36000000000 becomes 3600, which is
      // 01:00:00.
      const int escala = l.Byte();
      const auto n = static_cast<std::size_t>(static_cast<unsigned char>(l.Byte()));
      if (n == 0) return {};
      std::uint64_t t = l.Numero(n - 3);
      for (int i = 0; i < escala; ++i) t /= 10;
      return Momento(DataDeDias(l.Numero(3)), t);
    }
    case 0xA7:  // BIGVARCHAR
    case 0xAF:  // BIGCHAR
    case 0xE7:  // NVARCHAR
    case 0xEF: {  // NCHAR
      // A maximum of 0xFFFF means the value comes in PLP pieces. Otherwise a 2-byte length
      // follows, where 0xFFFF is null.
      const auto maximo = l.Numero(2);
      l.Bytes(5);  // collation
      std::optional<std::string> bruto;
      if (maximo == 0xFFFF) {
        bruto = l.Plp();
      } else if (const auto n = l.Numero(2); n != 0xFFFF) {
        bruto = std::string(l.Bytes(n));
      }
      if (!bruto) return {};
      // The N types are UTF-16. The others are taken as Windows-1252 and converted to UTF-8.
      return tipo == 0xE7 || tipo == 0xEF ? DeUtf16(*bruto) : Converte(*bruto, "WINDOWS-1252", "UTF-8");
    }
    case 0x23:  // TEXT
    case 0x63: {  // NTEXT
      // Skips the 4-byte maximum length and the collation. An actual length of 0xFFFFFFFF is null.
      l.Numero(4);
      l.Bytes(5);  // collation
      const auto n = l.Numero(4);
      if (n == 0xFFFFFFFF) return {};
      const std::string bruto(l.Bytes(n));
      return tipo == 0x63 ? DeUtf16(bruto) : Converte(bruto, "WINDOWS-1252", "UTF-8");
    }
    // Any other type throws, which becomes an error reply, so a call using it is never run.
    default: throw std::runtime_error("RPC parameter type " + std::to_string(tipo));
  }
}

// A prepared statement's RPC (sp_executesql, sp_prepexec, sp_execute, sp_unprepare): its SQL text, empty when it
// carries none, and its parameter values in order.
struct Chamada {
  std::string sql;
  std::vector<Parametro> valores;
};
Chamada LeChamada(const std::string& dados) {
  Leitor l(dados);
  // A second reader peeks at the 4-byte total, so l skips the whole header block, those four bytes
  // included.
  l.Bytes(static_cast<std::size_t>(Leitor(dados).Numero(4)));  // ALL_HEADERS
  // A procedure called by its number (0xFFFF, then the number), or by its name, which the driver never sends.
  const auto nome = l.Numero(2);
  if (nome != 0xFFFF) return {};
  const std::uint64_t procedimento = l.Numero(2);
  l.Numero(2);  // option flags
  std::vector<Parametro> parametros;
  while (!l.Fim()) {
    // The name-length byte counts UCS-2 characters, so the name takes twice that many bytes.
    l.Bytes(static_cast<std::size_t>(static_cast<unsigned char>(l.Byte())) * 2);  // name
    l.Byte();                                                                       // status
    parametros.push_back(LeParametro(l));
  }
  // sp_executesql: text, declarations, values; sp_prepexec: handle, declarations, text, values.
  const std::size_t texto = procedimento == 10 ? 0 : procedimento == 13 ? 2 : std::string::npos;
  Chamada chamada;
  if (texto == std::string::npos || texto >= parametros.size()) return chamada;
  // If the text parameter is not a string, for example null, std::get throws, and the caller's
  // catch reports it.
  chamada.sql = std::get<std::string>(parametros[texto]);
  // The values start after the text and its declarations: at index 2 for procedure 10 (max(0,1)+1)
  // and at index 3 for 13.
  chamada.valores.assign(parametros.begin() + static_cast<std::ptrdiff_t>(std::max<std::size_t>(texto, 1) + 1),
                         parametros.end());
  return chamada;
}

// One result column's metadata and its values, as a server writes them: whole numbers as bigint, other numbers
// as float, days as date, moments as datetime, the rest as nvarchar(max).
enum class TipoColuna { Inteiro, Flutuante, Data, Momento, Texto };
std::string Metadados(TipoColuna tipo, const std::string& nome) {
  std::string m;
  // User type 0, then the flags, the type info and the column name.
  U32(m, 0);
  U16(m, 0x09);  // nullable, updatable unknown
  switch (tipo) {
    case TipoColuna::Inteiro: m += "\x26\x08"s; break;
    case TipoColuna::Flutuante: m += "\x6D\x08"s; break;
    case TipoColuna::Data: m += "\x28"s; break;
    case TipoColuna::Momento: m += "\x6F\x08"s; break;
    // A maximum length of 0xFFFF announces PLP values, which ValorColuna writes as an 8-byte total
    // followed by chunks.
    case TipoColuna::Texto: m += "\xE7\xFF\xFF\x09\x04\xD0\x00\x34"s; break;
  }
  const std::string u = Utf16(nome);
  // The name's length is in UTF-16 code units, so "id" sends 2 then four bytes.
  return m + static_cast<char>(u.size() / 2) + u;
}
// One value of a result row, as the engine gave it.
struct Celula {
  int classe = SQLITE_NULL;
  std::int64_t inteiro = 0;
  double real = 0;
  std::string texto;
};

// Days between two dates through sys_days. The result is negative when `data` comes before
// `origem`.
std::int64_t DiasDesde(const Date& data, const Date& origem) {
  return (data.ToSysDays() - origem.ToSysDays()).count();
}

std::string ValorColuna(TipoColuna tipo, const Celula& c) {
  // Null text is an 8-byte total of all ones, the same value Leitor::Plp reads as null. Other null
  // types send a zero length byte.
  if (c.classe == SQLITE_NULL) return tipo == TipoColuna::Texto ? std::string(8, '\xFF') : "\x00"s;
  std::string v;
  // Writes 64 bits little-endian as two 32-bit halves, low first.
  const auto u64 = [&](std::uint64_t n) {
    U32(v, static_cast<std::uint32_t>(n));
    U32(v, static_cast<std::uint32_t>(n >> 32));
  };
  switch (tipo) {
    case TipoColuna::Inteiro:
      v = "\x08"s;
      u64(static_cast<std::uint64_t>(c.inteiro));
      return v;
    case TipoColuna::Flutuante: {
      std::uint64_t bits;
      std::memcpy(&bits, &c.real, 8);
      v = "\x08"s;
      u64(bits);
      return v;
    }
    case TipoColuna::Data: {
      // TipoDe chose Data only if each non-null value parsed, so the dereference holds. The days
      // go out as 3 little-endian bytes: 0001-01-11 gives 10, sent as 0x0A,0,0.
      const auto dias = static_cast<std::uint32_t>(DiasDesde(*Date::FromIso(c.texto), Date{1, 1, 1}));
      return {'\x03', static_cast<char>(dias & 0xFF), static_cast<char>(dias >> 8 & 0xFF),
              static_cast<char>(dias >> 16 & 0xFF)};
    }
    case TipoColuna::Momento: {
      const DateTime momento = *DateTime::FromIso(c.texto);
      v = "\x08"s;
      U32(v, static_cast<std::uint32_t>(DiasDesde(momento.date, Date{1900, 1, 1})));
      // Ticks are 1/300 second: 01:00:00.500 gives 3600*300 + 150 = 1080150.
      U32(v, static_cast<std::uint32_t>(momento.time.SecondsOfDay() * 300 + momento.time.millisecond * 3 / 10));
      return v;
    }
    case TipoColuna::Texto: {
      const std::string u = Utf16(c.texto);
      // The total length, then one chunk with its own length if the text is non-empty, then a zero
      // terminator. "hi" sends 4, 4, the four bytes, then 0.
      u64(u.size());
      if (!u.empty()) {
        U32(v, static_cast<std::uint32_t>(u.size()));
        v += u;
      }
      U32(v, 0);
      return v;
    }
  }
  return v;
}

// The type a column is sent as: what every value of it is, by its declared type and storage class.
TipoColuna TipoDe(const char* declarado, const std::vector<std::vector<Celula>>& linhas, std::size_t i) {
  // An expression column has no declared type, so `declarado` is null and an empty string is used.
  std::string tipo = declarado ? declarado : "";
  std::transform(tipo.begin(), tipo.end(), tipo.begin(), [](unsigned char c) { return std::tolower(c); });
  bool inteiros = true, numeros = true, datas = true, momentos = true;
  for (const std::vector<Celula>& linha : linhas) {
    const Celula& c = linha[i];
    // Nulls do not count. A column that is all null keeps every flag true and is sent as Inteiro,
    // unless its declared type is a date or time.
    if (c.classe == SQLITE_NULL) continue;
    inteiros = inteiros && c.classe == SQLITE_INTEGER;
    numeros = numeros && (c.classe == SQLITE_INTEGER || c.classe == SQLITE_FLOAT);
    // A date must be exactly 10 characters and parse.
    datas = datas && c.classe == SQLITE_TEXT && c.texto.size() == 10 && Date::FromIso(c.texto);
    momentos = momentos && c.classe == SQLITE_TEXT && DateTime::FromIso(c.texto);
  }
  if (tipo == "date" && datas) return TipoColuna::Data;
  // Any declared type containing "date" or "time", such as "datetime", qualifies if every value
  // parses as a moment.
  if ((tipo.find("date") != std::string::npos || tipo.find("time") != std::string::npos) && momentos)
    return TipoColuna::Momento;
  // Integers are checked before floats, so 1 and 2.5 together give Flutuante.
  if (inteiros) return TipoColuna::Inteiro;
  if (numeros) return TipoColuna::Flutuante;
  return TipoColuna::Texto;
}

}  // namespace

// The database of one connection: statements run on it as the server would.
class ServidorTds::Banco {
 public:
  explicit Banco(const std::filesystem::path& arquivo) {
    // Registered before sqlite3_open, so this connection gets the extensions.
    db::RegisterSqliteExtensionsForNewConnections();
    if (sqlite3_open(arquivo.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("sqlite3_open failed");
    // Waits up to 5 seconds for locks held by other connections to the same file instead of
    // failing with SQLITE_BUSY at once.
    sqlite3_busy_timeout(db_, 5000);
  }
  ~Banco() {
    // Rolls back any open transaction before closing, so a dropped connection leaves nothing half
    // done.
    Desfaz();
    sqlite3_close(db_);
  }
  Banco(const Banco&) = delete;
  Banco& operator=(const Banco&) = delete;

  // SQLite leaves autocommit mode while a transaction is open.
  bool EmTransacao() const { return sqlite3_get_autocommit(db_) == 0; }
  void Desfaz() {
    if (EmTransacao()) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  // A transaction manager request ("BEGIN", "COMMIT", "ROLLBACK") whose data begin at the request's payload.
  std::string Transacao(const std::string& tipo, bool iniciaOutra) {
    if (tipo == "COMMIT" && !EmTransacao())
      return Recusa(3902, "The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.");
    if (tipo == "COMMIT") Executa("COMMIT");
    if (tipo == "ROLLBACK") Desfaz();
    // Starts a transaction only if none is open. BEGIN IMMEDIATE takes the write lock at once. A
    // COMMIT or ROLLBACK that asks for another gets a fresh one here.
    if ((tipo == "BEGIN" || iniciaOutra) && !EmTransacao()) Executa("BEGIN IMMEDIATE");
    return Done(0, 0);
  }
  // Runs `sql` with the values bound to @P1, @P2, ... in order; its rows, or its count of rows changed.
  std::string Comando(const std::string& sql, const std::vector<Parametro>& valores) {
    sqlite3_stmt* stmt = nullptr;
    // Only the first statement of `sql` is prepared, because the tail is not used. A preparation
    // failure is answered as error 102.
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return Recusa(102, sqlite3_errmsg(db_));
    // Finalizes the statement on every return path below.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> dono(stmt, sqlite3_finalize);
    for (std::size_t i = 0; i < valores.size(); ++i) {
      // Values bind by the names @P1, @P2 and so on. A value whose name is missing from the SQL is
      // skipped. A null value binds nothing, which leaves the parameter NULL.
      const int n = sqlite3_bind_parameter_index(stmt, ("@P" + std::to_string(i + 1)).c_str());
      if (n == 0) continue;
      std::visit([&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::int64_t>) sqlite3_bind_int64(stmt, n, v);
        else if constexpr (std::is_same_v<T, double>) sqlite3_bind_double(stmt, n, v);
        else if constexpr (std::is_same_v<T, std::string>)
          sqlite3_bind_text(stmt, n, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
      }, valores[i]);
    }
    const int colunas = sqlite3_column_count(stmt);
    std::vector<std::vector<Celula>> linhas;
    int rc;
    // Every row is buffered first, because TipoDe looks at all of them before any metadata is
    // written.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      std::vector<Celula>& linha = linhas.emplace_back(static_cast<std::size_t>(colunas));
      for (int i = 0; i < colunas; ++i) {
        Celula& c = linha[static_cast<std::size_t>(i)];
        // The type is read before the conversions below, so it reflects the stored class.
        c.classe = sqlite3_column_type(stmt, i);
        c.inteiro = sqlite3_column_int64(stmt, i);
        c.real = sqlite3_column_double(stmt, i);
        const auto* texto = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        // column_bytes is read after column_text, so it counts the UTF-8 bytes. A NULL gives empty
        // text.
        c.texto.assign(texto ? texto : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
      }
    }
    // A constraint failure is reported as 2627 and any other failure as 50000. Rows read before
    // the failure are dropped.
    if (rc != SQLITE_DONE) return Recusa(rc == SQLITE_CONSTRAINT ? 2627 : 50000, sqlite3_errmsg(db_));
    // A statement with no result columns answers with sqlite3_changes as its row count.
    if (colunas == 0) return Done(0x10, static_cast<std::uint32_t>(sqlite3_changes(db_)));
    std::string resposta = "\x81"s;
    U16(resposta, static_cast<unsigned>(colunas));
    std::vector<TipoColuna> tipos;
    for (int i = 0; i < colunas; ++i) {
      tipos.push_back(TipoDe(sqlite3_column_decltype(stmt, i), linhas, static_cast<std::size_t>(i)));
      resposta += Metadados(tipos.back(), sqlite3_column_name(stmt, i));
    }
    for (const std::vector<Celula>& linha : linhas) {
      resposta += "\xD1"s;
      for (std::size_t i = 0; i < linha.size(); ++i) resposta += ValorColuna(tipos[i], linha[i]);
    }
    return resposta + Done(0x10, static_cast<std::uint32_t>(linhas.size()));
  }

 private:
  void Executa(const char* sql) {
    // Throws, and the exception reaches AtendeConexao's catch as error 50000.
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
  }
  sqlite3* db_ = nullptr;
};

// Without a database, answers come only from `respostas`, the lock-timeout handling and plain
// dones.
ServidorTds::ServidorTds(std::optional<int> lockTimeout, std::vector<Resposta> respostas)
    : lockTimeout_(lockTimeout), respostas_(std::move(respostas)) {
  Escuta();
}

// With a database, each connection opens its own Banco on this file.
ServidorTds::ServidorTds(std::filesystem::path banco, std::vector<Resposta> respostas)
    : banco_(std::move(banco)), respostas_(std::move(respostas)) {
  Escuta();
}

void ServidorTds::Escuta() {
  // The zeroed address has port 0, so the system picks a free one, and getsockname reads it back
  // below.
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
  // Started last, after porta_ is set and the socket listens.
  thread_ = std::jthread([this] { Atende(); });
}

ServidorTds::~ServidorTds() {
  // Joins the thread before closing the socket, so Atende never uses a closed descriptor.
  Encerra();
  close(escuta_);
}

std::string ServidorTds::TextoConexao() const {
  // The database named here matches the one RespostaLogin reports.
  return "Server=127.0.0.1," + std::to_string(porta_) + ";Database=ZUN;User_Name=tarvex;Password=segredo";
}

void ServidorTds::Encerra() {
  // Returns at once if the thread has already stopped, so calling this twice is harmless.
  if (!thread_.joinable()) return;
  // A connection still being served ends only when Le fails, on client close or the 30-second
  // timeout. After that, the next accept fails and Atende returns.
  shutdown(escuta_, SHUT_RDWR);  // an accept still waiting returns
  thread_.join();
}

std::filesystem::path ServidorTds::DriverDialetoSqlite(const std::filesystem::path& pasta) {
  // Creates the link only when the path is absent. An existing file there is left as it is.
  const std::filesystem::path driver = pasta / "tds-dialeto-sqlite" / "libtdsodbc.so";
  std::filesystem::create_directories(driver.parent_path());
  if (!std::filesystem::exists(driver))
    std::filesystem::create_symlink("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so", driver);
  return driver;
}

const ServidorTds::Resposta* ServidorTds::Escolhida(const Pedido& pedido, const std::string& dados) {
  // Grows with respostas_. Each count records how many requests matched that response.
  vistas_.resize(respostas_.size());
  for (std::size_t i = 0; i < respostas_.size(); ++i) {
    const Resposta& resposta = respostas_[i];
    // A nonzero ordem matches the n-th counted command. Otherwise a transaction matches its kind
    // exactly, and any other request matches the snippet's UCS-2 bytes anywhere in its raw data.
    const bool escolhida =
        resposta.ordem != 0 ? resposta.ordem == pedido.ordem
        : pedido.tipo == kTransacao ? pedido.texto == resposta.trecho
                                    : dados.find(Ucs2(resposta.trecho)) != std::string::npos;
    // The first match in list order wins. With vez=2, the first matching request falls through and
    // the second is answered. Counts then pass 2, so that response never fires again.
    if (escolhida && (resposta.vez == 0 || ++vistas_[i] == resposta.vez)) return &resposta;
  }
  return nullptr;
}

std::string ServidorTds::Responde(Pedido& pedido, const std::string& dados, Banco* banco, bool& corta) {
  // An attention request gets a done with status 0x20 and nothing else.
  if (pedido.tipo == kAtencao) return Done(0x20, 0);
  std::optional<Chamada> chamada;
  if (banco && pedido.tipo != kTransacao) {
    // Batch text is decoded from UTF-16 to UTF-8, and RPCs are parsed. Their SQL replaces the
    // ASCII text already recorded.
    chamada = pedido.tipo == kLote ? Chamada{Utf8DoLote(dados), {}} : LeChamada(dados);
    pedido.texto = chamada->sql;
    // The SQLite settings the program sends on connecting are no statement of SQL Server's.
    if (!chamada->sql.empty() && chamada->sql.rfind("PRAGMA", 0) != 0) pedido.ordem = ++comandos_;
  }
  const Resposta* resposta = Escolhida(pedido, dados);
  // Records the chosen response as its number in text form or as its snippet.
  if (resposta) pedido.trecho = resposta->ordem ? std::to_string(resposta->ordem) : resposta->trecho;
  if (resposta && resposta->corta) {
    corta = true;
    // The transaction kind still acts on the database, without starting another. The empty reply
    // then makes AtendeConexao drop the connection.
    if (banco && pedido.tipo == kTransacao) banco->Transacao(pedido.texto, false);
    return {};
  }
  if (resposta && resposta->erro != 0) {
    // Error 1205 also rolls back the database's open transaction before the error is sent.
    if (banco && resposta->erro == 1205) banco->Desfaz();
    return Recusa(static_cast<std::uint32_t>(resposta->erro), resposta->mensagem);
  }
  if (resposta && !resposta->colunas.empty()) return RespostaTabela(resposta->colunas, resposta->tabela);
  if (resposta) return Done(0x10, static_cast<std::uint32_t>(resposta->linhas));
  if (banco) {
    if (pedido.tipo == kTransacao) return banco->Transacao(pedido.texto, IniciaOutra(dados));
    if (pedido.ordem == 0) return Done(0, 0);
    return banco->Comando(chamada->sql, chamada->valores);
  }
  if (pedido.tipo == kTransacao) return Done(0, 0);
  // Without a database, an RPC that matched no response is refused with 1222.
  if (pedido.tipo != kLote) return Recusa(1222, kMensagem1222);
  const std::size_t definicao = pedido.texto.find("SET LOCK_TIMEOUT ");
  // Reads the number after the 17-character prefix: "SET LOCK_TIMEOUT 5000" gives 5000. A
  // non-number makes stoi throw, which becomes an error reply.
  if (definicao != std::string::npos) ultimoLockTimeout_ = std::stoi(pedido.texto.substr(definicao + 17));
  if (pedido.texto.find("SELECT @@LOCK_TIMEOUT") != std::string::npos)
    return RespostaInteiro(lockTimeout_.value_or(ultimoLockTimeout_));
  return Done(0, 0);
}

void ServidorTds::Atende() {
  // Serves connections one after another until accept fails.
  while (AtendeConexao()) {
  }
}

bool ServidorTds::AtendeConexao() {
  // Serves one connection at a time, and the listen backlog is 1.
  Descritor conexao{accept(escuta_, nullptr, nullptr)};
  if (conexao.fd < 0) return false;
  const int cliente = conexao.fd;
  timeval espera{30, 0};  // a driver left waiting gives up rather than the test hanging
  // After 30 idle seconds, recv fails and Le returns false.
  setsockopt(cliente, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);
  std::optional<Banco> banco;
  // A fresh Banco per connection keeps transactions per connection. Its destructor rolls back when
  // the connection ends.
  if (banco_) banco.emplace(*banco_);
  int tipo = 0;
  std::string dados;
  while (Le(cliente, tipo, dados)) {
    if (tipo == kPreLogin) {
      // Keeps the raw prelogin data for tests to inspect.
      preLogin = dados;
      Envia(cliente, kResposta, RespostaPreLogin());
    } else if (tipo == kLogin) {
      Envia(cliente, kResposta, RespostaLogin());
    } else {
      // Each request is recorded before it is answered, with text read according to its type.
      // Responde fills in the chosen snippet.
      pedidos.push_back({tipo,
                         tipo == kLote         ? TextoDoLote(dados)
                         : tipo == kTransacao ? PedidoTransacao(dados)
                                              : AsciiAlinhado(dados),
                         {}});
      bool corta = false;
      std::string resposta;
      try {
        resposta = Responde(pedidos.back(), dados, banco ? &*banco : nullptr, corta);
      } catch (const std::exception& erro) {
        // Any parse or execution exception becomes an error 50000 reply, and the connection keeps
        // going.
        resposta = Recusa(50000, std::string("stand-in server: ") + erro.what());
      }
      // Returning closes the descriptor and destroys the Banco, which rolls back. The loop then
      // accepts the next connection.
      if (corta) return true;
      Envia(cliente, kResposta, resposta);
    }
  }
  // The client closed the connection or timed out, so the server goes back to accepting.
  return true;
}

}  // namespace tarvex::test
