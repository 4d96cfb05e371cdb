// Fixed revenues of a customer and fixed expenses ("/Fixas"): the revenues' generated instalments can be
// deleted for the desktop product to create again; an expense's alteration reaches its future open payables.
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/TwMain.h"
#include "finance/Financeiro.h"
#include "pages/Construtores.h"
#include "pages/Criptografa.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "pages/RotinasBanco.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

// The fixed expense's key and amount on the alteration form.
constexpr pages::CampoRegistro kDespesa{"CONTROLE", "Despesa", "tabcp3"};
// VALOR on the alteration form is read in the configured decimals and bounded by kMaiorMoeda on
// either side; RecusaAlteracao then refuses zero and negative amounts.
constexpr web::CampoMoeda kValor{"VALOR", "Valor", -web::kMaiorMoeda, web::kMaiorMoeda, "Valor inválido!"};

using financeiro::Celula;
using financeiro::LinhaCampo;
using financeiro::Moeda;

// The right that AcessoFixas asks for the expense page, whether a customer key was also posted or
// not.
constexpr const char* kDireitoContasp = "MnContasp";
// The same title heads the list, prefixes the alteration form's heading and is the log entry
// written when the list is shown without a write.
constexpr const char* kTituloDespesas = "Despesas fixas";
// The form's label of the expense's origin, which a refusal of its text names.
constexpr const char* kRotuloDescricao = "Descrição";

using pages::Negrito;

// --- Fixed revenues -------------------------------------------------------------------------------------

// Deletes the open instalments that the customer's fixed revenues generated (those of a sale stay) and
// alerts how many went.
void RecriaParcelas(TwMain& m, db::Query& receitas) {
  // Counts the deleted instalments over all the customer's fixed revenues, for the alert.
  long long apagados = 0;
  // The deletes go through qryTmp2 so that `receitas`, which the caller keeps open on qryTmp, is
  // not disturbed while it is walked.
  db::Query& apaga = m.qryTmp2;
  for (receitas.First(); !receitas.Eof(); receitas.Next()) {
    // Only instalments with no lkest3a link and tied to this revenue through lkcr4 are deleted, so
    // instalments of a sale stay.
    apaga.SetSQL("delete from tabcr1 where (lkest3a is null) and (lkcr4=:pReceita)");
    apaga.Param("pReceita", receitas.FieldByName("Controle").AsInt64());
    apaga.ExecSQL();
    apagados += apaga.RowsAffected();
  }
  // Rewinds so that the caller's loop shows every revenue again from the first row.
  receitas.First();
  // With three rows deleted the alert reads "Registros processados: 3. " and then the
  // instructions; with none it says that no records were found. Both forms end with the same
  // instructions.
  m.MensagemAlerta = (apagados == 0 ? std::string("Não foram encontrados registros referentes a receita fixa deste "
                                                  "cliente. ")
                                    : "Registros processados: " + std::to_string(apagados) + ". ") +
                     "Entre no software ZUN, menu Financeiro/Contas a receber, depois o menu Configuração/Receitas "
                     "fixas.";
}

// Shows the customer's fixed revenues. When ACAO is RECRIAR it first deletes their generated
// instalments, and in that case it hides the button that asks for this.
void ReceitasFixas(TwMain& m, const std::string& cliente) {
  auto& p = m.PaginaHTML;
  db::Query& q = m.qryTmp;
  q.SetSQL("select * from tabcr4 where lkcliente=:pCliente");
  // The posted customer text is read as an integer before it is used as the key.
  q.Param("pCliente", db::ChaveInteira(web::LeInteiro(cliente)));
  q.Open();
  // The count chooses between the refusal, the singular heading and the plural heading.
  const int receitas = q.RecordCount();
  if (receitas == 0) return m.Recusa("Não existem receitas fixas para este cliente.");
  q.First();
  // The deletion runs before the header is built, and RecriaParcelas leaves q on its first row for
  // the loop below.
  const bool recriar = m.CamposEnviados.Value("ACAO") == "RECRIAR";
  if (recriar) RecriaParcelas(m, q);
  m.MontaCabecalho(std::string(receitas == 1 ? "Receita fixa" : "Receitas fixas") + " do cliente", false, false);
  auto linha = [&](const char* rotulo, const std::string& texto) { p.push_back(financeiro::LinhaTexto(rotulo, texto)); };
  p.push_back(std::string(pages::kTabelaJusta));
  // The customer's name is taken from the first revenue's Devedor column, before the loop moves
  // the cursor.
  linha("Cliente:", q.FieldByName("Devedor").AsString());
  for (; !q.Eof(); q.Next()) {
    // A blank spanning row separates consecutive revenues; the first revenue gets none.
    if (q.RecNo() > 1) p.push_back("<TR><TD COLSPAN=\"2\">&nbsp;</TD></TR>");
    linha("Origem:", q.FieldByName("Origem").AsString());
    linha("Valor:", Moeda(m, q.FieldByName("Valor").AsCurrency()));
    linha("Vencimento:", "Todo dia " + q.FieldByName("Dia").AsString());
    linha("Cobrança:", q.FieldByName("TipoCobra").AsString() + " - " + q.FieldByName("Local").AsString());
  }
  p.push_back(std::string(pages::kFimTabela));
  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  m.BotaoVoltar(true);
  m.BotaoMenuPrincipal(true, true, true, "");
  // Offered only above level 1 and not on the page that has just recreated. It posts
  // CONTROLECLIENTE with ACAO=RECRIAR, so AcessoFixas asks level 2 for the delete.
  if (m.NivelUsuario > 1 && !recriar)
    p.push_back(m.FormBotao({.nome = "FIXAS",
                             .acao = "/Fixas",
                             .ocultos = pages::CampoOculto("CONTROLECLIENTE", cliente) +
                                        pages::CampoOculto("ACAO", "RECRIAR"),
                             .legenda = "Recriar registros"}));
  p.push_back("</TR></table>");
  m.EnviaPagina();
}

// --- Fixed expenses -------------------------------------------------------------------------------------

// The due date of a payable moved to `dia` of its month; in February a day above 28 becomes 28.
Date DiaDoMes(Date vencimento, int dia) {
  // Keeps the year and month and replaces the day. For example, day 30 on a due date in February
  // gives the 28th, and day 30 in April stays the 30th. RecusaAlteracao limits the day to 1..30.
  vencimento.day = vencimento.month == 2 ? std::min(dia, 28) : dia;
  return vencimento;
}

// The values of one alteration of a fixed expense: its key, the day of payment, the amount and the
// origin text. They are written to tabcp3 and to the expense's future payables.
struct Alteracao {
  std::int64_t despesa = 0;
  int dia = 0;
  Currency valor;
  std::string descricao;
};

// The open payables of the expense due after today take its new value, origin and day.
void AtualizaContasFuturas(TwMain& m, const Alteracao& a) {
  // The keys and due dates are collected first and the cursor is closed, because the same qryTmp2
  // is then reused for each update.
  std::vector<std::pair<std::int64_t, Date>> contas;
  db::Query& q = m.qryTmp2;
  // The strict comparison leaves a payable due today, or one already past, with its old values.
  q.SetSQL("select controle, vencimento from tabcp1 where lkcp3=:pDespesa and vencimento>:pData");
  q.Param("pDespesa", a.despesa);
  q.Param("pData", Date::Today());
  for (q.Open(); !q.Eof(); q.Next()) contas.emplace_back(q.Fields(0).AsInt64(), q.Fields(1).AsDate());
  q.Close();
  for (const auto& [conta, vencimento] : contas) {
    q.SetSQL("update tabcp1 set valor=:pValor,origem=:pOrigem,vencimento=:pVenc where controle=:pConta");
    q.Param("pValor", a.valor);
    q.Param("pOrigem", a.descricao);
    // Labels pOrigem with the form's own label, so that a refusal of the text names the field the
    // user typed.
    q.Rotulo("pOrigem", kRotuloDescricao);
    // The new due date keeps the old month and year and moves to the new day.
    q.Param("pVenc", DiaDoMes(vencimento, a.dia));
    q.Param("pConta", conta);
    q.ExecSQL();
  }
}

// The refusal of an alteration, the last failing check's; empty when it may be written.
std::string RecusaAlteracao(const std::optional<int>& dia, const std::optional<Currency>& valor) {
  // The checks run in order and each one that fails overwrites the message. For example, day 0
  // with amount -5 gives the amount's message, and a missing day or amount always gives "Valor
  // inválido!".
  std::string mensagem;
  if (dia && (*dia < 1 || *dia > 30)) mensagem = "O dia deve estar entre 1 e 30.";
  if (valor && *valor <= Currency()) mensagem = "O valor deve ser maior que zero.";
  if (!dia || !valor) mensagem = "Valor inválido!";
  return mensagem;
}

// Stores the alteration; false, with the refusal answered, when the typed values are refused.
bool GravaAlteracao(TwMain& m) {
  const web::FieldList& campos = m.CamposEnviados;
  const std::string textoDia = campos.Value("DIA");
  // The day must be non-empty, at most four characters and numeric. "12345" or "x" gives no day,
  // which is refused as "Valor inválido!".
  const bool diaNumerico = !textoDia.empty() && textoDia.size() <= 4 && pages::EhNumero(textoDia);
  const int diaLido = diaNumerico ? static_cast<int>(pages::LeInteiro(textoDia)) : 0;
  const std::optional<int> dia = diaNumerico ? std::optional<int>(diaLido) : std::nullopt;
  // An empty optional here means the amount could not be read, which RecusaAlteracao refuses.
  const std::optional<Currency> valor = web::LeNumero(campos, kValor, m.Decimais);
  if (const std::string recusa = RecusaAlteracao(dia, valor); !recusa.empty()) {
    m.Recusa(recusa);
    return false;
  }
  // RecusaAlteracao refuses a missing day or value, so both are present here.
  const Alteracao a{pages::ExigeRegistro(m.Conexao, campos, kDespesa), diaLido, valor.value_or(Currency{}),
                    campos.Value("DESCRICAO")};
  db::Query& q = m.qryTmp2;
  q.SetSQL("update tabcp3 set dia=:pDia,valor=:pValor,atualizado=:pData,origem=:pOrigem where controle=:pDespesa");
  q.Param("pDia", std::int64_t{a.dia});
  q.Param("pValor", a.valor);
  q.Param("pData", Date::Today());
  q.Param("pOrigem", a.descricao);
  q.Rotulo("pOrigem", kRotuloDescricao);
  q.Param("pDespesa", a.despesa);
  q.ExecSQL();
  // The success alert and the log entry need exactly one changed expense row. The future payables
  // are updated afterwards whatever that count.
  if (q.RowsAffected() == 1) {
    m.MensagemAlerta = "Gravação dos dados efetuada com sucesso.";
    m.GravaLog(m.Validador, "Alterou despesa fixa " + std::to_string(a.despesa));
  }
  AtualizaContasFuturas(m, a);
  return true;
}

// Shows the edit form for the posted expense. For an unknown key it writes only a red message
// after the header, and the caller still sends the page.
void FormAlteracao(TwMain& m) {
  auto& p = m.PaginaHTML;
  m.MontaCabecalho(std::string(kTituloDespesas) + " - Alteração de dados", true, true);
  m.JSValidarCampos();
  db::Query& q = m.qryTmp;
  q.SetSQL("select * from tabcp3 where controle=:pDespesa");
  q.Param("pDespesa", pages::ExigeRegistro(m.Conexao, m.CamposEnviados, kDespesa));
  q.Open();
  if (q.IsEmpty()) {
    p.push_back(std::string(pages::kFonteVermelha3) + "Registro não encontrado!</FONT>");
    return;
  }
  // NOME=CPFIXAS keeps the post on the expense page in AcessoFixas, and ACAO=GRAVAR sends it to
  // GravaAlteracao with the stored key.
  p.push_back(m.AbreFormulario("GRAVARALTDF", "/Fixas", "return Validar(this)") + m.CampoValidador +
              pages::CampoOculto("NOME", "CPFIXAS") + pages::CampoOculto("CONTROLE", q.FieldByName("Controle").AsString()) +
              pages::CampoOculto("ACAO", "GRAVAR") + std::string(pages::kTabelaJusta));
  p.push_back(financeiro::LinhaTexto("Credor:", q.FieldByName("Credor").AsString()));
  p.push_back(LinhaCampo(std::string(kRotuloDescricao) + ":",
                         financeiro::CampoTexto(m, "DESCRICAO", 30, q.FieldByName("Origem").AsString())));
  // The stored amount is shown with two decimals. The key filter only limits what is typed; the
  // server checks the amount again.
  p.push_back(LinhaCampo("Valor:", financeiro::CampoTexto(m, "VALOR", 20,
                                                          pages::FormataNumero(q.FieldByName("Valor").AsCurrency(), 2),
                                                          " onKeyPress=\"return SomenteNumeros(event,1)\"")));
  p.push_back(LinhaCampo("Dia para pagamento:", financeiro::CampoTexto(m, "DIA", 2, q.FieldByName("Dia").AsString(),
                                                                       " onKeyPress=\"return SomenteNumeros(event,3)\"")));
  p.push_back("</table>" + std::string(pages::kBotaoGravar) + "</FORM>");
}

// The action cells of one expense row. The delete cell appears only above level 1 and sends the
// key and table encrypted to /ApagarRegistro, behind the pergunta1 confirmation. The alter cell
// posts the plain key with ACAO=ALTERAR.
std::string AcoesDespesa(const TwMain& m, const std::string& chave) {
  std::string html;
  if (m.NivelUsuario > 1)
    html += m.CelulaImagem("APAGARDF", "/ApagarRegistro", "return pergunta1()",
                                     pages::CampoOculto("CONTROLE", pages::Criptografa(chave, true)) +
                                         pages::CampoOculto("TABELA", pages::Criptografa("TABCP3", true)),
                                     "/imagens/lixo.jpg", "Apagar");
  return html + m.CelulaImagem("ALTERARDF", "/Fixas", "return desabilitar(this)",
                                         pages::CampoOculto("NOME", "CPFIXAS") + pages::CampoOculto("CONTROLE", chave) +
                                             pages::CampoOculto("ACAO", "ALTERAR"),
                                         "/imagens/edit.jpg", "Alterar");
}

void ListaDespesas(TwMain& m) {
  auto& p = m.PaginaHTML;
  // The header is built only when nothing has been written to the page yet.
  if (p.empty()) m.MontaCabecalho(kTituloDespesas, true, true);
  db::Query& q = m.qryTmp;
  q.SetSQL(
      "SELECT TABCP3.CONTROLE, TABCP3.CREDOR, TABCP3.VALOR, TABCP3.DIA, TABCP3.ORIGEM, TABCP3.LOCAL, "
      "TABCP3.ATUALIZADO, TABCX2.DESCRICAO as Conta, TABCX3.DESCRICAO as Caixa FROM TABCP3 "
      "LEFT OUTER JOIN TABCX2 ON TABCP3.LKCONTA=TABCX2.CONTROLE "
      "LEFT OUTER JOIN TABCX3 ON TABCP3.LKCAIXA=TABCX3.CONTROLE ORDER BY TABCP3.CREDOR");
  q.Open();
  if (q.IsEmpty()) {
    p.push_back(std::string(pages::kP) + std::string(pages::kFonte3) + "Não existem despesas fixas cadastradas.</FONT></P>");
    m.BotaoMenuPrincipal(false, false, true, "");
    return;
  }
  // Defines pergunta1, which confirms the delete cells. It is emitted only when those cells are
  // shown.
  if (m.NivelUsuario > 1)
    m.JSPergunta("Deseja realmente apagar esta despesa fixa? Todas as contas a pagar não vencidas ligadas a esta "
                 "despesa fixa também serão apagadas, tem certeza?",
                 "1", true);
  std::string cabecalho = "<TR>";
  for (const char* titulo : {"Credor", "Valor", "Dia", "Origem", "Local de pagamento", "Atualizada em",
                             "Conta para lançamento no caixa", "Caixa para lançamento"})
    cabecalho += Celula(Negrito(titulo));
  // The AP column exists at the same level that AcoesDespesa adds the delete cell, so the headings
  // and the cells line up.
  if (m.NivelUsuario > 1) cabecalho += Celula(Negrito("AP"));
  p.push_back(std::string(pages::kTabelaDadosFundo));
  p.push_back(cabecalho + Celula(Negrito("AL")) + "</TR>");
  int linhas = 0;
  Currency total;
  for (; !q.Eof(); q.Next()) {
    ++linhas;
    const Currency valor = q.FieldByName("VALOR").AsCurrency();
    total += valor;
    std::string linha(pages::kLinhaEfeito);
    // The VALOR column shows the amount already read and formatted as money; the other columns
    // show their stored text.
    for (const char* coluna : {"CREDOR", "VALOR", "DIA", "ORIGEM", "LOCAL", "ATUALIZADO", "Conta", "Caixa"})
      linha += Celula(pages::TextoCelula(std::string_view(coluna) == "VALOR" ? Moeda(m, valor)
                                                                             : q.FieldByName(coluna).AsString()));
    p.push_back(linha + AcoesDespesa(m, q.FieldByName("CONTROLE").AsString()) + "</TR>");
  }
  p.push_back(std::string(pages::kFimTabela));
  // Below the table come the row count and the sum of the listed amounts.
  p.push_back(std::string(pages::kP) + std::string(pages::kFonte2) + "Nº de registros: " + std::to_string(linhas) +
              std::string(pages::kBR) + "Valor total: " + Moeda(m, total) + "</FONT></P>");
  m.BotaoMenuPrincipal(false, false, true, "");
}

// ALTERAR shows the form. GRAVAR writes and then lists, or stops after a refusal. Any other value
// only lists.
void DespesasFixas(TwMain& m) {
  const std::string acao = m.CamposEnviados.Value("ACAO");
  if (acao == "ALTERAR") {
    FormAlteracao(m);
  } else {
    if (acao == "GRAVAR" && !GravaAlteracao(m)) return;
    // The log entry for viewing the list is skipped after a write, which GravaAlteracao logs
    // itself.
    if (acao != "GRAVAR") m.GravaLog(m.Validador, kTituloDespesas);
    ListaDespesas(m);
  }
  m.EnviaPagina();
}

}  // namespace

// The customer's revenues need only a session; the expense page, whatever NOME says, needs the payables
// right. Recreating a customer's instalments deletes rows, so it needs level 2 like the button offering it.
bool TwMain::AcessoFixas() {
  // With no customer key, or with NOME=CPFIXAS, the payables right is asked. For example,
  // CONTROLECLIENTE=5 with ACAO=RECRIAR asks no right but level 2, and CONTROLECLIENTE=5 with
  // NOME=CPFIXAS asks the payables right.
  const std::string cliente = CamposEnviados.Value("CONTROLECLIENTE");
  const bool despesas = cliente.empty() || CamposEnviados.Value("NOME") == "CPFIXAS";
  const int nivel = !cliente.empty() && CamposEnviados.Value("ACAO") == "RECRIAR" ? 2 : 0;
  return AcessoPermitido(despesas ? kDireitoContasp : "", nivel);
}

// A posted customer key always selects the revenues page, even when NOME names the expenses; only
// the access check looks at NOME.
void TwMain::wMainactFixasAction() {
  const std::string cliente = CamposEnviados.Value("CONTROLECLIENTE");
  if (!cliente.empty())
    ReceitasFixas(*this, cliente);
  else
    DespesasFixas(*this);
}

}  // namespace tarvex
