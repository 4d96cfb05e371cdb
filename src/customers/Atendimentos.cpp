// Pieces the service-desk pages share: refusals, the customer of a call and its restrictions, handling
// times, the contact rows of the call forms, the saving deadline, the call e-mail and the row buttons.
#include "customers/Atendimentos.h"

#include <stdexcept>

#include "pages/Construtores.h"
#include "pages/Criptografa.h"
#include "pages/Escapa.h"
#include "pages/Formularios.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "pages/RotinasBanco.h"
#include "platform/Text.h"
#include "web/Campos.h"

namespace tarvex::atendimentos {
namespace {

constexpr long long kSegundosDia = 86400;
// Day zero of the stored date-time form: a duration is stored as a date-time counted from it, so a
// duration of a day or more falls on a later date.
const Date kDataZero{1899, 12, 30};

// The inactivity limit of a session (0.03 day) and the alert some minutes before it.
constexpr int kLimiteSessaoSegundos = 2592;
// 2,100,000 ms is 35 minutes, which fires the alert 8 minutes 12 seconds before the session limit.
constexpr int kAvisoTempoMs = 2'100'000;

}  // namespace

// The text is inserted as is, so the caller must escape anything taken from data.
std::string AvisoVoltar(std::string_view html) {
  return std::string(pages::kFonteVermelha5) + std::string(html) + std::string(pages::kVoltar);
}

// When the key does not match exactly one row, false is returned and neither AtendimentoAtual nor
// `atendBloq` is touched. The left join keeps customers without a type.
bool CarregaCliente(TwMain& m, std::int64_t cliente, bool& atendBloq) {
  db::Query consulta(m.Conexao, "qryClienteAtendimento");
  consulta.SetSQL(
      "select tabcli.codigo, tabcli.nome, tabcli.lktipo, tabcli.atendbloq, tabclit.tipo from tabcli "
      "left outer join tabclit on tabcli.lktipo=tabclit.controle where tabcli.controle=:pCliente");
  consulta.Param("pCliente", cliente);
  consulta.Open();
  if (consulta.RecordCount() != 1) return false;
  auto& a = m.AtendimentoAtual;
  a.cliente = cliente;
  a.codigo = consulta.FieldByName("codigo").AsString();
  a.nomeCliente = consulta.FieldByName("nome").AsString();
  a.tipoCliente = consulta.FieldByName("tipo").AsString();
  atendBloq = consulta.FieldByName("atendbloq").AsBoolean();
  return true;
}

namespace {

std::vector<std::string> Restricoes(TwMain& m, bool atendBloq, Etapa etapa) {
  std::vector<std::string> restricoes;
  if (atendBloq) restricoes.emplace_back("Atendimento bloqueado.");
  const bool bloqueiaDevedor = m.ConfigBanco->ReadBool("Atendimento", "AtendBDev", true);
  auto& a = m.AtendimentoAtual;
  // The debt flag is recomputed on opening or when debtors are blocked; on a continuation with
  // blocking off, the earlier value is kept.
  if (etapa == Etapa::Abertura || bloqueiaDevedor) a.devedor = m.ClienteTemDebito(std::to_string(a.cliente));
  if (a.devedor && bloqueiaDevedor) restricoes.emplace_back("Cliente está devedor.");
  return restricoes;
}

// In vendor mode a user above level 1 continuing a call is only warned; the restrictions no longer block.
void AvisaRestricoes(TwMain& m, std::vector<std::string>& restricoes) {
  // Only in vendor mode and above level 1 are the restrictions turned into an alert and cleared;
  // otherwise they stay and block.
  if (restricoes.empty() || !m.ModoFabricante || m.NivelUsuario <= 1) return;
  m.MensagemAlerta = "ATENÇÃO: Este cliente se encontra com as seguintes restrições:\\n";
  for (const std::string& restricao : restricoes) m.MensagemAlerta += "\\n" + restricao;
  restricoes.clear();
}

// The customer line, the restrictions, the statement button of a debtor and the back link.
void MostraRestricoes(TwMain& m, const PaginaRestricao& pagina, const std::vector<std::string>& restricoes) {
  auto& p = m.PaginaHTML;
  const auto& a = m.AtendimentoAtual;
  m.MontaCabecalho(pagina.titulo);
  p.push_back(pagina.fonteCliente + "Cliente: " + (a.codigo.empty() ? "" : pages::EscapaHTML(a.codigo) + " - ") +
              pages::EscapaHTML(a.nomeCliente) + "</FONT><BR>");
  p.push_back("<FONT FACE=\"VERDANA\" SIZE=\"3\" COLOR=\"GREEN\">" + pages::EscapaHTML(a.tipoCliente) + "</FONT><P>");
  p.push_back(pagina.fonteAviso + "ATENÇÃO: Este cliente se encontra com as seguintes restrições:</FONT>");
  p.push_back(std::string(pages::kFonteVermelha5));
  for (const std::string& restricao : restricoes) p.push_back("<LI>" + restricao + "</LI><BR>");
  p.push_back(std::string(pages::kFimFonte));
  // The statement button appears only when the page asks for it and the customer is a debtor.
  if (pagina.comExtrato && a.devedor)
    p.push_back(std::string(pages::kTabelaJusta) + "<TR>" +
                m.FormBotao({.nome = "EXTRATO",
                             .acao = "/ExtratoCliente",
                             .ocultos = pages::CampoOculto("CONTROLECLIENTE", std::to_string(a.cliente)),
                             .legenda = "Extrato"}) +
                "</TR></table>");
  p.push_back(std::string(pages::kVoltar));
}

}  // namespace

// With `repeticao` the earlier alert is restored, discarding any alert set by AvisaRestricoes. On
// false the page has already been sent, so the caller must stop.
bool SemRestricoes(TwMain& m, bool atendBloq, Etapa etapa, const PaginaRestricao& pagina, bool repeticao) {
  const std::string alerta = m.MensagemAlerta;
  std::vector<std::string> restricoes = Restricoes(m, atendBloq, etapa);
  if (etapa == Etapa::Continuacao) AvisaRestricoes(m, restricoes);
  if (repeticao) m.MensagemAlerta = alerta;
  if (restricoes.empty()) return true;
  MostraRestricoes(m, pagina, restricoes);
  m.EnviaPagina();
  return false;
}

// Floor division keeps the time of day non-negative. For example, -10 s gives days -1 and
// remainder 86390, that is 1899-12-29 23:59:50, while 90061 s gives 1899-12-31 01:01:01.
DateTime DuracaoArmazenada(long long segundos) {
  long long dias = segundos / kSegundosDia, resto = segundos % kSegundosDia;
  if (resto < 0) {
    resto += kSegundosDia;
    --dias;
  }
  const int s = static_cast<int>(resto);
  return DateTime{kDataZero.AddDays(static_cast<int>(dias)), Time{s / 3600, s / 60 % 60, s % 60, 0}};
}

// Inverse of DuracaoArmazenada: whole days from day zero times 86400 plus the seconds of the day,
// and 0 for null.
long long SegundosDuracao(const db::Field& campo) {
  if (campo.IsNull()) return 0;
  const DateTime valor = campo.AsDateTime();
  return (valor.date.ToSysDays() - kDataZero.ToSysDays()).count() * kSegundosDia + valor.time.SecondsOfDay();
}

// Below a day only the time is shown; longer durations add the date, such as 31/12/1899 for one
// day.
std::string TextoDuracao(const db::Field& campo) {
  if (campo.IsNull()) return {};
  const DateTime valor = campo.AsDateTime();
  return valor.date == kDataZero ? HoraTexto(valor.time) : valor.date.ToBrazilian() + " " + HoraTexto(valor.time);
}

// Both times are seconds of the same day, so a start after `agora`, as when crossing midnight,
// gives a negative count. For example, "10:00:00" at 10:05:30 gives 330. Unreadable text throws.
long long SegundosDesde(std::string_view inicio, const Time& agora) {
  const auto hora = Time::FromIso(pages::Apara(inicio));
  if (!hora) throw std::invalid_argument("'" + std::string(inicio) + "' is not a valid time");
  return agora.SecondsOfDay() - hora->SecondsOfDay();
}

// The fourth component is dropped, so the text shows whole seconds only.
std::string HoraTexto(const Time& hora) { return Time{hora.hour, hora.minute, hora.second, 0}.ToIso(); }

std::string TextoData(const db::Field& campo) { return campo.IsNull() ? "" : campo.AsDate().ToBrazilian(); }
std::string TextoHora(const db::Field& campo) { return campo.IsNull() ? "" : HoraTexto(campo.AsTime()); }

// Stored contact values are escaped into the inputs, the call type is preselected by `tipo`, and
// the finalized checkbox always starts unchecked.
void CamposContato(TwMain& m, const std::string& tipo) {
  const auto& a = m.AtendimentoAtual;
  auto linha = [&](const std::string& rotulo, const std::string& html) {
    m.PaginaHTML.push_back(pages::LinhaRotulo(rotulo, html));
  };
  linha("Nome:", m.InputTexto + "NAME=\"NOME\" SIZE=\"50\" MAXLENGTH=\"50\" VALUE=\"" + pages::EscapaAtributo(a.nome) +
                     "\">");
  linha("Telefones:", m.InputTexto + "NAME=\"TELEFONE\" SIZE=\"30\" MAXLENGTH=\"30\" VALUE=\"" +
                          pages::EscapaAtributo(a.telefone) + "\">");
  linha("E-mail:", m.InputEmail + "NAME=\"email\" SIZE=\"40\" MAXLENGTH=\"50\" VALUE=\"" +
                       pages::EscapaAtributo(a.email) + "\">");
  linha("Tipo de atendimento:", m.MontaSelect("select * from TabAtnd2 order by tipo", "CONTROLE", "TIPO",
                                              "TIPOATENDIMENTO", tipo, false, false));
  linha("Assunto:", "<TEXTAREA NAME=\"ASSUNTO\" ROWS=\"10\" COLS=\"80\">" + pages::EscapaHTML(a.assunto) +
                        "</TEXTAREA>");
  linha("", "<INPUT TYPE=\"CHECKBOX\" NAME=\"finalizado\">Atendimento finalizado");
}

void PrazoGravacao(TwMain& m, const std::string& formulario, const std::string& campo) {
  auto& p = m.PaginaHTML;
  p.push_back(std::string(pages::kAbreScript) + "setTimeout(function(){alert(" +
              pages::StringJS("O tempo para gravação do atendimento está se esgotando!") + ");}," +
              std::to_string(kAvisoTempoMs) + ");document." + formulario + "." + campo + ".focus();" +
              std::string(pages::kFechaScript));
  m.FocoDefinido = true;
  const Time agora = m.Relogio().time;
  // The deadline wraps past midnight: at 23:30:00, (84600 + 2592) % 86400 = 792, shown as
  // 00:13:12.
  const int limite = (agora.SecondsOfDay() + kLimiteSessaoSegundos) % static_cast<int>(kSegundosDia);
  p.push_back("<P><FONT FACE=\"VERDANA\" SIZE=\"2\" COLOR=\"RED\"><B><I>Este atendimento deve ser gravado até às " +
              HoraTexto(Time{limite / 3600, limite / 60 % 60, limite % 60, 0}) + "</I></B></FONT></P>");
}

web::Lido<std::int64_t> TipoPostado(TwMain& m) {
  return pages::LeRegistro(m.Conexao, m.CamposEnviados, "TIPOATENDIMENTO", "TABATND2");
}

std::string LegendaTipo(TwMain& m, std::string_view tipo) {
  db::Query consulta(m.Conexao, "qryTipoAtendimento");
  consulta.SetSQL("select Tipo from TABATND2 where Controle=:pTipo");
  consulta.Param("pTipo", db::ChaveInteira(web::LeInteiro(tipo)));
  consulta.Open();
  // "Genérico" is the caption whenever no row has the key.
  return consulta.IsEmpty() ? "Genérico" : consulta.FieldByName("Tipo").AsString();
}

// The body is assembled in RodapeHTML after CabecalhoEmail, joined with CR LF and then cleared, so
// the page being built does not keep the mail. The paragraphs go in unescaped, and the result of
// EnviaEmail is returned with `anota` passed on.
bool EnviaEmailAtendimento(TwMain& m, const std::string& destinatario, const std::string& nome,
                           const std::string& numero, const std::vector<std::string>& paragrafos, bool finalizado,
                           const std::function<void()>& anota) {
  auto& r = m.RodapeHTML;
  m.CabecalhoEmail();
  if (!m.ModoFabricante) r.push_back("<HR>");
  r.push_back("<BR><b>Mensagem automática - Não responda este e-mail!</b>");
  r.push_back("<P>Prezado(a) " + pages::EscapaHTML(pages::PrimeiroNome(platform::LowerCase(nome))) + ",</P>");
  r.insert(r.end(), paragrafos.begin(), paragrafos.end());
  if (!m.URLLojaVirtual.empty()) {
    const std::string link = pages::EscapaAtributo(m.URLLojaVirtual);
    r.push_back("<P>Você pode acompanhar todos os seus atendimentos acessando <a href=\"" + link + "\">" + link +
                "</a>.</P>");
  }
  if (!finalizado) r.push_back("<P><B>OBS: Este atendimento não foi finalizado.</B>");
  r.push_back("<P><BR>" + std::string(pages::kFonte2) + "Atenciosamente,");
  // In vendor mode at level 3 the signature omits the user's name.
  r.push_back(m.ModoFabricante && m.NivelUsuario == 3 ? "</P><P>"
                                                       : "</P><P>" + pages::EscapaHTML(m.NomeUsuario) + ".<BR>");
  r.push_back(pages::EscapaHTML(m.NomeEmpresa) + ".");
  std::string corpo;
  for (const std::string& linha : r) corpo += linha + "\r\n";
  r.clear();
  return m.EnviaEmail(m.NomeEmpresa, m.EmailEmpresa, "", "", destinatario,
                      m.NomeEmpresa + " - Atendimento " + numero, corpo, false, {}, anota);
}

// Titles are inserted unescaped.
std::string LinhaTitulos(std::initializer_list<std::string_view> titulos) {
  std::string linha = "<TR>";
  for (std::string_view titulo : titulos) linha += "<TH>" + std::string(pages::kFonte2) + std::string(titulo) + "</FONT></TH>";
  return linha + "</TR>";
}

// An empty text shows "-" so the cell is not blank.
std::string Celula(std::string_view fonte, std::string_view texto) {
  return "<TD>" + std::string(fonte) + (texto.empty() ? "-" : pages::EscapaHTML(texto)) + "</FONT></TD>";
}

std::string BotaoDadosCliente(TwMain& m, std::int64_t cliente) {
  return m.FormBotao({.nome = "CADCLI",
                      .acao = "/PesquisarCliente",
                      .ocultos = pages::CampoOculto("CONTROLECLIENTE", std::to_string(cliente)) +
                                 pages::CampoOculto("ACAO", "DADOS"),
                      .legenda = "Dados do cliente"});
}

// JSPergunta registers the question that the form's submit handler calls with the button. The
// number and the table travel encrypted in the hidden fields.
std::string BotaoApagarAtendimento(TwMain& m, const std::string& numero, const std::string& tabela) {
  m.JSPergunta("Deseja apagar DEFINITIVAMENTE este atendimento?", "", true);
  return m.FormBotao({.nome = "APAGARATND",
                      .acao = "/ApagarRegistro",
                      .ocultos = pages::CampoOculto("CONTROLE", pages::Criptografa(numero, true)) +
                                 pages::CampoOculto("TABELA", pages::Criptografa(tabela, true)),
                      .legenda = "Apagar",
                      .nomeBotao = "btapagar",
                      .aoEnviar = "return pergunta(this.btapagar);"});
}

}  // namespace tarvex::atendimentos
