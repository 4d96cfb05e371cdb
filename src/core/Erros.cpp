// Error reporting and logs: the trace log, the error text file, the HTML error report, temporary folders.
#include <algorithm>

#include "core/Caminhos.h"
#include "core/Sigilo.h"
#include "core/TwMain.h"
#include "pages/Rotinas.h"
#include "platform/Text.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "platform/LogFile.h"

namespace tarvex {
namespace {

std::string Agora() { return DateTime::Now().ToBrazilian(); }


// The messages users meet most, said so that they can act on them.
std::string MensagemAmigavel(const std::string& mensagem) {
  constexpr std::string_view kFloat = "is not a valid floating point value";
  constexpr std::string_view kData = "is not a valid date";
  if (auto posicao = mensagem.find(kFloat); posicao != std::string::npos)
    return "O valor digitado " + mensagem.substr(0, posicao) +
           " é inválido.<BR>Este sistema não aceita pontos em valores, use somente uma vírgula nos decimais.";
  if (auto posicao = mensagem.find(kData); posicao != std::string::npos)
    return "A data digitada " + mensagem.substr(0, posicao) +
           " é inválida.<BR>A data deve ser digitada no formato DD/MM/AAAA (DD=Dia, MM=Mes, AAAA=Ano), de "
           "01/01/1753 a 31/12/9999.";
  if (platform::LowerCase(mensagem).find("field") != std::string::npos && mensagem.find("not found") != std::string::npos)
    return "A estrutura atual do banco de dados não contém um campo solicitado pelo sistema (" + mensagem + ").";
  return mensagem;
}


// The error text file keeps its newest lines.
platform::AppendOptions OpcoesErrosTexto() {
  platform::AppendOptions opcoes;
  opcoes.maxLines = caminhos::kLimiteErrosTexto;
  return opcoes;
}

}  // namespace

void TwMain::GravaLogExecucao(const std::string& texto) {
  if (!GerarLOG) return;
  ListaLOGExecucao.push_back(Agora() + " - " + texto);
  SalvaLogExecucao();
}

// Appends the pending trace lines, without the session token and the page's secrets; the first save of a request
// separates it from the one before.
void TwMain::SalvaLogExecucao() {
  if (ListaLOGExecucao.empty()) return;
  for (std::string& linha : ListaLOGExecucao) linha = SemSegredos(std::move(linha));
  try {
    auto arquivo = caminhos::LogExecucao();
    std::filesystem::create_directories(arquivo.parent_path());
    platform::AppendOptions opcoes;
    opcoes.emptyAtLines = caminhos::kLimiteLogExecucao;
    if (!LogSeparado) opcoes.prefixIfNotEmpty = {""};
    platform::AppendLines(arquivo, ListaLOGExecucao, opcoes);
    LogSeparado = true;
    ListaLOGExecucao.clear();
  } catch (const std::exception&) {
    // A trace that cannot be written must not stop the request.
  }
}

void TwMain::GravaErroTexto(const std::string& texto) {
  try {
    platform::AppendLines(caminhos::ErrosTexto(), {Agora() + " - " + texto}, OpcoesErrosTexto());
  } catch (const std::exception& erro) {
    GravaLogExecucao("Arquivo de erros não gravado: " + std::string(erro.what()) + " - " + texto);
  }
}

void TwMain::GravaLinhaLog(const std::filesystem::path& arquivo, const std::string& linha) {
  try {
    std::filesystem::create_directories(arquivo.parent_path());
    platform::AppendLines(arquivo, {DateTime::Now().ToBrazilian() + " - " + linha});
  } catch (const std::exception& erro) {
    GravaErroTexto("Log " + arquivo.string() + " não gravado: " + erro.what());
  }
}

void TwMain::GravaErro(const std::string& msgErro, bool exibeErro, bool desfazTransacao) {
  auto textoPagina = [&](const std::string& mensagem, const std::string& complemento) {
    return std::string(pages::kFonteVermelha5) + std::string(pages::kErroExecucao) +
           std::string(pages::kFimFonte) + std::string(pages::kBR) + std::string(pages::kFonte2) +
           "Mensagem de erro: " + mensagem + complemento + std::string(pages::kVoltar);
  };
  // A visitor without a session never reads the engine's text or the connection data.
  const bool anonimo = LkUsuario.empty();
  const std::string mensagemPagina = anonimo ? std::string(pages::kErroRegistrado) : pages::EscapaHTML(msgErro);
  // The page's text first, so that the page shows the error even when the files below fail.
  if (exibeErro) TextoErroPagina = textoPagina(mensagemPagina, "");
  try {
    platform::AppendOptions opcoes = OpcoesErrosTexto();
    opcoes.headerIfNew = {
        Agora() + " - Erros no módulo TARVEX",
        "Empresa: " + NomeEmpresa + " - Email: " + EmailEmpresa,
        "Servidor do banco de dados: " + (Criptografado ? std::string("Dados de conexão criptografados.") : ServidorBanco),
        "Versão deste módulo: " + VersaoPrograma};
    std::vector<std::string> linhas = {"", Agora() + " - " + msgErro};
    if (!AcaoAtual.empty()) linhas.push_back(AcaoAtual);
    if (!NomeUsuario.empty()) linhas.push_back("Usuário: " + NomeUsuario);
    std::filesystem::create_directories(caminhos::ErrosTexto().parent_path());
    platform::AppendLines(caminhos::ErrosTexto(), linhas, opcoes);
  } catch (const std::exception&) {
    // The error text file is best effort; the report below still runs.
  }
  // A connection failure is written to the text file only.
  if (!ErroConexao.empty()) return;
  RelatorioErro.clear();
  try {
    if (exibeErro)
      TextoErroPagina = textoPagina(anonimo ? mensagemPagina : MensagemAmigavel(mensagemPagina), ComplementoPagina());
    // The HTML report: who, where and what, then the work queries' statements and the posted fields.
    RelatorioErro = std::string(pages::kFonte2) + Agora() + "<BR>Erro no TARVEX." + "<P>Empresa: " +
                    pages::EscapaHTML(NomeEmpresa) + "<BR>E-mail: " + pages::EscapaHTML(EmailEmpresa) +
                    "<P>Usuário: " + pages::EscapaHTML(NomeUsuario) + " - IP: " + pages::EscapaHTML(IPCliente) +
                    " - URL: " + pages::EscapaHTML(URLScript + Request.pathInfo) + "<BR>Navegador: " +
                    pages::EscapaHTML(AgenteUsuario) + "<BR>Versão deste módulo: " + VersaoPrograma + "<BR>" +
                    "Origem: " + pages::EscapaHTML(Request.referer) + "<P><B>Mensagem de erro: " +
                    pages::EscapaHTML(msgErro) + "</B>";
    if (!AcaoAtual.empty()) RelatorioErro += "<BR>Ação: " + pages::EscapaHTML(AcaoAtual);
    for (db::Query* query : {&qryTmp, &qryTmp2, &qryTmp3, &qryTmp4, &qryTmp5}) DescreveQuery(*query);
    if (desfazTransacao && TransacaoRequisicao.Aberta()) {
      TransacaoRequisicao.Rollback();
      HistoricoPendente.reset();  // its line told of the work just undone
    }
    // The posted fields, without the session token and the password.
    if (CamposEnviados.Count() > 1) {
      RelatorioErro += "<P>Campos do browser:";
      for (const auto& campo : CamposEnviados.Items()) {
        if (web::EqualsNoCase(campo.name, "VALIDADOR") || web::EqualsNoCase(campo.name, "SAZUN")) continue;
        RelatorioErro += "<BR>" + pages::EscapaHTML(campo.name) + "=" + pages::EscapaHTML(ValorParaLog(campo));
      }
    }
    if (ModoFabricante) ListaLOGExecucao.insert(ListaLOGExecucao.end(), {"", "ERRO!!!", RelatorioErro, ""});
    GravaErroHTML();
    ApagaPastasTemp(false);
  } catch (const std::exception& erro) {
    RelatorioErro += "<P>ERRO NA ROTINA DE GRAVAÇÃO DO ERRO - EXCEPTION: " + pages::EscapaHTML(erro.what());
    try {
      GravaErroHTML();
    } catch (const std::exception&) {
      // GravaErro never passes its own failures on.
    }
  }
}

void TwMain::DescreveQuery(db::Query& query) {
  if (query.SQL().empty()) return;
  RelatorioErro += "<P>" + query.Name();
  if (query.Active()) {
    try {
      RelatorioErro += " - Nº de registros: " + std::to_string(query.RecordCount());
    } catch (const std::exception&) {
      // A result that cannot be counted is described without its count.
    }
  }
  RelatorioErro += " - SQL:<BR>" + pages::EscapaHTML(query.SQL());
}

void TwMain::GravaErroHTML() {
  std::filesystem::create_directories(caminhos::ErrosHTML().parent_path());
  platform::AppendOptions opcoes;
  opcoes.emptyAtLines = caminhos::kLimiteErrosHTML + 1;  // emptied when it holds more than the limit
  platform::AppendLines(caminhos::ErrosHTML(), {RelatorioErro, "<P><HR>"}, opcoes);
}

void TwMain::ApagaPastasTemp(bool comAviso) {
  ApagaPastas(std::filesystem::path(PastaCGIDisco) / "temp", comAviso);
  ApagaPastas(caminhos::PastaPrograma() / "temp", comAviso);
}

void TwMain::ApagaPastas(const std::filesystem::path& pasta, bool comAviso) {
  AcaoAtual = "Apagando pastas em " + pasta.string();
  try {
    int tentativas = 0, removidas = 0;
    if (std::filesystem::is_directory(pasta)) {
      for (const auto& entrada : std::filesystem::directory_iterator(pasta)) {
        std::string nome = entrada.path().filename().string();
        if (nome.size() != 30 && nome.rfind("BOLETO", 0) != 0) continue;
        ++tentativas;
        std::error_code erro;
        // Only an empty folder goes; a folder that still holds files stays.
        if (entrada.is_directory(erro) && std::filesystem::remove(entrada.path(), erro) && !erro) ++removidas;
      }
    }
    if (removidas > 0)
      platform::ReplaceFile(pasta / "apagadas.txt", Agora() + " - Nº de pastas apagadas: " + std::to_string(removidas) + "\r\n");
    if (comAviso && tentativas > removidas) {
      if (MensagemAlerta.empty()) MensagemAlerta = "Pastas temporárias que não puderam ser apagadas:";
      MensagemAlerta += " \\n" + pages::DuplicaBarras(pasta.string()) + " - " + std::to_string(tentativas - removidas) + " pastas.";
    }
  } catch (const std::exception& erro) {
    // The page names no folder of the server; the error file does.
    GravaErroTexto("Erro ao tentar apagar arquivos temporários na pasta " + pasta.string() + ": " + erro.what());
    MensagemAlerta +=
        (MensagemAlerta.empty() ? "" : " \\n") + std::string("Erro ao tentar apagar arquivos temporários.");
  }
  AcaoAtual.clear();
}

}  // namespace tarvex
