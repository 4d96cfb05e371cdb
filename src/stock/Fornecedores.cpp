// Suppliers: registration ("/CadastrarFornec"), search with the card and its browsing and pick list
// ("/PesquisarFornecedor") and edit ("/AlteraDadosFor").
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "core/TwMain.h"
#include "customers/FormularioCliente.h"
#include "db/Dialeto.h"
#include "pages/Construtores.h"
#include "pages/Criptografa.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "pages/RotinasBanco.h"
#include "pages/Validacao.h"
#include "platform/Text.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

using clientes::Entrada;
using pages::CampoOculto;

// Opens the table that LinhasFornecedor fills; the table is closed by pages::kFimTabela once the
// observations row has been written.
constexpr std::string_view kTabelaFormulario = R"~(<table border="0" cellpadding="3" cellspacing="0">)~";
// Shown by Gravado when a CNPJ was typed but failed the check. The record is still saved: on
// registration with an empty cgc, and on edit with the stored cgc left unchanged.
constexpr std::string_view kCNPJInvalido =
    "ATENÇÃO: O campo CNPJ não foi gravado porque recebeu um valor inválido.";

// Every read through this helper is trimmed, and so are HaPesquisa's and CondicaoPesquisa's. A
// field holding only spaces therefore counts as empty everywhere.
std::string Campo(const TwMain& m, std::string_view nome) { return pages::Apara(m.CamposEnviados.Value(nome)); }

// --- Form rows -------------------------------------------------------------------------------------------

// What differs between the registration form and the edit form; the values are empty on registration.
struct FormularioFornecedor {
  // The EMPRESA input's maxlength: 40 on the registration form and 50 on the edit form.
  int maximoEmpresa;
  // The registration form passes "email" and the edit form passes "EMAIL".
  std::string_view campoEmail;  // the e-mail input's name
  // Ready-made HTML for the CNPJ cell. It is an input, or, for a CNPJ that can no longer change,
  // the text plus a hidden CNPJ field.
  std::string cnpjHTML;         // the CNPJ row's cell
  std::string empresa = {}, contato = {}, endereco = {}, bairro = {}, cidade = {}, estado = {}, cep = {},
              telefone = {}, email = {}, insc = {}, obs = {};
};

// The table of a supplier's fields, shared by registration and edit.
void LinhasFornecedor(TwMain& m, const FormularioFornecedor& f) {
  m.PaginaHTML.emplace_back(kTabelaFormulario);
  // The input names set here (EMPRESA, CONTATO, ENDERECO and so on) are the names GravaCadastro
  // and MontaAtualizacao read back. Renaming one breaks the save.
  clientes::LinhaTexto(m, "Empresa", {"EMPRESA", 50, f.maximoEmpresa, f.empresa});
  clientes::LinhaTexto(m, "Contato", {"CONTATO", 40, 40, f.contato});
  clientes::LinhaTexto(m, "Endereço", {"ENDERECO", 45, 40, f.endereco});
  clientes::LinhaTexto(m, "Bairro", {"BAIRRO", 20, 20, f.bairro});
  clientes::LinhaTexto(m, "Cidade", {"CIDADE", 30, 30, f.cidade});
  clientes::LinhaEstado(m, f.estado);
  clientes::LinhaTexto(m, "CEP", {.nome = "CEP", .tamanho = 9, .maximo = 9, .valor = f.cep, .numeros = true,
                                  .separadores = true});
  clientes::LinhaTexto(m, "Telefones", {.nome = "TELEFONE", .tamanho = 30, .maximo = 30, .valor = f.telefone,
                                        .numeros = true, .separadores = true});
  clientes::LinhaEmail(m, f.campoEmail, f.email);
  clientes::Linha(m, "CNPJ", f.cnpjHTML);
  // The INSC input shows 30 characters but accepts at most 20.
  clientes::LinhaTexto(m, "Insc. estadual", {"INSC", 30, 20, f.insc});
  // The notes are escaped before they go inside the TEXTAREA, so stored text cannot close the
  // element or inject tags.
  clientes::Linha(m, "Observações",
                  "<TEXTAREA NAME=\"OBS\" ROWS=\"6\" COLS=\"80\">" + pages::EscapaHTML(f.obs) + "</TEXTAREA>");
  m.PaginaHTML.emplace_back(pages::kFimTabela);
  clientes::BotoesFormulario(m, "Gravar");
  m.JSFocarPrimeiro(true, true, "0");
}

std::string EntradaCNPJ(const TwMain& m, std::string_view nome) {
  // A maxlength of 18 fits a formatted CNPJ: 14 digits plus the two dots, the slash and the dash.
  // The name is "CGC" on registration and "CNPJ" on edit, matching the field each save reads.
  return clientes::CampoTexto(
      m, {.nome = std::string(nome), .tamanho = 20, .maximo = 18, .numeros = true, .separadores = true});
}

// The CNPJ formatted from the posted text, or nothing when the check digits fail.
std::optional<std::string> CNPJValido(const std::string& texto) {
  // Formatting comes before validation, so the check runs on the same text that is later stored.
  // The optional returned carries the formatted form.
  std::string cnpj = pages::FormataCNPJ(texto);
  // Callers handle an empty input before calling here. So nullopt always means the typed text was
  // refused, never that nothing was typed.
  if (!pages::ValidaCNPJ(cnpj)) return std::nullopt;
  return cnpj;
}

// "Os dados foram gravados.", the CNPJ warning when one was refused, "Ver cadastro" and "Menu principal".
void Gravado(TwMain& m, const std::string& controle, bool cnpjRecusado) {
  auto& p = m.PaginaHTML;
  p.push_back("<P>" + std::string(pages::kFonte2) + "Os dados foram gravados.</FONT></P>");
  if (cnpjRecusado)
    p.push_back(std::string(pages::kFonteVermelha3) + "<B>" + std::string(kCNPJInvalido) + "</B></FONT>");
  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  // Posts the row key as CONTROLE. CondicaoPesquisa turns a non-empty CONTROLE into a match on
  // that key alone, which opens the card of the record just saved.
  p.push_back(m.FormBotao({.nome = "CADFOR",
                           .acao = "/PesquisarFornecedor",
                           .ocultos = CampoOculto("CONTROLE", controle),
                           .legenda = "Ver cadastro"}));
  m.BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
}

void MensagemComMenu(TwMain& m, std::string_view fonte, std::string_view mensagem) {
  // The caller supplies the opening font tag; only the closing tag is added here.
  m.PaginaHTML.push_back(std::string(fonte) + std::string(mensagem) + "</FONT>");
  m.BotaoMenuPrincipal(false, true, true, "");
}

// --- Registration ----------------------------------------------------------------------------------------

void FormularioCadastro(TwMain& m) {
  m.JSEmailCheck(true, false);
  // The hidden ACAO=GRAVAR makes the next post to the same action save the form instead of showing
  // it again.
  m.PaginaHTML.push_back(m.AbreFormulario("GRAVARCADDOR", "/CadastrarFornec", "return emailCheck(this)") +
                         m.CampoValidador + CampoOculto("ACAO", "GRAVAR"));
  LinhasFornecedor(m, {.maximoEmpresa = 40, .campoEmail = "email", .cnpjHTML = EntradaCNPJ(m, "CGC")});
}

void GravaCadastro(TwMain& m) {
  // The supplier code is taken before the insert so that it can be stored in the row and named in
  // the log.
  const std::string codigo = pages::ProximoCodigo(m.qryTmp, "TABFOR");
  const std::string cgc = Campo(m, "CGC");
  // An empty CGC simply stores nothing. A non-empty one that fails the check also stores nothing,
  // but makes Gravado show the warning.
  const std::optional<std::string> cnpj = cgc.empty() ? std::nullopt : CNPJValido(cgc);
  db::Query& q = m.qryInsert;
  q.SetSQL(
      "insert into tabfor(codigo,data,empresa,contato,endereco,bairro,cidade,estado,cep,telefone,email,cgc,insc,obs) "
      "values(:codigo,:data,:empresa,:contato,:endereco,:bairro,:cidade,:estado,:cep,:telefone,:email,:cgc,:insc,"
      ":pOBS)");
  q.Param("codigo", codigo);
  q.Param("data", Date::Today());
  // PassaParametro: each parameter gets the trimmed request field of its name.
  for (const char* nome : {"empresa", "contato", "endereco", "bairro", "cidade", "estado", "cep", "telefone", "email",
                           "insc"})
    q.Param(nome, Campo(m, platform::UpperCase(nome)));
  q.Param("pOBS", Campo(m, "OBS"));
  // A missing or refused CNPJ is stored as an empty string, not as null.
  q.Param("cgc", cnpj.value_or(""));
  // ExecInsert yields the new row's controle key. A value of zero or less is treated as a failed
  // insert: nothing is logged and no "Ver cadastro" button is shown.
  const std::int64_t controle = q.ExecInsert();
  if (controle <= 0) {
    m.PaginaHTML.push_back(std::string(pages::kFonteVermelha5) + "Os dados não foram gravados.</FONT>");
    return;
  }
  // The log entry is written only after the insert reports a key.
  m.GravaLog(m.Validador, "Cadastrou fornecedor " + codigo);
  Gravado(m, std::to_string(controle), !cgc.empty() && !cnpj);
}

// --- Search and card -------------------------------------------------------------------------------------

// The columns the search may look in besides name, number and code.
constexpr std::string_view kColunasPesquisa[] = {"contato", "telefone", "endereco", "bairro",
                                                 "cidade",  "cep",      "email",    "obs"};

// Returns the array's own string_view rather than the posted text. The column name put into the
// SQL is therefore always one of the listed literals. Any other value throws
// std::invalid_argument; for example, CAMPO=codigo throws.
std::string_view ColunaPesquisa(const std::string& campo) {
  for (std::string_view coluna : kColunasPesquisa)
    if (coluna == campo) return coluna;
  throw std::invalid_argument("Campo de pesquisa inválido");
}

// Whether the search form names anything to search by.
bool HaPesquisa(const TwMain& m) {
  // A posted CAMPO without CAMPO_TXT does not count as a search. Every name checked here yields a
  // condition in CondicaoPesquisa, so a true result guarantees a non-empty WHERE text.
  for (const char* nome : {"CONTROLE", "NOME", "CNPJ_CPF", "CODIGOCLIENTE", "CAMPO_TXT"})
    if (!Campo(m, nome).empty()) return true;
  return false;
}

// The search's WHERE text, its values bound on `q`.
std::string CondicaoPesquisa(const TwMain& m, db::Query& q) {
  // A key overrides every other field. When CONTROLE is filled, the name, number, code and text
  // are ignored.
  if (std::string chave = Campo(m, "CONTROLE"); !chave.empty()) {
    q.Param("pControle", db::ChaveInteira(web::LeInteiro(chave)));
    return "controle=:pControle";
  }
  const std::string nome = Campo(m, "NOME"), documento = Campo(m, "CNPJ_CPF"), codigo = Campo(m, "CODIGOCLIENTE"),
                    texto = Campo(m, "CAMPO_TXT");
  std::vector<std::string> condicoes;
  if (!nome.empty())
    condicoes.push_back(
        db::LikeSemAcentosIndexado(q, "EMPRESA", "pNome", pages::PadraoPesquisa(m.CamposEnviados, nome)));
  if (!documento.empty()) {
    // The posted number is bound in both the CNPJ and the CPF formatting. The stored cgc matches
    // whichever layout it was saved in, so one field serves companies and people.
    condicoes.push_back("((cgc=:pCNPJ) or (cgc=:pCPF)) ");
    q.Param("pCNPJ", pages::FormataCNPJ(documento));
    q.Param("pCPF", pages::FormataCPF(documento));
  }
  if (!codigo.empty()) {
    // Both sides are upper-cased, so the code match ignores case.
    condicoes.push_back("( UPPER(CODIGO)=:pCodigo)");
    q.Param("pCodigo", platform::UpperCase(codigo));
  }
  if (!texto.empty()) {
    // CAMPO is read untrimmed, so it must equal one of the listed columns exactly, spacing
    // included.
    const std::string_view coluna = ColunaPesquisa(m.CamposEnviados.Value("CAMPO"));
    // The notes are searched anywhere in the text.
    condicoes.push_back(db::LikeSemAcentosIndexado(
        q, coluna, "pTexto", coluna == "obs" ? db::Contem(texto) : pages::PadraoPesquisa(m.CamposEnviados, texto)));
  }
  std::string condicao;
  // The conditions are joined with " and ". For example, a name and a code give the name's LIKE
  // text, then " and ( UPPER(CODIGO)=:pCodigo)".
  for (const auto& c : condicoes) condicao += (condicao.empty() ? "" : " and ") + c;
  return condicao;
}

// The order of a search's suppliers: by name, the key settling ties so that neighbours are stable.
constexpr const char* kOrdemFornecedores = "empresa, controle";

// CamposPesquisaFornecedor: the search as received, so that a browsing form repeats it.
std::string CamposPesquisaFornecedor(const TwMain& m) {
  // CONTROLE is left out, so Anterior and Próximo re-run the name, number, code or text search
  // rather than a single-key match. NOME is repeated only when it was sent.
  std::string campos;
  for (const char* nome : {"CNPJ_CPF", "CODIGOCLIENTE", "PESQSUB", "CAMPO", "CAMPO_TXT"})
    campos += CampoOculto(nome, m.CamposEnviados.Value(nome));
  if (std::string nome = m.CamposEnviados.Value("NOME"); !nome.empty()) campos += CampoOculto("NOME", nome);
  return campos;
}

// CamposFornecedor: the supplier shown and the searched column, for the supplier's reports.
std::string CamposFornecedor(const TwMain& m) {
  // Reads the current row of qryTmp, so it is valid only after the supplier's row has been opened.
  return CampoOculto("CONTROLE", m.qryTmp.FieldByName("Controle").AsString()) +
         CampoOculto("NOME", m.qryTmp.FieldByName("empresa").AsString()) +
         CampoOculto("CAMPO", m.CamposEnviados.Value("CAMPO")) +
         CampoOculto("CAMPO_TXT", m.CamposEnviados.Value("CAMPO_TXT"));
}

void Navegacao(TwMain& m, const pages::PosicaoPesquisa& posicao) {
  // The browsing forms carry the search as received, plus MOSTRAR for the neighbouring key. The
  // action is called only when the search found more than one supplier.
  m.BotoesNavegacao({.acao = "/PesquisarFornecedor",
                     .campoMostrar = "MOSTRAR",
                     .pesquisa = CamposPesquisaFornecedor(m),
                     .nomeAnterior = "FOR_ANTE",
                     .nomeProximo = "FOR_PROX",
                     .legendaAnterior = "Anterior",
                     .legendaProximo = "Próximo",
                     .contagem = "Nº de fornecedores encontrados: "},
                    posicao.anterior, posicao.proximo, posicao.total);
}

void BotoesFornecedor(TwMain& m) {
  auto& p = m.PaginaHTML;
  // Reads qryTmp's current row, so this must run after the action has reopened qryTmp on the
  // supplier shown.
  const std::string controle = m.qryTmp.FieldByName("Controle").AsString();
  const std::string fornecedor = CamposFornecedor(m);
  // Each report button posts the supplier's key as PARAMETRO, a report code and the supplier's
  // fields to /Consulta.
  auto relatorio = [&](const char* nome, const char* codigo, const char* legenda) {
    p.push_back(m.FormBotao({.nome = nome,
                             .acao = "/Consulta",
                             .ocultos = CampoOculto("PARAMETRO", controle) + CampoOculto("CODRELAT", codigo) +
                                        fornecedor,
                             .legenda = legenda}));
  };
  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  relatorio("EXTRATO", "5", "Extrato");
  relatorio("COMPRAS", "1", "Compras");
  // Only users above level 1 get the edit and delete buttons.
  if (m.NivelUsuario > 1) {
    p.push_back(m.FormBotao({.nome = "ALTERARDADOS",
                             .acao = "/AlteraDadosFor",
                             .ocultos = CampoOculto("CONTROLE", controle),
                             .legenda = "Alterar dados"}));
    // Writes the pergunta script. The delete button's onsubmit calls it on the button named
    // btapagar, so nomeBotao and aoEnviar must stay in step.
    m.JSPergunta("Deseja realmente apagar? O cadastro deste fornecedor será DEFINITIVAMENTE APAGADO, tem certeza?",
                 "", true);
    // The key and the table name are sent through Criptografa; the supplier code goes as posted.
    p.push_back(m.FormBotao({.nome = "APAGARFORNEC",
                             .acao = "/ApagarRegistro",
                             .ocultos = CampoOculto("CONTROLE", pages::Criptografa(controle, true)) +
                                        CampoOculto("TABELA", pages::Criptografa("TABFOR", true)) +
                                        CampoOculto("CODFOR", m.qryTmp.FieldByName("Codigo").AsString()),
                             .legenda = "Apagar",
                             .nomeBotao = "btapagar",
                             .aoEnviar = "return pergunta(this.btapagar);"}));
  }
  // A card opened by its key steps back, except right after an edit, which a step back would reopen.
  const bool porChave = !m.CamposEnviados.Value("CONTROLE").empty();
  // When the card was reached by browsing or a listed search, a "Nova pesquisa" button posts
  // ORIGEM=PESQ_FOR to /PedeCodigo instead.
  if (porChave && m.Request.referer.find("AlteraDadosFor") == std::string::npos)
    m.BotaoVoltar(true);
  else
    p.push_back(m.FormBotao({.nome = "NOVAPESQ",
                             .acao = "/PedeCodigo",
                             .ocultos = CampoOculto("ORIGEM", "PESQ_FOR"),
                             .legenda = "Nova pesquisa"}));
  p.push_back("</TR></table>");
}

void DadosFornecedor(TwMain& m) {
  const db::Query& q = m.qryTmp;
  // Every value is trimmed before it reaches a cell.
  auto texto = [&](const char* coluna) { return pages::Apara(q.FieldByName(coluna).AsString()); };
  auto celula = [&](const char* coluna) { return pages::TextoCelula(texto(coluna)); };
  m.PaginaHTML.emplace_back(pages::kTabelaDados);
  clientes::Linha(m, "Nome", "<B>" + celula("empresa") + "</B>");
  clientes::Linha(m, "Contato", "<B>" + celula("Contato") + "</B>");
  clientes::Linha(m, "Endereço", pages::TextoCelula(texto("ENDERECO") + " - " + texto("Bairro")));
  clientes::Linha(m, "Cidade/Estado/CEP",
                  pages::TextoCelula(texto("Cidade") + "/" + texto("Estado") + " - " + "CEP " + texto("CEP")));
  clientes::Linha(m, "Telefone", celula("Telefone"));
  // The e-mail row appears only when the column has text; the link opened by MontaLink is closed
  // by the literal </A>.
  if (std::string email = texto("Email"); !email.empty())
    clientes::Linha(m, "E-mail", pages::MontaLink(email, pages::kLinkEmail) + pages::EscapaHTML(email) + "</A>");
  // The Fax row appears only when the column has text.
  if (!texto("Fax").empty()) clientes::Linha(m, "Fax", celula("Fax"));
  clientes::Linha(m, "CNPJ", celula("CGC"));
  clientes::Linha(m, "Inscrição estadual", celula("Insc"));
  clientes::Linha(m, "Data do cadastro", celula("DATA"));
  // The notes field is passed whole to LinhaTabela rather than as trimmed text.
  m.LinhaTabela("Observações", q.FieldByName("OBS"));
  m.PaginaHTML.push_back("</table><P>");
  m.BotaoMenuPrincipal(false, true, true, "");
}

std::string RespostaVermelha(std::string_view mensagem) {
  // Used for replies that replace the whole response without a page header, so the caller returns
  // without EnviaPagina.
  return std::string(pages::kFonteVermelha5) + std::string(mensagem) + std::string(pages::kVoltar);
}

// --- Edit ------------------------------------------------------------------------------------------------

// Opens the posted supplier in qryTmp; false when there is none.
bool AbreFornecedor(TwMain& m) {
  // Leaves the supplier's row open in qryTmp. FormularioAlteracao reads the form values from it,
  // and GravaAlteracao reads the stored CGC from it.
  m.qryTmp.SetSQL("select * from tabfor where controle=:pControle");
  m.qryTmp.Param("pControle", db::ChaveInteira(web::LeChave(m.CamposEnviados, "CONTROLE")));
  m.qryTmp.Open();
  return !m.qryTmp.IsEmpty();
}

// A CNPJ of more than 10 digits is stored for good: shown, sent back unchanged and never replaced.
bool CNPJFixo(const std::string& cgc) { return pages::SoNumeros(cgc).size() > 10; }

void FormularioAlteracao(TwMain& m) {
  const db::Query& q = m.qryTmp;
  auto valor = [&](const char* coluna) { return q.FieldByName(coluna).AsString(); };
  // The stored CGC decides, through CNPJFixo, whether the form offers an input or a fixed value.
  // For example, "12.345.678/0001-90" has 14 digits and is fixed; an empty value gets an input.
  const std::string cgc = valor("CGC");
  // The hidden CONTROLE selects the row to update, and CODIGO names the supplier in the log.
  m.PaginaHTML.push_back(m.AbreFormulario("GRAVARALTERARDADOS", "/AlteraDadosFor", "desabilitar(this)") +
                         m.CampoValidador + CampoOculto("CONTROLE", valor("Controle")) +
                         CampoOculto("CODIGO", valor("Codigo")) + CampoOculto("ACAO", "GRAVAR"));
  LinhasFornecedor(m, {.maximoEmpresa = 50,
                       .campoEmail = "EMAIL",
                       .cnpjHTML = CNPJFixo(cgc) ? pages::TextoCelula(cgc) + CampoOculto("CNPJ", cgc)
                                                 : EntradaCNPJ(m, "CNPJ"),
                       .empresa = valor("Empresa"),
                       .contato = valor("Contato"),
                       .endereco = valor("Endereco"),
                       .bairro = valor("Bairro"),
                       .cidade = valor("Cidade"),
                       .estado = valor("Estado"),
                       .cep = valor("CEP"),
                       .telefone = valor("Telefone"),
                       .email = valor("Email"),
                       .insc = valor("Insc"),
                       .obs = valor("OBS")});
}

// The update of the posted supplier; an emptied contact, address, district or city keeps its stored value.
void MontaAtualizacao(TwMain& m, db::Query& q, const std::optional<std::string>& cnpj) {
  q.SetSQL("update tabfor set empresa=:pEmpresa,");
  // The company name is always overwritten, even when it was emptied.
  q.Param("pEmpresa", Campo(m, "EMPRESA"));
  for (const char* coluna : {"contato", "endereco", "bairro", "cidade"})
    m.AdicionaCampoSQL(platform::UpperCase(coluna), coluna, "S", q);
  q.AddSQL("estado=:pEstado,cep=:pCEP,telefone=:pTelefone,email=:pEmail,obs=:pOBS,insc=:pInsc");
  // State, CEP, telephone and registration number are bound untrimmed. E-mail and notes go through
  // Campo, and the e-mail is lower-cased.
  q.Param("pEstado", m.CamposEnviados.Value("ESTADO"));
  q.Param("pCEP", m.CamposEnviados.Value("CEP"));
  q.Param("pTelefone", m.CamposEnviados.Value("TELEFONE"));
  q.Param("pEmail", platform::LowerCase(Campo(m, "EMAIL")));
  q.Param("pOBS", Campo(m, "OBS"));
  q.Param("pInsc", m.CamposEnviados.Value("INSC"));
  // cgc is added only for a valid posted CNPJ. A refused, fixed or absent one leaves the stored
  // value untouched.
  if (cnpj) {
    q.AddSQL(",cgc=:pCGC");
    q.Param("pCGC", *cnpj);
  }
  q.AddSQL("where controle=:pControle");
  // The row comes from the hidden CONTROLE the edit form carried.
  q.Param("pControle", db::ChaveInteira(web::LeChave(m.CamposEnviados, "CONTROLE")));
}

void GravaAlteracao(TwMain& m) {
  // Kept as posted for the "Ver cadastro" button after the save.
  const std::string controle = Campo(m, "CONTROLE");
  // The posted CNPJ counts only when it is filled and the stored one may still change.
  std::string cnpjPostado = Campo(m, "CNPJ");
  // The stored CGC is read before the update, because afterwards it would already hold the new
  // value. The row is opened only when a CNPJ was posted. If the row is gone, the CNPJ is kept and
  // the update below matches nothing.
  if (!cnpjPostado.empty() && AbreFornecedor(m) && CNPJFixo(m.qryTmp.FieldByName("CGC").AsString()))
    cnpjPostado.clear();
  const std::optional<std::string> cnpj = cnpjPostado.empty() ? std::nullopt : CNPJValido(cnpjPostado);
  // qryTmp3 is used, so qryTmp still holds the row opened for the check.
  MontaAtualizacao(m, m.qryTmp3, cnpj);
  m.qryTmp3.ExecSQL();
  // Zero rows affected means the key no longer exists, which the message reports as a likely
  // deletion.
  if (m.qryTmp3.RowsAffected() != 1) {
    MensagemComMenu(m, pages::kFonteVermelha4,
                    "Os dados não foram gravados, o cadastro deste fornecedor pode ter sido apagado.");
    return;
  }
  m.GravaLog(m.Validador, "Alterou dados do fornecedor " + Campo(m, "CODIGO"));
  Gravado(m, controle, !cnpjPostado.empty() && !cnpj);
}

}  // namespace

void TwMain::wMainactCadastrarFornecAction() {
  MontaCabecalho("Cadastrar fornecedor", true);
  // ACAO=GRAVAR, set by the form's hidden field, separates a submitted form from the first visit.
  if (CamposEnviados.Value("ACAO") == "GRAVAR") GravaCadastro(*this);
  else FormularioCadastro(*this);
  EnviaPagina();
}

void TwMain::wMainactPesquisarFornecedorAction() {
  if (!HaPesquisa(*this)) {
    // Replies with a bare red message and no page header.
    Response.content = RespostaVermelha("Não existem dados para pesquisa.");
    return;
  }
  const std::string mostrar = CamposEnviados.Value("MOSTRAR");
  if (mostrar == "TODOS") {
    // 30 suppliers a page: the list reads only the rows it shows.
    const pages::PaginaLida pagina = pages::LePagina(
        qryTmp, kOrdemFornecedores, false, PaginaAtual(),
        [&](const std::string& sufixo) {
          // Rebuilt on each call because CondicaoPesquisa binds its values onto the query it is
          // given. The suffix that LePagina supplies follows the condition.
          qryTmp.SetSQL("select * from tabfor where");
          qryTmp.AddSQL(CondicaoPesquisa(*this, qryTmp) + sufixo);
        },
        [&] {
          // The count uses its own query, so its parameters and SQL do not disturb qryTmp.
          db::Query conta(Conexao, "qryContaFornecedores");
          conta.SetSQL("select count(*) from tabfor where");
          conta.AddSQL(CondicaoPesquisa(*this, conta));
          conta.Open();
          return conta.Fields(0).AsInt64();
        });
    // The empty origin is passed through as each row's hidden ORIGEM.
    ListaSelecaoFornecedor(qryTmp, "", "/PesquisarFornecedor", pagina.registros, pagina.numero);
    EnviaPagina();
    return;
  }
  db::Query posicao(Conexao, "qryPosicaoFornecedor");
  const pages::PosicaoPesquisa achado =
      pages::PosicaoNaPesquisa(posicao, "tabfor", kOrdemFornecedores, mostrar,
                               [&](db::Query& consulta) { return CondicaoPesquisa(*this, consulta); });
  // No match gives a bare red message with no header.
  if (achado.total == 0) {
    Response.content = RespostaVermelha("Fornecedor não encontrado.");
    return;
  }
  // The supplier is reopened by the key PosicaoNaPesquisa chose. Navegacao, BotoesFornecedor and
  // DadosFornecedor all read this row, so the reopening has to come first.
  qryTmp.SetSQL("select * from tabfor where controle=:pControle");
  qryTmp.Param("pControle", db::ChaveInteira(web::LeInteiro(achado.atual)));
  qryTmp.Open();
  MontaCabecalho("Listagem de fornecedores");
  // The browsing buttons appear only when the search found more than one supplier.
  if (achado.total > 1) Navegacao(*this, achado);
  BotoesFornecedor(*this);
  DadosFornecedor(*this);
  EnviaPagina();
}

void TwMain::wMainactAlteraDadosForAction() {
  MontaCabecalho("Alterar dados do fornecedor", true);
  if (CamposEnviados.Value("ACAO") == "GRAVAR") {
    GravaAlteracao(*this);
  } else if (!AbreFornecedor(*this)) {
    MensagemComMenu(*this, pages::kFonteVermelha4,
                    "O cadastro deste fornecedor não foi localizado no banco de dados, o mesmo pode ter sido "
                    "apagado por outro usuário na rede.");
  } else {
    FormularioAlteracao(*this);
  }
  EnviaPagina();
}

void TwMain::ListaSelecaoFornecedor(db::Query& consulta, const std::string& origem, const std::string& acao,
                                   std::int64_t registros, int pagina) {
  auto& p = PaginaHTML;
  MontaCabecalho("Selecione o fornecedor", false, true);
  // A page number above zero turns on the page selector and limits the list to kLinhasPorPagina
  // rows. Otherwise every row the query returns is listed.
  const bool paginada = pagina > 0;
  if (paginada) FormSeletorPagina(acao, registros, pagina);
  p.emplace_back(pages::kP);
  p.emplace_back(pages::kTabelaDadosFundo);
  std::string cabecalho = "<TR>";
  // The last heading, "S", sits over the column of select buttons.
  for (const char* titulo : {"Empresa", "Contato", "Cidade/Estado", "Telefone", "Código", "S"})
    cabecalho += "<TH>" + std::string(pages::kFonte2) + titulo + "</FONT></TH>";
  p.push_back(cabecalho + "</TR>");
  auto celula = [](const std::string& html) {
    return std::string(pages::kCelulaFonte2) + html + std::string(pages::kFimFonteCelula);
  };
  int linha = 0;
  for (consulta.First(); !consulta.Eof() && !(paginada && linha == pages::kLinhasPorPagina); consulta.Next(), ++linha) {
    auto campo = [&](const char* nome) { return pages::Apara(consulta.FieldByName(nome).AsString()); };
    const std::string cidade = campo("Cidade"), estado = campo("Estado");
    // Each row is its own form, posting that supplier's key and the given origin to acao.
    p.push_back(AbreFormulario("SELECIONAR", acao, "") + CampoValidador + CampoOculto("ORIGEM", origem) +
                CampoOculto("CONTROLE", campo("Controle")));
    p.emplace_back(pages::kLinhaEfeito);
    p.push_back(celula(pages::TextoCelula(campo("Empresa"))) + celula(pages::TextoCelula(campo("Contato"))) +
                celula(pages::TextoCelula(cidade) + (estado.empty() ? "" : "/" + pages::EscapaHTML(estado))) +
                celula(pages::TextoCelula(campo("Telefone"))) + celula(pages::TextoCelula(campo("Codigo"))));
    p.push_back(CelulaBotaoImagem("/imagens/ok.gif", "Selecionar o fornecedor " + campo("Codigo")));
    p.push_back("</TR>");
    p.emplace_back(pages::kFimForm);
  }
  p.emplace_back(pages::kFimTabela);
  p.emplace_back(pages::kFimP);
  BotaoMenuPrincipal(true, true, true, "");
}

}  // namespace tarvex
