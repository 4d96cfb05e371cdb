// The bank-slip pages: one instalment's slip shown in the browser ("/Boleto") and the slips of a sales order sent
// to its customer by e-mail ("/EnviarBoletos").
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/Caminhos.h"
#include "core/TwMain.h"
#include "finance/Boletos.h"
#include "finance/Financeiro.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "platform/Aleatorio.h"
#include "platform/Folders.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

constexpr std::int64_t kUltimoBancoAntigo = 26;  // vendor mode: the vendor's own slips are from later bank rows
constexpr int kAvisoProrrogado = -1;             // Avisos: the due date was extended

// Why a registered slip may not be printed again: a fine, or an amount due that is not the registered value.
std::optional<std::string> RecusaRegistrado(const TwMain& m, const db::Query& q) {
  if (q.FieldByName("cobdatareg").IsNull()) return std::nullopt;
  const Currency multa = q.FieldByName("cobregmulta").AsCurrency();
  if (multa > Currency())
    return "Este boleto não pode ser impresso pois está com multa: " + financeiro::Moeda(m, multa);
  const Currency divida = q.FieldByName("divida").AsCurrency(), valor = q.FieldByName("valor").AsCurrency();
  if (divida != valor)
    return "Este boleto não pode ser impresso pois o valor da dívida (" + financeiro::Moeda(m, divida) +
           ") está diferente do valor que foi registrado no banco (" + financeiro::Moeda(m, valor) + ").";
  return std::nullopt;
}

// The vendor's refusals: a slip of an old bank row, or one whose due date was extended.
std::optional<std::string> RecusaFabricante(const TwMain& m, std::int64_t lkBanco, int avisos, const char* banco,
                                            const char* prorrogado) {
  if (!m.ModoFabricante) return std::nullopt;
  if (lkBanco <= kUltimoBancoAntigo) return std::string(banco);
  if (avisos == kAvisoProrrogado) return std::string(prorrogado);
  return std::nullopt;
}

// --- "/EnviarBoletos" ------------------------------------------------------------------------------------------

struct Parcela {
  std::int64_t controle, lkBanco;
  int avisos;
  bool registroAlterado;  // registered at the bank and no longer as registered: its slip is not sent
};

std::vector<Parcela> LeParcelas(TwMain& m, std::int64_t pedido) {
  db::Query q(m.Conexao, "qryParcelas");
  q.SetSQL("select controle, lkbanco, vencimento, avisos, valor, divida, cobdatareg, cobregmulta from tabcr1 "
           "where lkest3a=:pPedido order by vencimento");
  q.Param("pPedido", pedido);
  std::vector<Parcela> parcelas;
  for (q.Open(); !q.Eof(); q.Next())
    parcelas.push_back({q.FieldByName("controle").AsInt64(), q.FieldByName("lkbanco").AsInt64(),
                        q.FieldByName("avisos").AsInteger(), RecusaRegistrado(m, q).has_value()});
  return parcelas;
}

struct Cliente {
  std::string email, codigo;
};

// The stored e-mail and code of the order's customer.
Cliente ClienteDoPedido(TwMain& m, std::int64_t pedido) {
  db::Query q(m.Conexao, "qryClientePedido");
  q.SetSQL("select tabcli.email, tabcli.codigo from tabest3a left outer join tabcli on tabcli.controle=tabest3a.lkcliente "
           "where tabest3a.controle=:pPedido");
  q.Param("pPedido", pedido);
  q.Open();
  if (q.IsEmpty()) return {};
  return {pages::Apara(q.FieldByName("email").AsString()), pages::Apara(q.FieldByName("codigo").AsString())};
}

// The vendor's service products and their subjects, from TARVEX_SERVICOS_BOLETO ("id=texto;id=texto").
std::map<std::int64_t, std::string> ServicosFabricante() {
  std::map<std::int64_t, std::string> servicos;
  const std::string ajuste = platform::Setting("TARVEX_SERVICOS_BOLETO", "");
  std::size_t inicio = 0;
  while (inicio <= ajuste.size()) {
    const std::size_t fim = std::min(ajuste.find(';', inicio), ajuste.size());
    const std::string item = ajuste.substr(inicio, fim - inicio);
    const std::size_t igual = item.find('=');
    if (igual != std::string::npos) {
      const std::string id = pages::Apara(item.substr(0, igual));
      if (!id.empty() && pages::EhNumero(id)) servicos[pages::LeInteiro(id)] = pages::Apara(item.substr(igual + 1));
    }
    inicio = fim + 1;
  }
  return servicos;
}

// In vendor mode an order of one instalment and one item that is a service product is sent under the service's
// name; every other order under the general subject.
std::string Assunto(TwMain& m, std::int64_t pedido, std::size_t parcelas, std::size_t arquivos) {
  if (m.ModoFabricante && parcelas == 1) {
    db::Query q(m.Conexao, "qryItensPedido");
    q.SetSQL("select lkproduto from tabest3b where lkest3a=:pPedido");
    q.Param("pPedido", pedido);
    q.Open();
    if (q.RecordCount() == 1) {
      const auto servicos = ServicosFabricante();
      if (auto servico = servicos.find(q.FieldByName("lkproduto").AsInt64()); servico != servicos.end())
        return "Boleto referente " + servico->second;
    }
  }
  const std::string s = arquivos > 1 ? "s" : "";
  return "Boleto" + s + " referente" + s + " ao pedido " + std::to_string(pedido);
}

std::string CorpoEmail(TwMain& m, const std::string& assunto, const std::string& codigo, std::size_t arquivos) {
  const std::string s = arquivos > 1 ? "s" : "";
  auto paragrafo = [](const std::string& html) { return "<P>" + std::string(pages::kFonte2) + html + "</FONT></P>"; };
  auto& r = m.RodapeHTML;
  m.CabecalhoEmail();
  r.push_back(paragrafo(pages::EscapaHTML(assunto) + " (em anexo)."));
  r.push_back(paragrafo("DICA: Você pode pagar este" + s + " boleto" + s +
                        " pela internet, basta copiar e colar na tela do seu \"Internet banking\" os 47 números que "
                        "estão no" + s + " boleto" + s +
                        " em anexo, ao lado do nome do banco. Portanto, para pagamento pela internet, não é necessário "
                        "imprimir."));
  r.push_back(paragrafo("Código de cliente: " + pages::EscapaHTML(codigo)));
  r.push_back(paragrafo("Enviado por: " + pages::EscapaHTML(m.NomeUsuario) + "."));
  r.push_back("</FONT></BODY></HTML>");
  std::string corpo;
  for (const std::string& linha : r) corpo += linha + "\r\n";
  r.clear();
  return corpo;
}

// A folder of the request's own for the attachments, each in a folder of its own so that two slips of the same
// number keep their name; gone with everything in it when the object goes.
class Anexos {
 public:
  Anexos() : pasta_(caminhos::PastaPrograma() / "temp" / ("boletos-" + platform::HexadecimaisAleatorios(16))) {}
  ~Anexos() {
    std::error_code ignorado;
    std::filesystem::remove_all(pasta_, ignorado);
  }
  Anexos(const Anexos&) = delete;
  Anexos& operator=(const Anexos&) = delete;

  void Adiciona(const std::filesystem::path& boleto) {
    const std::filesystem::path pasta = pasta_ / std::to_string(arquivos_.size() + 1);
    std::filesystem::create_directories(pasta);
    const std::filesystem::path anexo = pasta / financeiro::NomeAnexoBoleto(boleto.filename().string());
    std::filesystem::copy_file(boleto, anexo);
    arquivos_.push_back(anexo.string());
  }
  const std::vector<std::string>& Arquivos() const { return arquivos_; }

 private:
  std::filesystem::path pasta_;
  std::vector<std::string> arquivos_;
};

// The order's notes get a line for the message sent; in vendor mode the sending is logged for the order page.
void RegistraEnvio(TwMain& m, std::int64_t pedido, const std::string& email, const std::string& assunto) {
  db::Query q(m.Conexao, "qryObsPedido");
  q.SetSQL("select obs from tabest3a where controle=:pPedido");
  q.Param("pPedido", pedido);
  q.Open();
  const std::string obs = q.IsEmpty() ? "" : q.FieldByName("obs").AsString();
  q.SetSQL("update tabest3a set obs=:pOBS where controle=:pPedido");
  q.Param("pOBS", (obs.empty() ? "" : obs + "\r\n\r\n") + m.Relogio().ToBrazilian() + " - " + m.NomeUsuario +
                      ": Enviado e-mail para " + email + " contendo " + assunto);
  q.Param("pPedido", pedido);
  q.ExecSQL();
  if (!m.ModoFabricante) return;
  q.SetSQL("insert into TabEnvioBoletoEmail(datahora,lkest3a,email,lkuser) values(:pAgora,:pPedido,:pEmail,:pUser)");
  q.Param("pAgora", m.Relogio());
  q.Param("pPedido", pedido);
  q.Param("pEmail", email);
  q.Param("pUser", db::ChaveInteira(web::LeInteiro(m.LkUsuario)));
  q.ExecSQL();
}

}  // namespace

void TwMain::wMainactBoletoAction() {
  const std::string chave = CamposEnviados.Value("CONTROLECR1");
  const std::int64_t controle = web::LeChave(chave).value_or(0);
  db::Query q(Conexao, "qryBoleto");
  q.SetSQL("select lkbanco, valor, divida, cobdatareg, cobregmulta, avisos from tabcr1 where controle=:pControle");
  q.Param("pControle", controle);
  q.Open();
  if (q.IsEmpty()) {
    Recusa("ERRO! Não foi localizado o registro " + chave + " na tabela TabCr1.");
    return;
  }
  std::optional<std::string> recusa = RecusaRegistrado(*this, q);
  if (!recusa)
    recusa = RecusaFabricante(*this, q.FieldByName("lkbanco").AsInt64(), q.FieldByName("avisos").AsInteger(),
                              "Não é possível obter a segunda via deste boleto, pois o mesmo não é do Itaú.",
                              "Não é possível obter a segunda via deste boleto, pois foi prorrogado o vencimento.");
  if (recusa) {
    Recusa(*recusa);
    return;
  }
  const std::string arquivo = GerarBoleto(controle);
  if (arquivo.empty()) {
    Response.content = std::string(pages::kFonteVermelha5) + pages::TextoHTML(ErroInicializacao, false) + "<P>" +
                       "<A HREF=\"javascript:window.close()\">Fechar</a>";
    ErroInicializacao.clear();
    return;
  }
  // A page of its own around the slip, for the session's guard.
  Response.content = "<HTML><BODY><embed src=\"" + pages::EscapaAtributo(URLBase + "/imagens/boletos/" + arquivo) +
                     "\" type=\"application/pdf\" frameBorder=\"0\" scrolling=\"auto\" height=\"100%\" "
                     "width=\"100%\"></embed>";
}

void TwMain::wMainactEnviarBoletosAction() {
  MontaCabecalho("Envio de boletos por e-mail", false, false);
  const std::int64_t pedido = web::LeChave(CamposEnviados, "LKEST3A").value_or(0);
  ContextoErro = " - Pedido " + std::to_string(pedido);
  const std::vector<Parcela> parcelas = LeParcelas(*this, pedido);
  // Every refusal comes before any slip takes a number.
  for (const Parcela& p : parcelas) {
    if (auto recusa = RecusaFabricante(*this, p.lkBanco, p.avisos,
                                       "Não é possível enviar os boletos, pois os mesmos não são do Banco Itaú ou Bradesco.",
                                       "Não é possível enviar os boletos, pois foi prorrogado o vencimento.")) {
      Recusa(*recusa);
      return;
    }
  }
  const Cliente cliente = ClienteDoPedido(*this, pedido);
  if (!parcelas.empty() && cliente.email.empty()) {
    Recusa("O cliente deste pedido não tem e-mail cadastrado.");
    return;
  }
  std::vector<std::filesystem::path> boletos;
  for (const Parcela& p : parcelas) {
    if (p.registroAlterado) continue;  // as "/Boleto" refuses it: the bank holds another value
    if (const std::string arquivo = GerarBoleto(p.controle); !arquivo.empty())
      boletos.push_back(caminhos::PastaBoletos() / arquivo);
  }
  ErroInicializacao.clear();
  if (boletos.empty()) {
    Response.content = std::string(pages::kCabecalhoImpressao) + std::string(pages::kViewportMovel) +
                       std::string(pages::kFonteVermelha5) + "Não existem boletos para enviar." +
                       std::string(pages::kVoltar);
    return;
  }
  Anexos anexos;
  for (const auto& boleto : boletos) anexos.Adiciona(boleto);
  std::error_code ignorado;
  for (const auto& boleto : boletos) std::filesystem::remove(boleto, ignorado);
  std::filesystem::remove(PastaBoletosSessao(ControleSessao), ignorado);  // when nothing else is in it
  const std::string assunto = Assunto(*this, pedido, parcelas.size(), boletos.size());
  const std::string corpo = CorpoEmail(*this, assunto, cliente.codigo, boletos.size());
  const std::string email = pages::EscapaHTML(cliente.email);
  // The order's note of the sending and the history line are written once the message went out.
  const auto anota = [&] {
    GravaLog(Validador, "Enviou " + assunto);
    GravaHistorico();
    RegistraEnvio(*this, pedido, cliente.email, assunto);
  };
  if (EnviaEmail(NomeEmpresa, EmailEmpresa, "", "", cliente.email, assunto, corpo, false, anexos.Arquivos(), anota)) {
    PaginaHTML.push_back(std::string(pages::kP) + std::string(pages::kFonte2) + "Foi enviado um e-mail para " + email +
                         " contendo " + pages::EscapaHTML(assunto));
  } else {
    PaginaHTML.push_back(std::string(pages::kP) + std::string(pages::kFonteVermelha3) +
                         "ERRO: O sistema não conseguiu enviar o e-mail para " + email);
  }
  BotaoMenuPrincipal(false, true, true, "");
  EnviaPagina();
}

}  // namespace tarvex
