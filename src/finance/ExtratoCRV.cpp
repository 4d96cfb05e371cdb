// The open instalments of a customer or of a sale with their amounts due ("/ExtratoDetalhadoCRV"), on screen,
// printed or e-mailed, and a customer's settled receivables of a period ("/ContasRecebidas").
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Caminhos.h"
#include "core/TwMain.h"
#include "finance/Financeiro.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

using financeiro::Celula;
using financeiro::Moeda;

// Screen is the default. The actions "IMPRIMIR" and "ENVIAREMAIL" pick the other two in LePedido,
// and the mode decides which columns, headers, footers and buttons appear.
enum class Modo { kTela, kImpressao, kEmail };

// The optional columns and footer variant, decided by a first pass over the rows.
struct Colunas {
  // Each flag starts false and is OR-ed over every row, so a single qualifying row shows the
  // column or footer variant for the whole table.
  bool parcela = false, totalPago = false, multa = false, divida = false, tarifa = false, remessa = false,
       registro = false, bancoFabricante = false, bancoItau = false;
};

// Compared with each row's LkBanco: any row with a lower bank key sets bancoFabricante, which in
// vendor mode makes Rodape use the vendor's footer files.
constexpr int kPrimeiroBancoProprio = 29;  // instalments of lower banks use the vendor's footers
// A row with exactly this bank key sets bancoItau, which makes Rodape pick the first of the two
// vendor footer files instead of the "SemReg" one.
constexpr int kBancoItauPF = 27;

// What the request asks of the statement.
struct PedidoExtrato {
  // The sale key when porVenda is set, otherwise the customer key. It is 0 when the posted key
  // can't be read.
  std::int64_t chave = 0;
  // interativo marks a working screen with buttons. Print pages and e-mails with an address are
  // non-interactive documents.
  bool porVenda = false, boletos = false, interativo = true;
  Modo modo = Modo::kTela;
  std::string email;
};

// A non-empty LKEST3A selects a sale statement keyed by it; otherwise CONTROLECLIENTE names the
// customer.
PedidoExtrato LePedido(const TwMain& m) {
  PedidoExtrato e;
  const std::string venda = m.CamposEnviados.Value("LKEST3A"), acao = m.CamposEnviados.Value("ACAO");
  e.porVenda = !venda.empty();
  e.chave = web::LeChave(e.porVenda ? venda : m.CamposEnviados.Value("CONTROLECLIENTE")).value_or(0);
  // Boleto printing applies only to a sale statement; for a customer the action is ignored.
  e.boletos = e.porVenda && acao == "IMPBOLETO";
  e.email = pages::Apara(m.CamposEnviados.Value("EMAIL"));
  if (acao == "IMPRIMIR") e.modo = Modo::kImpressao;
  if (acao == "ENVIAREMAIL") e.modo = Modo::kEmail;
  // An e-mail request that posted no address stays interactive, so Executa builds the normal
  // screen and Envia answers with the missing-address alert. For example, ACAO=ENVIAREMAIL with
  // EMAIL="" gives modo kEmail and interativo true.
  e.interativo = e.modo == Modo::kTela || (e.modo == Modo::kEmail && m.CamposEnviados.Value("EMAIL").empty());
  return e;
}

// The boleto title carries the sale key; key 123 gives "Imprimir boletos - Pedido 123".
std::string Titulo(const PedidoExtrato& e) {
  if (e.boletos) return "Imprimir boletos - Pedido " + std::to_string(e.chave);
  return e.porVenda ? "Parcelamento da venda" : "Detalhamento da dívida";
}

// The condition of the instalments the statement lists, its key bound on `q`: a sale's, or the customer's that are
// not of a fixed revenue.
std::string CondicaoContas(db::Query& q, const PedidoExtrato& e) {
  // The parameter is bound on whichever query receives the condition, so the same text serves the
  // read in AbreContas and the write-back in GuardaDividas.
  q.Param("pChave", e.chave);
  return e.porVenda ? "tabcr1.lkest3a=:pChave"
                    : "(tabcr1.lkcr4 is null or tabcr1.lkcr4=0) and tabcr1.lkcliente=:pChave";
}

// The instalments with their amounts due of `hoje`, valued in the same statement.
void AbreContas(TwMain& m, const PedidoExtrato& e, Date hoje) {
  db::Query& q = m.qryTmp;
  // Customer columns are selected and joined only for a customer statement; a sale statement never
  // reads nome, codigo or email.
  q.SetSQL(std::string("select tabcr1.*, ") + (e.porVenda ? "" : "tabcli.nome, tabcli.codigo, tabcli.email, "));
  // The amount due of hoje is computed in the same select as the row, as column parte_devido.
  q.AddSQL(financeiro::SQLValorDevido(q, hoje) + " as parte_devido from tabcr1");
  if (!e.porVenda) q.AddSQL("join tabcli on tabcr1.lkcliente=tabcli.controle");
  // Ordering by due date fixes the row order that both DecideColunas and Tabela walk, which pairs
  // each row with its entry in devidos_.
  q.AddSQL("where " + CondicaoContas(q, e) + " order by tabcr1.vencimento");
  q.Open();
  q.RecordCount();  // every row read before the amounts due are written back
}

// Reads the amounts due of every row (into `devidos`) and decides the columns; the "Dívida" column compares the
// value with the amount due of today, not with the one stored at the last valuation.
Colunas DecideColunas(db::Query& q, std::vector<Currency>& devidos) {
  Colunas c;
  for (q.First(); !q.Eof(); q.Next()) {
    devidos.push_back(Currency::FromUnits(q.FieldByName("parte_devido").AsInt64()));
    const std::string parcela = q.FieldByName("Parcela").AsString();
    // "01/01" marks a single-instalment account, so a table of only such rows omits the Parcela
    // column.
    c.parcela |= !parcela.empty() && parcela != "01/01";
    c.totalPago |= q.FieldByName("TotalPago").AsCurrency() > Currency();
    c.multa |= q.FieldByName("CobRegMulta").AsCurrency() > Currency();
    // Compares the stored value with today's amount due read in this same pass; any row where they
    // differ shows the Dívida column.
    c.divida |= q.FieldByName("Valor").AsCurrency() != devidos.back();
    c.tarifa |= q.FieldByName("Taxa").AsCurrency() > Currency();
    const std::string remessa = q.FieldByName("CobDataRem").AsString(), registro = q.FieldByName("CobDataReg").AsString();
    // Remessa shows only when some row was sent on a date other than its registration date; a row
    // with equal dates adds nothing.
    c.remessa |= !remessa.empty() && remessa != registro;
    c.registro |= !registro.empty();
    const std::int64_t banco = q.FieldByName("LkBanco").AsInt64();
    c.bancoFabricante |= banco < kPrimeiroBancoProprio;
    c.bancoItau |= banco == kBancoItauPF;
  }
  // Rewinds so Executa can read the customer's data from the first row and Tabela can walk the
  // rows again.
  q.First();
  return c;
}

// Reads the whole file in binary so the footer HTML is pasted unchanged; a missing or unreadable
// file throws runtime_error carrying only the file name.
std::string LeArquivo(const std::filesystem::path& arquivo) {
  std::ifstream entrada(arquivo, std::ios::binary);
  if (!entrada) throw std::runtime_error("Não foi possível ler o arquivo " + arquivo.filename().string());
  return {std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>()};
}

// The statement page of one request: it owns the running totals and the customer's data of the rows.
class Extrato {
 public:
  Extrato(TwMain& m, PedidoExtrato pedido) : m_(m), e_(std::move(pedido)) {}

  // Order matters here: the header is built first and Reinicia may clear it; columns and amounts
  // due are read before GuardaDividas writes them back; the table comes before Totais because
  // Linha accumulates the totals.
  void Executa() {
    m_.MontaCabecalho(Titulo(e_), false, true);
    AbreContas(m_, e_, hoje_);
    db::Query& q = m_.qryTmp;
    // Only non-interactive print or e-mail pages restart as letters, and the row count chooses the
    // singular or plural opening.
    if (e_.modo != Modo::kTela && !e_.interativo) Reinicia(q.RecordCount());
    // An empty result ends with an error message and no table in every mode, so Envia is never
    // reached.
    if (q.IsEmpty()) {
      p_.push_back(std::string(pages::kFonteVermelha4) +
                   "Ocorreu um erro na consulta da dívida do cliente, tente novamente." + std::string(pages::kVoltar));
      m_.EnviaPagina();
      return;
    }
    c_ = DecideColunas(q, devidos_);
    // The write-back uses the same condition as the read, bound on the write query, so it covers
    // the same instalments that were listed.
    financeiro::GuardaDividas(m_, hoje_, [&](db::Query& escrita) { return CondicaoContas(escrita, e_); });
    if (!e_.porVenda) {
      // After DecideColunas the query sits on the first row. Every row of a customer statement
      // belongs to the same customer, so that row serves.
      nome_ = q.FieldByName("nome").AsString();
      codigo_ = q.FieldByName("codigo").AsString();
      emailCliente_ = q.FieldByName("email").AsString();
    }
    // Screen and e-mail show the customer header above the table; print puts it below, after the
    // totals.
    if (!e_.porVenda && e_.modo != Modo::kImpressao) p_.push_back(CabecalhoExtrato());
    Tabela(q);
    q.Close();
    Totais();
    if (!e_.interativo) Rodape();
    if (e_.modo == Modo::kImpressao) {
      if (!e_.porVenda) p_.push_back(CabecalhoExtrato());
      if (!m_.NavegadorAndroid && !m_.AcessoApp) p_.emplace_back(pages::kImprimirFechar);
    }
    if (e_.modo == Modo::kEmail && !e_.interativo && m_.NomeUsuario != "Fulano de Tal")
      p_.push_back(std::string(pages::kP) + std::string(pages::kFonte1) + "Enviado por: " +
                   pages::EscapaHTML(m_.NomeUsuario) + "</FONT></P>");
    if (e_.interativo) Botoes();
    // Envia sends the page itself, so Executa returns here without a second EnviaPagina.
    if (e_.modo == Modo::kEmail) {
      Envia();
      return;
    }
    m_.EnviaPagina();
  }

 private:
  bool Impressao() const { return e_.modo == Modo::kImpressao; }

  // Print and e-mail pages start over as bare documents addressed to the customer.
  void Reinicia(int linhas) {
    // Drops everything built so far, including the header from MontaCabecalho.
    p_.clear();
    p_.emplace_back(pages::kCabecalhoImpressao);
    if (Impressao())
      p_.push_back("<P><FONT FACE=\"VERDANA\" SIZE=\"5\"><B>" + pages::EscapaHTML(m_.NomeEmpresa) + "</B></FONT></P>");
    p_.push_back(std::string(pages::kP) + std::string(pages::kFonte2) + "Prezado(a) cliente," + "</FONT></P>");
    // The e-mail text is fixed. For print, 1 row gives the singular sentence and any other count
    // the plural one.
    std::string texto = !Impressao() ? "Estamos enviando as informações solicitadas. Se tiver alguma dúvida, entre em contato conosco."
                        : linhas == 1 ? "Consta em nosso sistema o seguinte pagamento pendente:"
                                      : "Constam em nosso sistema os seguintes pagamentos pendentes:";
    p_.push_back(std::string(pages::kP) + std::string(pages::kFonte2) + texto + "</FONT></P>");
  }

  std::string CabecalhoExtrato() const {
    // Keeps the first 16 characters of the formatted date and time.
    return std::string(pages::kP) + std::string(pages::kFonte2) + "Data/Hora: " + DateTime::Now().ToBrazilian().substr(0, 16) +
           std::string(pages::kBR) + "Cliente: " + pages::EscapaHTML(nome_) + std::string(pages::kBR) +
           "Código do cliente: " + pages::EscapaHTML(codigo_) + "</FONT></P>";
  }

  void Tabela(db::Query& q) {
    p_.emplace_back(Impressao() ? pages::kTabelaDados : pages::kTabelaDadosFundo);
    std::string cab = "<TR>";
    // Adds a header cell only when its column is shown. The conditions mirror those in Linha and
    // BotoesLinha, so headers and cells stay aligned.
    auto titulo = [&](bool mostra, const std::string& texto) {
      if (mostra) cab += Celula("<B>" + texto + "</B>");
    };
    // A printed table with a Parcela column uses the shorter "Nº doc" heading.
    titulo(true, Impressao() && c_.parcela ? "Nº doc" : "Nº documento");
    titulo(c_.parcela, "Parcela");
    titulo(true, "Origem");
    titulo(true, "Vencimento");
    titulo(true, "Valor");
    titulo(c_.totalPago, "Total pago");
    titulo(c_.multa, "Multa");
    titulo(c_.divida, "Dívida");
    titulo(!Impressao(), "Local de pagamento");
    titulo(!Impressao() && c_.tarifa, "Tarifa bancária");
    titulo(e_.modo == Modo::kTela && c_.remessa, "Remessa");
    titulo(e_.modo == Modo::kTela && c_.registro, "Registro");
    titulo(Quitar(), "Quitar");
    titulo(Boleto(), "Boleto");
    titulo(Alterar(), "Alt");
    p_.push_back(cab + "</TR>");
    std::size_t i = 0;
    // DecideColunas filled devidos_ in the same row order, so the i-th amount due belongs to the
    // i-th row.
    for (q.First(); !q.Eof(); q.Next()) p_.push_back(Linha(q, devidos_.at(i++)));
    p_.emplace_back(pages::kFimTabela);
  }

  // Quitar is hidden on boleto pages and in every non-interactive document; all three buttons also
  // depend on the user's rights or level.
  bool Quitar() const { return e_.interativo && !e_.boletos && m_.TemDireito("CrQuitar"); }
  bool Boleto() const { return e_.interativo && m_.TemDireito("CrImpBoleto"); }
  bool Alterar() const { return e_.interativo && (m_.NivelUsuario > 1 || m_.EquipeFabricante); }

  // Accumulates the totals while rendering. For example, valor 100, pago 30, multa 2 and devido 80
  // add 78 to comJuros_ and 72 to semJuros_.
  std::string Linha(const db::Query& q, Currency devido) {
    const Currency valor = q.FieldByName("Valor").AsCurrency(), pago = q.FieldByName("TotalPago").AsCurrency(),
                   multa = q.FieldByName("CobRegMulta").AsCurrency();
    comJuros_ += devido - multa;
    semJuros_ += valor - pago + multa;
    const Date vencimento = q.FieldByName("Vencimento").AsDate();
    // An overdue row is drawn in red, and its amount due is added to vencido_.
    const bool vencida = financeiro::Vencida(vencimento, hoje_);
    if (vencida) vencido_ += devido;
    auto celula = [&](const std::string& texto) {
      return "<TD>" + std::string(vencida ? pages::kFonteVermelha2 : pages::kFonte2) + pages::TextoCelula(texto) +
             "</FONT></TD>";
    };
    auto texto = [&](const char* coluna) { return celula(q.FieldByName(coluna).AsString()); };
    // Interactive pages start each row with the hover-effect row tag.
    std::string linha = std::string(e_.interativo ? pages::kLinhaEfeito : pages::kTR) + texto("NumDoc");
    if (c_.parcela) linha += texto("Parcela");
    linha += texto("Origem") + celula(vencimento.ToBrazilian()) + celula(Moeda(m_, valor));
    if (c_.totalPago) linha += celula(Moeda(m_, pago));
    if (c_.multa) linha += celula(Moeda(m_, multa));
    if (c_.divida) linha += celula(Moeda(m_, devido));
    if (!Impressao()) linha += texto("Local");
    if (!Impressao() && c_.tarifa) linha += celula(Moeda(m_, q.FieldByName("Taxa").AsCurrency()));
    if (e_.modo == Modo::kTela && c_.remessa) linha += texto("CobDataRem");
    if (e_.modo == Modo::kTela && c_.registro) linha += texto("CobDataReg");
    return linha + BotoesLinha(q) + "</TR>";
  }

  std::string BotoesLinha(const db::Query& q) const {
    // Each button posts the instalment key as CONTROLECR1.
    const std::string conta = pages::CampoOculto("CONTROLECR1", q.FieldByName("Controle").AsString());
    std::string html;
    if (Quitar())
      html += m_.CelulaImagem("QUITAR", "/QuitarCR", "", conta, "/imagens/ok.gif", "Quitar esta conta");
    if (Boleto())
      html += m_.CelulaImagem("IMPBOLETO", "/Boleto", "", conta, "/imagens/print.gif", "Imprimir boleto", true);
    if (Alterar())
      html += m_.CelulaImagem("ALTERAR", "/Contasr", "",
          pages::CampoOculto("ACAO", "ALTERARDADOS") +
              pages::CampoOculto("CONTROLECLIENTE", q.FieldByName("LkCliente").AsString()) + conta,
          "/imagens/edit.jpg", "Alterar dados");
    return html;
  }

  void Totais() {
    std::string html = std::string(pages::kP) + std::string(pages::kFonte2);
    // When the amount due does not exceed the plain balance, a single total is shown. Otherwise
    // both totals appear, plus the overdue total if any row was overdue. With the example in Linha
    // (78 against 72), both lines are shown.
    if (semJuros_ >= comJuros_) {
      html += "Total: " + Moeda(m_, semJuros_);
    } else {
      html += "Total com juros: " + Moeda(m_, comJuros_) + std::string(pages::kBR) + "Total sem juros: " +
              Moeda(m_, semJuros_);
      if (vencido_ > Currency())
        html += std::string(pages::kBR) + std::string(pages::kCorVermelha) + "<B>Total vencido com juros: " +
                Moeda(m_, vencido_) + "</B></FONT>";
    }
    p_.push_back(html + "</FONT></P>");
  }

  // The firm's footer of the mode, from the program folder; in vendor mode the vendor's footers stand for it
  // when an instalment is of one of its banks, and must exist.
  void Rodape() {
    const std::string sufixo = Impressao() ? "Impresso.htm" : "Email.htm";
    // Vendor footers apply only in vendor mode and only when some row's bank is below
    // kPrimeiroBancoProprio.
    const bool fabricante = m_.ModoFabricante && c_.bancoFabricante;
    const std::string nome = !fabricante     ? "ExtratoDetalhadoCR" + sufixo
                             : c_.bancoItau ? "ExtratoDetalhadoCRItauPF" + sufixo
                                            : "ExtratoDetalhadoCRSemReg" + sufixo;
    const std::filesystem::path arquivo = caminhos::PastaPrograma() / nome;
    // The firm's own footer is optional and skipped when absent. A vendor footer is always read,
    // so LeArquivo throws if it is missing.
    if (!fabricante && !std::filesystem::exists(arquivo)) return;
    p_.push_back(std::string(pages::kP) + LeArquivo(arquivo) + std::string(pages::kFimP));
  }

  void Botoes() {
    // ORIGEM=ALT goes back to the customer search with the key; any other origin gets the generic
    // back button.
    const bool voltarFicha = m_.CamposEnviados.Value("ORIGEM") == "ALT";
    const std::string cliente = pages::CampoOculto("CONTROLECLIENTE", std::to_string(e_.chave));
    p_.push_back(std::string(pages::kTabelaJusta) + "<TR>");
    if (voltarFicha)
      p_.push_back(m_.FormBotao({.nome = "VOLTAR", .acao = "/PesquisarCliente", .ocultos = cliente, .legenda = "Voltar"}));
    else
      m_.BotaoVoltar(true);
    // Only customer statements offer e-mail and print, and both buttons open a new window.
    if (!e_.porVenda) {
      // The address prompt is prefilled with the customer's e-mail read from the rows.
      m_.JSPedeTexto("Endereço de e-mail:", "EMAIL", false, emailCliente_);
      p_.push_back(m_.FormBotao({.nome = "EXTDET", .acao = "/ExtratoDetalhadoCRV",
                                 .ocultos = pages::CampoOculto("ACAO", "ENVIAREMAIL") + cliente +
                                            pages::CampoOculto("EMAIL", ""),
                                 .legenda = "Enviar por e-mail", .aoEnviar = "return pedetxt(this)",
                                 .novaJanela = true}));
      p_.push_back(m_.FormBotao({.nome = "IMPEXTDET", .acao = "/ExtratoDetalhadoCRV",
                                 .ocultos = pages::CampoOculto("ACAO", "IMPRIMIR") + cliente, .legenda = "Imprimir",
                                 .aoEnviar = "", .novaJanela = true}));
    }
    m_.BotaoMenuPrincipal(true, true, true, "");
    p_.push_back("</TR></table>");
  }

  // The e-mail is the statement as built. The window then shows how the sending went: it closes itself
  // after a message that left, and keeps the reason in view above the statement when none did.
  void Envia() {
    // Interactive here means the e-mail request posted no address, so nothing is sent.
    if (e_.interativo) {
      m_.MensagemAlerta = "Não foi informado o e-mail para envio.";
      m_.EnviaPagina();
      return;
    }
    // The body is the page text as built at this point, including any footer and "Enviado por"
    // line but not the messages added below.
    const bool enviado = m_.EnviaEmail(m_.NomeEmpresa, m_.EmailEmpresa, "", "", e_.email,
                                       m_.NomeEmpresa + " - Extrato do cliente " + codigo_, m_.TextoPagina(), false);
    if (enviado) {
      m_.MensagemAlerta = "O e-mail foi enviado com sucesso.";
      // Closes the window after 5000 ms.
      p_.push_back("<SCRIPT>setTimeout(\"window.close()\",5000);</SCRIPT>");
    } else {
      // A message already set during sending is kept; the generic one naming the address is used
      // only when none was set.
      if (m_.MensagemAlerta.empty())
        m_.MensagemAlerta = "O sistema não conseguiu enviar as informações para o e-mail " + e_.email;
      // Inserted after the first element, so it lands just below the document's opening and above
      // the letter and table.
      p_.insert(p_.begin() + 1, std::string(pages::kP) + std::string(pages::kFonteVermelha3) + "<B>" +
                                    pages::EscapaHTML(m_.MensagemAlerta) + "</B></FONT></P>");
    }
    m_.EnviaPagina();
  }

  TwMain& m_;
  // A reference to m_.PaginaHTML, so each push builds m_'s page directly. It relies on m_ being
  // declared, and so bound, before it.
  std::vector<std::string>& p_ = m_.PaginaHTML;
  PedidoExtrato e_;
  Colunas c_;
  // One date for the whole request, so the valuation, the overdue check and the write-back all use
  // the same day.
  const Date hoje_ = Date::Today();
  std::vector<Currency> devidos_;
  std::string nome_, codigo_, emailCliente_;
  // Start at the default value and are summed row by row in Linha.
  Currency comJuros_, semJuros_, vencido_;
};

}  // namespace

void TwMain::wMainactExtratoDetalhadoCRVAction() {
  Extrato(*this, LePedido(*this)).Executa();
}

}  // namespace tarvex
