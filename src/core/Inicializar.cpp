// Start of a request: settings files, addresses, connection data, connection and transaction.
#include <algorithm>
#include <cstdio>

#include "BuildInfo.h"
#include "core/Caminhos.h"
#include "core/TwMain.h"
#include "pages/Rotinas.h"
#include "db/TextoConexao.h"
#include "pages/Criptografa.h"
#include "pages/Fragmentos.h"
#include "platform/Folders.h"
#include "platform/Text.h"

namespace tarvex {
namespace {



std::string VersaoExecutavel() {
  char versao[64];
  std::snprintf(versao, sizeof versao, "%d.%d.%d.%d", platform::build::kVersionMajor,
                platform::build::kVersionMinor, platform::build::kVersionRelease, platform::build::kVersionBuild);
  return std::string(versao) + " - " + platform::build::kBuildDate;
}

constexpr int kDecimaisPadrao = 2;
constexpr std::string_view kTextoOcupado = "O sistema está ocupado; tente novamente em alguns instantes.";
constexpr std::string_view kTextoConexaoPerdida =
    "A conexão com o banco de dados foi perdida; tente novamente em alguns instantes.";
constexpr std::string_view kTextoGravacaoIncerta =
    "A conexão com o banco de dados caiu ao confirmar a gravação: o que foi pedido pode ter sido gravado. Antes de "
    "repetir, confira se está lá (a lista de pedidos, a pesquisa de clientes, o caixa).";

std::string ErroGrande(const std::string& texto) {
  return std::string(pages::kP) + std::string(pages::kFonteVermelha5) + texto;
}

// Values of the vendor's own installation, settings of the environment.
std::string ServidorFabricanteNome() { return platform::Setting("TARVEX_SERVIDOR_HOSPEDADO", "sql.quorin.com.br,1433"); }
std::string ServidorFabricanteIP() { return platform::Setting("TARVEX_SERVIDOR_HOSPEDADO_IP", "203.0.113.10,1433"); }

// How long a request waits for a database lock (the embedded engine's write lock, a SQL Server lock) before it
// answers the busy page.
int EsperaBloqueioSegundos() {
  long long segundos = 0;
  const std::string texto = platform::Setting("TARVEX_ESPERA_BLOQUEIO", "");
  if (!platform::ParseInteger(texto, segundos) || segundos < 0 || segundos > 600) return db::Conexao::kBusyTimeoutSeconds;
  return static_cast<int>(segundos);
}

}  // namespace

std::string CNPJFabricante() { return platform::Setting("TARVEX_CNPJ_FABRICANTE", "11222333000181"); }

std::string TwMain::NomeExecutavel() const { return instalacao_.executavel.filename().string(); }

void TwMain::Inicializar() {
  // The program's own values, known before any file is read.
  VersaoPrograma = VersaoExecutavel();
  AtributoDica = "alt=";
  URLFabricante = platform::Setting("TARVEX_URL_FABRICANTE", "https://www.quorin.com.br");
  std::string pastaConexao;
  try {
    pastaConexao = platform::PastaEspecial(platform::kCsidlCommonAppData, false) + "/QUORIN";

    AcaoAtual = "Lendo arquivo tarvex.ini";
    ArquivoIni = platform::IniFile(caminhos::ArquivoIni());
    NomeEmpresa = ArquivoIni.ReadString("Geral", "Empresa", "");
    EmailEmpresa = ArquivoIni.ReadString("Geral", "Email", "");
    LinkLogotipo = ArquivoIni.ReadString("Geral", "LinkLogotipo", "");
    Dominio = ArquivoIni.ReadString("Geral", "Dominio", "");
    PastaCGI = ArquivoIni.ReadString("Geral", "PastaCGI", "cgi-bin");
    BloqueiaVendedor = ArquivoIni.ReadBool("Geral", "BloqueiaVendedor", false);
    CPFCNPJObrigatorio = ArquivoIni.ReadBool("Geral", "CPFCNPJObrigatorio", true);
    Decimais = static_cast<int>(ArquivoIni.ReadInteger("Geral", "Decimais", kDecimaisPadrao));
    if (Decimais < 0 || Decimais > 4) Decimais = kDecimaisPadrao;  // money holds four decimals
    CENSFV = ArquivoIni.ReadBool("Vendas", "CENSFV", false);
    BloqListaVendas1 = ArquivoIni.ReadBool("Vendas", "BloqListaVendas1", false);
    MenuCompleto = ArquivoIni.ReadBool("Geral", "MenuCompleto", false);
    GerarLOG = ArquivoIni.ReadBool("Geral", "GerarLOG", false);
    SSL = ArquivoIni.ReadBool("Geral", "SSL", false);
    std::string linkLojaVirtual = ArquivoIni.ReadString("Geral", "LinkLojaVirtual", "");
    GravaLogExecucao("INICIANDO EXECUÇÃO - Versão " + VersaoPrograma);
    GravaLogExecucao("Lendo arquivo tarvex.ini");

    // The CGI folder on disk; a program run from the maker's own folder serves under /quorin.
    PastaCGIDisco = platform::MapPath(std::string(caminhos::kRaizWeb) + PastaCGI).string();
    std::string pastaExecutavel = platform::LowerCase(instalacao_.executavel.parent_path().string());
    if (pastaExecutavel.find(platform::LowerCase(platform::MapPath(caminhos::kPastaQuorin).string())) != std::string::npos) {
      PastaCGI = "quorin";
      PastaCGIDisco = platform::MapPath("c:\\quorin\\appiis").string();
    }
    // The addresses the pages link to: base, virtual store, script, images and logo.
    URLBase = SSL ? "https://" : "http://";
    URLLojaVirtual = platform::LowerCase(linkLojaVirtual);
    if (!URLLojaVirtual.empty() && URLLojaVirtual.substr(0, 4) != "http") URLLojaVirtual = URLBase + URLLojaVirtual;
    CaminhoScript = "/" + (PastaCGI.empty() ? std::string() : PastaCGI + "/") + NomeExecutavel();
    URLImagens = URLFabricante + "/imagens";
    if (LinkLogotipo == "\\imagens\\tarvex.png") {
      URLLogotipo = URLImagens + "\\tarvex.png";
      if (URLLojaVirtual.empty()) URLLojaVirtual = URLFabricante + "/tarvex";
    } else {
      URLLogotipo = LinkLogotipo;
    }

    AcaoAtual = "Verificando diretórios";
    if (!std::filesystem::is_directory(caminhos::PastaPrograma())) {
      ErroInicializacao = ErroGrande(std::string(pages::kErro) + ": Não foi encontrada a pasta \"" +
                                     std::string(caminhos::kPastaPrograma) + "\".");
      FalhaInicializacao = true;
      AcaoAtual.clear();
      return;
    }
    // The Brazilian formats are fixed in the text routines; only the decimals are a setting.

    // The server and login from the connection file; a file that cannot be read leaves them empty.
    AcaoAtual = "Lendo dados de conexão";
    GravaLogExecucao(AcaoAtual);
    std::string arquivoConexao = pastaConexao + "/quorin.ini";
    GravaLogExecucao("Lendo seção [SQL Server] do arquivo " + arquivoConexao);
    try {
      platform::IniFile quorin(arquivoConexao);
      ServidorBanco = pages::Apara(quorin.ReadString("SQL Server", "Servidor", ""));
      NomeBanco = pages::Apara(quorin.ReadString("SQL Server", "Banco", ""));
      LoginBanco = pages::Apara(quorin.ReadString("SQL Server", "Login", ""));
      SenhaBanco = pages::Apara(quorin.ReadString("SQL Server", "Password", ""));
      ModoVariosBancos = quorin.ReadBool("SQL Server", "VariosBancos", false);
      Criptografado = quorin.ReadBool("SQL Server", "dcc", false);
    } catch (const std::exception& erro) {
      GravaLogExecucao(std::string("ERRO: ") + erro.what());
    }

    if (ServidorBanco.empty()) {
      ErroInicializacao = ErroGrande(std::string(pages::kErro) +
                                     ": Não foi configurado o servidor onde está o banco de dados.");
      FalhaInicializacao = true;
      AcaoAtual.clear();
      return;
    }
    // The connection file may hold its values scrambled.
    if (Criptografado) {
      try {
        std::string chave = pages::ChaveConexao();
        if (!NomeBanco.empty()) NomeBanco = pages::Criptografa(NomeBanco, false, chave);
        ServidorBanco = pages::Criptografa(ServidorBanco, false, chave);
        if (!SenhaBanco.empty()) SenhaBanco = pages::Criptografa(SenhaBanco, false, chave);
        if (!LoginBanco.empty()) LoginBanco = pages::Criptografa(LoginBanco, false, chave);
      } catch (const std::exception& erro) {
        ErroInicializacao = std::string(pages::kErro) +
                            " na leitura dos dados criptografados de acesso ao banco de dados: " + pages::Apara(erro.what());
        GravaLogExecucao(ErroInicializacao);
        GravaErro(ErroInicializacao, false);
        ErroInicializacao = ErroGrande(ErroInicializacao);
        FalhaInicializacao = true;
      }
    }
    if (ServidorHospedado()) ModoVariosBancos = false;

    // A login the connection file lacks comes from tarvex.ini; without one the request asks for it (SEMLOGIN).
    if (LoginBanco.empty() || SenhaBanco.empty()) {
      GravaLogExecucao("Lendo seção [SQL Server] do arquivo " + caminhos::ArquivoIni().string());
      LoginBanco = pages::Apara(ArquivoIni.ReadString("SQL Server", "Usuario", ""));
      SenhaBanco = pages::Apara(ArquivoIni.ReadString("SQL Server", "Senha", ""));
      if (LoginBanco.empty() || SenhaBanco.empty()) {
        ErroInicializacao = "SEMLOGIN";
        FalhaInicializacao = true;
        AcaoAtual.clear();
        return;
      }
    }
    // In multi-database mode the database comes with each request, so the text is built without one even when
    // the connection file names none.
    AcaoAtual = "Montando string de conexão";
    if (ModoVariosBancos) NomeBanco.clear();
    if (!ServidorBanco.empty() && (!NomeBanco.empty() || ModoVariosBancos)) {
      TextoConexao = "Server=" + ServidorBanco;
      if (!NomeBanco.empty()) TextoConexao += ";Database=" + NomeBanco;
      if (!LoginBanco.empty()) TextoConexao += ";User_name=" + LoginBanco;
      if (!SenhaBanco.empty()) TextoConexao += ";Password=\"" + SenhaBanco + "\"";
    }
    if (ModoVariosBancos || FalhaInicializacao) {
      AcaoAtual.clear();
      return;
    }
    // Connect; the maker's own installation is told by its company name and the CNPJ in its database.
    AcaoAtual = "Setando TFDConnection";
    GravaLogExecucao(AcaoAtual);
    Conectar();
    if (Conexao.Connected()) {
      IniciaTransacaoEConfig();
      if (platform::UpperCase(NomeEmpresa.substr(0, 6)) == "QUORIN" &&
          ConfigBanco->ReadString("Geral", "CNPJ", "") == CNPJFabricante()) {
        ModoFabricante = true;
        PastaCGI.clear();
        CaminhoScript = "/" + NomeExecutavel();
      }
    }
  } catch (const std::exception& erro) {
    std::string mensagem = std::string(pages::kErro) + " em TwMain.Inicializar: " + pages::Apara(erro.what());
    if (!Criptografado && !TextoConexao.empty()) mensagem += " - String de conexão: " + db::MascaraSenha(TextoConexao);
    GravaErro(mensagem, false);
    FalhaInicializacao = true;
    ErroInicializacao = "<HTML><BODY>" + ErroGrande(std::string(pages::kErroExecucao)) + std::string(pages::kFimFonte) +
                        std::string(pages::kP) + std::string(pages::kErroRegistrado) + "</BODY></HTML>";
  }
  AcaoAtual.clear();
}

// A writing route holds the write transaction from here to the commit after dispatch; a reading one runs its
// statements outside it, so it never makes writers wait. A transaction that cannot start (the write lock stays
// taken past the busy timeout) fails the start: the request answers the busy page and runs no action.
void TwMain::IniciaTransacaoEConfig() {
  if (!Rota.readOnly) {
    GravaLogExecucao("StartTransaction");
    try {
      TransacaoRequisicao.Inicia();
    } catch (const std::exception& erro) {
      GravaErro(std::string(erro.what()) + " (StartTransaction)", false);
      FalhaOcupado(Conexao.Caida() ? db::Fim::Perdida : db::Fim::Espera);
      return;
    }
  }
  GravaLogExecucao("TZUNINI.Create");
  ConfigBanco = std::make_unique<TZUNINI>(Conexao, MensagemAlerta);
}

std::string_view TwMain::TextoFim(db::Fim fim) {
  switch (fim) {
    case db::Fim::Perdida: return kTextoConexaoPerdida;
    case db::Fim::Incerta: return kTextoGravacaoIncerta;
    default: return kTextoOcupado;
  }
}

void TwMain::FalhaOcupado(db::Fim fim) {
  Ocupado = true;
  FalhaInicializacao = true;
  ErroInicializacao = "<HTML><BODY>" + ErroGrande(std::string(TextoFim(fim))) + std::string(pages::kFimFonte) +
                      "</BODY></HTML>";
}

// Opens the configured engine: a LocalDB server with a database file is the embedded engine on that
// file; every other server goes through ODBC.
void TwMain::AbreConexaoConfigurada() {
  std::string texto = TextoConexao;
  if (platform::LowerCase(ServidorBanco).find("(localdb)") != std::string::npos) {
    GravaLogExecucao("Banco de dados LocalDB: " + NomeBanco);
    std::string stringConexao = ArquivoIni.ReadString("SQL Server", "StringConexao", "");
    if (!stringConexao.empty()) texto = stringConexao;
    std::string arquivo = ArquivoIni.ReadString("SQL Server", "DBFileName", "");
    if (!arquivo.empty() && std::filesystem::is_regular_file(platform::MapPath(arquivo))) {
      GravaLogExecucao("Arquivo MDF: " + arquivo);
      Conexao.OpenSqlite(platform::MapPath(arquivo).string(), EsperaBloqueioSegundos());
      return;
    }
  }
  Conexao.OpenOdbc(db::OdbcConnectionString(texto, platform::Setting("TARVEX_ODBC_DRIVER", "FreeTDS")));
  if (Conexao.GetDialect() == db::Dialect::SqlServer)
    Conexao.UsaTamanhos(db::TamanhosBanco(caminhos::ArquivoTamanhos(ServidorBanco, NomeBanco)));
  if (const std::optional<std::string> aviso = Conexao.SetLockTimeout(EsperaBloqueioSegundos())) GravaErroTexto(*aviso);
}

void TwMain::Conectar() {
  AcaoAtual = "Conectando no servidor" + (Criptografado ? std::string() : " " + ServidorBanco) +
              " - Usuário: " + LoginBanco;
  GravaLogExecucao(AcaoAtual);
  try {
    AbreConexaoConfigurada();
    GravaLogExecucao("Conectado");
  } catch (const std::exception& erro) {
    ErroConexao = pages::Apara(erro.what());
    if (ErroConexao.empty()) ErroConexao = "Falha na conexão com o banco de dados.";
    GravaErro(ErroConexao, false);
    GravaLogExecucao("ERRO: " + ErroConexao);
  }
}

bool TwMain::ServidorHospedado() const {
  return platform::UpperCase(ServidorBanco) == platform::UpperCase(ServidorFabricanteNome()) ||
         ServidorBanco == ServidorFabricanteIP();
}

}  // namespace tarvex
