// The settings page (the options of tarvex.ini an administrator may change) and the user's password change.
#include <algorithm>
#include <set>

#include "core/Sigilo.h"
#include "core/Tentativas.h"
#include "core/TwMain.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "pages/RotinasBanco.h"
#include "platform/Text.h"

namespace tarvex {
namespace {

// A key of tarvex.ini and the form field that carries it.
struct Opcao {
  std::string_view campo, secao, chave;
};

// A boolean key, shown as a checkbox.
struct Caixa {
  Opcao opcao;
  bool padrao;
  std::string_view legenda;
};

constexpr Opcao kEmail{"EMAIL", "Geral", "Email"};
constexpr Opcao kSite{"WEB", "Geral", "LinkLojaVirtual"};
constexpr Opcao kLogo{"LINKLOGOMR", "Geral", "LogoMenuRapido"};
constexpr Opcao kTipoPrecoFixo{"TIPOCLIDVA", "Vendas", "TipoCliDVA"};
constexpr Opcao kPercentualPrecoFixo{"PERCDVA", "Vendas", "PercDVA"};
constexpr Opcao kTextos[] = {kEmail, kSite, kLogo, kTipoPrecoFixo, kPercentualPrecoFixo};

constexpr std::string_view kMenuCompleto = "MENUCOMPLETO";

// In the order of the page.
constexpr Caixa kCaixas[] = {
    {{"BLOQVEND", "Geral", "BloqueiaVendedor"}, false,
     "Não permitir que um vendedor possa vender para um cliente atribuído a outro vendedor"},
    {{"CNPJOBRIG", "Geral", "CPFCNPJObrigatorio"}, true, "O campo CNPJ/CPF deve ser obrigatório no cadastro de clientes"},
    {{"PCLIDUP", "Geral", "PCliDup"}, false, "Permitir cadastramento de clientes com mesmo CNPJ e e-mail (não recomendado)"},
    {{"CENSFV", "Vendas", "CENSFV"}, false, "Conferir estoque negativo somente quando finalizar a venda"},
    {{"PodeDescontoValor", "Vendas", "PodeDescontoValor"}, false,
     "Permitir desconto por valor na tela \"Produtos vendidos\""},
    {{"PEDENVIAEMAIL", "Vendas", "PedEnviaEmail"}, true, "Enviar e-mail após finalizar um pedido"},
    {{"ORCAVISADEVEDOR", "Orçamento", "AvisaDevedor"}, true, "Avisar que o cliente está devedor na tela de orçamento"},
    {{"BLOQLISTAVENDAS1", "Vendas", "BloqListaVendas1"}, false,
     "Na listagem de vendas, usuários de nível 1 podem ver somente suas vendas"},
    {{kMenuCompleto, "Geral", "MenuCompleto"}, false, "No menu principal, mostrar todos os botões"},
};

// The hidden field listing the fields the page showed: an unchecked checkbox is not posted, so only this
// list tells it from a field the page did not show, whose key must stay as it is.
constexpr std::string_view kCamposExibidos = "CAMPOSCONFIG";

std::set<std::string, std::less<>> ListaCampos(std::string_view texto) {
  std::set<std::string, std::less<>> campos;
  while (!texto.empty()) {
    std::size_t virgula = texto.find(',');
    campos.emplace(texto.substr(0, virgula));
    texto = virgula == std::string_view::npos ? std::string_view() : texto.substr(virgula + 1);
  }
  return campos;
}

// Writes the keys whose fields the page showed; a checkbox is set when its field is "ON".
void GravaConfiguracao(TwMain& m) {
  const auto exibidos = ListaCampos(m.CamposEnviados.Value(kCamposExibidos));
  for (const Opcao& texto : kTextos)
    if (exibidos.contains(texto.campo))
      m.ArquivoIni.WriteString(texto.secao, texto.chave, m.CamposEnviados.Value(texto.campo));
  for (const Caixa& caixa : kCaixas)
    if (exibidos.contains(caixa.opcao.campo))
      m.ArquivoIni.WriteBool(caixa.opcao.secao, caixa.opcao.chave,
                             platform::UpperCase(m.CamposEnviados.Value(caixa.opcao.campo)) == "ON");
}

// The settings form of an administrator; it lists the fields it shows in the hidden field above.
class FormConfiguracao {
 public:
  explicit FormConfiguracao(TwMain& m) : m_(m), p_(m.PaginaHTML) {}

  void Monta() {
    p_.push_back(m_.AbreFormulario("CONFIG", "/Config", "return desabilitar(this)"));
    p_.push_back(pages::CampoOculto("ACAO", "GRAVAR") + m_.CampoValidador);
    p_.push_back(std::string(pages::kTabelaJusta));
    Linha(kEmail, "E-mail", m_.InputEmail + "NAME=\"EMAIL\" SIZE=\"50\" MAXLENGTH=\"50\"", m_.EmailEmpresa);
    Linha(kSite, "Site da empresa", m_.InputTexto + "NAME=\"WEB\" SIZE=\"50\" MAXLENGTH=\"50\"", m_.URLLojaVirtual);
    if (m_.Request.cookieFields.Value("MenuRapido") == "1")
      Linha(kLogo, "Link para logotipo", m_.InputTexto + "NAME=\"LINKLOGOMR\" SIZE=\"50\" MAXLENGTH=\"200\"",
            Le(kLogo));
    p_.push_back(std::string(pages::kFimTabela) + "<HR>" + std::string(pages::kTabelaJusta));
    if (pages::ContaRegistros("tabclit", m_.qryTmp) > 0) PrecoFixo();
    for (const Caixa& caixa : kCaixas)
      if (caixa.opcao.campo != kMenuCompleto || !m_.NavegadorMovel) Marcador(caixa);
    p_.push_back(std::string(pages::kFimTabela));
    p_.push_back(pages::CampoOculto(kCamposExibidos, Exibidos()));
  }

 private:
  std::string Le(const Opcao& opcao) const { return m_.ArquivoIni.ReadString(opcao.secao, opcao.chave, ""); }

  void Linha(const Opcao& opcao, std::string_view rotulo, const std::string& entrada, const std::string& valor) {
    p_.push_back("<TR><TD WIDTH=\"120\">" + std::string(pages::kFonte2) + std::string(rotulo) + "</FONT></TD><TD>" +
                 entrada + " VALUE=\"" + pages::EscapaAtributo(valor) + "\"></TD></TR>");
    exibidos_.push_back(opcao.campo);
  }

  void PrecoFixo() {
    p_.push_back("<TR><TD>" + std::string(pages::kFonte2) + "Tipo de cliente para venda com preço fixo</FONT></TD><TD>" +
                 m_.MontaSelect("select * from tabclit order by tipo", "CONTROLE", "TIPO", "TIPOCLIDVA",
                                Le(kTipoPrecoFixo), false, false) +
                 "</TD></TR>");
    p_.push_back("<TR><TD>" + std::string(pages::kFonte2) +
                 "Percentual de desconto para formar o preço fixo</FONT></TD><TD>" + m_.InputTexto +
                 "NAME=\"PERCDVA\" SIZE=\"6\" MAXLENGTH=\"3\" onKeyPress=\"return SomenteNumeros(event,3)\" VALUE=\"" +
                 pages::EscapaAtributo(Le(kPercentualPrecoFixo)) + "\"></TD></TR>");
    exibidos_.push_back(kTipoPrecoFixo.campo);
    exibidos_.push_back(kPercentualPrecoFixo.campo);
  }

  void Marcador(const Caixa& caixa) {
    const bool marcado = m_.ArquivoIni.ReadBool(caixa.opcao.secao, caixa.opcao.chave, caixa.padrao);
    p_.push_back("<TR><TD COLSPAN=\"2\"><INPUT TYPE=\"CHECKBOX\" NAME=\"" + std::string(caixa.opcao.campo) + "\"" +
                 (marcado ? " CHECKED" : "") + ">" + std::string(pages::kFonte2) +
                 pages::EscapaHTML(caixa.legenda) + "</FONT></TD></TR>");
    exibidos_.push_back(caixa.opcao.campo);
  }

  std::string Exibidos() const {
    std::string lista;
    for (std::string_view campo : exibidos_) lista += (lista.empty() ? "" : ",") + std::string(campo);
    return lista;
  }

  TwMain& m_;
  std::vector<std::string>& p_;
  std::vector<std::string_view> exibidos_;
};

// The buttons of every level: "Gravar" (closing the settings form), the password change, the main menu.
void BotoesConfiguracao(TwMain& m, bool administrador) {
  auto& p = m.PaginaHTML;
  p.push_back("<BR>" + std::string(pages::kTabelaJusta) + "<TR>");
  if (administrador) p.push_back("<TD>" + std::string(pages::kBotaoGravar) + "</TD></FORM>");
  p.push_back(m.FormBotao({.nome = "ALTSENHA", .acao = "/AltSenha", .ocultos = {}, .legenda = "Alterar minha senha"}));
  m.BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
}

// --- Password change ---------------------------------------------------------------------------------

constexpr std::size_t kTamanhoMinimoSenha = 6;
constexpr std::string_view kSenhaInvalida =
    "A senha deve ter 6 caracteres: letras sem acento, números ou sinais, sem espaços.";

// The page's own checks before the form is sent.
std::string ValidarSenhas() {
  return "function Validar(form){if(!ValidaSAZUN(form))return false;"
         "if(form.NSAZUN.value.length<6){alert(\"Informe a nova senha para acesso ao sistema.\");"
         "form.NSAZUN.focus();form.NSAZUN.select();return false;}"
         "if(/[^!-~]/.test(form.NSAZUN.value)){alert(" + pages::StringJS(kSenhaInvalida) + ");"
         "form.NSAZUN.focus();form.NSAZUN.select();return false;}"
         "if(form.NSAZUN2.value.length<6||form.NSAZUN2.value!=form.NSAZUN.value){"
         "alert(\"Digite novamente a nova senha para acesso ao sistema.\");form.NSAZUN2.focus();"
         "form.NSAZUN2.select();return false;}"
         "if(form.NSAZUN.value==form.SAZUN.value){alert(\"A nova senha informada é a mesma utilizada atualmente.\");"
         "form.NSAZUN.value=\"\";form.NSAZUN2.value=\"\";form.NSAZUN.focus();return false;}"
         "desabilitar(form);return true;}";
}

void FormSenha(TwMain& m) {
  auto& p = m.PaginaHTML;
  auto senha = [](std::string_view rotulo, std::string_view campo) {
    return "<TR><TD>" + std::string(pages::kFonte2) + std::string(rotulo) + "</FONT></TD><TD><INPUT TYPE=\"PASSWORD\" NAME=\"" +
           std::string(campo) + "\" SIZE=\"10\" MAXLENGTH=\"6\"></TD></TR>";
  };
  p.push_back(m.AbreFormulario("LOGIN", "/AltSenha", "return Validar(this)") + m.CampoValidador);
  p.push_back(std::string(pages::kTabelaJusta));
  p.push_back(senha("Senha atual:", "SAZUN"));
  p.push_back(senha("Nova senha:", "NSAZUN"));
  p.push_back(senha("Digite novamente:", "NSAZUN2"));
  p.push_back("<TR><TD><INPUT TYPE=\"submit\" VALUE=\"Alterar senha\" CLASS=btPadrao></TD></FORM>");
  m.BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
  m.JSFocar("LOGIN", "SAZUN", true, true, false);
}

// What the login page sends: six characters, letters without accents, digits or signs, no blank.
bool SenhaDaPaginaDeLogin(std::string_view senha) {
  return senha.size() == kTamanhoMinimoSenha &&
         std::ranges::all_of(senha, [](char c) { return c > ' ' && c <= '~'; });
}

// The server's checks of a posted change, in order; the refusal's text, or empty when it may be stored. The
// current password is a password check like the login's, throttled and recorded.
std::string RecusaSenha(TwMain& m, const std::string& nova) {
  if (platform::Utf8Length(nova) < kTamanhoMinimoSenha) return "A senha deve ter no mínimo 6 caracteres.";
  if (!SenhaDaPaginaDeLogin(nova)) return std::string(kSenhaInvalida);
  if (m.CamposEnviados.Value("NSAZUN2") != nova) return "Você não digitou novamente a mesma senha.";
  const TwMain::Senha atual = m.ConfereSenha(tentativas::kAltSenha.codigo, m.NomeUsuario, [&] {
    m.qryTmp.SetSQL("select Senha from TABUSER where Controle=:pUser");
    m.qryTmp.Param("pUser", pages::LeInteiro(m.LkUsuario));
    m.qryTmp.Open();
    const std::string senha = m.qryTmp.FieldByName("Senha").AsString();
    m.qryTmp.Close();
    return platform::UpperCase(senha) == platform::UpperCase(m.CamposEnviados.Value("SAZUN"));
  });
  if (atual != TwMain::Senha::Aceita)
    return m.RecusaDeSenha(atual, "A senha atual digitada não é a mesma cadastrada no sistema.");
  return {};
}

// The user's other sessions end with the old password; the slips they made go with their folders later.
void EncerraOutrasSessoes(TwMain& m) {
  m.qryTmp.SetSQL("update TabTARVEX set Validador=null where LkUser=:pUser and Controle<>:pSessao "
                  "and Validador is not null");
  m.qryTmp.Param("pUser", pages::LeInteiro(m.LkUsuario));
  m.qryTmp.Param("pSessao", m.ControleSessao);
  m.qryTmp.ExecSQL();
}

}  // namespace

// Every level reaches the password change here; only an administrator (level 3) sees and saves the settings.
void TwMain::wMainactConfigAction() {
  MontaCabecalho("Configuração", true);
  const bool administrador = NivelUsuario == 3;
  if (administrador && CamposEnviados.Value("ACAO") == "GRAVAR") {
    GravaConfiguracao(*this);
    PaginaHTML.push_back(std::string(pages::kP) + "As configurações foram gravadas." + std::string(pages::kFimP));
    BotaoMenuPrincipal(false, false, false, "");
    EnviaPagina();
    return;
  }
  if (administrador) FormConfiguracao(*this).Monta();
  BotoesConfiguracao(*this, administrador);
  EnviaPagina();
}

// The passwords are read only from the form, bound to the statement and never written to a log or report.
void TwMain::wMainactAltSenhaAction() {
  MontaCabecalho("Alteração de senha");
  auto& p = PaginaHTML;
  p.push_back(std::string(pages::kAbreScript));
  JSValidaSenha();
  p.push_back(ValidarSenhas());
  p.push_back(std::string(pages::kFechaScript));
  const std::string nova = CamposEnviados.Value("NSAZUN");
  if (nova.empty()) {
    FormSenha(*this);
  } else if (std::string recusa = RecusaSenha(*this, nova); !recusa.empty()) {
    p.push_back(std::string(pages::kFonteVermelha3) + "<B>" + pages::EscapaHTML(recusa) + "</B>" +
                std::string(pages::kVoltar));
  } else {
    qryTmp.SetSQL("update TABUSER set Senha=:pSenha where Controle=:pUser");
    qryTmp.Param("pSenha", nova);
    qryTmp.Param("pUser", pages::LeInteiro(LkUsuario));
    qryTmp.ExecSQL();
    EncerraOutrasSessoes(*this);
    p.push_back(std::string(pages::kP) + "Sua senha foi alterada." + std::string(pages::kFimP));
    GravaLog(Validador, "Alterou senha de acesso.");
    BotaoMenuPrincipal(false, false, false, "");
  }
  EnviaPagina();
}

}  // namespace tarvex
