// Customer search: the search form of "/PedeCodigo" for its six purposes, the customer query of the posted
// fields and the pick list of several customers.
#include "customers/Pesquisa.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/TwMain.h"
#include "db/Dialeto.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Formularios.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "platform/Text.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

// What each ORIGEM of the search form is for: the right it needs, its title, form and target.
struct Origem {
  // Names each ORIGEM; an empty `direito` means no right is checked, and `form` and `acao` are the
  // search form's name and target.
  std::string_view nome, direito, titulo, form, acao;
};
// VENDA and ORCAMENTO share the form and the target, and differ in the right they need and their
// title.
constexpr Origem kOrigens[] = {
    {"INIC_ATND", "MnAtendIniciar", "Novo atendimento", "INIATEND", "/IniciarAtendimento"},
    {"PESQ_CLI", "MnCliente", "Pesquisar cliente", "PESQCLI", "/PesquisarCliente"},
    {"VENDA", "MnPv", "Lançar pedido de cliente", "VENDA", "/ConfirmaDadosCli"},
    {"ORCAMENTO", "MnOrcamento", "Novo orçamento", "VENDA", "/ConfirmaDadosCli"},
    {"SENHA_CLI", "MnCliente", "Liberar acesso a loja virtual", "SENHACLI", "/ConfirmaDadosCli"},
    {"PESQ_FOR", "", "Pesquisar fornecedor", "PESQFOR", "/PesquisarFornecedor"},
};

// A linear search over the six entries; an unknown name gives nullptr.
const Origem* AchaOrigem(std::string_view nome) {
  for (const Origem& origem : kOrigens)
    if (origem.nome == nome) return &origem;
  return nullptr;
}

// The columns the search form offers besides name, tax number and code; each value is its column's name.
struct CampoPesquisa {
  std::string_view coluna, legenda;
};
// Works as a whitelist: a posted CAMPO becomes a column name in SQL only when it matches an entry
// here, and the entries' order is the order of the select's options.
constexpr CampoPesquisa kCamposPesquisa[] = {
    {"contato", "Contato"}, {"telefone", "Telefone"}, {"endereco", "Endereço"},
    {"bairro", "Bairro"},   {"cidade", "Cidade"},     {"cep", "Cep"},
    {"email", "E-mail"},    {"obs", "Observações"},   {"identidade", "Identidade"},
};

// Returns the table's own view of the name, never the posted text.
std::optional<std::string_view> ColunaPesquisa(std::string_view campo) {
  for (const CampoPesquisa& c : kCamposPesquisa)
    if (c.coluna == campo) return c.coluna;
  return std::nullopt;
}

std::string LinhaOu() {
  return "<TR>" + std::string(pages::kCelulaFonte2) + "ou" + std::string(pages::kFimFonteCelula) + "</TR>";
}

// The client-side check that at least one of the fields on the page is filled.
void ScriptValidar(std::vector<std::string>& p, const std::vector<std::string>& campos) {
  // For {"NOME","CNPJ_CPF","CODIGOCLIENTE"} the test is !form.NOME.value && !form.CNPJ_CPF.value
  // && !form.CODIGOCLIENTE.value: an alert shows when all are empty, otherwise the form is
  // disabled and sent.
  std::string vazios;
  for (const std::string& campo : campos) vazios += (vazios.empty() ? "!form." : " && !form.") + campo + ".value";
  p.insert(p.end(), {"<SCRIPT>", "function validar(form)", "{", "if(" + vazios + ")", "{",
                     "alert(\"Digite um dos campos acima para continuar.\");", "return false;", "}", "else", "{",
                     "desabilitar(form);", "return true;", "}", "}", "</SCRIPT>"});
}

}  // namespace

namespace clientes {

Condicoes CondicoesPesquisa(const web::FieldList& campos, db::Query& consulta, bool comCampoTexto) {
  // A posted key wins outright: every other field is ignored and a single row is matched.
  if (std::string chave = campos.Value("CONTROLECLIENTE"); !chave.empty()) {
    consulta.Param("pControle", db::ChaveInteira(web::LeInteiro(chave)));
    return {Criterio::Chave, "controle=:pControle"};
  }
  const std::string codigo = campos.Value("CODIGOCLIENTE"), nome = pages::Apara(campos.Value("NOME")),
                    documento = campos.Value("CNPJ_CPF"), texto = comCampoTexto ? campos.Value("CAMPO_TXT") : "";
  // Without `comCampoTexto`, CAMPO_TXT counts as empty, so that field alone can't start a search.
  if (codigo.empty() && nome.empty() && documento.empty() && texto.empty()) return {Criterio::Nenhum, ""};

  std::vector<std::string> condicoes;
  if (!codigo.empty()) {
    condicoes.push_back("(codigo=:pCodigo) ");
    consulta.Param("pCodigo", codigo);
  }
  if (!nome.empty())
    condicoes.push_back(db::LikeSemAcentosIndexado(consulta, "NOME", "pNome", pages::PadraoPesquisa(campos, nome)) + " ");
  if (!documento.empty()) {
    // The document is masked both as a CNPJ and as a CPF, so a match on either stored form is
    // found.
    condicoes.push_back("((cgc=:pCNPJ) or (cgc=:pCPF)) ");
    consulta.Param("pCNPJ", pages::FormataCNPJ(documento));
    consulta.Param("pCPF", pages::FormataCPF(documento));
  }
  if (!texto.empty()) {
    auto coluna = ColunaPesquisa(campos.Value("CAMPO"));
    // An unlisted column returns CampoInvalido with no text and drops the conditions built so far,
    // although their parameters stay bound.
    if (!coluna) return {Criterio::CampoInvalido, ""};
    // The notes are always searched anywhere in the text.
    const db::PadraoLike padrao = *coluna == "obs" ? db::Contem(texto) : pages::PadraoPesquisa(campos, texto);
    condicoes.push_back(db::LikeSemAcentosIndexado(consulta, *coluna, "pTexto", padrao) + " ");
  }
  std::string unidas;
  // Conditions join with "\nand ": code and document give "(codigo=:pCodigo) \nand ((cgc=:pCNPJ)
  // or (cgc=:pCPF)) ".
  for (std::size_t i = 0; i < condicoes.size(); ++i) unidas += (i > 0 ? "\nand " : "") + condicoes[i];
  return {Criterio::Campos, unidas};
}

Criterio PesquisaCliente(const web::FieldList& campos, db::Query& consulta, bool comCampoTexto) {
  // The SQL is reset first, and a where clause is added only when the conditions have text.
  consulta.SetSQL("select * from tabcli ");
  const Condicoes condicoes = CondicoesPesquisa(campos, consulta, comCampoTexto);
  if (!condicoes.texto.empty()) consulta.AddSQL("where " + condicoes.texto);
  return condicoes.criterio;
}

}  // namespace clientes

bool TwMain::PreparaSQLPesqCli() {
  // A true result means qryTmp holds a ready search; a false result means Response.content already
  // holds the answer.
  switch (clientes::PesquisaCliente(CamposEnviados, qryTmp, true)) {
    case clientes::Criterio::Chave:
      // A key matches one row, so no order is added.
      return true;
    case clientes::Criterio::Campos:
      qryTmp.AddSQL("order by nome");
      return true;
    case clientes::Criterio::Nenhum:
      Response.content =
          std::string(pages::kFonteVermelha5) + "Não existem dados para pesquisa." + std::string(pages::kVoltar);
      return false;
    // An unlisted CAMPO falls through to the missing-parameters answer below the switch.
    case clientes::Criterio::CampoInvalido:
      break;
  }
  Response.content = std::string(pages::kFaltamParametros);
  return false;
}

// The right of the posted ORIGEM, refused with an alert; an unknown ORIGEM is the action's to answer.
bool TwMain::AcessoPedeCodigo() {
  const Origem* origem = AchaOrigem(CamposEnviados.Value("ORIGEM"));
  // An unknown ORIGEM passes here so that the action itself answers with kFaltamParametros.
  if (!origem || origem->direito.empty() || TemDireito(origem->direito)) return true;
  RecusaAlerta(pages::kSemAcesso);
  return false;
}

void TwMain::wMainactPedeCodigoAction() {
  auto& p = PaginaHTML;
  const Origem* origem = AchaOrigem(CamposEnviados.Value("ORIGEM"));
  if (!origem) {
    Response.content = std::string(pages::kFaltamParametros);
    return;
  }
  const bool pesqCli = origem->nome == "PESQ_CLI";
  // A sale by a user with SW_VSCP gets no name field and no whole-field checkbox.
  const bool comNome = !(origem->nome == "VENDA" && TemDireito("SW_VSCP"));

  MontaCabecalho(std::string(origem->titulo), false, false);
  p.push_back(AbreFormulario(std::string(origem->form), std::string(origem->acao), "return validar(this)"));
  // NOME goes first when shown, so the list follows the page's field order.
  std::vector<std::string> campos = {"CNPJ_CPF", "CODIGOCLIENTE"};
  if (comNome) campos.insert(campos.begin(), "NOME");
  if (pesqCli) campos.push_back("CAMPO_TXT");
  ScriptValidar(p, campos);

  p.push_back(std::string(pages::kTabelaJusta));
  if (comNome) {
    p.push_back(
        pages::LinhaRotulo("Nome:" + pages::Espacos(1), InputTexto + "NAME=\"NOME\" SIZE=\"40\" MAXLENGTH=\"50\">"));
    p.push_back(LinhaOu());
  }
  p.push_back(pages::LinhaRotulo("CNPJ/CPF:", InputTexto + "NAME=\"CNPJ_CPF\" SIZE=\"20\" MAXLENGTH=\"18\">"));
  p.push_back(LinhaOu());
  p.push_back(pages::LinhaRotulo("Código:", InputTexto + "NAME=\"CODIGOCLIENTE\" SIZE=\"20\" MAXLENGTH=\"8\">"));
  if (pesqCli) {
    p.push_back(LinhaOu());
    p.push_back("<TR><TD><SELECT NAME=\"CAMPO\" " + std::string(pages::kEnterComoTab) + ">");
    for (const CampoPesquisa& c : kCamposPesquisa)
      MontaOpcao(std::string(c.coluna), std::string(c.legenda), "contato");
    p.push_back("</SELECT></TD><TD>" + InputTexto + "NAME=\"CAMPO_TXT\" SIZE=\"40\"></TD></TR>");
  }
  p.push_back(std::string(pages::kFimTabela));
  if (comNome)
    p.push_back("<P>" + std::string(pages::kFonte2) +
                "<INPUT TYPE=\"CHECKBOX\" NAME=\"PESQSUB\">Pesquisar em todo o campo" + (pesqCli ? "" : " nome") +
                "</FONT></P>");

  const std::string ocultoOrigem = pages::CampoOculto("ORIGEM", origem->nome);
  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  // The validator and ORIGEM ride inside the search form, and this submit button closes that form.
  p.push_back("<td>" + CampoValidador + ocultoOrigem + "<INPUT TYPE=\"submit\" NAME=\"CONTINUAR\" VALUE=\"" +
              (origem->nome == "INIC_ATND" ? "Iniciar atendimento" : "Continuar") + "\" CLASS=btPadrao></FORM></td>");
  // Only the sale and quote purposes offer to register a new customer.
  if (origem->nome == "VENDA" || origem->nome == "ORCAMENTO")
    p.push_back(FormBotao({.nome = "CADASTRO",
                           .acao = "/IniciaCadastroCliente",
                           .ocultos = ocultoOrigem,
                           .legenda = "Novo cliente",
                           .aoEnviar = "desabilitar(this)"}));
  BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
  JSFocarPrimeiro(true, true, "0");
  EnviaPagina();
}

namespace {

// One page of the search's customers in qryTmp's place: the page's rows, each with the number of all matches
// (counted by the database in the same pass); no rows when the page lies past the last match.
void AbrePaginaClientes(TwMain& m, db::Query& q, bool comCampoTexto, int pagina) {
  // The inner select counts all matches with count(*) over () before the page is cut, so each row
  // carries the full total; the outer join then fetches the shown columns.
  q.SetSQL("select tabcli.controle, tabcli.codigo, tabcli.nome, tabcli.contato, tabcli.tagfisica, tabcli.cidade, "
           "tabcli.bairro, tabcli.estado, pagina.total from (select controle, count(*) over () as total from tabcli");
  const clientes::Condicoes condicoes = clientes::CondicoesPesquisa(m.CamposEnviados, q, comCampoTexto);
  q.AddSQL("where " + condicoes.texto);
  q.AddSQL(std::string("order by ") + clientes::kOrdemClientes +
           db::LimiteLinhas(q, pages::PrimeiraLinha(pagina), pages::kLinhasPorPagina) + ") pagina");
  // The outer order repeats name then key, since the join does not keep the inner order.
  q.AddSQL("join tabcli on tabcli.controle=pagina.controle order by tabcli.nome, tabcli.controle");
  q.Open();
}

int ContaClientes(TwMain& m, bool comCampoTexto) {
  // Used only when the page has no rows, which leaves no row to carry the total.
  db::Query q(m.Conexao, "qryContaClientes");
  q.SetSQL("select count(*) from tabcli");
  q.AddSQL("where " + clientes::CondicoesPesquisa(m.CamposEnviados, q, comCampoTexto).texto);
  q.Open();
  return q.Fields(0).AsInteger();
}

}  // namespace

// Always 30 customers a page: a search may match every customer, and the list reads only the rows it shows.
void TwMain::ListaSelecaoCliente(const std::string& origem, const std::string& acao, bool comCampoTexto) {
  auto& p = PaginaHTML;
  MontaCabecalho("Selecione o cliente", false, true);
  db::Query consulta(Conexao, "qrySelecaoCliente");
  // A page below 1 becomes page 1.
  int pagina = std::max(1, PaginaAtual());
  AbrePaginaClientes(*this, consulta, comCampoTexto, pagina);
  const int registros =
      consulta.IsEmpty() ? ContaClientes(*this, comCampoTexto) : consulta.FieldByName("total").AsInteger();
  const bool paginado = registros > pages::kLinhasPorPagina;
  // When a posted page lies past the end but every match fits one page, page 1 is read again; a
  // paged result with an empty page keeps its empty page and its page selector.
  if (!paginado && pagina > 1 && consulta.IsEmpty() && registros > 0) {  // a page posted for a longer result
    pagina = 1;
    AbrePaginaClientes(*this, consulta, comCampoTexto, pagina);
  }
  if (paginado) FormSeletorPagina(acao, registros, pagina);
  p.push_back(std::string(pages::kP));
  p.push_back(std::string(pages::kTabelaDadosFundo));
  std::string cabecalho = "<TR>";
  for (const char* titulo : {"Codigo", "Empresa", "Nome", "Cidade", "Bairro", "UF", "S"})
    cabecalho += "<TH>" + std::string(pages::kFonte2) + titulo + "</FONT></TH>";
  p.push_back(cabecalho + "</TR>");

  auto celula = [](const std::string& texto) {
    return std::string(pages::kCelulaFonte2) + pages::TextoCelula(texto) + std::string(pages::kFimFonteCelula);
  };
  for (; !consulta.Eof(); consulta.Next()) {
    auto campo = [&](const char* nome) { return consulta.FieldByName(nome).AsString(); };
    const bool pessoa = consulta.FieldByName("TagFisica").AsBoolean();
    // Each row is its own form posting the key to `acao`; with "/PesquisarCliente", that key makes
    // CondicoesPesquisa match one customer.
    p.push_back(AbreFormulario("SELECIONACLIENTE", acao, "desabilitar(this)") + CampoValidador +
                pages::CampoOculto("ORIGEM", origem) + pages::CampoOculto("CONTROLECLIENTE", campo("Controle")));
    p.push_back(std::string(pages::kLinhaEfeito));
    // For a person the Empresa column reads "Pessoa física" and the Nome column holds the name;
    // for a company they hold the name and the contact.
    p.push_back(celula(campo("Codigo")) + celula(pessoa ? "Pessoa física" : campo("Nome")) +
                celula(pessoa ? campo("Nome") : campo("Contato")) + celula(campo("Cidade")) + celula(campo("Bairro")) +
                celula(campo("Estado")));
    p.push_back(CelulaBotaoImagem("/imagens/ok.gif", "Selecionar cliente " + campo("Codigo")));
    p.push_back("</TR>");
    p.push_back(std::string(pages::kFimForm));
  }
  p.push_back(std::string(pages::kFimTabela));
  p.push_back(std::string(pages::kFimP));
  BotaoMenuPrincipal(true, true, true, "");
}

}  // namespace tarvex
