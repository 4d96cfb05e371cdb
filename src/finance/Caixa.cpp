// Cash control: the entries of a period ("/Caixa"), a new entry ("/CaixaLanc"), the alteration of an entry
// ("/CaixaAlterarLanc") and the balances recomputed from the entries ("/CaixaSaldo").
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "core/TwMain.h"
#include "db/Dialeto.h"
#include "finance/Financeiro.h"
#include "pages/Construtores.h"
#include "pages/Criptografa.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "pages/RotinasBanco.h"
#include "pages/Scripts.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

// The range runs from minus to plus the largest amount, so a negative amount may be typed;
// ValorComSinal then sets the sign from the account's operation whenever that operation is "C" or
// "D".
constexpr web::CampoMoeda kValor{"VALOR", "Valor", -web::kMaiorMoeda, web::kMaiorMoeda};

using financeiro::CampoObs;
using financeiro::CampoTexto;
using financeiro::Celula;
using financeiro::LinhaCampo;
using financeiro::Moeda;

constexpr const char* kTodosCaixas = "T";
// RecusaLancamento refuses any date before today minus this many days, whatever the user's level.
// On 31/03 the limit is 01/03, so 28/02 is refused.
constexpr int kDiasRetroativos = 30;  // the oldest date a new entry may have

// The listing orders the filter offers (value, caption); only these values reach the SQL text.
struct Ordem {
  std::string_view valor, legenda;
};
// Each value is pasted as-is into the ORDER BY text, so this table is the whole set of orders the
// SQL can get. "inc" is no column: AbreLancamentos turns it into ordering by the key alone, which
// is the order of inclusion.
constexpr Ordem kOrdens[] = {{"tabcx1.data", "Data"},           {"tabcx1.historico", "Histórico"},
                             {"tabcx1.numdoc", "Nº documento"}, {"tabcx1.valor", "Valor"},
                             {"tabcx2.descricao", "Conta"},     {"inc", "Inclusão"}};
// It is one of kOrdens' values, so the select shows it as the selected option when the posted
// order is unknown.
constexpr std::string_view kOrdemPadrao = "tabcx1.data";

// Answers a view into kOrdens' static text rather than into `ordem`, so the result outlives the
// request field. Any unlisted or empty value falls back to the date order.
std::string_view OrdemValida(const std::string& ordem) {
  for (const Ordem& o : kOrdens)
    if (o.valor == ordem) return o.valor;
  return kOrdemPadrao;
}

// The amount typed, in the shop's decimals; none when it is not a number or is zero.
std::optional<Currency> ValorDigitado(const TwMain& m) {
  // LeNumero throws ValorRecusado for a value it refuses, such as one outside kValor's range, and
  // the catch maps that to none. A typed zero also becomes none, so every written entry moves a
  // balance.
  try {
    const std::optional<Currency> valor = web::LeNumero(m.CamposEnviados, kValor, m.Decimais);
    if (valor && *valor == Currency()) return std::nullopt;
    return valor;
  } catch (const web::ValorRecusado&) {
    return std::nullopt;
  }
}

// The operation ("C" or "D") of a cash account; empty when there is no such account.
std::string OperacaoConta(TwMain& m, std::int64_t conta) {
  // The operation is trimmed so that a padded column value such as "D " still matches the exact
  // comparisons in ValorComSinal.
  db::Query consulta(m.Conexao, "qryOperacaoConta");
  consulta.SetSQL("select operacao from tabcx2 where controle=:pConta");
  consulta.Param("pConta", conta);
  consulta.Open();
  return consulta.IsEmpty() ? std::string() : pages::Apara(consulta.Fields(0).AsString());
}

// A debit account makes the amount negative and a credit account positive, whatever sign was typed; any
// other operation keeps the typed sign.
Currency ValorComSinal(Currency valor, const std::string& operacao) {
  // The typed sign is dropped only for "D" and "C". For example, -50 on a "C" account gives 50, 50
  // on a "D" account gives -50, and -50 on an account with an empty operation (none found) stays
  // -50.
  const Currency absoluto = valor < Currency() ? -valor : valor;
  if (operacao == "D") return -absoluto;
  if (operacao == "C") return absoluto;
  return valor;
}

// --- Listing --------------------------------------------------------------------------------------------

struct FiltroCaixa {
  // Only the exact value "DV" turns this on. It lists only negative entries not yet marked as
  // seen, shown without red and with their sign flipped.
  bool debitosSemVisto = false;  // FILTRO "DV"
  // Parsed with pages::LeInteiro wherever it is bound as a parameter.
  std::string caixa;             // a box key, "T" for all boxes, empty when there is no active box
  // Read with pages::LeData from the text fields, after LeFiltro has written today's date into any
  // empty one.
  Date inicial, final;
  // Always a view into kOrdens, through OrdemValida.
  std::string_view ordem;
  bool Todos() const { return caixa == kTodosCaixas; }
};

// The listing's filter; the defaults are written back into the request fields, which the row forms carry.
FiltroCaixa LeFiltro(TwMain& m) {
  // The defaults are written into CamposEnviados before anything reads them. FormFiltro and
  // CamposFiltroCaixa read the fields and not this struct, so this must run first.
  web::FieldList& campos = m.CamposEnviados;
  const std::string hoje = Date::Today().ToBrazilian();
  if (campos.Value("CampoOrdem").empty()) campos.Set("CampoOrdem", std::string(kOrdemPadrao));
  if (campos.Value("DATAINICIAL").empty()) campos.Set("DATAINICIAL", hoje);
  if (campos.Value("DATAFINAL").empty()) campos.Set("DATAFINAL", hoje);
  FiltroCaixa filtro;
  filtro.debitosSemVisto = campos.Value("FILTRO") == "DV";
  filtro.caixa = campos.Value("LkCaixa");
  // With no box posted, the first active box the query returns is taken; the query has no ORDER
  // BY, so it is whichever row the database yields. With no active box the key stays empty, which
  // drops the box condition and the "Saldo total" line.
  if (filtro.caixa.empty()) {
    db::Query q(m.Conexao, "qryPrimeiroCaixa");
    q.SetSQL("select controle from tabcx3 where (inativo=0 or inativo is null)");
    q.Open();
    if (q.IsEmpty())
      m.MensagemAlerta = "Não existem caixas cadastrados.";
    else
      filtro.caixa = q.Fields(0).AsString();
    // Written back even when empty, so the filter form and the row forms carry the same box the
    // listing used.
    campos.Set("LkCaixa", filtro.caixa);
  }
  filtro.inicial = pages::LeData(campos.Value("DATAINICIAL"));
  filtro.final = pages::LeData(campos.Value("DATAFINAL"));
  filtro.ordem = OrdemValida(campos.Value("CampoOrdem"));
  return filtro;
}

// The hidden fields that carry the listing's filter into its row forms, so the next page can return to it.
std::string CamposFiltroCaixa(const TwMain& m) {
  // The values come from the request fields, defaults included, so the altered or deleted entry's
  // page can post back the same period, box, order and "DV" mode.
  std::string campos;
  for (const char* nome : {"FILTRO", "DATAINICIAL", "DATAFINAL", "LkCaixa", "CampoOrdem"})
    campos += pages::CampoOculto(nome, m.CamposEnviados.Value(nome));
  return campos + pages::CampoOculto("RETORNO", "Caixa");
}

// The conditions of the listed entries, with the box and the period bound on `q`.
std::string CondicoesLancamentos(db::Query& q, const FiltroCaixa& filtro) {
  // Parameters are bound while the text is built. SomaLancamentos and AbreLancamentos both call
  // this, so the count that drives paging and the listed page use identical conditions. For "DV"
  // and box 3 the text is: where ( valor<0 ) and ( lkcaixa=:pCaixa ) and ( visto=0 or visto is
  // null ) and the two date bounds.
  const bool umCaixa = !filtro.caixa.empty() && !filtro.Todos();
  if (umCaixa) q.Param("pCaixa", pages::LeInteiro(filtro.caixa));
  q.Param("pDataInicial", filtro.inicial);
  q.Param("pDataFinal", filtro.final);
  return std::string("where ") + (filtro.debitosSemVisto ? "( tabcx1.valor<0 ) and " : "") +
         (umCaixa ? "( tabcx1.lkcaixa=:pCaixa ) and " : "") +
         (filtro.debitosSemVisto ? "( ( tabcx1.visto=0 ) or ( tabcx1.visto is null ) ) and " : "") +
         "( tabcx1.data>=:pDataInicial ) and ( tabcx1.data<=:pDataFinal ) ";
}

// The number of listed entries and the sum of their values, over the whole period.
struct TotaisLancamentos {
  int linhas = 0;
  Currency soma;
};

// One aggregate row over the whole filtered period, not one page. Its count decides whether the
// page selector appears and its sum is "Saldo no período".
TotaisLancamentos SomaLancamentos(TwMain& m, const FiltroCaixa& filtro) {
  db::Query q(m.Conexao, "qryTotaisCaixa");
  q.SetSQL("select count(*), sum(tabcx1.valor) from tabcx1");
  q.AddSQL(CondicoesLancamentos(q, filtro));
  q.Open();
  return {q.Fields(0).AsInteger(), q.Fields(1).AsCurrency()};
}

// The entries of one page, in the chosen order; the key orders entries that tie, so pages never overlap.
void AbreLancamentos(db::Query& q, const FiltroCaixa& filtro, int pagina) {
  // The Caixa column and the tabcx3 join are added only for all boxes. TabelaLancamentos reads
  // "Caixa" only in that case too, so the two conditions must stay the same.
  q.SetSQL(std::string("select tabcx1.controle, tabcx1.data, tabcx1.historico, tabcx1.numdoc, tabcx1.valor, "
                       "tabcx1.datalanc, tabcx1.visto, tabcx1.lkest3a, tabcx2.descricao, ") +
           (filtro.Todos() ? "tabcx3.Descricao as Caixa, " : "") +
           "tabuser.nome from tabcx1 left outer join tabcx2 on tabcx1.lkconta=tabcx2.controle " +
           (filtro.Todos() ? "left outer join tabcx3 on tabcx1.lkcaixa=tabcx3.controle " : "") +
           "left outer join tabuser on tabcx1.lkuser=tabuser.controle");
  q.AddSQL(CondicoesLancamentos(q, filtro));
  // The key always closes the order: "tabcx1.valor" gives "order by tabcx1.valor,
  // tabcx1.controle", and "inc" gives "order by tabcx1.controle" alone.
  const std::string ordem = filtro.ordem == "inc" ? "" : std::string(filtro.ordem) + ", ";
  // db::LimiteLinhas adds the paging clause for the connection's SQL dialect, starting at
  // pages::PrimeiraLinha(pagina) and taking kLinhasPorPagina rows.
  q.AddSQL("order by " + ordem + "tabcx1.controle" +
           db::LimiteLinhas(q, pages::PrimeiraLinha(pagina), pages::kLinhasPorPagina));
  q.Open();
}

// The two questions are emitted only for levels above 1, the same condition under which
// AcoesLinha's visto and delete cells, whose confirmations call pergunta1 and pergunta2, are
// rendered.
void ScriptsListagem(TwMain& m) {
  m.JSValidaPeriodo();
  m.PaginaHTML.push_back(pages::ScriptMascaraData(2, m.NavegadorIE));
  if (m.NivelUsuario > 1) {
    m.JSPergunta("Deseja realmente dar visto neste lançamento ?", "1", false);
    m.JSPergunta("Deseja realmente apagar este lançamento do caixa?", "2", false);
  }
  m.PaginaHTML.push_back(std::string(pages::kFechaScript));
}

void FormFiltro(TwMain& m, const FiltroCaixa& filtro) {
  auto& p = m.PaginaHTML;
  const web::FieldList& campos = m.CamposEnviados;
  auto data = [&](const char* rotulo, const char* nome, const char* id, const char* mascara) {
    return LinhaCampo(rotulo, m.InputTexto + "NAME=\"" + nome + "\" MAXLENGTH=\"10\" SIZE=\"12\" VALUE=\"" +
                                  pages::EscapaAtributo(campos.Value(nome)) + "\" id=" + id + " onkeyUp=\"" + mascara +
                                  "(0,event)\" onKeyPress=\"return SomenteNumeros(event,2)\">");
  };
  // Fills m.SQLCaixas, which MontaSelect uses below for the box select.
  m.SQLCaixasAtivos();
  std::string ordens = "<SELECT SIZE=\"1\" NAME=\"CampoOrdem\">";
  // The selected option is compared with the validated order, so a posted unknown order shows
  // "Data" selected, matching what the SQL used.
  for (const Ordem& o : kOrdens)
    ordens += std::string("<OPTION ") + (o.valor == filtro.ordem ? "SELECTED " : "") + "VALUE=\"" +
              std::string(o.valor) + "\">" + std::string(o.legenda) + "</option>";
  // The hidden FILTRO field keeps "DV" mode across an "Atualizar" post, since the form has no
  // visible control for it.
  p.push_back(m.AbreFormulario("ATUCXVISTO", "/Caixa", "return ValidarPeriodo(this)") + m.CampoValidador +
              pages::CampoOculto("FILTRO", campos.Value("FILTRO")));
  p.push_back(std::string(pages::kTabelaJusta));
  p.push_back(data("Data inicial", "DATAINICIAL", "date1", "addDashes1"));
  p.push_back(data("Data Final", "DATAFINAL", "date2", "addDashes2"));
  p.push_back(LinhaCampo("Caixa", m.MontaSelect(m.SQLCaixas, "Controle", "Descricao", "LkCaixa", filtro.caixa, false, true)));
  p.push_back(LinhaCampo("Ordem da listagem", ordens + "</SELECT>"));
  p.push_back("<TR><TD></TD><TD><INPUT TYPE=\"submit\" VALUE=\"Atualizar\" CLASS=btPadrao></TD></TR></table></FORM>");
  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  p.push_back(m.FormBotao({.nome = "SALDOCAIXA", .acao = "/CaixaSaldo", .ocultos = {}, .legenda = "Saldos"}));
  // The listed box goes to the new-entry form as its preselected box. For all boxes the value is
  // empty, so that form falls back to "*".
  p.push_back(m.FormBotao({.nome = "CAIXA",
                           .acao = "/CaixaLanc",
                           .ocultos = pages::CampoOculto("LKCX3", filtro.Todos() ? "" : filtro.caixa),
                           .legenda = "Lançamento no caixa"}));
  m.BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
}

// A cell holding a one-image form posting the listing's filter and `ocultos` to `acao`.
std::string CelulaComFiltro(const TwMain& m, const char* nome, const char* acao, const std::string& confirmacao,
                            const std::string& ocultos, const char* imagem, const std::string& dica) {
  // The listing's filter fields come before `ocultos` in every row action.
  return m.CelulaImagem(nome, acao, confirmacao, CamposFiltroCaixa(m) + ocultos, imagem, dica);
}

// Builds the Pedido, Visto, Apa and Alt cells, in the order of the last four header titles. The
// visto form posts the plain key to /GravarCampo, while the delete form posts the key and the
// table name through pages::Criptografa, plus the value as decimal text.
std::string AcoesLinha(const TwMain& m, const db::Query& q) {
  const std::string chave = q.FieldByName("Controle").AsString();
  const std::string descricao = q.FieldByName("Historico").AsString();
  std::string html = Celula(pages::TextoCelula(q.FieldByName("LkEst3a").AsString()));
  // An entry already marked as seen shows the text "ok" instead of a form.
  html += q.FieldByName("Visto").AsBoolean()
              ? Celula("ok")
              : CelulaComFiltro(m, "VISTO", "/GravarCampo", "return pergunta1()",
                                pages::CampoOculto("TABELA", "TABCX1") + pages::CampoOculto("CAMPO1", "VISTO") +
                                    pages::CampoOculto("VISTO", "ON") + pages::CampoOculto("CONTROLE", chave),
                                "/imagens/ok.gif", "Visto lançamento " + descricao);
  html += CelulaComFiltro(m, "APAGAR", "/ApagarRegistro", "return pergunta2()",
                          pages::CampoOculto("CONTROLE", pages::Criptografa(chave, true)) +
                              pages::CampoOculto("VALOR", q.FieldByName("Valor").AsCurrency().ToDecimalText()) +
                              pages::CampoOculto("TABELA", pages::Criptografa("TABCX1", true)),
                          "/imagens/lixo.jpg", "APAGAR lançamento " + descricao);
  html += CelulaComFiltro(m, "ALTERAR", "/CaixaAlterarLanc", "return desabilitar(this)",
                          pages::CampoOculto("CONTROLE", chave), "/imagens/edit.jpg",
                          "Alterar lançamento " + descricao);
  return html;
}

// The table of the entries of the page.
void TabelaLancamentos(TwMain& m, const FiltroCaixa& filtro, db::Query& q) {
  // Only level 2 and above get the row actions, here and in AcoesLinha.
  auto& p = m.PaginaHTML;
  const bool supervisor = m.NivelUsuario > 1;
  std::string cabecalho = "<TR>";
  // The four action titles must stay last in this list: for non-supervisors the loop breaks at
  // "Pedido", which drops all four.
  for (const char* titulo : {"Data", "Histórico", "Nº doc.", "Valor", "Conta", "Caixa", "Lançado em", "Usuário", "Pedido",
                             "Visto", "Apa", "Alt"}) {
    const std::string_view t = titulo;
    if (t == "Caixa" && !filtro.Todos()) continue;
    if (!supervisor && (t == "Pedido" || t == "Visto" || t == "Apa" || t == "Alt")) break;
    cabecalho += Celula(std::string("<B>") + titulo + "</B>");
  }
  p.push_back(std::string(pages::kTabelaDadosFundo));
  p.push_back(cabecalho + "</TR>");
  for (; !q.Eof(); q.Next()) {
    const Currency valor = q.FieldByName("Valor").AsCurrency();
    // In "DV" mode every listed value is negative, so red is dropped and the value is shown
    // negated. An entry of -120.00 reads 120.00 there and a red -120.00 otherwise.
    const bool vermelho = !filtro.debitosSemVisto && valor < Currency();
    auto texto = [&](const std::string& t) {
      return Celula((vermelho ? std::string(pages::kCorVermelha) : std::string()) + pages::TextoCelula(t) +
                    (vermelho ? "</FONT>" : ""));
    };
    std::string linha = std::string(pages::kLinhaEfeito) + texto(q.FieldByName("Data").AsString()) +
                        texto(q.FieldByName("Historico").AsString()) + texto(q.FieldByName("NumDoc").AsString()) +
                        texto(Moeda(m, filtro.debitosSemVisto ? -valor : valor)) +
                        texto(q.FieldByName("descricao").AsString());
    if (filtro.Todos()) linha += texto(q.FieldByName("Caixa").AsString());
    linha += texto(q.FieldByName("DataLanc").AsString()) + texto(q.FieldByName("nome").AsString());
    // These cells line up with the header only because the same `supervisor` test cuts the header
    // titles.
    if (supervisor) linha += AcoesLinha(m, q);
    p.push_back(linha + "</TR>");
  }
  p.push_back(std::string(pages::kFimTabela));
}

// The stored balance of the listed box, or of all boxes (inactive ones included).
Currency SaldoGuardado(TwMain& m, const FiltroCaixa& filtro) {
  // Reads the stored saldo column, which GravaNovoLancamento and CorrigeSaldos adjust through
  // AtualizaSaldoCaixa and /CaixaSaldo recomputes; it does not depend on the listed period. Zero
  // when the box row is missing.
  db::Query consulta(m.Conexao, "qrySaldoGuardado");
  if (filtro.Todos()) {
    consulta.SetSQL("select sum(saldo) as Total from tabcx3");
  } else {
    consulta.SetSQL("select saldo from tabcx3 where controle=:pCaixa");
    consulta.Param("pCaixa", pages::LeInteiro(filtro.caixa));
  }
  consulta.Open();
  return consulta.IsEmpty() ? Currency() : consulta.Fields(0).AsCurrency();
}

void Totais(TwMain& m, const FiltroCaixa& filtro, const TotaisLancamentos& totais) {
  auto& p = m.PaginaHTML;
  // Only amounts above zero are shown plain; zero and negative amounts are red.
  auto valor = [&](Currency v) {
    return v > Currency() ? Moeda(m, v) : std::string(pages::kCorVermelha) + Moeda(m, v) + "</FONT>";
  };
  p.push_back(std::string(pages::kP) + std::string(pages::kFonte2) +
              "Total de lançamentos: " + std::to_string(totais.linhas));
  // Hidden in "DV" mode, where the sum would cover only the unseen debits.
  if (!filtro.debitosSemVisto) p.push_back(std::string(pages::kBR) + "Saldo no período: " + valor(totais.soma));
  // Hidden when no box is known (no active box exists); for all boxes it is the sum over every box
  // row.
  if (!filtro.caixa.empty()) p.push_back(std::string(pages::kBR) + "Saldo total: " + valor(SaldoGuardado(m, filtro)));
  p.push_back("</FONT></P>");
}

// --- New entry ------------------------------------------------------------------------------------------

void FormNovoLancamento(TwMain& m) {
  // ValidaLanc checks the required fields in the browser and then disables the form so it is not
  // posted twice. The server checks everything again in RecusaLancamento.
  auto& p = m.PaginaHTML;
  m.JSMascaraData(true, 0, "1995");
  p.push_back(std::string(pages::kAbreScript) + "function ValidaLanc(form){");
  m.JSCampoObrigatorio("DATA", "Informe a data do lançamento", true);
  m.JSCampoObrigatorio("HISTORICO", "Informe o histórico", false);
  m.JSCampoObrigatorio("VALOR", "Informe o valor", false);
  m.JSCampoObrigatorio("LKCX2", "Informe a conta", false);
  m.JSCampoObrigatorio("LKCX3", "Informe o caixa", false);
  p.push_back("desabilitar(form);return true;}" + std::string(pages::kFechaScript));
  m.SQLCaixasAtivos();
  // The box posted by the listing or by PaginaGravado's "Novo lançamento" button; empty gives "*"
  // in the box select.
  const std::string caixa = m.CamposEnviados.Value("LKCX3");
  // The hidden GRAVAR=1 is what makes wMainactCaixaLancAction write instead of showing this form
  // again.
  p.push_back(m.AbreFormulario("CAIXALANC", "/CaixaLanc", "return ValidaLanc(this)") + m.CampoValidador +
              pages::CampoOculto("GRAVAR", "1") + std::string(pages::kTabelaJusta));
  // The typed date defaults to today; the entry's datalanc is always set to today when it is
  // written.
  p.push_back(LinhaCampo("Data", CampoTexto(m, "DATA", 10, Date::Today().ToBrazilian(),
                                            " id=date onkeyUp=\"addDashes(0,event)\"") +
                                     std::string(pages::kFonte2) + " (formato DD/MM/AAAA)</FONT>"));
  p.push_back(LinhaCampo("Histórico", CampoTexto(m, "HISTORICO", 40, "")));
  p.push_back(LinhaCampo("Nº do documento", CampoTexto(m, "NUMDOC", 10, "")));
  p.push_back(
      LinhaCampo("Valor", CampoTexto(m, "VALOR", 20, "", " onKeyPress=\"return SomenteNumeros(event,1)\"")));
  p.push_back(LinhaCampo("Conta", m.MontaSelect("select * from tabcx2 order by descricao", "Controle", "Descricao",
                                                "LKCX2", "*", false, false)));
  p.push_back(LinhaCampo("Caixa", m.MontaSelect(m.SQLCaixas, "Controle", "Descricao", "LKCX3",
                                                caixa.empty() ? "*" : caixa, false, false)));
  p.push_back(LinhaCampo("Observações:", CampoObs("")));
  p.push_back("</table><INPUT TYPE=\"submit\" VALUE=\"Gravar\" CLASS=btPadrao></FORM>");
  m.BotaoMenuPrincipal(false, true, true, "");
  m.JSFocar("CAIXALANC", "HISTORICO", true, true, false);
}

// What a new entry is made of, read from the form: the account and the box are keys of an existing account
// and of an active box, none when the posted value names no such one.
struct NovoLancamento {
  // Each member is none when missing or refused. Only after RecusaLancamento answers empty are all
  // four present.
  std::optional<Date> data;
  std::optional<Currency> valor;
  std::optional<std::int64_t> conta, caixa;
};

std::optional<std::int64_t> ContaPostada(TwMain& m, const std::string& texto) {
  return pages::LeRegistro(m.Conexao, texto, "tabcx2");
}

// A box key of zero or below is treated as no box.
NovoLancamento LeNovoLancamento(TwMain& m) {
  const web::FieldList& campos = m.CamposEnviados;
  const std::optional<std::int64_t> caixa = financeiro::CaixaPostado(m, campos.Value("LKCX3"), true);
  return {web::LeData(campos, "DATA"), ValorDigitado(m), ContaPostada(m, campos.Value("LKCX2")),
          caixa && *caixa > 0 ? caixa : std::nullopt};
}

// The refusal of a new entry, the last failing check's; empty when the entry may be written. The account
// and the box are the form's: one of the accounts and one of the active boxes it lists.
std::string RecusaLancamento(const TwMain& m, const NovoLancamento& l) {
  // The checks run in sequence and each overwrites the message, so the last failing one is shown:
  // a missing box together with a bad value reports "Valor inválido.".
  const web::FieldList& campos = m.CamposEnviados;
  const Date hoje = Date::Today();
  std::string mensagem;
  // An empty LKCX2 field means the account select had nothing to offer, which gets its own
  // message; a posted key that names no account gets "Informe a conta".
  if (pages::Apara(campos.Value("LKCX2")).empty()) mensagem = "Entre no software ZUN para criar uma conta.";
  else if (!l.conta) mensagem = "Informe a conta";
  if (!l.caixa) mensagem = "Informe o caixa";
  if (!l.data) mensagem = "Data inválida.";
  // Below level 2 any date before today is refused. Higher levels may go back down to the limit
  // checked below.
  if (l.data && *l.data < hoje && m.NivelUsuario < 2)
    mensagem = std::string(pages::kNivelNaoPermite) + "incluir um lançamento com data retroativa.";
  if (!l.valor) mensagem = "Valor inválido.";
  const Date limite = hoje.AddDays(-kDiasRetroativos);
  // Runs only when no earlier check failed, which also ensures `l.data` holds a value before it is
  // dereferenced.
  if (mensagem.empty() && *l.data < limite)
    mensagem = "Não é possível efetuar um lançamento no caixa com data anterior a " + limite.ToBrazilian();
  return mensagem;
}

// Requires that RecusaLancamento answered empty, since every optional is dereferenced. The signed
// value is stored in the entry and then added to the box's stored balance, which keeps
// SaldoGuardado in step without a recount.
void GravaNovoLancamento(TwMain& m, const NovoLancamento& l) {
  const web::FieldList& campos = m.CamposEnviados;
  m.AcaoAtual = "Consultando TabCx2";
  const std::string operacao = OperacaoConta(m, *l.conta);
  const Currency valor = ValorComSinal(*l.valor, operacao);
  m.AcaoAtual = "Inserindo dados em TabCx1";
  db::Query& q = m.qryInsert;
  q.SetSQL(
      "insert into tabcx1(data,historico,numdoc,valor,operacao,lkconta,lkcaixa,lkuser,datalanc,obs) "
      "values(:pData,:pHist,:pNumDoc,:pValor,:pOperacao,:pLkConta,:pLkCaixa,:pLkUser,:pDataLanc,:pOBS)");
  q.Param("pData", *l.data);
  q.Param("pHist", campos.Value("HISTORICO"));
  q.Param("pNumDoc", campos.Value("NUMDOC"));
  q.Param("pValor", valor);
  q.Param("pOperacao", operacao);
  q.Param("pLkConta", *l.conta);
  q.Param("pLkCaixa", *l.caixa);
  // A user key that cannot be read is stored as 0.
  q.Param("pLkUser", web::LeChave(m.LkUsuario).value_or(0));
  q.Param("pDataLanc", Date::Today());
  q.Param("pOBS", pages::Apara(campos.Value("OBS")));
  q.ExecSQL();
  m.AtualizaSaldoCaixa(std::to_string(*l.caixa), valor);
  m.AcaoAtual.clear();
}

// Both buttons carry the same box, so the listing and the next new entry open on it.
void PaginaGravado(TwMain& m) {
  auto& p = m.PaginaHTML;
  const std::string caixa = m.CamposEnviados.Value("LKCX3");
  p.push_back(std::string(pages::kP) + std::string(pages::kFonteSucesso) + "<B>O lançamento foi gravado.</B></FONT></P>");
  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  p.push_back(m.FormBotao(
      {.nome = "CAIXA", .acao = "/Caixa", .ocultos = pages::CampoOculto("LkCaixa", caixa), .legenda = "Listagem do caixa"}));
  p.push_back(m.FormBotao(
      {.nome = "NOVOLANC", .acao = "/CaixaLanc", .ocultos = pages::CampoOculto("LKCX3", caixa), .legenda = "Novo lançamento"}));
  m.BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
}

// --- Alteration -----------------------------------------------------------------------------------------

// The entry as stored: its value and box are what the balances are corrected from.
struct Lancamento {
  // The value as signed in the table, and the box key it belongs to.
  Currency valor;
  std::int64_t caixa = 0;
};

// The entry's row is locked first, so a concurrent alteration waits and then corrects from this one's value.
std::optional<Lancamento> LancamentoGuardado(TwMain& m, std::int64_t chave) {
  // The no-op update takes the row's lock for the rest of the transaction, so a concurrent
  // alteration blocks here. The select that follows then reads the value the other one committed,
  // not an older one.
  db::Query trava(m.Conexao, "qryTravaLancamento");
  trava.SetSQL("update tabcx1 set valor=valor where controle=:pChave");
  trava.Param("pChave", chave);
  trava.ExecSQL();
  db::Query consulta(m.Conexao, "qryLancamento");
  consulta.SetSQL("select valor, lkcaixa from tabcx1 where controle=:pChave");
  consulta.Param("pChave", chave);
  consulta.Open();
  if (consulta.IsEmpty()) return std::nullopt;
  return Lancamento{consulta.FieldByName("valor").AsCurrency(), consulta.FieldByName("lkcaixa").AsInt64()};
}

// VALORANT and LKCX3ANT go out with the form, but the save rereads the row through
// LancamentoGuardado. The box list here offers every box, inactive ones included, unlike the
// new-entry form.
void FormAlteracao(TwMain& m, std::int64_t chave) {
  auto& p = m.PaginaHTML;
  db::Query& q = m.qryTmp;
  q.SetSQL("select * from tabcx1 where controle=:pChave");
  q.Param("pChave", chave);
  q.Open();
  // Both a missing row and a key of 0 (no readable CONTROLE) end here, without any form.
  if (q.RecordCount() != 1) {
    p.push_back(std::string(pages::kFonteVermelha3) + "Registro não encontrado!</FONT>");
    return;
  }
  p.push_back(m.AbreFormulario("ALTLCCAIXA", "/CaixaAlterarLanc", "return desabilitar(this)"));
  m.RepassaCampos("ACAO", "");
  p.push_back(pages::CampoOculto("ACAO", "GRAVAR") +
              pages::CampoOculto("VALORANT", q.FieldByName("Valor").AsCurrency().ToDecimalText()) +
              pages::CampoOculto("LKCX3ANT", q.FieldByName("LkCaixa").AsString()));
  p.push_back(std::string(pages::kTabelaJusta));
  p.push_back(LinhaCampo("Data", CampoTexto(m, "DATA", 10, q.FieldByName("Data").AsString())));
  p.push_back(LinhaCampo("Histórico", CampoTexto(m, "HIST", 40, q.FieldByName("Historico").AsString())));
  p.push_back(LinhaCampo("Num. doc.", CampoTexto(m, "NUMDOC", 10, q.FieldByName("NumDoc").AsString())));
  // Shown with the shop's decimals, which ValorDigitado reads back with the same precision.
  p.push_back(LinhaCampo(
      "Valor", CampoTexto(m, "VALOR", 20, pages::FormataNumero(q.FieldByName("Valor").AsCurrency(), m.Decimais))));
  p.push_back(LinhaCampo("Conta", m.MontaSelect("select * from tabcx2 order by descricao", "Controle", "Descricao",
                                                "NEWLKCONTA", q.FieldByName("LkConta").AsString(), false, false)));
  p.push_back(LinhaCampo("Caixa", m.MontaSelect("select * from tabcx3 order by descricao", "Controle", "Descricao",
                                                "NEWLKCAIXA", q.FieldByName("LkCaixa").AsString(), false, false)));
  p.push_back(LinhaCampo("Observações", CampoObs(q.FieldByName("OBS").AsString())));
  p.push_back("</table><INPUT TYPE=\"submit\" VALUE=\"Gravar\" CLASS=btPadrao></FORM>");
}

// Moves the entry's old value out of its old box and the new value into its new box.
void CorrigeSaldos(TwMain& m, const Lancamento& antes, const Lancamento& depois) {
  // For example, an entry of -50 in box 1 changed to -80 in box 2 adds 50 to box 1 and -80 to box
  // 2. Kept in box 1 and changed from 100 to 70, it adds -30. Nothing changes when value and box
  // are equal.
  if (depois.caixa != antes.caixa) {
    m.AtualizaSaldoCaixa(std::to_string(antes.caixa), -antes.valor);
    m.AtualizaSaldoCaixa(std::to_string(depois.caixa), depois.valor);
  } else if (depois.valor != antes.valor) {
    m.AtualizaSaldoCaixa(std::to_string(depois.caixa), depois.valor - antes.valor);
  }
}

// Stores the altered entry, with its account and box, and answers the outcome's text.
std::string GravaAlteracao(TwMain& m, std::int64_t chave, Currency digitado, std::int64_t conta, std::int64_t caixa) {
  const web::FieldList& campos = m.CamposEnviados;
  const std::optional<Lancamento> antes = LancamentoGuardado(m, chave);
  const std::string operacao = OperacaoConta(m, conta);
  const Lancamento depois{ValorComSinal(digitado, operacao), caixa};
  db::Query& q = m.qryTmp2;
  q.SetSQL(
      "update tabcx1 set data=:pData, historico=:pHist, valor=:pValor, numdoc=:pNumDoc, operacao=:pOperacao, "
      "lkconta=:pLkConta, lkcaixa=:pLkCaixa, obs=:pOBS where controle=:pChave");
  q.Param("pData", pages::LeData(campos.Value("DATA")));
  q.Param("pHist", campos.Value("HIST"));
  q.Param("pValor", depois.valor);
  q.Param("pNumDoc", campos.Value("NUMDOC"));
  q.Param("pOperacao", operacao);
  q.Param("pLkConta", conta);
  q.Param("pLkCaixa", depois.caixa);
  q.Param("pOBS", pages::Apara(campos.Value("OBS")));
  q.Param("pChave", chave);
  q.ExecSQL();
  const long long alterados = q.RowsAffected();
  // When no row changed, the balances are left untouched, since CorrigeSaldos is reached only
  // after exactly one row.
  if (alterados == 0) return "ERRO - O lançamento não foi alterado.";
  if (alterados > 1) return "ERRO! Foram alterados " + std::to_string(alterados) + " registros!";
  CorrigeSaldos(m, *antes, depois);
  return "O lançamento foi alterado.";
}

// RepassaCampos writes the posted fields into the Voltar form, which posts to /Caixa.
void FimAlteracao(TwMain& m) {
  auto& p = m.PaginaHTML;
  p.push_back(std::string(pages::kTabelaJusta) + "<TR><TD>" + m.AbreFormulario("CAIXA", "/Caixa", "return desabilitar(this)"));
  m.RepassaCampos("", "");
  p.push_back("<INPUT TYPE=\"submit\" VALUE=\"Voltar\" CLASS=btPadrao></FORM></TD>");
  m.BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
}

// --- Balances -------------------------------------------------------------------------------------------

struct SaldoCaixa {
  // A box's name and its balance as stored after the recount.
  std::string descricao;
  Currency saldo;
};

// Every active box's balance becomes the sum of its entries, in one statement that adds each box's entries
// from the index on (LkCaixa, Data, Valor); then the boxes are read with their new balances.
std::vector<SaldoCaixa> RecalculaSaldos(TwMain& m) {
  // coalesce gives 0 to an active box with no entries. Inactive boxes keep their stored balance,
  // which SaldoGuardado's all-boxes sum still counts.
  db::Query u(m.Conexao, "qryRecalculaSaldos");
  u.SetSQL(
      "update tabcx3 set saldo=(select coalesce(sum(tabcx1.valor),0) from tabcx1 where tabcx1.lkcaixa=tabcx3.controle) "
      "where (inativo=0 or inativo is null)");
  u.ExecSQL();
  // m.SQLCaixas is rebuilt and then read right away. Its rows must carry Descricao and Saldo
  // columns.
  m.SQLCaixasAtivos();
  db::Query q(m.Conexao, "qryCaixasAtivos");
  q.SetSQL(m.SQLCaixas);
  std::vector<SaldoCaixa> saldos;
  for (q.Open(); !q.Eof(); q.Next())
    saldos.push_back({q.FieldByName("Descricao").AsString(), q.FieldByName("Saldo").AsCurrency()});
  return saldos;
}

}  // namespace

// The filter is read before the header and the form, because its defaults must already be in the
// request fields when FormFiltro writes them into the page.
void TwMain::wMainactCaixaAction() {
  if (!PeriodoLegivel()) return;
  const FiltroCaixa filtro = LeFiltro(*this);
  // The filter's dates take their keys through the number-key filter.
  MontaCabecalho(filtro.debitosSemVisto ? "Controle de caixa - Visto dos débitos" : "Controle de caixa", true, true);
  ScriptsListagem(*this);
  FormFiltro(*this, filtro);
  // Always 30 entries a page: a period of every box can hold tens of thousands of entries.
  const TotaisLancamentos totais = SomaLancamentos(*this, filtro);
  const int pagina = PaginaAtual();
  // The page selector appears only when the filtered count exceeds one page.
  if (totais.linhas > pages::kLinhasPorPagina) FormSeletorPagina("/Caixa", totais.linhas, pagina);
  db::Query lancamentos(Conexao, "qryLancamentos");
  AbreLancamentos(lancamentos, filtro, pagina);
  TabelaLancamentos(*this, filtro, lancamentos);
  Totais(*this, filtro, totais);
  EnviaPagina();
}

void TwMain::wMainactCaixaLancAction() {
  // A single action with two steps: without GRAVAR=1 it shows the form, and with it, it validates
  // and writes.
  if (CamposEnviados.Value("GRAVAR") != "1") {
    MontaCabecalho("Lançamento no controle de caixa", true, false);
    FormNovoLancamento(*this);
    EnviaPagina();
    return;
  }
  const NovoLancamento lancamento = LeNovoLancamento(*this);
  if (const std::string recusa = RecusaLancamento(*this, lancamento); !recusa.empty()) {
    // A refusal sends no page; the alert and the "VOLTAR" destination take the user back to the
    // form.
    MensagemAlerta = recusa;
    DestinoVoltar = "VOLTAR";
    return;
  }
  GravaNovoLancamento(*this, lancamento);
  MontaCabecalho("Lançamento no controle de caixa", true, false);
  PaginaGravado(*this);
  EnviaPagina();
}

// The balances are corrected from the entry as stored, not from the value and box the form carried.
void TwMain::wMainactCaixaAlterarLancAction() {
  // Both the form and the save are closed to levels below 2.
  if (NivelUsuario < 2) {
    Response.content = std::string(pages::kFonteVermelha5) + std::string(pages::kNivelNaoPermite) +
                       "alterar lançamentos." + std::string(pages::kVoltar);
    return;
  }
  const std::int64_t chave = web::LeChave(CamposEnviados, "CONTROLE").value_or(0);  // no such entry: not found
  if (CamposEnviados.Value("ACAO") != "GRAVAR") {
    MontaCabecalho("Alterar lançamento no controle de caixa", true, false);
    FormAlteracao(*this, chave);
    EnviaPagina();
    return;
  }
  // A zero or unreadable value is refused before any row is locked or written.
  const std::optional<Currency> valor = ValorDigitado(*this);
  if (!valor) {
    MensagemAlerta = "Valor inválido!";
    DestinoVoltar = "VOLTAR";
    return;
  }
  // The account and the box are the form's lists: of every account and every box.
  const std::optional<std::int64_t> conta = ContaPostada(*this, CamposEnviados.Value("NEWLKCONTA"));
  const std::optional<std::int64_t> caixa = financeiro::CaixaPostado(*this, CamposEnviados.Value("NEWLKCAIXA"), false);
  if (!conta) return RecusaAlerta("Informe a conta");
  // A box key of 0 counts as no box, as in LeNovoLancamento.
  if (!caixa || *caixa == 0) return RecusaAlerta("Informe o caixa");
  const std::string resultado = GravaAlteracao(*this, chave, *valor, *conta, *caixa);
  MontaCabecalho("Alterar lançamento no controle de caixa", true, false);
  PaginaHTML.push_back(std::string(pages::kP) + std::string(pages::kFonte3) + "<B>" + resultado + "</B></FONT></P>");
  FimAlteracao(*this);
  EnviaPagina();
}

void TwMain::wMainactCaixaSaldoAction() {
  // Every visit rewrites the stored balances of the active boxes before they are shown.
  const std::vector<SaldoCaixa> saldos = RecalculaSaldos(*this);
  auto& p = PaginaHTML;
  MontaCabecalho("Saldo atual do caixa", false, false);
  p.push_back(std::string(pages::kTabelaDados));
  // Sums only the active boxes, so it can differ from the listing's all-boxes "Saldo total", which
  // also counts inactive ones.
  Currency total;
  for (const SaldoCaixa& s : saldos) {
    total += s.saldo;
    // The balance is rounded to the shop's decimals first, so with 2 decimals a leftover of 0.001
    // counts as zero and shows in red, as any zero or negative balance does.
    const bool negativo = pages::Arredonda(Decimais, s.saldo) <= Currency();
    const std::string abre = negativo ? std::string(pages::kCorVermelha) + "<B>" : "";
    const std::string fecha = negativo ? "</B></FONT>" : "";
    p.push_back("<TR>" + Celula(abre + pages::TextoCelula(s.descricao) + fecha) +
                "<TD ALIGN=\"RIGHT\">" + std::string(pages::kFonte2) + abre + Moeda(*this, s.saldo) + fecha +
                "</FONT></TD></TR>");
  }
  p.push_back("<TR>" + Celula("<B>TOTAL</B>") + "<TD ALIGN=\"RIGHT\">" + std::string(pages::kFonte2) + "<B>" +
              Moeda(*this, total) + "</B></FONT></TD></TR>");
  p.push_back(std::string(pages::kFimTabela));
  BotoesVoltarMenu();
  EnviaPagina();
}

}  // namespace tarvex
