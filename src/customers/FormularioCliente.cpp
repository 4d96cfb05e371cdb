// The rows of the customer forms that registration and edit share, and their small page pieces.
#include "customers/FormularioCliente.h"

#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Formularios.h"
#include "pages/Fragmentos.h"
#include "pages/Links.h"
#include "pages/Rotinas.h"
#include "pages/RotinasBanco.h"
#include "pages/Validacao.h"

namespace tarvex::clientes {
namespace {

// Only digits get through the key filter of the page head.
constexpr std::string_view kSoDigitos = " onKeyPress=\"return SomenteNumeros(event,3)\"";
// Digits, blanks and number separators get through.
constexpr std::string_view kDigitosSeparadores = " onKeyPress=\"return SomenteNumeros(event);\"";

std::string_view FiltroTeclas(const Entrada& e) {
  // Without `numeros`, no key filter is added, whatever `separadores` holds.
  if (!e.numeros) return {};
  return e.separadores ? kDigitosSeparadores : kSoDigitos;
}

}  // namespace

void Linha(TwMain& m, std::string_view rotulo, std::string_view html) {
  m.PaginaHTML.push_back(pages::LinhaRotulo(rotulo, html));
}

// For example, {nome "CEP", tamanho 9, maximo 9, numeros true} gives NAME="CEP" SIZE="9"
// MAXLENGTH="9" with the digits-only onKeyPress and VALUE="", and no REQUIRED.
std::string CampoTexto(const TwMain& m, const Entrada& e) {
  return m.InputTexto + "NAME=\"" + e.nome + "\" SIZE=\"" + std::to_string(e.tamanho) + "\" MAXLENGTH=\"" +
         std::to_string(e.maximo) + "\"" + std::string(FiltroTeclas(e)) + " VALUE=\"" +
         pages::EscapaAtributo(e.valor) + "\"" + (e.obrigatorio ? " REQUIRED" : "") + ">";
}

void LinhaTexto(TwMain& m, std::string_view rotulo, const Entrada& entrada, std::string_view depois) {
  Linha(m, rotulo, CampoTexto(m, entrada) + std::string(depois));
}

void LinhaEmail(TwMain& m, std::string_view nome, const std::string& valor) {
  Linha(m, "E-mail",
        m.InputEmail + "NAME=\"" + std::string(nome) + "\" SIZE=\"40\" MAXLENGTH=\"50\" VALUE=\"" +
            pages::EscapaAtributo(valor) + "\">");
}

// SelectUF appends the options to PaginaHTML itself, so it must run between the push that opens
// the select and the one that closes it.
void LinhaEstado(TwMain& m, const std::string& uf) {
  m.PaginaHTML.push_back("<TR>" + std::string(pages::kCelulaFonte2) + "Estado" + std::string(pages::kFimFonteCelula) +
                         std::string(pages::kCelulaFonte2) + "<SELECT SIZE=\"1\" " + std::string(pages::kEnterComoTab) +
                         " NAME=\"Estado\">");
  m.SelectUF(uf);
  m.PaginaHTML.push_back("</SELECT>" + std::string(pages::kFimFonteCelula) + "</TR>");
}

std::optional<Date> NascimentoPostado(const web::FieldList& campos) {
  // A refused date throws with the text exactly as typed; any other result is returned as the Lido
  // converts to std::optional<Date>.
  const web::Lido<Date> data = web::LeNascimento(campos.Value("nascimento"));
  if (data.Invalido())
    throw web::ValorRecusado::ComTexto(
        "A data digitada '" + campos.Value("nascimento") +
        "' no campo Data de nascimento é inválida ou posterior a hoje. A data deve ser digitada no formato "
        "DD/MM/AAAA (DD=Dia, MM=Mes, AAAA=Ano), de 01/01/1753 a 31/12/9999.");
  return data;
}

void LinhaNascimento(TwMain& m, const std::string& valor) {
  // The id date1 is the field that ScriptDatas' first mask works on; SomenteNumeros gets the mode
  // 2 here.
  Linha(m, "Data de nascimento",
        m.InputTexto + "NAME=\"nascimento\" SIZE=\"10\" MAXLENGTH=\"10\" VALUE=\"" + pages::EscapaAtributo(valor) +
            "\" id=date1 onkeyUp=\"addDashes1(0,event)\" onKeyPress=\"return SomenteNumeros(event,2)\">");
}

// One mask covers date1; with the registration date, two masks also cover date2; "1900" goes to
// every call.
void ScriptDatas(TwMain& m, bool comDataCadastro) { m.JSMascaraData(true, comDataCadastro ? 2 : 1, "1900"); }

void LinhaVendedor(TwMain& m, const std::string& selecionado, bool semVendedor) {
  // Ticking SEMVEND disables the select in the browser, so a disabled VENDEDOR is not posted with
  // the form.
  Linha(m, "Vendedor",
        m.MontaSelect("select * from tabvend order by nome", "Controle", "Nome", "VENDEDOR", selecionado, false,
                      false) +
            " <INPUT TYPE=\"checkbox\" NAME=\"SEMVEND\"" + (semVendedor ? " CHECKED" : "") +
            " onClick=\"this.form.VENDEDOR.disabled=this.checked\">Sem vendedor");
}

void LinhaTipo(TwMain& m, const std::string& selecionado, bool somenteLeitura) {
  Linha(m, "Tipo de cliente",
        m.MontaSelect("select * from tabclit order by tipo", "Controle", "Tipo", "LKTIPO", selecionado, somenteLeitura,
                      false));
}

void LinhaMidia(TwMain& m, std::string_view rotulo, const std::string& selecionado) {
  // An empty selection is passed on as "*".
  Linha(m, rotulo,
        m.MontaSelect("select * from tabclim order by midia", "Controle", "Midia", "LKCLIM",
                      selecionado.empty() ? "*" : selecionado, false, false));
}

// The checks run in order of salesperson, type and media, so only the first refusal is reported.
std::string Classificacao::Recusa() const {
  if (vendedor.Invalido()) return "Vendedor inválido.";
  if (tipo.Invalido()) return "Tipo de cliente inválido.";
  if (midia.Invalido()) return "Mídia inválida.";
  return {};
}

Classificacao LeClassificacao(TwMain& m) {
  const web::FieldList& campos = m.CamposEnviados;
  // Each field is read by pages::LeRegistro against its own table, using the open connection.
  return {.vendedor = pages::LeRegistro(m.Conexao, campos, "VENDEDOR", "tabvend"),
          .tipo = pages::LeRegistro(m.Conexao, campos, "LKTIPO", "tabclit"),
          .midia = pages::LeRegistro(m.Conexao, campos, "LKCLIM", "tabclim")};
}

std::string BotaoConsultaCNPJ(std::string_view digitos, std::string_view campo) {
  // Non-empty `digitos` are fixed in the script; when it is empty, the field's current value is
  // read at click time with every non-digit removed. The field is looked up in document.forms[0],
  // and the look-up opens in a new window with noopener.
  return "<SCRIPT>function MontaEndereco(){var d=" + pages::StringJS(digitos) + ";if(d==\"\")d=document.forms[0]." +
         std::string(campo) + ".value.replace(/\\D/g,\"\");window.open(" +
         pages::StringJS(pages::EnderecoConsultaCNPJ()) +
         "+\"?CNPJ=\"+d,\"_blank\",\"noopener\");}</SCRIPT>"
         "<INPUT TYPE=\"button\" VALUE=\"Consultar CNPJ\" CLASS=btFino onClick=\"MontaEndereco()\">";
}

void BotoesFormulario(TwMain& m, const std::string& legenda) {
  // The submit button closes the form that the caller opened, and the menu button shares its row.
  m.PaginaHTML.push_back(std::string(pages::kTabelaJusta) + "<TR><td><INPUT TYPE=\"submit\" VALUE=\"" + legenda +
                         "\" CLASS=btPadrao></FORM></td>");
  m.BotaoMenuPrincipal(true, true, true, "");
  m.PaginaHTML.push_back("</TR></table>");
}

int LarguraComplemento(const TwMain& m) { return m.ModoFabricante ? 30 : 60; }

Documento MascaraDocumento(std::string_view texto, bool pessoa) {
  // The check digits are tested on the masked text, not on the raw input.
  Documento documento{pessoa ? pages::FormataCPF(texto) : pages::FormataCNPJ(texto)};
  documento.valido = pessoa ? pages::ValidaCPF(documento.mascara) : pages::ValidaCNPJ(documento.mascara);
  return documento;
}

void BotoesVerCadastro(TwMain& m, const std::string& controle) {
  m.PaginaHTML.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  m.PaginaHTML.push_back(m.FormBotao({.nome = "CADCLI",
                                      .acao = "/PesquisarCliente",
                                      .ocultos = pages::CampoOculto("CONTROLECLIENTE", controle),
                                      .legenda = "Ver cadastro"}));
  m.BotaoMenuPrincipal(true, true, true, "");
  m.PaginaHTML.push_back("</TR></table>");
}

std::string SituacaoCadastral(int codigoSituacao) {
  switch (codigoSituacao) {
    case 1: return "ATIVA";
    case 2: return "SUSPENSA";
    case 3: return "INAPTA";
    case 4: return "BAIXADA";
    default: return "Desconhecida";
  }
}

}  // namespace tarvex::clientes
