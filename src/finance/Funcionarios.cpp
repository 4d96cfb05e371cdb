// Employees and their salary discounts ("/Funcionarios"): the list, the employee's card, the open discounts,
// settling a discount and recording a new one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/TwMain.h"
#include "finance/Financeiro.h"
#include "pages/Construtores.h"
#include "pages/Criptografa.h"
#include "pages/Escapa.h"
#include "pages/Formularios.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "pages/RotinasBanco.h"

namespace tarvex {
namespace {

using pages::Celula;


using pages::CampoOculto;
using pages::EscapaHTML;

// The TIPO value that selects the active employees; it is also the default when TIPO is empty.
constexpr const char* kAtivos = "ativos";
// The bordered, tinted table tag shared by the employee list and the discount list.
constexpr std::string_view kTabelaLista = R"~(<table CellSpacing=0 CellPadding=5 Border=1 BgColor="antiquewhite">)~";
// The refusal shown when a posted employee key names no stored employee.
constexpr const char* kNaoLocalizado = "Registro não localizado no banco de dados.";

// Builds one heading row of left-aligned TH cells. The titles are inserted as given, and the
// callers pass fixed text.
std::string Cabecalhos(const std::vector<std::string>& titulos) {
  std::string linha = "<TR>";
  for (const std::string& titulo : titulos)
    linha += "<TH ALIGN=LEFT>" + std::string(pages::kFonte2) + titulo + "</FONT></TH>";
  return linha + "</TR>";
}

// Money with the configured decimals, formatted by pages::FormataMoeda.
std::string Moeda(const TwMain& m, Currency valor) { return pages::FormataMoeda(valor, m.Decimais); }


// The birthday in `ano`; 29 February falls on 28 February in a year without that day.
Date AniversarioEm(Date nascimento, int ano) {
  // For example, a birth on 29 February tried in 2023 gives an invalid date, which becomes 28
  // February 2023.
  Date data{ano, nascimento.month, nascimento.day};
  if (!data.Valid()) data.day = 28;
  return data;
}

// True when the birthday falls within 7 days before or after today. The birthday is tried in last year,
// this year and next year, so the week around the turn of the year counts like any other.
bool AniversarianteDaSemana(const db::Field& nascimento, Date hoje) {
  if (nascimento.IsNull()) return false;
  const Date data = nascimento.AsDate();
  // Example: with today 3 January 2024 and a birthday on 30 December, the 2023 birthday is 4 days
  // back, inside -7..7, so it counts. A null birth date never counts.
  for (int ano = hoje.year - 1; ano <= hoje.year + 1; ++ano) {
    const auto dias = (AniversarioEm(data, ano).ToSysDays() - hoje.ToSysDays()).count();
    if (dias > -8 && dias < 8) return true;
  }
  return false;
}

// The stored employee: key, name and inactive flag. The pages build their buttons and checks from
// it.
struct Funcionario {
  std::int64_t controle = 0;
  std::string nome;
  bool inativo = false;
};

// The stored employee; the name and state the pages use come from here, never from the request.
std::optional<Funcionario> LeFuncionario(TwMain& m, std::int64_t controle) {
  // A query of its own on the connection, so the shared qryTmp stays free for the page's listing.
  db::Query q(m.Conexao, "qryFuncionario");
  q.SetSQL("select nome, inativo from tabfun1 where controle=:pControle");
  q.Param("pControle", controle);
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  return Funcionario{controle, q.FieldByName("nome").AsString(), q.FieldByName("inativo").AsBoolean()};
}

// --- Employee list --------------------------------------------------------------------------------------

std::string Telefones(const db::Query& q) {
  // Both trimmed numbers are joined by " - " when present; otherwise the one that exists is used,
  // or an empty text.
  const std::string fixo = pages::Apara(q.FieldByName("telefone").AsString());
  const std::string celular = pages::Apara(q.FieldByName("celular").AsString());
  if (!fixo.empty() && !celular.empty()) return fixo + " - " + celular;
  return fixo.empty() ? celular : fixo;
}

// The employees' table; returns the sum of their occupations' salaries.
Currency TabelaFuncionarios(TwMain& m, db::Query& q) {
  auto& p = m.PaginaHTML;
  const Date hoje = Date::Today();
  p.push_back("<P>" + std::string(kTabelaLista));
  p.push_back(Cabecalhos({"Nome", "Código", "Telefones", "Cargo", "Salário", "Admissão", "Ver"}));
  Currency soma;
  for (; !q.Eof(); q.Next()) {
    const std::string nome = q.FieldByName("nome").AsString();
    const Currency salario = q.FieldByName("salario").AsCurrency();
    soma += salario;
    // An employee with a birthday within the week is shown with the name in bold green.
    const bool aniversario = AniversarianteDaSemana(q.FieldByName("nascimento"), hoje);
    // Each row is its own form, posting CONTROLEFUN to open the employee's card; it closes after
    // the button cell.
    p.push_back(m.AbreFormulario("VERFUNC", "/Funcionarios", "return desabilitar(this)") + m.CampoValidador +
                CampoOculto("CONTROLEFUN", q.FieldByName("controle").AsString()));
    p.push_back(std::string(pages::kLinhaEfeito) +
                Celula(aniversario ? "<B><FONT COLOR=\"GREEN\">" + EscapaHTML(nome) + "</FONT></B>" : EscapaHTML(nome)) +
                Celula(pages::TextoCelula(q.FieldByName("codigo").AsString())) + Celula(pages::TextoCelula(Telefones(q))) +
                Celula(pages::TextoCelula(q.FieldByName("ocupacao").AsString())) + Celula(Moeda(m, salario)) +
                Celula(pages::TextoCelula(q.FieldByName("admissao").AsString())));
    p.push_back(m.CelulaBotaoImagem("/imagens/ok.gif", "Ver cadastro do funcionário " + nome) + "</TR></FORM>");
  }
  p.emplace_back(pages::kFimTabela);
  return soma;
}

void BotoesLista(TwMain& m, bool ativos) {
  auto& p = m.PaginaHTML;
  // The button switches the list to the other kind: "inativos" from the active list, "ativos" from
  // the inactive one.
  const std::string outro = ativos ? "inativos" : kAtivos;
  p.push_back("<P>" + std::string(pages::kTabelaJusta) + "<TR>");
  p.push_back(m.FormBotao({.nome = "MUDATIPO",
                           .acao = "/Funcionarios",
                           .ocultos = CampoOculto("TIPO", outro),
                           .legenda = "Funcionários " + outro,
                           .classe = "btMedio"}));
  // The discounts report button appears only when TabFun2 has at least one row.
  if (pages::ContaRegistros("TabFun2", m.qryTotReg) > 0)
    p.push_back(m.FormBotao({.nome = "DESCFUNC",
                             .acao = "/Consulta",
                             .ocultos = CampoOculto("CODRELAT", "14"),
                             .legenda = "Descontos",
                             .classe = "btMedio"}));
  m.BotaoMenuPrincipal(true, true, true, "btMedio");
  p.push_back("</TR></table>");
}

// TIPO "ativos" (the default) lists the active employees; any other value the inactive ones.
void ListaFuncionarios(TwMain& m) {
  auto& p = m.PaginaHTML;
  // Any TIPO other than "ativos" lists the inactive employees, and the typed text appears,
  // escaped, in the heading. For example, TIPO=xyz lists the inactive ones under "Cadastro de
  // funcionários xyz".
  const std::string posto = m.CamposEnviados.Value("TIPO");
  const std::string tipo = posto.empty() ? kAtivos : posto;
  const bool ativos = tipo == kAtivos;
  m.GravaLog(m.Validador, "Cadastro de funcionários");
  m.MontaCabecalho("Cadastro de funcionários " + tipo, false, true);
  db::Query& q = m.qryTmp;
  q.SetSQL(std::string(
               "select tabfun1.controle, tabfun1.codigo, tabfun1.nome, tabfun1.telefone, tabfun1.celular, "
               "tabfun1.email, tabfun1.admissao, tabfun1.nascimento, tabfuncbo.ocupacao, tabfuncbo.salario from tabfun1 "
               "left outer join tabfuncbo on tabfun1.lkfuncbo=tabfuncbo.cbo ") +
           (ativos ? "where (tabfun1.inativo=0) or (tabfun1.inativo is null) " : "where (tabfun1.inativo=1) ") +
           "order by tabfun1.nome");
  q.Open();
  if (q.IsEmpty()) {
    p.push_back("<P>" + std::string(pages::kFonte2) + "Não existem funcionários " + EscapaHTML(tipo) +
                " cadastrados.</FONT>");
  } else {
    // The count is read before rewinding, and TabelaFuncionarios walks the rows from the first.
    const int quantidade = q.RecordCount();
    q.First();
    const Currency soma = TabelaFuncionarios(m, q);
    p.push_back("<P>" + std::string(pages::kFonte2) + "Nº de funcionários " + EscapaHTML(tipo) + ": " +
                std::to_string(quantidade) + "</FONT></P>");
    // The salary total is shown only on the active list.
    if (ativos)
      p.push_back("<P>" + std::string(pages::kFonte2) + "<B>Total de salários à pagar: " + Moeda(m, soma) +
                  "</b></FONT><P>");
  }
  BotoesLista(m, ativos);
}

// --- Employee card --------------------------------------------------------------------------------------

void DadosFuncionario(TwMain& m, const db::Query& q) {
  auto& p = m.PaginaHTML;
  auto texto = [&](const char* coluna) { return q.FieldByName(coluna).AsString(); };
  auto linha = [&](std::string_view rotulo, const std::string& html) { p.push_back(pages::LinhaRotulo(rotulo, html)); };
  p.push_back("<P>" + std::string(pages::kTabelaDados));
  linha("Código:", pages::TextoCelula(texto("codigo")));
  linha("Nome:", EscapaHTML(texto("nome")));
  linha("Endereço:", EscapaHTML(texto("endereco") + " - " + texto("bairro") + " - " + texto("cidade") + "/" +
                                texto("estado")));
  linha("Telefone fixo:", pages::TextoCelula(texto("telefone")));
  // The mobile and e-mail rows are left out when empty. The fixed phone row is always shown.
  if (!texto("celular").empty()) linha("Celular:", EscapaHTML(texto("celular")));
  if (!texto("email").empty())
    linha("E-mail:", pages::MontaLink(texto("email"), pages::kLinkEmail) + EscapaHTML(texto("email")) + "</A>");
  // The birth date row appears only when one is stored, marked when the birthday falls within the
  // week.
  if (const db::Field nascimento = q.FieldByName("nascimento"); !nascimento.IsNull())
    linha("Nascimento:", nascimento.AsString() + (AniversarianteDaSemana(nascimento, Date::Today())
                                                      ? " <B>(Aniversariante da semana)</B>"
                                                      : ""));
  linha("Cargo:", EscapaHTML(texto("lkfuncbo") + " - " + texto("ocupacao")));
  // The occupation's salary, or the employee's own when the occupation has none.
  const Currency salarioCargo = q.FieldByName("salreal").AsCurrency();
  linha("Salário:", Moeda(m, salarioCargo != Currency() ? salarioCargo : q.FieldByName("salario").AsCurrency()));
  linha("Admissão:", pages::TextoCelula(texto("admissao")));
  // The CPF row is shown only above level 1.
  if (m.NivelUsuario > 1) linha("CPF:", pages::TextoCelula(texto("cpf")));
  m.LinhaTabela("Observações", q.FieldByName("obs"));
  p.emplace_back(pages::kFimTabela);
}

void BotoesCartao(TwMain& m, const Funcionario& f) {
  auto& p = m.PaginaHTML;
  const std::string id = std::to_string(f.controle);
  // Only level 3 or higher may inactivate, and only an active employee. pergunta1 is defined just
  // when the button that uses it is shown.
  const bool podeInativar = m.NivelUsuario >= 3 && !f.inativo;
  if (podeInativar) m.JSPergunta("Deseja realmente tornar este funcionário inativo ?", "1", true);
  p.push_back("<P>" + std::string(pages::kTabelaJusta) + "<TR>");
  p.push_back(m.FormBotao({.nome = "VERDESC",
                           .acao = "/Funcionarios",
                           .ocultos = CampoOculto("DESCONTOS", id) + CampoOculto("NOME", f.nome),
                           .legenda = "Descontos"}));
  // Posts to /GravarCampo to set INATIVO to ON on this TABFUN1 key, and then returns to the
  // employees page.
  if (podeInativar)
    p.push_back(m.FormBotao({.nome = "INATIVO",
                             .acao = "/GravarCampo",
                             .ocultos = CampoOculto("TABELA", "TABFUN1") + CampoOculto("CAMPO1", "INATIVO") +
                                        CampoOculto("INATIVO", "ON") + CampoOculto("CONTROLE", id) +
                                        CampoOculto("RETORNO", "Funcionarios"),
                             .legenda = "Tornar inativo",
                             .aoEnviar = "return pergunta1()"}));
  m.BotaoVoltar(true);
  m.BotaoMenuPrincipal(true, true, true, "btPadrao");
  p.push_back("</TR></table>");
}

void CartaoFuncionario(TwMain& m, std::int64_t controle) {
  db::Query& q = m.qryTmp;
  // The occupation's salary is aliased salreal, to keep it apart from the employee's own salario
  // column, which tabfun1.* brings.
  q.SetSQL(
      "select tabfun1.*, tabfuncbo.ocupacao, tabfuncbo.salario as salreal from tabfun1 "
      "left outer join tabfuncbo on tabfun1.lkfuncbo=tabfuncbo.cbo where tabfun1.controle=:pControle");
  q.Param("pControle", controle);
  q.Open();
  if (q.IsEmpty()) return m.Recusa(kNaoLocalizado);
  // The card builds its Funcionario from this row instead of calling LeFuncionario.
  const Funcionario f{controle, q.FieldByName("nome").AsString(), q.FieldByName("inativo").AsBoolean()};
  m.GravaLog(m.Validador, "Cadastro do funcionário " + f.nome);
  m.MontaCabecalho("Cadastro completo do funcionário", false, true);
  DadosFuncionario(m, q);
  BotoesCartao(m, f);
  m.EnviaPagina();
}

// --- Open discounts -------------------------------------------------------------------------------------

// The open discounts' table; returns the sum of their values.
Currency TabelaDescontos(TwMain& m, db::Query& q) {
  auto& p = m.PaginaHTML;
  // Above level 1, pergunta1 confirms a settlement and pergunta2 confirms a delete, and two more
  // columns are added for those cells.
  const bool supervisor = m.NivelUsuario > 1;
  std::vector<std::string> titulos{"Nº", "Data", "Histórico", "Valor", "Data p/quitação"};
  if (supervisor) {
    m.JSPergunta("Confirma quitação do desconto?", "1", true);
    m.JSPergunta("Deseja realmente apagar?", "2", true);
    titulos.insert(titulos.end(), {"Quitar", "Apagar"});
  }
  p.push_back("<P>" + std::string(kTabelaLista));
  p.push_back(Cabecalhos(titulos));
  Currency soma;
  for (; !q.Eof(); q.Next()) {
    const std::string controle = q.FieldByName("controle").AsString();
    const Currency valor = q.FieldByName("valor").AsCurrency();
    soma += valor;
    std::string linha = std::string(pages::kLinhaEfeito) + Celula(controle) +
                        Celula(pages::TextoCelula(q.FieldByName("data").AsString())) +
                        Celula(pages::TextoCelula(q.FieldByName("historico").AsString())) + Celula(Moeda(m, valor)) +
                        Celula(pages::TextoCelula(q.FieldByName("quitar").AsString()));
    if (supervisor) {
      // Posts the plain key as QUITARDESCONTO; the dispatcher checks the level again before
      // settling.
      linha += m.CelulaImagem("QUITARDESC", "/Funcionarios", "return pergunta1();",
                            CampoOculto("QUITARDESCONTO", controle), "/imagens/ok.gif", "Quitar desconto " + controle);
      // Sends the key and table encrypted to /ApagarRegistro, behind the pergunta2 confirmation.
      linha += m.CelulaImagem("APAGARDESC", "/ApagarRegistro", "return pergunta2();",
                            CampoOculto("CONTROLE", pages::Criptografa(controle, true)) +
                                CampoOculto("TABELA", pages::Criptografa("TABFUN2", true)),
                            "/imagens/lixo.jpg", "Apagar desconto " + controle);
    }
    p.push_back(linha + "</TR>");
  }
  p.emplace_back(pages::kFimTabela);
  return soma;
}

void BotoesDescontos(TwMain& m, const Funcionario& f) {
  auto& p = m.PaginaHTML;
  p.push_back("<P>" + std::string(pages::kTabelaJusta) + "<TR>");
  // The include button is offered only for an active employee, matching the refusal in
  // NovoDesconto.
  if (!f.inativo)
    p.push_back(m.FormBotao({.nome = "FRMINCDESC",
                             .acao = "/Funcionarios",
                             .ocultos = CampoOculto("INCDESC", std::to_string(f.controle)) + CampoOculto("NOME", f.nome),
                             .legenda = "Incluir desconto"}));
  // INCLUIU=SIM, posted by BotoesDescontoGravado after a recording, hides the Back button.
  if (m.CamposEnviados.Value("INCLUIU").empty()) m.BotaoVoltar(true);
  m.BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
}

void DescontosAbertos(TwMain& m, std::int64_t controle) {
  const std::optional<Funcionario> f = LeFuncionario(m, controle);
  if (!f) return m.Recusa(kNaoLocalizado);
  auto& p = m.PaginaHTML;
  m.GravaLog(m.Validador, "Descontos do funcionário " + f->nome);
  m.MontaCabecalho("Descontos do funcionário " + f->nome, false, true);
  db::Query& q = m.qryTmp;
  // A discount is open while its quitado date is null; the list is ordered by key.
  q.SetSQL("select * from tabfun2 where (lkfunc=:pFuncionario) and (quitado is null) order by controle");
  q.Param("pFuncionario", controle);
  q.Open();
  if (q.IsEmpty()) {
    p.push_back(std::string(pages::kFonte2) + "<B>Não existem descontos para este funcionário.</B></FONT>");
  } else {
    const Currency soma = TabelaDescontos(m, q);
    p.push_back("<P>" + std::string(pages::kFonte2) + "<B>Total: " + Moeda(m, soma) + "</b></FONT><P>");
  }
  BotoesDescontos(m, *f);
  m.EnviaPagina();
}

// --- Settling a discount --------------------------------------------------------------------------------

// Only an open discount is settled, so a repeated request keeps the first settlement date.
void QuitaDesconto(TwMain& m, std::int64_t controle) {
  auto& p = m.PaginaHTML;
  m.MontaCabecalho("Quitação de desconto", false, false);
  db::Query& q = m.qryTmp2;
  // Because of the quitado-is-null condition, a second request for the same discount changes 0
  // rows and shows the error with 0 processed.
  q.SetSQL("update tabfun2 set tagdesc=1, quitado=:pData where controle=:pControle and quitado is null");
  q.Param("pData", Date::Today());
  q.Param("pControle", controle);
  q.ExecSQL();
  const long long quitados = q.RowsAffected();
  if (quitados == 1) {
    m.GravaLog(m.Validador, "Quitou desconto " + std::to_string(controle));
    p.push_back("<P>" + std::string(pages::kFonte2) + "O desconto foi quitado.</FONT>");
  } else {
    p.push_back(std::string(pages::kFonte2) + "ERRO: O desconto não foi quitado. Nº de registros processados: " +
                std::to_string(quitados) + "</FONT>");
  }
  p.push_back("<P>" + std::string(pages::kTabelaJusta) + "<TR>");
  // The button posts no fields, so the dispatcher falls through to the employee list.
  p.push_back(m.FormBotao({.nome = "FRMINCDESC", .acao = "/Funcionarios", .ocultos = {}, .legenda = "Funcionários"}));
  m.BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
  m.EnviaPagina();
}

// --- New discount ---------------------------------------------------------------------------------------

void FormDesconto(TwMain& m, const Funcionario& f) {
  auto& p = m.PaginaHTML;
  p.emplace_back("<SCRIPT>");
  // Defines ValidaVALOR, ValidaHISTORICO and ValidaDESCONTAR, which the form's onsubmit chains
  // before disabling the button.
  m.JSValidaCampo("VALOR", "N", "O valor deve ser maior que zero.", false, false);
  m.JSValidaCampo("HISTORICO", "C", "Informe o histórico.", false, false);
  m.JSValidaCampo("DESCONTAR", "C", "Informe a data em que o valor será descontado.", false, false);
  p.emplace_back("</SCRIPT>");
  p.push_back(m.AbreFormulario("FRMINCDESC", "/Funcionarios",
                               "return ValidaVALOR(this)&&ValidaHISTORICO(this)&&ValidaDESCONTAR(this)&&desabilitar(this);") +
              m.CampoValidador + CampoOculto("INCDESC", std::to_string(f.controle)) + CampoOculto("NOME", f.nome));
  p.push_back("<P>" + std::string(pages::kTabelaJusta));
  p.push_back(pages::LinhaRotulo("Valor", m.InputTexto + R"~(size="10" maxlength="20" name="VALOR" )~"
                                                         R"~(onKeyPress="return SomenteNumeros(event,1);">)~"));
  p.push_back(pages::LinhaRotulo("Histórico", m.InputTexto + R"~(size="40" maxlength="40" name="HISTORICO">)~"));
  p.push_back(pages::LinhaRotulo("Descontar em", m.InputTexto + R"~(size="10" maxlength="20" name="DESCONTAR" )~"
                                                                R"~(onKeyPress="return SomenteNumeros(event,2);">)~"));
  p.emplace_back(pages::kFimTabela);
  p.push_back("<P>" + std::string(pages::kTabelaJusta) + "<TR><TD>" + std::string(pages::kBotaoGravar) + "</TD></form>");
  m.BotaoMenuPrincipal(true, true, false, "");
  p.push_back("</TR></table>");
}

// The refusal of a posted discount; empty when it may be recorded. The page's scripts ask the same of the
// value and the text, and the server asks again.
std::string RecusaDesconto(Currency valor, const std::string& historico, std::optional<Date> descontar) {
  // The first failing check decides the message. A date of yesterday is refused, and today is
  // accepted.
  if (valor <= Currency()) return "O valor deve ser maior que zero.";
  if (historico.empty()) return "Informe o histórico.";
  if (!descontar) return "Informe a data em que o valor será descontado.";
  if (*descontar < Date::Today())
    return "A data em que o valor será descontado não pode ser anterior a data de hoje.";
  return {};
}

// The discount amount is bounded by kMaiorMoeda on either side; RecusaDesconto then refuses zero
// and negative values.
constexpr web::CampoMoeda kValorDesconto{"VALOR", "Valor", -web::kMaiorMoeda, web::kMaiorMoeda};

// Records the posted discount; false, with the alert set, when it is refused.
bool GravaDesconto(TwMain& m, const Funcionario& f) {
  const web::FieldList& campos = m.CamposEnviados;
  const Currency valor = web::ExigeNumero(campos, kValorDesconto, m.Decimais);
  // An empty optional means no readable date was posted, which RecusaDesconto refuses.
  const std::optional<Date> descontar = web::LeData(campos, "DESCONTAR");
  const std::string historico = pages::Apara(campos.Value("HISTORICO"));
  if (const std::string recusa = RecusaDesconto(valor, historico, descontar); !recusa.empty()) {
    m.RecusaAlerta(recusa);
    return false;
  }
  db::Query& q = m.qryInsert;
  q.SetSQL(
      "insert into tabfun2(lkfunc,data,historico,valor,tagdesc,quitar) "
      "values(:pFuncionario,:pData,:pHistorico,:pValor,0,:pQuitar)");
  q.Param("pFuncionario", f.controle);
  q.Param("pData", Date::Today());
  q.Param("pHistorico", historico);
  q.Param("pValor", valor);
  // The date is present here because RecusaDesconto refuses a missing one.
  q.Param("pQuitar", *descontar);
  q.ExecSQL();
  // The confirmation and the log entry need exactly one inserted row.
  if (q.RowsAffected() == 1) {
    m.GravaLog(m.Validador, "Incluiu desconto para o funcionário " + f.nome);
    m.PaginaHTML.push_back(std::string(pages::kFonte2) + "<P><B>O desconto foi incluído no sistema.</B></FONT>");
  }
  return true;
}

void BotoesDescontoGravado(TwMain& m, const Funcionario& f) {
  auto& p = m.PaginaHTML;
  p.push_back("<P>" + std::string(pages::kTabelaJusta) + "<TR>");
  // INCLUIU=SIM makes the discounts page leave out its Back button.
  p.push_back(m.FormBotao({.nome = "DESC",
                           .acao = "/Funcionarios",
                           .ocultos = CampoOculto("DESCONTOS", std::to_string(f.controle)) +
                                      CampoOculto("NOME", f.nome) + CampoOculto("INCLUIU", "SIM"),
                           .legenda = "Ver descontos"}));
  m.BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
}

// Discounts are recorded only for a stored, active employee.
void NovoDesconto(TwMain& m, std::int64_t controle) {
  const std::optional<Funcionario> f = LeFuncionario(m, controle);
  if (!f) return m.Recusa(kNaoLocalizado);
  if (f->inativo) {
    m.RecusaAlerta("Não é possível incluir desconto para um funcionário inativo.");
    return;
  }
  m.MontaCabecalho("Inclusão de desconto", true, false);
  m.PaginaHTML.push_back(std::string(pages::kFonte2) + "Funcionário: " + EscapaHTML(f->nome) + "</FONT>");
  // An empty VALOR shows the form. Any value records it and shows the buttons.
  if (m.CamposEnviados.Value("VALOR").empty()) {
    FormDesconto(m, *f);
  } else {
    // After a refusal it returns without sending the page, leaving the answer to RecusaAlerta.
    if (!GravaDesconto(m, *f)) return;
    BotoesDescontoGravado(m, *f);
  }
  m.EnviaPagina();
}

// A posted employee's or discount's key; one that is no key finds no record, as an unknown one.
std::int64_t Chave(const TwMain& m, const char* campo) { return web::LeChave(m.CamposEnviados, campo).value_or(0); }

}  // namespace

// Settling needs a level above 1, the level that offers it, asked again here.
void TwMain::wMainactFuncionariosAction() {
  // The first posted field in this order wins: DESCONTOS, QUITARDESCONTO, INCDESC, CONTROLEFUN.
  // With none of them, the list is shown.
  auto enviado = [&](const char* campo) { return !CamposEnviados.Value(campo).empty(); };
  if (enviado("DESCONTOS")) {
    DescontosAbertos(*this, Chave(*this, "DESCONTOS"));
  } else if (enviado("QUITARDESCONTO")) {
    // Settling is refused below level 2, the level at which TabelaDescontos offers it.
    if (NivelUsuario < 2) return Recusa(std::string(pages::kNivelNaoPermite) + "quitar descontos.");
    QuitaDesconto(*this, Chave(*this, "QUITARDESCONTO"));
  } else if (enviado("INCDESC")) {
    NovoDesconto(*this, Chave(*this, "INCDESC"));
  } else if (enviado("CONTROLEFUN")) {
    CartaoFuncionario(*this, Chave(*this, "CONTROLEFUN"));
  } else {
    ListaFuncionarios(*this);
    // Only the list is sent here; each other branch sends or refuses its own page.
    EnviaPagina();
  }
}

}  // namespace tarvex
