// Service desk: the read-only call pages: the filter and the list of calls, a customer's calls, one call in
// detail, the user's unfinished calls and the unfinished calls per user ("/RAP1").
#include <algorithm>

#include "customers/Atendimentos.h"
#include "db/Dialeto.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Formularios.h"
#include "pages/Fragmentos.h"
#include "pages/Produtor.h"
#include "pages/Rotinas.h"
#include "platform/Text.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

using namespace atendimentos;
using pages::CampoOculto;

// The list types of "/ListaDeAtendimentos": the caption line and the condition of each.
struct TipoListagem {
  // The number posted as TIPOLISTAGEM, which AchaTipo matches against this field.
  int tipo;
  // legenda is printed above the list. condicao is a whole WHERE clause appended after the FROM;
  // it is empty for type 1, so every call is counted and listed.
  std::string_view legenda, condicao;
};
// The filter page offers only types 1 to 3; 4 and 5 are reached only by posting their number. Type
// 5's condition holds the :pUser parameter, which CondicaoListagem binds.
constexpr TipoListagem kTiposListagem[] = {
    {1, "Todos os atendimentos", ""},
    {2, "Atendimentos não concluídos", "WHERE (TABATND1.FINALIZADO<>1)"},
    {3, "Clientes não cadastrados", "WHERE (TABATND1.LKCLIENTE = 0)"},
    {4, "Atendimentos sem tipo", "WHERE (TABATND1.LKTIPO=0) OR (TABATND1.LKTIPO IS NULL)"},
    {5, "Atendimentos internet pendentes", "WHERE (TABATND1.LKUSER=:pUser) AND (TABATND1.FINALIZADO<>1)"},
};

// Linear search of the table. An unknown number, such as 0 or 6, gives nullptr, which the callers
// treat as the unfiltered list with no caption line.
const TipoListagem* AchaTipo(int tipo) {
  for (const TipoListagem& t : kTiposListagem)
    if (t.tipo == tipo) return &t;
  return nullptr;
}

// The condition of the list type (empty for all calls); type 5 binds the current user on `q`.
std::string CondicaoListagem(TwMain& m, db::Query& q, const TipoListagem* tipo) {
  // A null type gives an empty condition, so the query reads every call.
  std::string condicao(tipo ? tipo->condicao : "");
  if (tipo && tipo->tipo == 5) {
    // Position 6 is just after "WHERE ". In vendor mode type 5 becomes "WHERE (TABATND1.LKTIPO=20)
    // AND (TABATND1.LKUSER=:pUser) AND ...", which narrows the user's pending calls further.
    if (m.ModoFabricante) condicao.insert(6, "(TABATND1.LKTIPO=20) AND ");
    // The parameter is set on the same query that receives the condition, so the count and the
    // list each bind it for themselves.
    q.Param("pUser", pages::LeInteiro(m.LkUsuario));
  }
  return condicao;
}

// Counts with the same condition as the list, so the total and the paging agree with the rows
// AbreListagem opens.
int ContaListagem(TwMain& m, const TipoListagem* tipo) {
  db::Query q(m.Conexao, "qryContaAtendimentos");
  q.SetSQL("SELECT COUNT(*) FROM TABATND1");
  q.AddSQL(CondicaoListagem(m, q, tipo));
  q.Open();
  return q.Fields(0).AsInteger();
}

// Opens `linhas` calls of the list of `tipo` after the first `primeira`, newest first.
void AbreListagem(TwMain& m, db::Query& q, const TipoListagem* tipo, bool comTipo, std::int64_t primeira,
                  std::int64_t linhas) {
  // TIPO is selected only when comTipo, which matches the columns LinhaListagem reads. The LEFT
  // OUTER JOIN keeps calls whose type key matches no row of TABATND2.
  q.SetSQL("SELECT TABATND1.CONTROLE, TABATND1.DATA, TABATND1.HORA, TABATND1.NOME, TABATND1.TELEFONE, "
           "TABATND1.EMAIL," + std::string(comTipo ? " TABATND2.TIPO," : "") +
           " TABATND1.FINALIZADO FROM TABATND1 LEFT OUTER JOIN TABATND2 ON TABATND1.LKTIPO=TABATND2.CONTROLE ");
  q.AddSQL(CondicaoListagem(m, q, tipo));
  // Descending key order puts the newest calls first. db::LimiteLinhas appends the clause that
  // skips primeira rows and takes linhas of them.
  q.AddSQL("ORDER BY TABATND1.CONTROLE DESC" + db::LimiteLinhas(q, primeira, linhas));
  q.Open();
}

// One row of the list, its own form that continues the call.
void LinhaListagem(TwMain& m, const db::Query& q, bool comTipo, bool naoConcluidos) {
  const std::string numero = q.FieldByName("CONTROLE").AsString();
  // In the unfinished list every row would be red, so the colour marks unfinished calls only in
  // the other lists.
  const bool vermelho = !naoConcluidos && !q.FieldByName("FINALIZADO").AsBoolean();
  const std::string_view fonte = vermelho ? pages::kFonteVermelha2 : pages::kFonte2;
  // Date and time are cut to their first five characters.
  std::string celulas = Celula(fonte, numero) + Celula(fonte, TextoData(q.FieldByName("DATA")).substr(0, 5)) +
                        Celula(fonte, TextoHora(q.FieldByName("HORA")).substr(0, 5));
  for (const char* coluna : {"NOME", "TELEFONE", "EMAIL"}) celulas += Celula(fonte, q.FieldByName(coluna).AsString());
  if (comTipo) celulas += Celula(fonte, q.FieldByName("TIPO").AsString());
  auto& p = m.PaginaHTML;
  // Each row is its own form posting NUMATEND to /ContinuarAtendimento. The form opens before the
  // row's <TR> and closes after </TR>.
  p.push_back(m.AbreFormulario("CONTINUAR", "/ContinuarAtendimento", "desabilitar(this)") + m.CampoValidador +
              CampoOculto("NUMATEND", numero));
  p.push_back(std::string(pages::kLinhaEfeito));
  p.push_back(celulas + m.CelulaBotaoImagem("/imagens/ok.gif", "Continuar atendimento " + numero));
  p.push_back("</TR>");
  p.push_back(std::string(pages::kFimForm));
}

// Writes the rows of a customer's calls from `tabela`; only the open calls' table can hold pending ones.
void MostraAtendimentos(TwMain& m, db::Query& q, const std::string& tabela) {
  auto& p = m.PaginaHTML;
  // The callers pass "TabAtnd1" and "TabAtnd4", so the comparison ignores case. Rows of any other
  // table are shown as finished, without reading a FINALIZADO column.
  const bool abertos = pages::IguaisSemCaixa(tabela, "TABATND1");
  for (q.First(); !q.Eof(); q.Next()) {
    const std::string numero = q.Fields(0).AsString();
    const bool finalizado = !abertos || q.FieldByName("FINALIZADO").AsBoolean();
    p.push_back(m.AbreFormulario("ATNDET", "/AtendDetalhado", "desabilitar(this)") + m.CampoValidador +
                CampoOculto("NUMATEND", numero) + CampoOculto("TABELA", tabela));
    p.push_back(std::string(pages::kLinhaEfeito));
    p.push_back(Celula(pages::kFonte2, numero) + Celula(pages::kFonte2, TextoData(q.FieldByName("Data"))) +
                Celula(pages::kFonte2, TextoHora(q.FieldByName("Hora")).substr(0, 5)) +
                Celula(pages::kFonte2, q.FieldByName("Nome").AsString()) +
                Celula(pages::kFonte2, q.FieldByName("tipo").AsString()) +
                Celula(pages::kFonte2, q.FieldByName("usuario").AsString()) +
                (finalizado ? Celula(pages::kFonte2, "Finalizado")
                            : "<TD>" + std::string(pages::kFonteVermelha2) + "<B>Pendente</B></FONT></TD>") +
                m.CelulaBotaoImagem("/imagens/ok.gif", "Detalhar atendimento " + numero));
    p.push_back("</TR>");
    p.push_back(std::string(pages::kFimForm));
  }
}

// The user's unfinished calls of one query: a count line and a table whose rows continue each call.
int MostraMeusAtendimentos(TwMain& m, db::Query& q, const std::string& legenda, bool cadastrados) {
  // Opens the query the caller prepared. An empty result writes nothing, not even the count line,
  // and adds 0 to the caller's total.
  q.Open();
  if (q.IsEmpty()) return 0;
  auto& p = m.PaginaHTML;
  const int total = q.RecordCount();
  p.push_back("<P>" + std::string(pages::kFonte2) + legenda + std::to_string(total) + "</FONT></P>");
  p.push_back(std::string(pages::kTabelaDadosFundo));
  // The Código column appears only for registered customers, whose query joins the customer table.
  p.push_back(cadastrados ? LinhaTitulos({"Nº", "Data", "Hora", "Código", "Nome", "Tipo de atendimento", "Cont"})
                          : LinhaTitulos({"Nº", "Data", "Hora", "Nome", "Tipo de atendimento", "Cont"}));
  for (q.First(); !q.Eof(); q.Next()) {
    const std::string numero = q.FieldByName("controle").AsString();
    p.push_back(m.AbreFormulario("ATNDET", "/ContinuarAtendimento", "desabilitar(this)") + m.CampoValidador +
                CampoOculto("NUMATEND", numero));
    // Only the registered customers' rows get the highlighting row tag.
    p.push_back(cadastrados ? std::string(pages::kLinhaEfeito) : "<TR>");
    p.push_back(Celula(pages::kFonte2, numero) + Celula(pages::kFonte2, TextoData(q.FieldByName("data"))) +
                Celula(pages::kFonte2, TextoHora(q.FieldByName("hora")).substr(0, 5)) +
                (cadastrados ? Celula(pages::kFonte2, q.FieldByName("codigo").AsString()) : "") +
                Celula(pages::kFonte2, q.FieldByName("nome").AsString()) +
                Celula(pages::kFonte2, q.FieldByName("tipo").AsString()) +
                m.CelulaBotaoImagem("/imagens/ok.gif", "Continuar atendimento " + numero));
    p.push_back("</TR>");
    p.push_back(std::string(pages::kFimForm));
  }
  p.push_back(std::string(pages::kFimTabela));
  return total;
}

// The totals per user of an open query, and their sum.
void MostraTotaisUsuario(TwMain& m, db::Query& q) {
  auto& p = m.PaginaHTML;
  p.push_back("<P><table border=\"1\" cellpadding=\"5\" cellspacing=\"0\">");
  long long soma = 0;
  for (q.First(); !q.Eof(); q.Next()) {
    // The sum accumulates in 64 bits from the same totals the rows print. For example, users with
    // 3 and 5 give a TOTAL row of 8.
    soma += q.FieldByName("total").AsInt64();
    // Names are escaped; the count is printed as the database returned it.
    p.push_back("<TR><TD WIDTH=\"200\">" + std::string(pages::kFonte2) +
                pages::EscapaHTML(q.FieldByName("nome").AsString()) + "</FONT></TD><TD>" +
                std::string(pages::kFonte2) + q.FieldByName("total").AsString() + "</FONT></TD></TR>");
  }
  p.push_back("<TR><TD WIDTH=\"200\">" + std::string(pages::kFonteVermelha2) + "<B>TOTAL</B></FONT></TD><TD>" +
              std::string(pages::kFonteVermelha2) + "<B>" + std::to_string(soma) + "</B></FONT></TD></TR>");
  p.push_back("</table></P>");
}

// The label and value rows of one call.
void DadosAtendimento(TwMain& m, const db::Query& q) {
  auto& p = m.PaginaHTML;
  // Every plain value goes through EscapaHTML before it reaches LinhaRotulo.
  auto linha = [&](const char* rotulo, const std::string& texto) {
    p.push_back(pages::LinhaRotulo(rotulo, pages::EscapaHTML(texto)));
  };
  p.push_back("<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\">");
  linha("Data:", TextoData(q.FieldByName("Data")));
  linha("Hora:", TextoHora(q.FieldByName("Hora")));
  linha("Nome:", q.FieldByName("Nome").AsString());
  linha("Telefone:", q.FieldByName("Telefone").AsString());
  linha("E-mail:", q.FieldByName("eMail").AsString());
  linha("Duração:", TextoDuracao(q.FieldByName("Duracao")));
  std::string assunto;
  // The subject is split into lines, and each line is escaped before <BR> is added, so the line
  // breaks show on the page while the text itself stays escaped.
  for (const std::string& texto : pages::DivideLinhas(q.FieldByName("Assunto").AsString()))
    assunto += pages::EscapaHTML(texto) + "<BR>";
  p.push_back(pages::LinhaRotulo("Assunto:", assunto));
  p.push_back(std::string(pages::kFimTabela));
}

// The rows a listing asks for: 0 (all) when none or no number of rows is posted.
std::int64_t LinhasPedidas(const web::FieldList& campos) {
  // A missing field gives 0 through value_or. A value that LeNumero refuses also gives 0 rather
  // than refusing the request, so the list falls back to every row.
  try {
    return web::LeNumero(campos, web::CampoInteiro{"LINHAS", "Linhas", 0, web::kMaiorInt}).value_or(0);
  } catch (const web::ValorRecusado&) {
    return 0;
  }
}

}  // namespace

void TwMain::wMainactListarAtendimentosAction() {
  // ProduzPagina fills the page through pgpListarAtendimentosHTMLTag for each tag.
  Response.content =
      pages::ProduzPagina([this](std::string_view tag) { return pgpListarAtendimentosHTMLTag(tag); });
}

std::string TwMain::pgpListarAtendimentosHTMLTag(std::string_view tag) {
  // CABECALHO gets the header and HTML gets the filter form; every other tag gets empty text.
  if (tag == "CABECALHO") return MontaCabecalho("Listagem de atendimentos", false, true);
  if (tag != "HTML") return {};
  auto& p = PaginaHTML;
  p.clear();
  p.push_back(AbreFormulario("LISTARATENDIMENTO", "/ListaDeAtendimentos", "return desabilitar(this)") +
              CampoValidador);
  p.push_back(std::string(pages::kTabelaJusta));
  p.push_back("<TR><TD><SELECT NAME=\"TIPOLISTAGEM\" " + std::string(pages::kEnterComoTab) + ">");
  // Only the first three list types are offered. LINHAS starts at 30, and 0 asks for every row.
  MontaOpcao("1", "Todos os atendimentos", "1");
  MontaOpcao("2", "Não concluídos", "1");
  MontaOpcao("3", "Clientes não cadastrados", "1");
  p.push_back("</SELECT></TD></TR>");
  p.push_back("<TR>" + std::string(pages::kCelulaFonte2) + "Nº de linhas para listar: " + InputTexto +
              "NAME=\"LINHAS\" SIZE=\"6\" VALUE=\"30\"> (colocar 0 para todas)" + std::string(pages::kFimFonteCelula) +
              "</TR>");
  p.push_back(std::string(pages::kFimTabela));
  p.push_back(std::string(pages::kTabelaJusta) +
              "<TR><td><INPUT TYPE=\"submit\" VALUE=\"Continuar\" CLASS=btPadrao></FORM></td>");
  BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
  return TextoPagina();
}

void TwMain::wMainactListaDeAtendimentoAction() {
  Response.content = pages::ProduzPagina([this](std::string_view tag) { return pgpListagemHTMLTag(tag); });
}

std::string TwMain::pgpListagemHTMLTag(std::string_view tag) {
  if (tag == "CABECALHO") return MontaCabecalho("Listagem de atendimentos", false, true);
  if (tag != "HTML") return {};
  auto& p = PaginaHTML;
  p.clear();
  try {
    // ExigeNumero refuses a missing or out-of-range type. That refusal is rethrown below instead
    // of being logged as an error.
    const std::int64_t numeroTipo =
        web::ExigeNumero(CamposEnviados, web::CampoInteiro{"TIPOLISTAGEM", "Tipo de listagem", 0, web::kMaiorInt});
    const std::int64_t linhas = LinhasPedidas(CamposEnviados);
    const TipoListagem* tipo = AchaTipo(static_cast<int>(numeroTipo));
    // Types 1 to 3 show the type column; types 4 and 5 leave it out. An unknown number below 4
    // still shows the column.
    const bool comTipo = numeroTipo < 4;
    const int registros = ContaListagem(*this, tipo);
    // Viewing the pending list is logged before the count is checked, so it is logged even when
    // the list is empty.
    if (numeroTipo == 5) GravaLog(Validador, "Atendimentos pendentes");
    if (registros == 0) {
      MensagemAlerta = "Não existem atendimentos gravados para listagem.";
      DestinoVoltar = "VOLTAR";
      // The HTML tag gets empty text, and the alert with its VOLTAR destination carries the
      // message.
      return {};
    }
    // The rows the limit asks for (all with 0), shown 30 to a page.
    const int mostradas = linhas > 0 && linhas < registros ? static_cast<int>(linhas) : registros;
    // Example: of 75 calls, LINHAS 0 shows 75, LINHAS 40 shows 40, and LINHAS 100 shows 75 because
    // the count wins. Paging starts only when the shown rows exceed one page.
    const bool paginado = mostradas > pages::kLinhasPorPagina;
    // A current page below 1 is raised to 1.
    const int pagina = paginado ? std::max(1, PaginaAtual()) : 1;
    const std::int64_t primeira = pages::PrimeiraLinha(pagina);
    db::Query q(Conexao, "qryAtendimentos");
    AbreListagem(*this, q, tipo, comTipo, primeira,
                 std::clamp<std::int64_t>(mostradas - primeira, 0, pages::kLinhasPorPagina));
    if (tipo) p.push_back(std::string(pages::kFonte2) + std::string(tipo->legenda) + "</FONT>");
    if (paginado) FormSeletorPagina("/ListaDeAtendimentos", mostradas, pagina);
    p.push_back(std::string(pages::kTabelaDadosFundo));
    p.push_back(comTipo ? LinhaTitulos({"Nº", "Data", "Hora", "Nome", "Telefone", "E-mail", "Tipo de atendimento",
                                        "Cont."})
                        : LinhaTitulos({"Nº", "Data", "Hora", "Nome", "Telefone", "E-mail", "Cont."}));
    // Type 2 is the unfinished list, whose rows are not coloured red.
    for (; !q.Eof(); q.Next()) LinhaListagem(*this, q, comTipo, numeroTipo == 2);
    p.push_back(std::string(pages::kFimTabela));
    p.push_back("<P><B>" + std::string(pages::kFonte2) +
                "Total de registros encontrados: " + std::to_string(registros) + "</FONT></B></P>");
    BotaoMenuPrincipal(false, true, true, "");
  } catch (const web::ValorRecusado&) {
    throw;  // the request's refusal
  } catch (const std::exception& erro) {
    // Any other failure is logged, and the page returns whatever was written before it.
    GravaErro(std::string(erro.what()) + " (pgpListagemHTMLTag)", true);
  }
  return TextoPagina();
}

void TwMain::wMainactAtendimentosClienteAction() {
  auto& p = PaginaHTML;
  MontaCabecalho("Atendimentos ao cliente " + CamposEnviados.Value("NOMECLIENTE"), false, true);
  // The posted CONTROLECLIENTE is read as a key and bound as a parameter in both queries.
  const db::Value cliente = db::ChaveInteira(web::LeChave(CamposEnviados, "CONTROLECLIENTE"));
  auto abre = [&](db::Query& q, const std::string& tabela) {
    // Only the constant table names below are spliced in. The same SELECT runs against tabatnd1
    // and tabatnd4, joining the type and user names.
    q.SetSQL("select " + tabela + ".*, tabatnd2.tipo, tabuser.nome as usuario from " + tabela +
             " left outer join tabatnd2 on " + tabela + ".lktipo=tabatnd2.controle" +
             " left outer join tabuser on " + tabela + ".lkuser=tabuser.controle" + " where " + tabela +
             ".lkcliente=:pCliente order by data desc");
    q.Param("pCliente", cliente);
    q.Open();
  };
  // qryTmp and qryTmp2 both stay open while their rows are written and counted below.
  abre(qryTmp, "tabatnd1");
  abre(qryTmp2, "tabatnd4");
  if (qryTmp.IsEmpty() && qryTmp2.IsEmpty()) {
    p.push_back(std::string(pages::kFonte2) + "<B>Não foram efetuados atendimentos para este cliente</b></FONT>");
  } else {
    p.push_back(std::string(pages::kTabelaDadosFundo));
    p.push_back(
        LinhaTitulos({"Nº", "Data", "Hora", "Nome", "Tipo de atendimento", "Usuário", "Status", "Detalhar"}));
    MostraAtendimentos(*this, qryTmp, "TabAtnd1");
    MostraAtendimentos(*this, qryTmp2, "TabAtnd4");
    p.push_back(std::string(pages::kFimTabela));
    p.push_back("<P><B>" + std::string(pages::kFonte2) + "Nº de atendimentos: " +
                std::to_string(qryTmp.RecordCount() + qryTmp2.RecordCount()) + "</FONT></B></P>");
    // Only a non-empty result is logged.
    GravaLog(Validador, "Atendimentos");
  }
  // Response is set directly, with the back link appended after the page text.
  Response.content = TextoPagina() + std::string(pages::kVoltar);
}

void TwMain::wMainactAtendDetalhadoAction() {
  auto& p = PaginaHTML;
  const std::string numero = CamposEnviados.Value("NUMATEND");
  MontaCabecalho("Atendimento nº " + numero);
  // Only the two call tables can be named.
  std::string tabela = platform::UpperCase(CamposEnviados.Value("TABELA"));
  if (tabela != "TABATND1" && tabela != "TABATND4") tabela.clear();
  if (!tabela.empty()) {
    // The table name can only be one of the two constants checked above.
    qryTmp.SetSQL("select * from " + tabela + " where controle=:pNumero");
    qryTmp.Param("pNumero", db::ChaveInteira(web::LeInteiro(numero)));
    qryTmp.Open();
  }
  // A missing or unknown table, or a number that matches no row, ends on the error page.
  if (tabela.empty() || qryTmp.RecordCount() != 1) {
    p.push_back(std::string(pages::kFonteVermelha5) + "Erro, o atendimento não foi encontrado.</FONT>");
    EnviaPagina();
    return;
  }
  DadosAtendimento(*this, qryTmp);
  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  p.push_back("<td>" + AbreFormulario("CONTINUAR", "/ContinuarAtendimento", "desabilitar(this)") + CampoValidador +
              CampoOculto("NUMATEND", numero) +
              "<INPUT TYPE=\"submit\" VALUE=\"Continuar\" CLASS=btPadrao title=\"Continuar atendimento\"></FORM></td>");
  // The customer button appears only when the call is linked to a customer, that is, when its key
  // is above 0.
  if (const std::int64_t cliente = qryTmp.FieldByName("lkcliente").AsInt64(); cliente > 0)
    p.push_back(atendimentos::BotaoDadosCliente(*this, cliente));
  // The delete button, which is also given the table, needs a user level above 1.
  if (NivelUsuario > 1) p.push_back(BotaoApagarAtendimento(*this, numero, tabela));
  BotaoVoltar(true);
  BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
  EnviaPagina();
}

void TwMain::wMainactMeusAtendimentosAction() {
  auto& p = PaginaHTML;
  MontaCabecalho("Meus atendimentos não finalizados", false, true);
  // LkUsuario is read as an integer once and bound into both queries.
  const std::int64_t usuario = pages::LeInteiro(LkUsuario);
  // The inner join to tabcli keeps only calls of registered customers. A null FINALIZADO counts as
  // unfinished.
  qryTmp.SetSQL(
      "select tabatnd1.controle, tabatnd1.data, tabatnd1.hora, tabatnd1.nome, tabatnd2.tipo, tabcli.codigo, "
      "tabcli.lktipo from tabatnd1 left outer join tabatnd2 on tabatnd1.lktipo=tabatnd2.controle "
      "join tabcli on tabatnd1.lkcliente=tabcli.controle "
      "where (tabatnd1.lkuser=:pUser) and ((tabatnd1.finalizado=0) or (tabatnd1.finalizado is null)) "
      "order by tabatnd1.data desc");
  qryTmp.Param("pUser", usuario);
  // Calls without a customer are those whose lkcliente is 0 or null.
  qryTmp2.SetSQL(
      "select tabatnd1.controle, tabatnd1.data, tabatnd1.hora, tabatnd1.nome, tabatnd2.tipo from tabatnd1 "
      "left outer join tabatnd2 on tabatnd1.lktipo=tabatnd2.controle where ( tabatnd1.lkuser=:pUser) "
      "and ( ( tabatnd1.lkcliente=0 ) or ( tabatnd1.lkcliente is null ) ) "
      "and ( ( tabatnd1.finalizado=0 ) or ( tabatnd1.finalizado is null ) ) order by tabatnd1.data desc");
  qryTmp2.Param("pUser", usuario);
  // Each call writes its own section and returns its count, 0 when empty, so the total is the sum
  // of both sections.
  const int total = MostraMeusAtendimentos(*this, qryTmp, "Atendimentos efetuados a clientes cadastrados: ", true) +
                    MostraMeusAtendimentos(*this, qryTmp2, "Atendimentos efetuados a clientes não cadastrados: ",
                                           false);
  p.push_back("<P><B>" + std::string(pages::kFonte2) + "Total de atendimentos: " + std::to_string(total) +
              "</FONT></B></P>");
  GravaLog(Validador, "Meus atendimentos pendentes");
  BotaoMenuPrincipal(false, true, true, "");
  EnviaPagina();
}

void TwMain::wMainactRAP1Action() {
  auto& p = PaginaHTML;
  MontaCabecalho("Relatório de atendimentos pendentes por usuário", false, true);
  // Two passes over the same grouped count: registered customers, whose key is above 0, and all
  // the rest.
  const std::pair<const char*, const char*> partes[] = {
      {"( tabatnd1.lkcliente>0 )", "Clientes cadastrados:"},
      {"( (tabatnd1.lkcliente=0)or(tabatnd1.lkcliente is null) )", "Clientes não cadastrados:"},
  };
  for (const auto& [condicao, legenda] : partes) {
    // Counts unfinished calls per active user, busiest first. Users with no such calls do not
    // appear.
    qryTmp.SetSQL(std::string("select count(tabatnd1.controle) as total, tabuser.nome from tabuser, tabatnd1 "
                              "where ( tabatnd1.lkuser=tabuser.controle ) and ( tabuser.inativo<>1 ) "
                              "and ( tabatnd1.finalizado<>1 ) and ") +
                  condicao + " group by tabuser.nome order by total desc");
    qryTmp.Open();
    // A part with no pending calls writes no heading.
    if (qryTmp.IsEmpty()) continue;
    p.push_back("<P><FONT FACE=\"VERDANA\" SIZE=\"2\" COLOR=\"BLUE\">" + std::string(legenda) + "</FONT></P>");
    MostraTotaisUsuario(*this, qryTmp);
  }
  BotaoMenuPrincipal(false, true, true, "");
  EnviaPagina();
}

}  // namespace tarvex
