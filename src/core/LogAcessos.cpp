// The access log pages: the sessions of this module or of the desktop product, and one session's actions.
#include "core/Tentativas.h"
#include "core/TwMain.h"
#include "db/Dialeto.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "pages/RotinasBanco.h"
#include "platform/Text.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

// A log kind: the value of the field MODULO, its name, its session table and the table's history column.
struct Modulo {
  std::string_view codigo, nome, tabela, historico;
};

constexpr Modulo kModulos[] = {
    {"1", "Módulo TARVEX", "TabTARVEX", "Historico"},
    {"2", "Software ZUN", "TabLOG", "Acoes"},
};

// The log kind posted in MODULO (only its digits count); null when it names neither.
const Modulo* ModuloPostado(const TwMain& m) {
  const std::string codigo = pages::SoNumeros(m.CamposEnviados.Value("MODULO"));
  for (const Modulo& modulo : kModulos)
    if (modulo.codigo == codigo) return &modulo;
  return nullptr;
}

using pages::CelulaSimples;

// The log of the password checks that failed (TabTARVEXSenha), the value of MODULO that asks for it.
constexpr std::string_view kCodigoSenhas = "3";

std::string_view DescricaoVerificacao(std::string_view codigo) {
  for (const tentativas::Verificacao& verificacao : tentativas::kVerificacoes)
    if (verificacao.codigo == codigo) return verificacao.descricao;
  return codigo;
}

// One failure: when, which check, the name typed or the session's user, the address, and the attempts its lock
// refused unchecked.
void LinhaSenhaIncorreta(TwMain& m, db::Query& q) {
  const auto texto = [&](std::string_view campo) { return pages::TextoCelula(q.FieldByName(campo).AsString()); };
  const DateTime momento = q.FieldByName("Momento").AsDateTime();
  m.PaginaHTML.push_back(std::string(pages::kLinhaEfeito) + CelulaSimples(texto("Controle")) +
                         CelulaSimples(momento.date.ToBrazilian()) + CelulaSimples(momento.time.ToIso()) +
                         CelulaSimples(pages::TextoCelula(
                             std::string(DescricaoVerificacao(q.FieldByName("Verificacao").AsString())))) +
                         CelulaSimples(texto("Nome")) + CelulaSimples(texto("IP")) +
                         CelulaSimples(std::to_string(q.FieldByName("Recusas").AsInt64())) + std::string(pages::kFimTR));
}

// The failed password checks, newest first, 30 to a page; the table is there once a check failed.
void SenhasIncorretas(TwMain& m) {
  m.MontaCabecalho("Log de acessos: senhas incorretas", false, true);
  if (m.CamposEnviados.Value("PAGINA").empty()) m.GravaLog(m.Validador, "Log de acessos - Senhas incorretas");
  auto& p = m.PaginaHTML;
  if (!db::TemColuna(m.Conexao, "TabTARVEXSenha", "Controle")) {
    p.push_back(std::string(pages::kP) + "Nenhuma senha incorreta foi registrada." + std::string(pages::kFimP));
  } else {
    db::Query q(m.Conexao, "qrySenhasIncorretas");
    constexpr std::string_view kSelect =
        "select Controle, Momento, Verificacao, Nome, IP, Recusas from TabTARVEXSenha";
    const pages::PaginaLida pagina = pages::LePagina(
        q, "Controle desc", !m.CamposEnviados.Value("NAOPAGINAR").empty(), m.PaginaAtual(),
        [&](const std::string& sufixo) { q.SetSQL(std::string(kSelect) + sufixo); },
        [&] { return pages::ContaRegistros("TabTARVEXSenha", m.qryTmp); });
    if (pagina.Paginada()) m.FormSeletorPagina("/Log", pagina.registros, pagina.numero);
    p.push_back(std::string(pages::kTabelaDadosFundo));
    p.push_back("<TR><TH>Nº</TH><TH>Data</TH><TH>Hora</TH><TH>Verificação</TH><TH>Usuário</TH>"
                "<TH>Endereço de IP</TH><TH>Recusadas no bloqueio</TH></TR>");
    for (int linhas = 0; !q.Eof() && (!pagina.Paginada() || linhas < pages::kLinhasPorPagina); ++linhas, q.Next())
      LinhaSenhaIncorreta(m, q);
    p.push_back(std::string(pages::kFimTabela));
  }
  m.BotaoMenuPrincipal(false, false, false, "");
  m.EnviaPagina();
}

// The page that asks which log to show.
void EscolheModulo(TwMain& m) {
  m.MontaCabecalho("Log de acessos");
  auto& p = m.PaginaHTML;
  p.push_back(m.AbreFormulario("LOGACESSOS", "/Log", "desabilitar(this)") + m.CampoValidador);
  p.push_back(std::string(pages::kP) + "Selecione o LOG que deseja visualizar: <SELECT SIZE=\"1\" NAME=\"MODULO\">");
  m.MontaOpcao("1", "TARVEX", "1");
  m.MontaOpcao("2", "ZUN", "1");
  m.MontaOpcao(std::string(kCodigoSenhas), "Senhas incorretas", "1");
  p.push_back("</SELECT></P>");
  p.push_back("<INPUT TYPE=\"submit\" VALUE=\"Continuar\" CLASS=btPadrao>");
  p.push_back(std::string(pages::kFimForm));
}

// The sessions of the log, newest first; with `proprios` only the user's own.
void AbreSessoes(TwMain& m, const Modulo& modulo, bool proprios) {
  const std::string t(modulo.tabela);
  m.qryTmp.SetSQL("select " + t + ".controle, " + t + ".data, " + t + ".inicio, " + t + ".fim, " + t + ".ip, " +
                  "tabuser.nome from " + t);
  m.qryTmp.AddSQL("left outer join tabuser on " + t + ".lkuser=tabuser.controle ");
  if (proprios) {
    m.qryTmp.AddSQL("where " + t + ".lkuser=:pUser");
    m.qryTmp.Param("pUser", pages::LeInteiro(m.LkUsuario));
  }
  m.qryTmp.AddSQL("order by " + t + ".controle desc");
  m.qryTmp.Open();
}

// The page selector and the "only my sessions" switch of a paged log.
void FormPaginas(TwMain& m, const Modulo& modulo, bool proprios) {
  auto& p = m.PaginaHTML;
  p.push_back(m.AbreFormulario("GOPAGE", "/Log", "desabilitar(this)") + m.CampoValidador +
              pages::CampoOculto("MODULO", modulo.codigo));
  m.SeletorPagina(m.qryTmp, m.PaginaAtual());
  p.push_back(pages::Espacos(2) + "<INPUT TYPE=\"CHECKBOX\" NAME=\"MEUSACESSOS\"" + (proprios ? " CHECKED" : "") +
              " onclick=\"desabilitar(document.GOPAGE);document.GOPAGE.submit();\">Somente meus acessos</FONT>");
  p.push_back(std::string(pages::kFimForm));
}

// The last cell of a session row: "Sem ações" when no request followed the login, else the detail button.
std::string CelulaDetalhe(TwMain& m, const Modulo& modulo, const std::string& controle) {
  if (!(m.qryTmp.FieldByName("inicio").AsTime() < m.qryTmp.FieldByName("fim").AsTime()))
    return CelulaSimples("Sem ações");
  return CelulaSimples(m.AbreFormulario("LOGDET", "/LogDetalhado", "desabilitar(this)") + m.CampoValidador +
                       pages::CampoOculto("NUMLOG", controle) + pages::CampoOculto("MODULO", modulo.codigo) +
                       m.BotaoImagem("/imagens/ok.gif", "Detalhar login " + controle) + "</FORM>");
}

// One session row; an address outside the local network stands out in red.
void LinhaSessao(TwMain& m, const Modulo& modulo) {
  auto campo = [&](std::string_view nome) { return m.qryTmp.FieldByName(nome).AsString(); };
  const std::string controle = campo("controle"), ip = campo("ip");
  std::string endereco = pages::TextoCelula(ip);
  if (!ip.empty() && m.IPInternet(ip))
    endereco = std::string(pages::kCorVermelha) + "<B>" + endereco + "</B>" + std::string(pages::kFimFonte);
  m.PaginaHTML.push_back(
      std::string(pages::kLinhaEfeito) + CelulaSimples(controle) + CelulaSimples(pages::TextoCelula(campo("data"))) +
      CelulaSimples(pages::TextoCelula(campo("inicio"))) + CelulaSimples(pages::TextoCelula(campo("fim"))) +
      CelulaSimples(pages::TextoCelula(campo("nome"))) + CelulaSimples(endereco) + CelulaDetalhe(m, modulo, controle) +
      std::string(pages::kFimTR));
}

// The table of sessions from the query's current row: 30 rows when paged, else all.
void TabelaSessoes(TwMain& m, const Modulo& modulo, bool paginado) {
  auto& p = m.PaginaHTML;
  p.push_back(std::string(pages::kTabelaDadosFundo));
  p.push_back("<TR><TH>Nº</TH><TH>Data</TH><TH>Inicio</TH><TH>Fim</TH><TH>Usuário</TH><TH>Endereço de IP</TH>"
              "<TH>Detalhar</TH></TR>");
  for (int linhas = 0; !m.qryTmp.Eof() && (!paginado || linhas < pages::kLinhasPorPagina); ++linhas, m.qryTmp.Next())
    LinhaSessao(m, modulo);
  p.push_back(std::string(pages::kFimTabela));
}

// The session row's history, one line of the page per line of the column; the back link closes the font.
void Historico(TwMain& m, const std::string& texto) {
  auto& p = m.PaginaHTML;
  p.push_back(std::string(pages::kP) + std::string(pages::kFonte2));
  if (texto.empty()) {
    p.push_back("Sem ações.");
    return;
  }
  std::vector<std::string> linhas = pages::DivideLinhas(texto);
  pages::LinhasHTML(linhas);
  p.insert(p.end(), linhas.begin(), linhas.end());
}

}  // namespace

void TwMain::wMainactLogAction() {
  if (pages::SoNumeros(CamposEnviados.Value("MODULO")) == kCodigoSenhas) return SenhasIncorretas(*this);
  const Modulo* modulo = ModuloPostado(*this);
  if (!modulo) {
    EscolheModulo(*this);
    EnviaPagina();
    return;
  }
  const std::string nome(modulo->nome);
  MontaCabecalho("Log de acessos ao " + nome, false, true);
  if (CamposEnviados.Value("PAGINA").empty()) GravaLog(Validador, "Log de acessos - " + nome);
  const bool proprios = platform::UpperCase(CamposEnviados.Value("MEUSACESSOS")) == "ON";
  AbreSessoes(*this, *modulo, proprios);
  const bool paginado = Paginar(qryTmp.RecordCount());
  if (paginado) {
    pages::IrParaPagina(qryTmp, PaginaAtual());
    FormPaginas(*this, *modulo, proprios);
  }
  TabelaSessoes(*this, *modulo, paginado);
  BotaoMenuPrincipal(false, false, false, "");
  EnviaPagina();
}

void TwMain::wMainLogDetalhadoAction() {
  const std::string numero = CamposEnviados.Value("NUMLOG");
  MontaCabecalho("Login nº " + numero);
  auto& p = PaginaHTML;
  const Modulo* modulo = ModuloPostado(*this);
  if (!modulo) {
    p.push_back(std::string(pages::kFonteVermelha5) + std::string(pages::kErro) + ": Não foi informado o módulo." +
                std::string(pages::kVoltar));
    EnviaPagina();
    return;
  }
  // A number that is no key names no row.
  const web::Lido<std::int64_t> chave = web::LeChave(numero);
  if (chave) {
    qryTmp.SetSQL("select " + std::string(modulo->historico) + " as historico from " + std::string(modulo->tabela) +
                  " where Controle=:pControle");
    qryTmp.Param("pControle", *chave);
    qryTmp.Open();
  }
  if (!chave || qryTmp.IsEmpty())
    p.push_back(std::string(pages::kFonteVermelha5) + std::string(pages::kErro) +
                "! Registro não foi encontrado no banco de dados.");
  else
    Historico(*this, qryTmp.FieldByName("historico").AsString());
  p.push_back(std::string(pages::kVoltar));
  EnviaPagina();
}

}  // namespace tarvex
