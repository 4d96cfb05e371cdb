// The payment fields of a sale read before the recording, and the payment records the recording leaves: the
// split by method, cheques, the cash entry, the card data on the customer, the receivables with their document
// numbers (and the repair of a duplicate bank number) and the vendor's PIX deposit.
#include <filesystem>

#include "db/Dialeto.h"
#include "finance/Financeiro.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "pages/RotinasBanco.h"
#include "platform/Folders.h"
#include "platform/LogFile.h"
#include "sales/GravacaoVenda.h"
#include "sales/NumeracaoBanco.h"
#include "sales/Venda.h"
#include "web/Campos.h"

namespace tarvex::vendas {
namespace {

// The difference between the sum of the cheques or instalments and the sale that the payment page lets through.
constexpr Currency kDiferencaAceita = Currency::FromUnits(1000);

// The posted money at the configured decimals; 0 when empty; the refusal when it is not a number.
Currency Moeda(const TwMain& m, const std::string& campo, const std::string& recusa) {
  // The field may be negative or positive up to web::kMaiorMoeda; an absent value reads as 0. The
  // result is rounded to m.Decimais, and a refused value becomes a RecusaVenda carrying the
  // caller's message.
  try {
    const web::CampoMoeda limites{campo, campo, -web::kMaiorMoeda, web::kMaiorMoeda};
    return pages::Arredonda(m.Decimais, web::LeNumero(m.CamposEnviados, limites, m.Decimais).value_or(Currency()));
  } catch (const web::ValorRecusado&) {
    throw RecusaVenda(recusa);
  }
}

// The posted money of an instalment or cheque: an amount above zero.
Currency MoedaPositiva(const TwMain& m, const std::string& campo, const std::string& recusa) {
  const Currency valor = Moeda(m, campo, recusa);
  // Zero is refused as well as negative amounts.
  if (valor <= Currency()) throw RecusaVenda(recusa);
  return valor;
}

// The refusal of cheques or instalments whose sum is not the total, as the payment page words it.
void ConfereSoma(Currency soma, Currency total, std::string_view quais, int decimais) {
  // The difference is taken without sign, and a difference equal to kDiferencaAceita still passes.
  const Currency diferenca = soma > total ? soma - total : total - soma;
  if (diferenca <= kDiferencaAceita) return;
  throw RecusaVenda("A soma " + std::string(quais) + " (" + pages::FormataNumero(soma, decimais) +
                    ") está diferente do valor total (" + pages::FormataNumero(total, decimais) + ").");
}

// The default Date and any std::exception raised while parsing the digits both end in the same
// refusal with the caller's text.
Date Data(const TwMain& m, const std::string& campo, const std::string& recusa) {
  try {
    const Date data = pages::DataDeDigitos(m.CamposEnviados.Value(campo));
    if (data == Date()) throw RecusaVenda(recusa);
    return data;
  } catch (const std::exception&) {
    throw RecusaVenda(recusa);
  }
}

// A whole number from 1 to 99.
int Contagem(const TwMain& m, const std::string& campo, const std::string& recusa) {
  try {
    // Values outside 1 to 99, or values that cannot be read, come back as ValorRecusado and become
    // the caller's refusal.
    return static_cast<int>(web::ExigeNumero(m.CamposEnviados, web::CampoInteiro{campo, campo, 1, 99}));
  } catch (const web::ValorRecusado&) {
    throw RecusaVenda(recusa);
  }
}

// The box and account of the cash entry: no box chosen is no entry; a box that is not an active one, or an
// account that is not a credit account, refuses the sale.
void LeCaixa(TwMain& m, DadosPagamento& d) {
  // The result is empty when the posted box is invalid, and 0 when no box was chosen. In the 0
  // case d.caixa stays empty and the account is not checked, so GravaRegistrosPagamento writes no
  // cash entry.
  const std::optional<std::int64_t> caixa = financeiro::CaixaPostado(m, m.CamposEnviados.Value("LKCX3"), true);
  if (!caixa) throw RecusaVenda("O caixa informado é inválido!");
  if (*caixa == 0) return;
  if (!financeiro::ContaCreditoPostada(m, m.CamposEnviados.Value("LKCX2")))
    throw RecusaVenda("A conta informada é inválida!");
  d.caixa = caixa;
}

void LeParcelas(const TwMain& m, DadosPagamento& d) {
  // The count is required even when detailed instalments follow, and it bounds how many of them
  // are read.
  d.numParcelas = Contagem(m, "NUMPARCELAS", "Nº de parcelas inválido!");
  // Only digits are kept, and more than six are refused so that the int conversion stays in range.
  // Empty means 0 days between instalments.
  const std::string dias = pages::SoNumeros(pages::Apara(m.CamposEnviados.Value("DIASPARCELAS")));
  if (dias.size() > 6) throw RecusaVenda("Nº de dias entre parcelas inválido!");
  d.diasParcelas = dias.empty() ? 0 : static_cast<int>(*web::LeInteiro(dias));
  // Any non-empty PPAVISTA counts as checked; GravaReceber uses this only for bank collection.
  d.primeiraAgora = !m.CamposEnviados.Value("PPAVISTA").empty();
  d.origem = pages::Apara(m.CamposEnviados.Value("ORIGEM"));
  // Detailed instalments are read only when PARCELA1 is posted. In that case every instalment from
  // 1 to numParcelas needs a valid date and a positive value, so d.parcelas ends up with exactly
  // numParcelas entries.
  if (!m.CamposEnviados.Has("PARCELA1")) return;
  for (int i = 1; i <= d.numParcelas; ++i) {
    const std::string n = std::to_string(i);
    d.parcelas.push_back({Data(m, "PARCELA" + n, "A data de vencimento da parcela " + n + " é inválida."),
                          MoedaPositiva(m, "VALPARCELA" + n, "O valor da parcela " + n + " é inválido.")});
  }
}

void LeCheques(const TwMain& m, DadosPagamento& d) {
  const int cheques = Contagem(m, "NUMCHEQUES", "Nº de cheques inválido!");
  // The fields of each cheque carry its number as a suffix (VALORCHEQUE1, DEPOSITAR1…). Value and
  // deposit date are checked; the other fields are trimmed text.
  for (int i = 1; i <= cheques; ++i) {
    const std::string n = std::to_string(i);
    auto texto = [&](const char* campo) { return pages::Apara(m.CamposEnviados.Value(campo + n)); };
    d.cheques.push_back({MoedaPositiva(m, "VALORCHEQUE" + n, "O valor do cheque " + n + " é inválido."),
                         Data(m, "DEPOSITAR" + n, "A data para depósito do cheque " + n + " é inválida."),
                         texto("NCHEQUE"), texto("BANCO"), texto("AGENCIA"), texto("EMITENTE")});
  }
}

// The document-number repair log, appended under its lock; each line starts with the date and time.
struct LogNumDoc {
  // Lines accumulate during one sale and are written only by the destructor, and only when there
  // are any, so the file is touched only when a repeated number was seen.
  std::vector<std::string> linhas;
  void Anota(const std::string& texto) { linhas.push_back(DateTime::Now().ToBrazilian() + " - " + texto); }
  ~LogNumDoc() {
    if (linhas.empty()) return;
    try {
      // The directory is created before appending; a failure in either step is swallowed by the
      // catch below.
      const std::filesystem::path arquivo = platform::MapPath("c:\\quorin\\Erros_NumDOC.log");
      std::filesystem::create_directories(arquivo.parent_path());
      platform::AppendLines(arquivo, linhas);
    } catch (const std::exception&) {
      // The log is an aid to the repair; the sale does not depend on it.
    }
  }
};

// The numbering of the bank that issues the slips of a bank-collection sale, when that bank exists.
std::optional<NumeracaoBanco> LeBanco(TwMain& m, const DadosPagamento& d) {
  // The bank posted with the sale takes precedence over the configured LkBanco, whose default is
  // "1". An unreadable setting, or a bank whose record does not exist, gives no numbering, and the
  // instalments are then numbered like wallet ones.
  std::optional<std::int64_t> banco = d.banco;
  if (!banco) banco = web::LeInteiro(m.ConfigBanco->ReadString("Contas a Receber", "LkBanco", "1"));
  if (!banco) return std::nullopt;
  std::optional<NumeracaoBanco> numeracao(std::in_place, m.Conexao, *banco);
  if (!numeracao->Existe()) return std::nullopt;
  return numeracao;
}

// A bank number already taken by a receivable of the bank becomes the successor of the bank's highest number;
// the bank's next number follows it. Failures are only logged: the instalment keeps the number it had.
void ReparaNumDoc(TwMain& m, NumeracaoBanco& banco, std::string& numDoc, LogNumDoc& log) {
  // The lookup only asks whether this number already exists for this bank; an empty result leaves
  // numDoc and the bank untouched.
  try {
    db::Query q(m.Conexao, "qryNumDoc");
    q.SetSQL("select controle from tabcr1 where (numdoc=:pNumDoc) and (lkbanco=:pBanco)");
    q.Param("pNumDoc", numDoc);
    q.Param("pBanco", banco.Controle());
    q.Open();
    if (q.IsEmpty()) return;
    // The empty line separates this repair from earlier entries in the log.
    log.linhas.emplace_back();
    log.Anota("NumDOC " + numDoc + " já existe, verificando último...");
    // The same query object is reused with the dialect's select of the highest numdoc for this
    // bank, read back as the column "ultimo".
    q.SetSQL(db::SelectUltimoNumero(q.GetDialect(), "TabCr1", "numdoc", "lkbanco=:pBanco"));
    q.Param("pBanco", banco.Controle());
    q.Open();
    const std::string ultimo = pages::Apara(q.FieldByName("ultimo").AsString());
    q.Close();
    log.Anota("Último NumDOC retornado de TabCr1: " + ultimo);
    // With no usable highest number, the instalment keeps its repeated number and the problem is
    // only logged.
    if (ultimo.empty() || !pages::EhNumero(ultimo)) {
      log.Anota(std::string(pages::kErro) + ": NumDOC INVÁLIDO!!!");
      return;
    }
    // For example, if ultimo is "123", numDoc becomes its IncStringNum successor, the bank is
    // moved on from it, and the log records the successor of that number as the next initial
    // value.
    numDoc = pages::IncStringNum(ultimo);
    log.Anota("NumDOC correto que será utilizado: " + numDoc);
    banco.SegueDe(numDoc);
    log.Anota("Atualizando TabBanco.Inicial com " + pages::IncStringNum(numDoc));
    banco.Grava();
  } catch (const std::exception& erro) {
    log.Anota(std::string(pages::kErro) + ": " + erro.what());
  }
}

void GravaReceber(TwMain& m, const DadosPagamento& d, const VendaGravada& v) {
  // Bank collection is the only type that uses a bank. Its fee is added to every instalment;
  // without a bank the fee is 0.
  const bool cobranca = d.tipo == TipoPagamento::Cobranca;
  std::optional<NumeracaoBanco> banco = cobranca ? LeBanco(m, d) : std::nullopt;
  const Currency taxa = banco ? banco->Taxa() : Currency();
  const bool geraNumDoc = m.ConfigBanco->ReadBool("Contas a Receber", "GeraNumDoc", false);
  std::int64_t carteira = 0;
  // With GeraNumDoc, wallet document numbers continue from TabCr1's highest controle, one per
  // instalment through ++carteira. Without it, each wallet instalment carries the order number.
  if (geraNumDoc) {
    db::Query q(m.Conexao, "qryUltimoCr1");
    carteira = db::UltimoNumero(q, "TabCr1", "controle");
  }
  const double juros = m.ConfigBanco->ReadFloat("Contas a Receber", "Juros", 0);
  const int n = d.numParcelas;
  // Both lists are computed up front. The due dates are used only when no detailed instalments
  // were posted, and both are indexed by i - 1 for i from 1 to n.
  const std::vector<Currency> valores = ValoresParcelas(d, v.mercadorias, m.Decimais);
  const std::vector<Date> vencimentos = Vencimentos(Date::Today(), n, d.diasParcelas);
  LogNumDoc log;
  for (int i = 1; i <= n; ++i) {
    const bool detalhada = !d.parcelas.empty();
    // For example, a share of 100.00 with a bank fee of 2.50 stores 102.50 as both Valor and
    // Divida.
    const Currency valor = valores[i - 1] + taxa;
    const Date vencimento = detalhada ? d.parcelas[i - 1].vencimento : vencimentos[i - 1];
    // The first instalment of a bank collection received now takes a wallet number, so it does not
    // consume a bank number.
    const bool agora = i == 1 && cobranca && d.primeiraAgora;
    std::vector<db::ColumnValue> colunas;
    std::string numDoc;
    if (!banco || !banco->Numera() || agora) {
      numDoc = geraNumDoc ? std::to_string(++carteira) : std::to_string(v.pedido);
      // Only instalments outside bank collection get the company as Local; a bank-collection
      // instalment numbered this way gets no Local, LkBanco or Taxa.
      if (!cobranca) colunas.push_back({"Local", m.NomeEmpresa});
    } else {
      // The bank's next number is taken and saved before the repair check, so the bank's counter
      // moves even when the repair then replaces the number and moves the counter again.
      numDoc = banco->Proximo();
      banco->Grava();
      ReparaNumDoc(m, *banco, numDoc, log);
      colunas.insert(colunas.end(), {{"Local", banco->Nome()}, {"LkBanco", banco->Controle()}, {"Taxa", taxa}});
    }
    // Origem falls back to "Vendas" when none was posted, and Parcela pairs the instalment's
    // position with the count, each passed through PreencheZeros with 2.
    colunas.insert(colunas.end(),
                   {{"Data", Date::Today()}, {"Devedor", v.nomeCliente}, {"LkCliente", v.cliente},
                    {"TagCliente", std::int64_t{1}}, {"Valor", valor}, {"Divida", valor}, {"Vencimento", vencimento},
                    {"Origem", d.origem.empty() ? std::string("Vendas") : d.origem}, {"NumDoc", numDoc},
                    {"TipoCobra", std::string(cobranca ? "Banco" : "Carteira")},
                    {"Parcela", pages::PreencheZeros(i, 2) + "/" + pages::PreencheZeros(n, 2)},
                    {"LkEst3a", v.pedido}, {"LkConta", d.conta}, {"Juros", juros}, {"CGI", std::int64_t{1}}});
    db::InsertRow(m.Conexao, "TabCr1", colunas);
  }
}

void GravaCheques(TwMain& m, const DadosPagamento& d, const VendaGravada& v) {
  // One query object serves every cheque; its SQL and parameters are set again on each pass. Each
  // cheque's row is tied to the order through LkEst3a.
  db::Query q(m.Conexao, "qryCheque");
  for (const ChequeDigitado& c : d.cheques) {
    q.SetSQL("insert into tabchq1(Entrada,Emitente,LkCliente,Valor,NCheque,Banco,Agencia,Depositar,LkConta,LkEst3a,Dias) "
             "values(:pEntrada,:pEmitente,:pCliente,:pValor,:pNCheque,:pBanco,:pAgencia,:pDepositar,:pConta,:pPedido,2)");
    q.Param("pEntrada", Date::Today());
    q.Param("pEmitente", c.emitente);
    q.Param("pCliente", v.cliente);
    q.Param("pValor", c.valor);
    q.Param("pNCheque", c.numero);
    q.Param("pBanco", c.banco);
    q.Param("pAgencia", c.agencia);
    q.Param("pDepositar", c.depositar);
    q.Param("pConta", d.conta);
    q.Param("pPedido", v.pedido);
    q.ExecSQL();
  }
}

// The caller runs this only when d.caixa is set, and *d.caixa depends on that. The sale total is
// entered as a credit ('C') dated today on both date columns, and the same total then updates the
// box's balance.
void GravaCaixa(TwMain& m, const DadosPagamento& d, const VendaGravada& v) {
  db::Query q(m.Conexao, "qryCaixaVenda");
  q.SetSQL("insert into tabcx1 (data,historico,valor,operacao,lkconta,lkcaixa,lkuser,lkest3a,datalanc) "
           "values(:pData,'Vendas',:pValor,'C',:pConta,:pCaixa,:pUsuario,:pPedido,:pData)");
  q.Param("pData", Date::Today());
  q.Param("pValor", v.total);
  q.Param("pConta", d.conta);
  q.Param("pCaixa", *d.caixa);
  // The user key is parsed from LkUsuario and passed through db::ChaveInteira.
  q.Param("pUsuario", db::ChaveInteira(web::LeInteiro(m.LkUsuario)));
  q.Param("pPedido", v.pedido);
  q.ExecSQL();
  m.AtualizaSaldoCaixa(std::to_string(*d.caixa), v.total);
}

}  // namespace

// Cash always counts as received at once. PIX counts only outside ModoFabricante, where it is
// recorded as a deposit instead.
bool RecebidoNaHora(const TwMain& m, std::int64_t pagamento) {
  const TipoPagamento tipo = m.Venda.Classifica(pagamento);
  return tipo == TipoPagamento::Dinheiro || (!m.ModoFabricante && tipo == TipoPagamento::Pix);
}

web::Lido<std::int64_t> MetodoPostado(TwMain& m, std::string_view campo) {
  // Like the payment select of adFormaPagamento, the posted row is looked up in tabest7 with Troca
  // excluded.
  return pages::LeRegistro(m.Conexao, m.CamposEnviados, campo, "tabest7",
                           "controle<>" + std::to_string(m.Venda.RecTroca));
}

// Fields are read in a fixed order (method, account, freight, box, bank, instalments, cheques,
// deposit), and the first invalid one refuses the sale with its own message.
DadosPagamento LeDadosPagamento(TwMain& m, std::int64_t pagamento) {
  DadosPagamento d;
  d.pagamento = pagamento;
  d.tipo = m.Venda.Classifica(pagamento);
  const web::Lido<std::int64_t> metodo = MetodoPostado(m, "LKRECEB");
  if (metodo.Invalido()) throw RecusaVenda(kMetodoInvalido);
  // When no method is posted, the payment id stands as the method.
  d.metodo = metodo.value_or(pagamento);
  const std::optional<std::int64_t> conta = financeiro::ContaCreditoPostada(m, m.CamposEnviados.Value("LKCX2"));
  if (!conta) throw RecusaVenda("A conta informada é inválida!");
  d.conta = *conta;
  // Moeda accepts negative amounts, so freight below zero is refused separately.
  d.frete = Moeda(m, "FRETE", "O valor do frete está incorreto!");
  if (d.frete < Currency()) throw RecusaVenda("O valor do frete está incorreto!");
  if (RecebidoNaHora(m, pagamento)) LeCaixa(m, d);
  if (d.tipo == TipoPagamento::Cobranca) {
    // The page offers the active banks only.
    const web::Lido<std::int64_t> banco =
        pages::LeRegistro(m.Conexao, m.CamposEnviados, "LKBANCO", "tabbanco", "(inativo is null) or (inativo=0)");
    if (banco.Invalido()) throw RecusaVenda("O banco informado é inválido!");
    d.banco = banco;
  }
  if (Parcelado(d.tipo)) LeParcelas(m, d);
  if (d.tipo == TipoPagamento::Cheque) LeCheques(m, d);
  // A PIX sale in ModoFabricante must bring a valid deposit date and a positive deposit value for
  // the deposit row.
  if (m.ModoFabricante && d.tipo == TipoPagamento::Pix) {
    d.dataDeposito = Data(m, "DataDeposito", "A data do depósito é inválida.");
    d.valorDeposito = MoedaPositiva(m, "ValorDeposito", "O valor do depósito é inválido.");
  }
  return d;
}

std::vector<Currency> ValoresParcelas(const DadosPagamento& d, Currency mercadorias, int decimais) {
  // Without detailed instalments, goods plus freight are split by Reparte into numParcelas values.
  if (d.parcelas.empty()) return Reparte(mercadorias + d.frete, d.numParcelas, decimais);
  std::vector<Currency> valores;
  Currency soma;
  for (const ParcelaDigitada& p : d.parcelas) {
    valores.push_back(p.valor);
    soma += p.valor;
  }
  // Typed instalments are checked against the goods alone, because freight is added afterwards.
  // The last instalment absorbs the difference: for goods of 100.00 typed as 33.33 three times,
  // the last becomes 33.34.
  ConfereSoma(soma, mercadorias, "das parcelas", decimais);
  valores.back() += mercadorias - soma;
  if (valores.back() <= Currency())
    throw RecusaVenda("O valor da parcela " + std::to_string(valores.size()) + " é inválido.");
  // Freight is split over numParcelas and added position by position, which relies on d.parcelas
  // having exactly that many entries, as LeParcelas ensures.
  const std::vector<Currency> frete = Reparte(d.frete, d.numParcelas, decimais);
  for (std::size_t i = 0; i < valores.size(); ++i) valores[i] += frete[i];
  return valores;
}

void ConfereCheques(const DadosPagamento& d, Currency total, int decimais) {
  Currency soma;
  for (const ChequeDigitado& c : d.cheques) soma += c.valor;
  // The cheques are checked against the total the caller passes, within the same tolerance as the
  // instalments.
  ConfereSoma(soma, total, "dos cheques ", decimais);
}

// Each date is counted from the previous one after its adjustment, so a shift carries into every
// later instalment. With dias 0, every instalment falls on the same date.
std::vector<Date> Vencimentos(Date hoje, int parcelas, int dias) {
  std::vector<Date> datas;
  Date data = hoje;
  for (int i = 0; i < parcelas; ++i) {
    data = data.AddDays(dias);
    // A day numbered 7 moves on two days and one numbered 1 moves on one; both therefore land on
    // the day numbered 2.
    if (data.DayOfWeek() == 7) data = data.AddDays(2);
    if (data.DayOfWeek() == 1) data = data.AddDays(1);
    datas.push_back(data);
  }
  return datas;
}

void GravaRegistrosPagamento(TwMain& m, const DadosPagamento& d, const VendaGravada& v) {
  // The method row is written only for a positive method and goods above zero; the other records
  // follow according to the payment type.
  if (d.metodo > 0 && v.mercadorias > Currency()) {
    db::Query q(m.Conexao, "qryEst3r");
    q.SetSQL("insert into TabEst3r(LkEst3a,LkEst7,Valor) values(:pPedido,:pLkEst7,:pValor)");
    q.Param("pPedido", v.pedido);
    q.Param("pLkEst7", d.metodo);
    q.Param("pValor", v.mercadorias);
    q.ExecSQL();
  }
  if (d.tipo == TipoPagamento::Cheque) GravaCheques(m, d, v);
  if (d.caixa) GravaCaixa(m, d, v);
  if (Parcelado(d.tipo)) GravaReceber(m, d, v);
  if (m.ModoFabricante && d.tipo == TipoPagamento::Pix) {
    db::Query q(m.Conexao, "qryDeposito");
    // The deposit's date is the posted deposit date, even though the parameter is named pDataHoje;
    // the bank column is a constant in the SQL.
    q.SetSQL("insert into tabdepositos(data,banco,valor,lkest3a,lkuser) values(:pDataHoje,14,:pValor,:pPedido,:pUsuario)");
    q.Param("pDataHoje", d.dataDeposito);
    q.Param("pValor", d.valorDeposito);
    q.Param("pPedido", v.pedido);
    q.Param("pUsuario", db::ChaveInteira(web::LeInteiro(m.LkUsuario)));
    q.ExecSQL();
  }
}

}  // namespace tarvex::vendas
