// The help page, the public information and test pages, a file's version numbers and the logo copy.
#include "pages/Ajuda.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "BuildInfo.h"
#include "core/Caminhos.h"
#include "core/TwMain.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "platform/Folders.h"
#include "platform/LogFile.h"

namespace tarvex {
namespace {

namespace fs = std::filesystem;

// --- Version block -----------------------------------------------------------------------------------

constexpr std::uint32_t kAssinaturaVersao = 0xFEEF04BD;
// Must match the literal in the gnu::section attribute below, because InfoVersaoArquivo finds the
// block in the executable's section table by this name.
constexpr char kSecaoVersao[] = ".tarvex_versao";

// The executable's fixed file-version words: signature, layout version, major and minor, release and build.
[[gnu::used, gnu::section(".tarvex_versao")]] const std::uint32_t kBlocoVersao[] = {
    kAssinaturaVersao, 0x00010000,
    static_cast<std::uint32_t>(platform::build::kVersionMajor) << 16 | platform::build::kVersionMinor,
    static_cast<std::uint32_t>(platform::build::kVersionRelease) << 16 | platform::build::kVersionBuild};

// A little-endian unsigned number of `bytes` bytes at `pos`.
std::uint64_t Numero(const std::string& dados, std::size_t pos, int bytes) {
  std::uint64_t valor = 0;
  // Walks from the highest byte down, so bytes 34 12 (hex) with bytes = 2 give 0x1234; nothing
  // checks bounds, so each caller keeps pos + bytes inside dados.
  for (int i = bytes - 1; i >= 0; --i) valor = valor << 8 | static_cast<unsigned char>(dados[pos + static_cast<std::size_t>(i)]);
  return valor;
}

// The content of a named section of a 64-bit little-endian ELF file (at most `limite` bytes), if it has one.
std::optional<std::string> SecaoELF(const fs::path& arquivo, std::string_view nome, std::uint64_t limite) {
  std::ifstream entrada(arquivo, std::ios::binary);
  auto le = [&](std::uint64_t pos, std::uint64_t tamanho) -> std::optional<std::string> {
    std::string dados(static_cast<std::size_t>(tamanho), '\0');
    // Clears a failure left by an earlier read, which would otherwise make this seek and read fail
    // too; a read past the end of the file, or a file that did not open, gives nullopt.
    entrada.clear();
    entrada.seekg(static_cast<std::streamoff>(pos));
    if (!entrada.read(dados.data(), static_cast<std::streamsize>(tamanho))) return std::nullopt;
    return dados;
  };
  // An ELF64 header and each section header entry take 64 bytes; kMaxSecoes and kMaxNomes bound
  // how much the file's own fields can make le allocate.
  constexpr std::uint64_t kCabecalho = 64, kEntrada = 64, kMaxSecoes = 4096, kMaxNomes = 1 << 20;
  auto cabecalho = le(0, kCabecalho);
  // Bytes 0 to 3 are the ELF magic, byte 4 = 2 marks a 64-bit file and byte 5 = 1 marks
  // little-endian data, the layout Numero reads.
  if (!cabecalho || cabecalho->compare(0, 4, "\x7F" "ELF") != 0 || (*cabecalho)[4] != 2 || (*cabecalho)[5] != 1)
    return std::nullopt;
  // From the ELF64 header: the section table's file offset, the size of one entry, the number of
  // entries and the index of the section holding the section names.
  const std::uint64_t inicio = Numero(*cabecalho, 0x28, 8), tamanhoEntrada = Numero(*cabecalho, 0x3A, 2);
  const std::uint64_t quantas = Numero(*cabecalho, 0x3C, 2), indiceNomes = Numero(*cabecalho, 0x3E, 2);
  // Entries shorter than 64 bytes could not hold the fields campo reads at offsets up to 40; an
  // empty table or a names index past its end leaves nothing to look up.
  if (tamanhoEntrada < kEntrada || quantas == 0 || quantas > kMaxSecoes || indiceNomes >= quantas) return std::nullopt;
  auto secoes = le(inicio, quantas * tamanhoEntrada);
  if (!secoes) return std::nullopt;
  // A field of entry secao: offset 0 holds the name's position in the names section, offset 24 the
  // section's file offset and offset 32 its size.
  auto campo = [&](std::uint64_t secao, std::size_t deslocamento, int bytes) {
    return Numero(*secoes, static_cast<std::size_t>(secao * tamanhoEntrada) + deslocamento, bytes);
  };
  const std::uint64_t tamanhoNomes = campo(indiceNomes, 32, 8);
  if (tamanhoNomes > kMaxNomes) return std::nullopt;
  auto nomes = le(campo(indiceNomes, 24, 8), tamanhoNomes);
  if (!nomes) return std::nullopt;
  for (std::uint64_t i = 0; i < quantas; ++i) {
    const std::uint64_t posNome = campo(i, 0, 4);
    // A position at or past the end of the names is skipped, and a name with no terminator inside
    // the names section stops at the string's own terminator; the first section with the name is
    // the one read.
    if (posNome >= nomes->size() || std::string_view(nomes->c_str() + posNome) != nome) continue;
    const std::uint64_t tamanho = campo(i, 32, 8);
    // A section larger than limite ends the search with nullopt rather than being read.
    return tamanho <= limite ? le(campo(i, 24, 8), tamanho) : std::nullopt;
  }
  return std::nullopt;
}

// --- Pages -------------------------------------------------------------------------------------------

constexpr std::string_view kAtalhosMenu[] = {
    "ALT+C - Cadastro de clientes<BR>", "ALT+E - Controle de estoque<BR>", "ALT+V - Vendas<BR>",
    "ALT+A - Atendimento<BR>",          "ALT+F - Financeiro<BR>",          "ALT+O - Fornecedores<BR>",
    "ALT+R - Relatórios<BR>",           "ALT+1 - Ver recados<BR>",         "ALT+2 - Enviar recado<BR>",
    "ALT+3 - Funcionários<BR>",         "ALT+L - Log de acessos<BR>",      "ALT+U - Trocar usuário<BR>",
    "ALT+N - Configuração<BR>",
};

std::string SemEsquema(const std::string& endereco) {
  // Removes only a leading scheme, testing https first; any other address comes back unchanged.
  for (std::string_view esquema : {"https://", "http://"})
    if (endereco.rfind(esquema, 0) == 0) return endereco.substr(esquema.size());
  return endereco;
}

// The file's last change as a local calendar date.
std::optional<Date> DataArquivo(const fs::path& arquivo) {
  std::error_code erro;
  // Uses the error_code overload, so a missing or unreadable file gives nullopt instead of
  // throwing.
  const auto momento = fs::last_write_time(arquivo, erro);
  if (erro) return std::nullopt;
  // file_clock is converted to system_clock so the time can become a time_t for localtime_r, which
  // applies the server's time zone.
  const std::time_t segundos = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(momento)));
  std::tm local{};
  localtime_r(&segundos, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the additions.
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::string Linha(std::string_view texto) { return std::string(pages::kP) + std::string(texto); }

}  // namespace

namespace pages {

std::optional<NumerosVersao> InfoVersaoArquivo(const std::string& arquivo) {
  // 4096 bytes bounds the read; the block is 16 bytes, so a shorter section, or one whose first
  // word is not the signature, gives nullopt.
  const auto bloco = SecaoELF(arquivo, kSecaoVersao, 4096);
  if (!bloco || bloco->size() < sizeof kBlocoVersao || Numero(*bloco, 0, 4) != kAssinaturaVersao) return std::nullopt;
  // Words 2 and 3 each pack two numbers, the high half first: alto = 0x00030002 gives major 3 and
  // minor 2.
  const std::uint64_t alto = Numero(*bloco, 8, 4), baixo = Numero(*bloco, 12, 4);
  return NumerosVersao{static_cast<std::uint16_t>(alto >> 16), static_cast<std::uint16_t>(alto & 0xFFFF),
                       static_cast<std::uint16_t>(baixo >> 16), static_cast<std::uint16_t>(baixo & 0xFFFF)};
}

bool CopiaLogotipo(const std::string& arquivo) {
  const fs::path origem = platform::MapPath(arquivo);
  // A source that is not a regular file, including one that is missing, gives false before any
  // folder is made.
  if (!fs::is_regular_file(origem)) return false;
  const fs::path pasta = platform::MapPath(std::string(caminhos::kRaizWeb) + "imagens\\temp");
  const fs::path copia = pasta / "logozun.jpg";
  try {
    fs::create_directories(pasta);
    // An existing copy is kept as it is and counts as success, so a changed source is not copied
    // again.
    if (fs::exists(copia)) return true;
    std::ifstream entrada(origem, std::ios::binary);
    std::ostringstream conteudo;
    conteudo << entrada.rdbuf();
    // A source that could not be opened or read leaves entrada failed and gives false, with no
    // copy written.
    if (!entrada) return false;
    platform::ReplaceFile(copia, conteudo.str());  // appears whole: a printout never reads half a copy
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace pages

std::string TwMain::VersaoArquivo(const std::string& arquivo) {
  const auto versao = pages::InfoVersaoArquivo(arquivo);
  // A file whose version block cannot be read gives this text instead of numbers.
  if (!versao) return "Erro ao recuperar versão.";
  char texto[32];
  // The build number is left out; three 16-bit values print at most 17 characters
  // (65535.65535.65535), well within the 32-byte buffer.
  std::snprintf(texto, sizeof texto, "%d.%d.%d", versao->major, versao->minor, versao->release);
  return texto;
}

// Keyboard shortcuts and the QR code that opens the system on a phone. No history line is recorded.
void TwMain::wMainactAjudaAction() {
  MontaCabecalho("TARVEX - Ajuda", false, false);
  auto& p = PaginaHTML;
  const std::string fonte(pages::kFonte2);
  p.push_back(fonte + "Bem vindo a ajuda para utilização do módulo TARVEX.");
  p.push_back("<H1><b>Usando o módulo TARVEX com o teclado</b></H1>");
  p.push_back(fonte + "O módulo TARVEX é uma aplicação WEB, ou seja, um programa de computador que funciona "
                      "através de um navegador WEB, igual a um site da Internet. ");
  p.push_back("Para agilizar a utilização do programa, é possível usar o teclado em algumas operações. "
              "As seguintes teclas de atalho estão disponíveis:");
  p.push_back("<P><LI><B>ENTER</B> - Na maioria das telas, a tecla ENTER tem a mesma ação do software ZUN, ou seja, "
              "pula para o próximo campo. Em algumas telas, como seleção de produtos e pesquisa, o ENTER aciona o "
              "botão.");
  p.push_back("<LI><B>ESC ou ALT+S</B> - Aciona sempre o botão \"Menu principal\" em todas as telas onde ele aparece.");
  p.push_back("<LI><B>TAB</B> - Navega entre os botões e componentes da tela.</P>");
  // The shortcut list appears only when the menu is not the complete one, which its heading
  // describes as buttons only.
  if (!MenuCompleto) {
    p.push_back("<P><B>No menu principal (somente com botões):</B></P>");
    p.insert(p.end(), std::begin(kAtalhosMenu), std::end(kAtalhosMenu));
  }
  // The same address is drawn as the QR code and written out escaped beneath it.
  const std::string endereco = URLBase + CaminhoScript;
  p.push_back("<P><BR>Para acessar pelo telefone celular, leia o QRCODE abaixo:</P>");
  p.push_back("<P>" + ImagemQRCode(endereco, "acesso", 100, 100) + "</P>");
  p.push_back("<P>" + pages::EscapaHTML(endereco) + "</P>");
  // The link's target keeps the scheme, while its visible text drops it through SemEsquema.
  p.push_back("<P><BR>Se precisar de ajuda, acesse o site <A HREF=\"" + pages::EscapaAtributo(URLFabricante) +
              "/suporte\"" + AlvoLink + ">" + pages::EscapaHTML(SemEsquema(URLFabricante)) + "/suporte</a></P>");
  FocoDefinido = true;
  BotaoMenuPrincipal(false, false, false, "");
  EnviaPagina();
}

// Public: data for support staff, only for p = "sistema" (exact case). No data of the firm but the server.
void TwMain::wMainactInfoAction() {
  MontaCabecalho("Informações sobre o software TARVEX", false, false);
  auto& p = PaginaHTML;
  const std::string fonte(pages::kFonte2);
  // Any other value ends the page after one line.
  if (CamposEnviados.Value("p") != "sistema") {
    p.push_back(fonte + "<P>Parâmetro inválido.");
    EnviaPagina();
    return;
  }
  p.push_back(fonte + Linha("Data/Hora do servidor: " + DateTime::Now().ToBrazilian()));
  p.push_back(Linha("Versão do software: " + VersaoPrograma));
  // A red line appears only when the executable's date can be read and, written as a Brazilian
  // date, differs from the build date.
  if (auto data = DataArquivo(instalacao_.executavel); data && data->ToBrazilian() != platform::build::kBuildDate) {
    p.push_back(std::string(pages::kCorVermelha) + "<B>");
    p.push_back(Linha("Data do arquivo " + pages::EscapaHTML(NomeExecutavel()) + ": " + data->ToBrazilian() +
                      "</B></FONT>" + fonte));
  }
  // The database server and the program's path are shown to a session of level 3 posted with the request alone.
  const std::string validador = CamposEnviados.Value("VALIDADOR");
  // && stops at the first false test, so Validar is called only when a VALIDADOR was posted.
  const bool administrador = !validador.empty() && Validar(validador).empty() && NivelUsuario >= 3;
  if (administrador)
    p.push_back(Linha("Servidor onde está o banco de dados: " +
                      (Criptografado ? std::string("Dados de conexão criptografados.") : pages::EscapaHTML(ServidorBanco))));
  p.push_back(Linha("Endereço de acesso: " + pages::EscapaHTML(CaminhoScript)));
  if (administrador)
    p.push_back(Linha("Caminho da aplicação no servidor: " + pages::EscapaHTML(instalacao_.executavel.string())));
  p.push_back(Linha("Navegador que efetuou esta consulta: " + pages::EscapaHTML(AgenteUsuario)));
  p.push_back(Linha("IP que efetuou esta consulta: " + pages::EscapaHTML(IPCliente)));
  if (!Request.referer.empty()) p.push_back(Linha("Origem: " + pages::EscapaHTML(Request.referer)));
  // The shifts give whole units, rounded down: 5,500,000,000 free bytes print as 5 GB (5245 mb).
  const std::uintmax_t livre = platform::FreeDiskSpace(caminhos::PastaPrograma());
  p.push_back(Linha("Espaço livre em disco no servidor: " + std::to_string(livre >> 30) + " GB (" +
                    std::to_string(livre >> 20) + " mb)."));
  p.push_back(Linha("Nº de casas decimais no servidor: " + std::to_string(Decimais)));
  EnviaPagina();
}

// Public: proves that the program runs; touches neither the database nor the page header.
void TwMain::wMainactHelloAction() { Response.content = DateTime::Now().ToBrazilian() + " - Hello World"; }

}  // namespace tarvex
