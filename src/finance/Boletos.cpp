// Bank slips of open instalments: the beneficiary from the bank row, the bank's slip numbering, the slip's PDF in
// the slips folder with the document number taken from the bank, and the cleaning of old slips.
#include "finance/Boletos.h"

#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <system_error>

#include "core/Caminhos.h"
#include "core/TwMain.h"
#include "db/Dialeto.h"
#include "finance/boleto/Boleto.h"
#include "finance/boleto/BoletoPdf.h"
#include "pages/Rotinas.h"
#include "platform/Aleatorio.h"
#include "platform/Folders.h"
#include "platform/Text.h"

namespace tarvex {
namespace {

using boleto::kBradesco;
using boleto::kCaixa;
using boleto::kItau;
using boleto::kSantander;
using boleto::kSicoob;
using boleto::kSicredi;

// The length of a slip file name's random hex part. NomeAnexoBoleto relies on it to cut that part
// off again.
constexpr int kDigitosAleatorios = 16;
constexpr auto kIdadeBoletoApagado = std::chrono::minutes(15);  // a slip lives long enough for its browser to read it

// Every text read from a row is trimmed.
std::string Campo(const db::Query& q, const char* coluna) { return pages::Apara(q.FieldByName(coluna).AsString()); }

// "Rua X, 10 - Loja 2 - Bairro - Cidade/UF - CEP 00000-000 - Fone ...", from the settings "Geral".
std::string EnderecoEmpresa(TZUNINI& config) {
  // Each part is added only when not empty, with its separator only after an earlier part: with no
  // street and number "10", the result starts "10", without ", ".
  auto ler = [&](const char* chave) { return pages::Apara(config.ReadString("Geral", chave, "")); };
  std::string endereco = ler("Logradouro");
  auto junta = [&](const std::string& separador, const std::string& parte) {
    if (!parte.empty()) endereco += (endereco.empty() ? "" : separador) + parte;
  };
  junta(", ", ler("Numero"));
  junta(" - ", ler("Complemento"));
  junta(" - ", ler("Bairro"));
  const std::string cidade = ler("Cidade"), estado = ler("Estado");
  // With both city and state, "Cidade/UF"; with one missing, just the other.
  junta(" - ", cidade.empty() || estado.empty() ? cidade + estado : cidade + "/" + estado);
  if (!ler("CEP").empty()) junta(" - ", "CEP " + ler("CEP"));
  if (!ler("Telefone").empty()) junta(" - ", "Fone " + ler("Telefone"));
  return endereco;
}

// 11 digits are formatted as a CPF and 14 as a CNPJ. Any other count keeps the trimmed text as
// typed.
std::string FormataDocumento(const std::string& texto) {
  const std::string digitos = pages::SoNumeros(texto);
  if (digitos.size() == 11) return pages::FormataCPF(digitos);
  if (digitos.size() == 14) return pages::FormataCNPJ(digitos);
  return pages::Apara(texto);
}

// The instalment's charge and its payer, from the receivable row joined with its customer and the bank row.
void PreencheTitulo(boleto::Titulo& t, const db::Query& conta, const db::Query& banco, Date hoje) {
  const std::string parcela = Campo(conta, "Parcela");
  // The instalment's number comes first in the message, then each line of the bank's instructions.
  if (!parcela.empty()) t.mensagem.push_back("Parcela " + parcela);
  for (const std::string& linha : pages::DivideLinhas(Campo(banco, "Instrucoes"))) t.mensagem.push_back(linha);
  // Acceptance is "S" only for an "s" or "S" in the bank row; anything else, empty included, gives
  // "N".
  t.aceite = platform::AsciiUpper(Campo(banco, "Aceite")) == "S" ? "S" : "N";
  t.dataProcessamento = hoje;
  t.especieDocumento = Campo(banco, "EspecieDoc");
  t.localPagamento = Campo(banco, "Local");
  t.vencimento = conta.FieldByName("Vencimento").AsDate();
  t.dataDocumento = conta.FieldByName("Data").AsDate();
  t.valor = conta.FieldByName("Divida").AsCurrency();
  boleto::Pagador& p = t.pagador;
  p.nome = Campo(conta, "NomeCliente");
  p.documento = FormataDocumento(Campo(conta, "cgc"));
  p.endereco = Campo(conta, "endereco");
  // The house number is appended after a comma only when present.
  if (!Campo(conta, "endnumero").empty()) p.endereco += ", " + Campo(conta, "endnumero");
  p.bairro = Campo(conta, "bairro");
  p.cidade = Campo(conta, "cidade");
  p.uf = Campo(conta, "estado");
  p.cep = pages::FormataCEP(Campo(conta, "cep"));
}

// A PNG or JPEG named by the bank's three-digit number in the desktop product's logo folder, if there is one.
std::filesystem::path LogoDoBanco(int banco) {
  const std::filesystem::path pasta =
      std::filesystem::path(platform::PastaEspecial(platform::kCsidlCommonAppData, false)) / "QUORIN" / "Boleto" / "Logos";
  // Bank 1 looks for a file named "001". A missing folder ends the loop through the error code,
  // and an empty path means no logo.
  const std::string nome = pages::PreencheZeros(banco, 3);
  std::error_code erro;
  for (const auto& entrada : std::filesystem::directory_iterator(pasta, erro)) {
    const std::string extensao = platform::AsciiLower(entrada.path().extension().string());
    if (entrada.path().stem() == nome && (extensao == ".png" || extensao == ".jpg" || extensao == ".jpeg"))
      return entrada.path();
  }
  return {};
}

db::Query& AbreBanco(db::Query& bancos, std::int64_t lkBanco) {
  // The bank row may be absent; ConfiguraACBrBoleto refuses an empty result.
  bancos.SetSQL("select * from tabbanco where controle=:pBanco");
  bancos.Param("pBanco", lkBanco);
  bancos.Open();
  return bancos;
}

void Apaga(const std::filesystem::path& arquivo) {
  // Errors are ignored, so a file already gone is no failure.
  std::error_code ignorado;
  std::filesystem::remove(arquivo, ignorado);
}

}  // namespace

namespace financeiro {

std::optional<std::string> ProximoNossoNumero(db::Conexao& conexao, std::int64_t banco) {
  // The bank row is locked before its counter is read, so a concurrent slip of the same bank waits
  // and then reads the number written back, rather than taking the same one. No bank row gives
  // nothing.
  db::TravaLinha(conexao, "tabbanco", "inicial", banco);
  db::Query q(conexao, "qryNossoNumero");
  q.SetSQL("select inicial from tabbanco where controle=:pBanco");
  q.Param("pBanco", banco);
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  return Campo(q, "inicial");
}

// Stores the number the bank's next slip takes. GerarBoleto calls it only after the PDF exists.
void GravaProximoNossoNumero(db::Conexao& conexao, std::int64_t banco, const std::string& proximo) {
  db::Query q(conexao, "qryGravaNossoNumero");
  q.SetSQL("update tabbanco set inicial=:pInicial where controle=:pBanco");
  q.Param("pInicial", proximo);
  q.Param("pBanco", banco);
  q.ExecSQL();
}

std::string AjustaTamanho(const std::string& texto, int tamanho, const std::string& preenchimento) {
  // Only the first character of preenchimento pads; an empty one pads with a space.
  return pages::CompletaTexto(texto, tamanho, preenchimento.empty() ? ' ' : preenchimento[0], "E");
}

std::string NomeArquivoBoleto(const std::string& numero) {
  // Only ASCII letters, digits and "-" are kept, so a number cannot add a path separator. "12/34"
  // gives "boleto-1234-<16 hex>.pdf", and an empty number gives "boleto-<16 hex>.pdf".
  std::string seguro;
  for (char c : numero)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') seguro += c;
  return "boleto-" + (seguro.empty() ? "" : seguro + "-") + platform::HexadecimaisAleatorios(kDigitosAleatorios) +
         ".pdf";
}

std::string NomeAnexoBoleto(const std::string& arquivo) {
  // Cuts the last 21 characters and adds ".pdf" again: "boleto-1234-<16 hex>.pdf" becomes
  // "boleto-1234.pdf". A name of 21 characters or fewer becomes ".pdf".
  constexpr std::size_t kParteAleatoria = kDigitosAleatorios + 1 + 4;  // "-" + digits + ".pdf"
  return arquivo.substr(0, arquivo.size() - std::min(arquivo.size(), kParteAleatoria)) + ".pdf";
}

}  // namespace financeiro

// Any exception, from an empty bank result to the layout check, becomes ErroInicializacao and a
// false result; GerarBoleto then returns an empty path.
bool TwMain::ConfiguraACBrBoleto(boleto::Boleto& cobranca, db::Query& bancos) {
  try {
    if (bancos.IsEmpty()) throw std::runtime_error("a parcela não tem uma conta bancária cadastrada para boletos.");
    boleto::Beneficiario& b = cobranca.beneficiario;
    b.banco = bancos.FieldByName("numero").AsInteger();
    b.nomeBanco = Campo(bancos, "Banco");
    b.carteira = Campo(bancos, "Carteira");
    b.agencia = Campo(bancos, "CedenteAgencia");
    b.agenciaDV = Campo(bancos, "CedenteAgenciaDV");
    b.conta = Campo(bancos, "CedenteConta");
    b.contaDV = Campo(bancos, "CedenteContaDV");
    b.nome = Campo(bancos, "CedenteNome");
    b.convenio = Campo(bancos, "Convenio");
    // Defaults first: the agreement falls back to the account, and the code is the account with
    // its check digit. The switch then overrides these per bank.
    if (b.convenio.empty()) b.convenio = b.conta;
    b.codigo = b.conta + b.contaDV;
    b.modalidade = Campo(bancos, "Variacao");
    switch (b.banco) {
      case kSantander:
        b.codigo = b.convenio;
        b.codigoTransmissao = Campo(bancos, "CedenteCodTrans");
        b.modalidade = b.carteira;
        break;
      // Sicoob takes the portfolio as its modality, then falls through to use the agreement as its
      // code, like Caixa and Bradesco.
      case kSicoob: b.modalidade = b.carteira; [[fallthrough]];
      case kCaixa: case kBradesco: b.codigo = b.convenio; break;
      case kItau: b.codigo = b.agencia + b.conta + b.contaDV; break;
      case kSicredi:
        // Sicredi's account is padded with "0" to five characters. An empty agency digit is taken
        // from the transmission code field.
        if (b.conta.size() < 5) b.conta = financeiro::AjustaTamanho(b.conta, 5, "0");
        b.codigo = b.conta;
        if (b.agenciaDV.empty()) b.agenciaDV = Campo(bancos, "CedenteCodTrans");
        break;
      default: break;
    }
    // Without ConfigBanco, the beneficiary has no CNPJ or address.
    if (ConfigBanco) {
      b.cnpj = pages::Apara(ConfigBanco->ReadString("Geral", "CNPJ", ""));
      b.endereco = EnderecoEmpresa(*ConfigBanco);
    }
    // Runs after every field is set; a throw from it is caught below.
    boleto::VerificaLeiaute(b);
    return true;
  } catch (const std::exception& erro) {
    ErroInicializacao = "Erro na rotina ConfiguraACBrBoleto: " + pages::Apara(erro.what());
    return false;
  }
}

void TwMain::ApagaArquivos(const std::filesystem::path& pasta, const std::string& mascara,
                           std::chrono::seconds idadeMinima) {
  GravaLogExecucao("Apagando " + mascara + " da pasta " + pasta.string());
  // A file written at or after now minus idadeMinima is kept. The folder is not searched
  // recursively.
  const auto limite = std::filesystem::file_time_type::clock::now() - idadeMinima;
  std::error_code erro;
  for (const auto& entrada : std::filesystem::directory_iterator(pasta, erro)) {
    const std::string nome = entrada.path().filename().string();
    // The mask matches ignoring case; entry errors reuse erro and leave the file in place.
    if (entrada.is_regular_file(erro) && fnmatch(mascara.c_str(), nome.c_str(), FNM_CASEFOLD) == 0 &&
        entrada.last_write_time(erro) < limite)
      Apaga(entrada.path());
  }
}

void TwMain::ApagaBoletosAntigos(std::chrono::seconds idadeMinima) {
  const std::filesystem::path pasta = caminhos::PastaBoletos();
  // Clears the folder's own PDFs first, then each session folder's.
  ApagaArquivos(pasta, "*.pdf", idadeMinima);
  const auto limite = std::filesystem::file_time_type::clock::now() - idadeMinima;
  std::error_code erro;
  for (const auto& sessao : std::filesystem::directory_iterator(pasta, erro)) {
    if (!sessao.is_directory(erro)) continue;
    // An old folder left empty goes; a session's new one, which another request may be writing into, stays.
    const bool antiga = sessao.last_write_time(erro) < limite;
    // The folder's age was read before its files are removed, since removing them changes the
    // folder's write time.
    ApagaArquivos(sessao.path(), "*.pdf", idadeMinima);
    // A directory is removed only when empty and the error is ignored, so an old folder still
    // holding new slips stays.
    if (antiga) std::filesystem::remove(sessao.path(), erro);
  }
}

// Returns the PDF's path relative to the slips folder with "/" separators, or an empty text with
// ErroInicializacao set. AcaoAtual names the step reached, for the error message.
std::string TwMain::GerarBoleto(std::int64_t controle) {
  const std::string chave = std::to_string(controle);
  GravaLogExecucao("Gerando boleto de TabCr1.Controle=" + chave);
  std::filesystem::path arquivo;
  try {
    // The instalment's row is locked first: a concurrent slip of it waits and then reads the number stored here.
    AcaoAtual = "update tabcr1 set numdoc=numdoc";
    db::TravaLinha(Conexao, "tabcr1", "numdoc", controle);
    AcaoAtual = "qryCr1.Open";
    db::Query conta(Conexao, "qryCr1");
    conta.SetSQL(
        "select tabcr1.*, tabcli.nome as NomeCliente, tabcli.cgc, tabcli.endereco, tabcli.endnumero, tabcli.bairro, "
        "tabcli.cidade, tabcli.estado, tabcli.cep, tabcli.email from tabcr1 "
        "left outer join tabcli on tabcli.controle=tabcr1.lkcliente where tabcr1.controle=:pControle");
    conta.Param("pControle", controle);
    conta.Open();
    // A missing instalment throws, so the lock above is its only earlier effect.
    if (conta.IsEmpty()) throw std::runtime_error("Não foi localizado o registro " + chave + " na tabela TabCr1.");
    AcaoAtual = "qryBancos.Open";
    const std::int64_t lkBanco = conta.FieldByName("LkBanco").AsInt64();
    db::Query bancos(Conexao, "qryBancos");
    AbreBanco(bancos, lkBanco);
    AcaoAtual = "ConfiguraACBrBoleto";
    boleto::Boleto cobranca;
    if (!ConfiguraACBrBoleto(cobranca, bancos)) {
      AcaoAtual.clear();
      return {};
    }
    AcaoAtual = "Boleto.CriarTituloNaLista";
    PreencheTitulo(cobranca.titulo, conta, bancos, Relogio().date);
    const std::filesystem::path logo = LogoDoBanco(cobranca.beneficiario.banco);
    AcaoAtual = "Pasta dos boletos";
    // Old slips are cleaned once per TwMain and never in ModoFabricante. The flag is set even when
    // cleaning was skipped.
    if (!ModoFabricante && !BoletosAntigosApagados) ApagaBoletosAntigos(kIdadeBoletoApagado);
    const std::filesystem::path pasta = PastaBoletosSessao(ControleSessao);
    std::filesystem::create_directories(pasta);
    BoletosAntigosApagados = true;
    // A slip without a number takes the bank's next one; it is stored only once the PDF exists.
    const std::string numeroGuardado = Campo(conta, "NumDoc");
    AcaoAtual = "ProximoNossoNumero";
    // With no bank row, the number is empty and the file is named without it.
    const std::string numero =
        numeroGuardado.empty() ? financeiro::ProximoNossoNumero(Conexao, lkBanco).value_or("") : numeroGuardado;
    cobranca.titulo.numeroDocumento = cobranca.titulo.nossoNumero = numero;
    AcaoAtual = "Boleto.GerarPDF";
    const boleto::Codigos codigos = boleto::Calcula(cobranca);
    arquivo = pasta / financeiro::NomeArquivoBoleto(numero);
    boleto::GravaPdf(cobranca, codigos, logo, arquivo);
    // The file's existence is checked after writing; without it the number is not stored.
    if (!std::filesystem::exists(arquivo)) {
      ErroInicializacao =
          "Não foi possível salvar o arquivo PDF do boleto na pasta " + std::string(caminhos::kPastaBoletos);
      AcaoAtual.clear();
      return {};
    }
    // Only a newly taken number is stored. The bank's counter advances through IncStringNum and
    // the instalment keeps the number, so generating its slip again reuses it.
    if (numeroGuardado.empty()) {
      AcaoAtual = "update tabbanco set inicial";
      financeiro::GravaProximoNossoNumero(Conexao, lkBanco, pages::IncStringNum(numero));
      AcaoAtual = "update tabcr1 set numdoc";
      db::Query numdoc(Conexao, "qryNumDoc");
      numdoc.SetSQL("update tabcr1 set numdoc=:pNumDoc where controle=:pControle");
      numdoc.Param("pNumDoc", numero);
      numdoc.Param("pControle", controle);
      numdoc.ExecSQL();
    }
    AcaoAtual.clear();
    return arquivo.lexically_relative(caminhos::PastaBoletos()).generic_string();
  } catch (const std::exception& erro) {
    // A failure after the PDF was written, such as a failed update, also deletes the file, so no
    // slip is returned whose number was not stored.
    if (!arquivo.empty()) Apaga(arquivo);
    ErroInicializacao = "Ocorreu um erro na função \"GerarBoleto\":\r\n\r\n" + pages::Apara(erro.what()) +
                        "\r\n\r\nÚltima ação: " + AcaoAtual;
    AcaoAtual.clear();
    return {};
  }
}

}  // namespace tarvex
