// Customer edit ("/AlteraDadosCli"): the form with the stored values and, when it posts back, one update.
#include <optional>

#include "core/TwMain.h"
#include "customers/FormularioCliente.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "pages/RotinasBanco.h"
#include "platform/Rede.h"
#include "platform/Text.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

using clientes::Entrada;
using clientes::Linha;
using pages::CampoOculto;

// Opening tag of the form's table; FormularioAlteracao closes it with pages::kFimTabela.
constexpr std::string_view kTabelaFormulario = R"~(<table border="0" cellpadding="3" cellspacing="0">)~";

// Supervisors (level 2 and above) see and change the salesperson and the service block.
bool Supervisor(const TwMain& m) { return m.NivelUsuario > 1; }

// A number of 11 digits or more is changed only by an administrator or in vendor mode.
bool DocumentoEditavel(const TwMain& m, const std::string& cgc) {
  // Counts only the digits of the stored number. Eleven is the length of a CPF and fourteen that
  // of a CNPJ, so a complete stored number such as "123.456.789-09" is locked for levels 1 and 2
  // outside vendor mode, while an empty or partial one stays editable.
  return pages::SoNumeros(cgc).size() < 11 || m.NivelUsuario > 2 || m.ModoFabricante;
}

// Opens the customer of the key in qryTmp; false when there is none.
bool AbreCliente(TwMain& m) {
  // The customer stays open in qryTmp. The form, LeNumero, ConfereNumeroRepetido and
  // MontaAtualizacao all read its current row, so the other queries (qryTmp2, qryTmp3) must be
  // used for any other lookup.
  m.qryTmp.SetSQL("select * from tabcli where controle=:pControle");
  m.qryTmp.Param("pControle", db::ChaveInteira(web::LeChave(m.CamposEnviados, "CONTROLECLIENTE")));
  m.qryTmp.Open();
  return !m.qryTmp.IsEmpty();
}

// --- Form ------------------------------------------------------------------------------------------------

// The number's cell: an input when this user may change it, else the stored text and a hidden copy.
std::string CelulaDocumento(const TwMain& m, bool pessoa, const std::string& cgc) {
  // The 14 and 18 maximum lengths fit the masked forms 000.000.000-00 and 00.000.000/0000-00. The
  // hidden copy does not let a locked number change, because LeNumero checks the stored number
  // again and ignores the posted one.
  std::string celula = DocumentoEditavel(m, cgc)
                           ? clientes::CampoTexto(m, {"CNPJ_CPF", 20, pessoa ? 14 : 18, cgc, true})
                           : pages::TextoCelula(cgc) + CampoOculto("CNPJ_CPF", cgc);
  // The CNPJ lookup button is offered only for companies and only when the internet is reachable.
  if (!pessoa && platform::TemInternet()) celula += clientes::BotaoConsultaCNPJ(pages::SoNumeros(cgc), "CNPJ_CPF");
  return celula;
}

void LinhasEndereco(TwMain& m) {
  const db::Query& q = m.qryTmp;
  auto valor = [&](const char* coluna) { return q.FieldByName(coluna).AsString(); };
  // The number and complement rows appear only when one of them is already stored. With a stored
  // number, the first row is labelled "Logradouro" because it then holds only the street.
  const bool numeroOuComplemento = !valor("EndNumero").empty() || !valor("EndComplemento").empty();
  clientes::LinhaTexto(m, valor("EndNumero").empty() ? "Endereço" : "Logradouro",
                       {"ENDERECO", 40, 40, valor("Endereco")});
  if (numeroOuComplemento) {
    clientes::LinhaTexto(m, "Número", {"ENDNUMERO", 10, 20, valor("EndNumero")});
    clientes::LinhaTexto(m, "Complemento",
                         {"ENDCOMPLEMENTO", 40, clientes::LarguraComplemento(m), valor("EndComplemento")});
  }
  clientes::LinhaTexto(m, "Bairro", {"BAIRRO", 20, 20, valor("Bairro")});
  clientes::LinhaTexto(m, "Cidade", {"CIDADE", 30, 30, valor("Cidade")});
  clientes::LinhaEstado(m, valor("Estado"));
  clientes::LinhaTexto(m, "CEP", {"CEP", 9, 9, valor("CEP"), true});
}

// Salesperson, type and medium, each offered when its table has rows.
void LinhasClassificacao(TwMain& m, bool comVendedor, int vendedor) {
  const db::Query& q = m.qryTmp;
  // With no stored salesperson the selection starts at the user's own salesperson.
  if (comVendedor)
    clientes::LinhaVendedor(m, std::to_string(vendedor > 0 ? vendedor : m.LkVendedorUsuario), vendedor <= 0);
  // Counting uses qryTmp2 so qryTmp keeps the customer row that `q` reads.
  if (pages::ContaRegistros("TABCLIT", m.qryTmp2) > 0) clientes::LinhaTipo(m, q.FieldByName("LkTipo").AsString(), false);
  const int midia = q.FieldByName("LkCliM").AsInteger();
  // A medium of 0 is shown as empty. When TABCLIM has no rows the stored value travels in a hidden
  // field, so the post still carries it.
  const std::string guardada = midia == 0 ? "" : std::to_string(midia);
  if (pages::ContaRegistros("TABCLIM", m.qryTmp2) > 0) clientes::LinhaMidia(m, "Como conheceu (mídia)", guardada);
  else m.PaginaHTML.push_back(CampoOculto("LKCLIM", guardada));
}

void FormularioAlteracao(TwMain& m) {
  auto& p = m.PaginaHTML;
  const db::Query& q = m.qryTmp;
  auto valor = [&](const char* coluna) { return q.FieldByName(coluna).AsString(); };
  const bool pessoa = q.FieldByName("TagFisica").AsBoolean();
  const bool semDataCadastro = q.FieldByName("Data").IsNull();
  const int vendedor = q.FieldByName("LkVendedor").AsInteger();
  const bool comVendedor = Supervisor(m) && pages::ContaRegistros("TABVEND", m.qryTmp2) > 0;

  // The date scripts are needed for the birth-date field of a person or for the registration-date
  // field when none is stored.
  if (pessoa || semDataCadastro) clientes::ScriptDatas(m, semDataCadastro);
  // CONTROLECLIENTE lets the post reopen the customer, PESSOA tells GravaAlteracao which kind it
  // is, and ACAO=GRAVAR routes the post to the recording branch.
  p.push_back(m.AbreFormulario("GRAVARALTERARDADOS", "/AlteraDadosCli", "return desabilitar(this)") +
              m.CampoValidador + CampoOculto("CONTROLECLIENTE", valor("Controle")) +
              CampoOculto("CODIGOCLIENTE", valor("Codigo")) + CampoOculto("PESSOA", pessoa ? "F" : "J") +
              CampoOculto("ACAO", "GRAVAR"));
  p.emplace_back(kTabelaFormulario);
  Linha(m, std::string("<B>") + (pessoa ? "Pessoa física" : "Pessoa jurídica") + "</B>",
        q.FieldByName("AtendBloq").AsBoolean() ? "<FONT COLOR=\"RED\"><B>(Atendimento bloqueado)</B></FONT>"
                                               : pages::Espacos(1));
  clientes::LinhaTexto(m, "Nome", {"NOME", 50, 50, valor("Nome")});
  if (!pessoa) clientes::LinhaTexto(m, "Contato", {"CONTATO", 40, 40, valor("Contato")});
  LinhasEndereco(m);
  clientes::LinhaTexto(m, "Telefones", {"TELEFONE", 30, 30, valor("Telefone"), true});
  clientes::LinhaTexto(m, "Celular (WhatsApp)", {"CELULAR", 20, 14, valor("Celular"), true});
  clientes::LinhaEmail(m, "EMAIL", valor("eMail"));
  clientes::LinhaTexto(m, "Site na internet", {"WEB", 40, 80, valor("web")});
  Linha(m, pessoa ? "CPF" : "CNPJ", CelulaDocumento(m, pessoa, valor("CGC")));
  clientes::LinhaTexto(m, pessoa ? "Identidade" : "Insc. estadual",
                       {"INSC_RG", 30, 20, valor(pessoa ? "identidade" : "insc")});
  if (pessoa) clientes::LinhaNascimento(m, valor("Nascimento"));
  LinhasClassificacao(m, comVendedor, vendedor);
  Linha(m, "Limite de crédito",
        m.InputTexto + "NAME=\"LIMITECRED\" SIZE=\"10\" MAXLENGTH=\"20\" onKeyPress=\"return SomenteNumeros(event,1)\" "
                       "VALUE=\"" +
            pages::FormataNumero(q.FieldByName("LimiteCred").AsCurrency(), 2) + "\">");
  // The registration date is offered only while none is stored; MontaAtualizacao writes it only
  // when the field comes filled.
  if (semDataCadastro)
    Linha(m, "Data do cadastro",
          m.InputTexto +
              "NAME=\"datacadastro\" SIZE=\"10\" MAXLENGTH=\"10\" VALUE=\"\" id=date2 onkeyUp=\"addDashes2(0,event)\" "
              "onKeyPress=\"return SomenteNumeros(event,2)\">");
  Linha(m, "Observações",
        "<TEXTAREA NAME=\"OBS\" ROWS=\"6\" COLS=\"80\">" + pages::EscapaHTML(valor("OBS")) + "</TEXTAREA>");
  // Only supervisors get the checkbox, matching MontaAtualizacao, which writes atendbloq only for
  // them.
  if (Supervisor(m))
    Linha(m, pages::Espacos(1),
          std::string("<INPUT TYPE=\"checkbox\" NAME=\"ATENDBLOQ\"") +
              (q.FieldByName("AtendBloq").AsBoolean() ? " CHECKED" : "") + ">Atendimento bloqueado");
  p.emplace_back(pages::kFimTabela);
  clientes::BotoesFormulario(m, "Gravar");
  // A disabled control is not submitted by browsers, so the salesperson select is not posted while
  // the customer has no stored salesperson.
  if (comVendedor && vendedor <= 0) p.push_back("<SCRIPT>document.forms[0].VENDEDOR.disabled=true</SCRIPT>");
}

// --- Recording -------------------------------------------------------------------------------------------

// The posted number, when one was typed and this user may change it.
struct NumeroPostado {
  std::string texto;
  clientes::Documento documento;
};

// Nothing is returned when the trimmed field is empty or when the stored number is locked for this
// user. Validity is not decided here; documento.valido is checked when building the update and
// after recording.
std::optional<NumeroPostado> LeNumero(const TwMain& m, bool pessoa) {
  const std::string texto = pages::Apara(m.CamposEnviados.Value("CNPJ_CPF"));
  if (texto.empty() || !DocumentoEditavel(m, m.qryTmp.FieldByName("CGC").AsString())) return std::nullopt;
  return NumeroPostado{texto, clientes::MascaraDocumento(texto, pessoa)};
}

constexpr web::CampoMoeda kLimite{"LIMITECRED", "Limite de crédito", Currency(), web::kMaiorMoeda};

// The posted credit limit, 0 when empty; minus one when it is no amount within the field's bounds.
Currency LeLimite(const TwMain& m) {
  // An empty field gives 0. A refused value gives -1, which GravaAlteracao rejects because it is
  // below zero; other exceptions propagate.
  try {
    return web::LeNumero(m.CamposEnviados, kLimite, m.Decimais).value_or(Currency());
  } catch (const web::ValorRecusado&) {
    return Currency::FromInteger(-1);
  }
}

// The other customers with the number: a user below level 3 gets their codes and the recording stops; an
// administrator is warned and goes on. True when the recording may go on.
bool ConfereNumeroRepetido(TwMain& m, bool pessoa, const std::string& mascara) {
  // The current customer is excluded by its Controle. The comparison is on the masked text, so
  // only numbers stored in the same mask are found.
  db::Query& q = m.qryTmp2;
  q.SetSQL("select codigo from tabcli where (cgc=:pCGC) and (controle<>:pControle) order by codigo");
  q.Param("pCGC", mascara);
  q.Param("pControle", m.qryTmp.FieldByName("Controle").AsInt64());
  q.Open();
  if (q.IsEmpty()) return true;
  // Level 3 and above only get the alert and the recording continues.
  if (m.NivelUsuario >= 3) {
    m.MensagemAlerta = "Este CNPJ consta em outros cadastros.";
    return true;
  }
  auto& p = m.PaginaHTML;
  p.push_back("<P>" + std::string(pages::kFonteVermelha5) + "ERRO: O " + (pessoa ? "CPF " : "CNPJ ") +
              pages::EscapaHTML(mascara) + " já consta no(s) seguinte(s) cadastro(s):</FONT></P>");
  p.push_back("<P>" + std::string(pages::kFonte3));
  for (; !q.Eof(); q.Next()) p.push_back(pages::EscapaHTML(q.FieldByName("codigo").AsString()) + "<BR>");
  p.push_back("</FONT></P>");
  m.BotaoVoltar(false);
  return false;
}

// The update of every edited column; a text column whose field comes empty keeps its value.
void MontaAtualizacao(TwMain& m, db::Query& q, bool pessoa, const std::optional<NumeroPostado>& numero,
                      Currency limite, const clientes::Classificacao& k) {
  // The statement is built piece by piece. Every fragment up to the identity/registration column
  // ends with a comma; that column has none, so every fragment after it starts with one. Keep this
  // order when adding columns.
  const web::FieldList& campos = m.CamposEnviados;
  auto texto = [&](const char* campo) { return pages::Apara(campos.Value(campo)); };
  q.SetSQL("update tabcli set nome=:pNome,");
  q.Param("pNome", texto("NOME"));
  if (Supervisor(m)) {
    if (!k.vendedor) {
      q.AddSQL("lkvendedor=null,");
    } else {
      q.AddSQL("lkvendedor=:pVendedor,");
      q.Param("pVendedor", *k.vendedor);
    }
    // An unchecked checkbox is not posted, so an empty value means unblocked.
    if (campos.Value("ATENDBLOQ").empty()) q.AddSQL("atendbloq=0,");
    else m.AdicionaCampoSQL("ATENDBLOQ", "atendbloq", "B", q);
  }
  if (k.tipo) {
    q.AddSQL("lktipo=:pTipo,");
    q.Param("pTipo", *k.tipo);
  }
  // Each posted field name is the column name upper-cased, e.g. "endnumero" is read from
  // ENDNUMERO.
  for (const char* coluna : {"contato", "endereco", "endnumero", "endcomplemento", "bairro", "cidade"})
    m.AdicionaCampoSQL(platform::UpperCase(coluna), coluna, "S", q);
  // These columns are always written, even with empty fields.
  q.AddSQL("estado=:pEstado,cep=:pCEP,telefone=:pTelefone,email=:pEmail,celular=:pCelular,");
  q.Param("pEstado", campos.Value("ESTADO"));
  q.Param("pCEP", campos.Value("CEP"));
  q.Param("pTelefone", texto("TELEFONE"));
  q.Param("pEmail", platform::LowerCase(texto("EMAIL")));
  q.Param("pCelular", texto("CELULAR"));
  // When NascimentoPostado yields no date the column is set to null, so the stored birth date is
  // cleared.
  if (const std::optional<Date> nascimento = clientes::NascimentoPostado(campos)) {
    q.AddSQL("nascimento=:pNasc,");
    q.Param("pNasc", *nascimento);
  } else {
    q.AddSQL("nascimento=null,");
  }
  if (!campos.Value("datacadastro").empty()) {
    q.AddSQL("data=:pDataCad,");
    q.Param("pDataCad", pages::DataDeDigitos(campos.Value("datacadastro")));
  }
  q.AddSQL("web=:pWeb,LimiteCred=:pLimiteCred,obs=:pOBS,");
  q.Param("pWeb", platform::LowerCase(campos.Value("WEB")));
  q.Param("pLimiteCred", limite);
  q.Param("pOBS", texto("OBS"));
  // The posted INSC_RG goes to the identity column for a person and to the state registration
  // column for a company.
  q.AddSQL(std::string(pessoa ? "identidade" : "insc") + "=:pInscRG");
  q.Param("pInscRG", campos.Value("INSC_RG"));
  // An invalid number is skipped here; GravaAlteracao warns about it after recording.
  if (numero && numero->documento.valido) {
    q.AddSQL(",cgc=:pCGC");
    q.Param("pCGC", numero->documento.mascara);
  }
  if (k.midia) {
    q.AddSQL(",lkclim=:pLkCliM");
    q.Param("pLkCliM", *k.midia);
  }
  // The key comes from the row opened by AbreCliente, not from the post.
  q.AddSQL("where controle=:pControle");
  q.Param("pControle", m.qryTmp.FieldByName("Controle").AsInt64());
}

void NaoGravado(TwMain& m) {
  m.PaginaHTML.push_back(std::string(pages::kFonteVermelha4) +
                         "Os dados não foram gravados, o cadastro deste cliente pode ter sido apagado.</FONT>");
  m.BotaoMenuPrincipal(false, true, true, "");
}

void GravaAlteracao(TwMain& m) {
  // Any value other than "J", including a missing one, counts as a person.
  const bool pessoa = m.CamposEnviados.Value("PESSOA") != "J";
  const Currency limite = LeLimite(m);
  // The limit and the classification are checked before the customer is opened, so these refusals
  // cost no query.
  if (limite < Currency()) {
    m.MensagemAlerta = "Limite de crédito inválido!";
    m.DestinoVoltar = "VOLTAR";
    return;
  }
  const clientes::Classificacao classificacao = clientes::LeClassificacao(m);
  if (const std::string recusa = classificacao.Recusa(); !recusa.empty()) return m.RecusaAlerta(recusa);
  // The customer may have been deleted after the form was sent.
  if (!AbreCliente(m)) {
    NaoGravado(m);
    m.EnviaPagina();
    return;
  }
  const std::optional<NumeroPostado> numero = LeNumero(m, pessoa);
  // The duplicate check uses the masked text even when that number is invalid and will not be
  // recorded.
  if (numero && !ConfereNumeroRepetido(m, pessoa, numero->documento.mascara)) {
    m.EnviaPagina();
    return;
  }
  // qryTmp3 is used so qryTmp keeps the customer row that the log line and the buttons read.
  MontaAtualizacao(m, m.qryTmp3, pessoa, numero, limite, classificacao);
  m.qryTmp3.ExecSQL();
  // Any count other than one, for example zero after a deletion in between, is reported as not
  // saved.
  if (m.qryTmp3.RowsAffected() != 1) {
    NaoGravado(m);
    m.EnviaPagina();
    return;
  }
  m.GravaLog(m.Validador, "Alterou dados do cliente " + m.qryTmp.FieldByName("Codigo").AsString());
  m.PaginaHTML.push_back("<P>" + std::string(pages::kFonte3) + "Os dados foram gravados.</FONT></P>");
  if (numero && !numero->documento.valido)
    m.PaginaHTML.push_back(std::string(pages::kFonteVermelha3) + "<B>ATENÇÃO: O campo " + (pessoa ? "CPF" : "CNPJ") +
                           " não foi gravado porque recebeu um valor inválido.</B></FONT>");
  clientes::BotoesVerCadastro(m, m.qryTmp.FieldByName("Controle").AsString());
  m.EnviaPagina();
}

}  // namespace

void TwMain::wMainactAlteraDadosCliAction() {
  MontaCabecalho("Alterar dados do cliente", true);
  // The same action serves both the form and its post, told apart by the hidden ACAO field.
  if (CamposEnviados.Value("ACAO") == "GRAVAR") {
    GravaAlteracao(*this);
    return;
  }
  if (!AbreCliente(*this)) {
    PaginaHTML.push_back(std::string(pages::kFonteVermelha5) +
                         "Erro interno no banco de dados, o cliente não foi localizado." +
                         std::string(pages::kVoltarTentarNovamente));
  } else {
    FormularioAlteracao(*this);
  }
  EnviaPagina();
}

}  // namespace tarvex
