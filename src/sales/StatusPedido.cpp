// The public order status ("/StatusPedido"): the look-up form, the order's dates and carrier, and the look-up log.
#include "core/Caminhos.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "sales/Venda.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

// The look-up log sits in the program's folder under a fixed name.
std::filesystem::path LogStatusPedido() { return caminhos::PastaPrograma() / "TARVEX-LogSP.txt"; }

// Builds the look-up page that the action shows when no "Pedido" value came in. It is a GET form
// back to /StatusPedido with a single "Pedido" field of at most 10 characters, and the browser's
// key filter only lets numbers through.
void FormularioConsulta(TwMain& m) {
  auto& p = m.PaginaHTML;
  m.MontaCabecalho("Consultar pedido", true, false);
  p.push_back("<FORM NAME=\"STATUSPEDIDO\" METHOD=\"GET\" ACTION=\"" + pages::EscapaAtributo(m.CaminhoScript) +
              "/StatusPedido\">" + std::string(pages::kFonte2) + "Nº do pedido: " + m.InputTexto +
              "NAME=\"Pedido\" SIZE=\"10\" MAXLENGTH=\"10\" VALUE=\"\" onKeyPress=\"return SomenteNumeros(event,3);\">");
  p.push_back("<P><INPUT TYPE=\"submit\" VALUE=\"Consultar\" CLASS=btPadrao>");
  p.push_back("</FORM>");
  m.JSFocarPrimeiro(true, true, "0");
}

// The e-mails other programs sent about the order (vendor mode).
void EnviosPorEmail(TwMain& m, std::int64_t pedido) {
  // Lists the order's e-mail sendings from TabEnvioPedidoEmail, oldest first, as one paragraph. It
  // adds nothing to the page when there are none.
  db::Query envios(m.Conexao, "qryEnvios");
  envios.SetSQL("select datahora, email from TabEnvioPedidoEmail where LkEst3a=:pPedido order by datahora");
  envios.Param("pPedido", pedido);
  envios.Open();
  if (envios.IsEmpty()) return;
  std::string texto = "<P>Envio por e-mail:";
  // Only the first 16 characters of each send time are kept before the "hs" suffix. Both fields
  // are HTML-escaped.
  for (; !envios.Eof(); envios.Next())
    texto += "<BR>" + pages::EscapaHTML(envios.FieldByName("datahora").AsString().substr(0, 16)) +
             "hs - Enviado para: " + pages::EscapaHTML(envios.FieldByName("email").AsString());
  m.PaginaHTML.push_back(texto + "</P>");
}

// `pedido` is empty when the typed number did not parse as a key. The query is then never opened,
// and the same "not found" path as a missing order is taken.
void MostraPedido(TwMain& m, const std::string& numero, std::optional<std::int64_t> pedido) {
  auto& p = m.PaginaHTML;
  m.MontaCabecalho("Pedido " + numero, false, false);
  p.push_back(std::string(pages::kFonte2) + "<P>");
  db::Query consulta(m.Conexao, "qryStatusPedido");
  if (pedido) {
    consulta.SetSQL(
        "select tabest3a.data, tabest3a.hora, tabest3a.datanota, tabest3a.lkcliente, tabtrans.nome from tabest3a "
        "left outer join tabtrans on tabest3a.lktrans=tabtrans.controle where tabest3a.controle=:pPedido");
    consulta.Param("pPedido", *pedido);
    consulta.Open();
  }
  // This covers both cases: a query never opened (an unparsed number) and an order key with no
  // row.
  if (!consulta.Active() || consulta.IsEmpty()) {
    p.push_back(std::string(pages::kFonteVermelha4) + "Pedido não localizado." + std::string(pages::kVoltar));
    return;
  }
  std::string texto = "Pedido incluído no sistema em " + consulta.FieldByName("data").AsString() + " às " +
                      consulta.FieldByName("hora").AsString();
  // The invoice sentence appears only when the order has an invoice date.
  if (!consulta.FieldByName("datanota").IsNull())
    texto += "<P>Nota fiscal emitida em " + consulta.FieldByName("datanota").AsString() + ".";
  // The carrier comes through a left outer join, so an order with no carrier yields an empty name
  // and no carrier sentence.
  if (const std::string transportadora = consulta.FieldByName("nome").AsString(); !transportadora.empty())
    texto += "<P>Empresa responsável pela entrega dos produtos: " + pages::EscapaHTML(transportadora) + ".";
  p.push_back(texto);
  // Reaching this line needs an opened query, so `pedido` holds a value here.
  if (m.ModoFabricante) EnviosPorEmail(m, *pedido);
}

}  // namespace

// An empty "Pedido" shows the form. Any other value shows the order, or "not found" when it does
// not parse. The page is sent before the log line is written.
void TwMain::wMainactStatusPedidoAction() {
  const std::string numero = CamposEnviados.Value("Pedido");
  if (numero.empty()) {
    FormularioConsulta(*this);
    EnviaPagina();
    return;
  }
  const std::optional<std::int64_t> pedido = web::LeChave(numero);
  MostraPedido(*this, numero, pedido);
  EnviaPagina();
  // Only a number that was looked up is logged, so what a visitor types never reaches the file; the file is
  // trimmed at the logs' size limit.
  if (pedido)
    GravaLinhaLog(LogStatusPedido(), std::to_string(*pedido) + " - " + Request.remoteAddr);
}

}  // namespace tarvex
