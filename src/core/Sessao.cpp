// Session check, request history and rights.
#include <filesystem>

#include "core/Caminhos.h"
#include "core/TwMain.h"
#include "db/Dialeto.h"
#include "db/TamanhoColunas.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "platform/Aleatorio.h"
#include "platform/Folders.h"

namespace tarvex {
namespace {

// The inactivity limit: 0.03 day.
constexpr int kLimiteInatividadeSegundos = 2592;

std::string LinkScript(const std::string& url, const std::string& texto) {
  return "<A HREF=\"" + pages::EscapaAtributo(url) + "\">" + texto + "</A>";
}

// Seconds from `antes` to `depois`, dates included.
long long SegundosEntre(const DateTime& antes, const DateTime& depois) {
  auto dias = (depois.date.ToSysDays() - antes.date.ToSysDays()).count();
  return dias * 86400LL + depois.time.SecondsOfDay() - antes.time.SecondsOfDay();
}

// The vendor's staff: names of the setting TARVEX_EQUIPE_FABRICANTE, separated by ";" (exact compare).
bool EquipeDoFabricante(const std::string& nome) {
  std::string equipe = platform::Setting("TARVEX_EQUIPE_FABRICANTE", "");
  std::size_t inicio = 0;
  while (inicio <= equipe.size()) {
    std::size_t fim = equipe.find(';', inicio);
    if (fim == std::string::npos) fim = equipe.size();
    if (fim > inicio && equipe.compare(inicio, fim - inicio, nome) == 0) return true;
    inicio = fim + 1;
  }
  return false;
}

// `permitido` of the validated session's user; a refusal becomes the response.
template <typename Permissao>
bool Autoriza(TwMain& m, Permissao permitido) {
  if (permitido()) return true;
  m.TextoValidacao = std::string(pages::kFonteVermelha5) + std::string(pages::kSemAcesso) + std::string(pages::kVoltar);
  m.Response.content = m.TextoValidacao;
  return false;
}

}  // namespace

std::string TwMain::NovoValidador() { return platform::DigitosAleatorios(30, 9); }

bool TwMain::GaranteColunaSessao(std::string_view coluna, std::string_view tipo) {
  try {
    db::GaranteColuna(Conexao, "TabTARVEX", coluna, tipo);
    return true;
  } catch (const db::Ocupado&) {
    throw;
  } catch (const std::exception& erro) {
    GravaErroTexto("Coluna TabTARVEX." + std::string(coluna) + " não criada: " + erro.what());
    return false;
  }
}

// Opens the session row of `validador` with its user in qryLCGI; false when the session table has no DataFim
// column (its login could not add it), and the row is read without it.
bool TwMain::AbreSessao(const std::string& validador) {
  auto abre = [&](bool comDataFim) {
    qryLCGI.SetSQL(std::string("select TabTARVEX.Controle as ControleSessao, TabTARVEX.LkUser, TabTARVEX.Fim, ") +
                   (comDataFim ? "TabTARVEX.DataFim, " : "") +
                   "TabTARVEX.Data, TabUser.*\n"
                   "from TabTARVEX \njoin TabUser on TabUser.Controle=TabTARVEX.LkUser \n"
                   "where TabTARVEX.Validador=:pValidador");
    qryLCGI.Param("pValidador", validador);
    AcaoAtual = "Abrindo consulta:\n" + qryLCGI.SQL();
    qryLCGI.Open();
  };
  if (NaColunaSessao("DataFim", [&] { abre(true); })) return true;
  abre(false);
  return false;
}

bool TwMain::NaColunaSessao(std::string_view coluna, const std::function<void()>& passo) {
  try {
    passo();
    return true;
  } catch (const db::Ocupado&) {
    throw;
  } catch (const std::exception&) {
    // A catalogue that cannot be read in a moment (a lock, a login without the right) counts as the column missing:
    // the login that could not add it wrote why to the error file.
    bool temColuna = false;
    try {
      Conexao.EsperaBreve([&] { temColuna = db::TemColuna(Conexao, "TabTARVEX", std::string(coluna)); });
    } catch (const std::exception&) {
      return false;
    }
    if (temColuna) throw;
  }
  return false;
}

std::string TwMain::Validar(const std::string& validador) {
  GravaLogExecucao("Validar");
  if (validador.empty())
    return std::string(pages::kCabecalhoImpressao) + std::string(pages::kViewportMovel) + std::string(pages::kFonteVermelha5) + "Erro de autenticação." +
           std::string(pages::kFimFonte) + std::string(pages::kP) + std::string(pages::kFonte2) +
           "Para entrar no módulo TARVEX, digite o endereço " + LinkScript(URLScript, pages::EscapaHTML(URLScript)) +
           std::string(pages::kFimFonte);
  if (!Conexao.Connected())
    return std::string(pages::kFonteVermelha3) + "<B>O banco de dados não foi conectado." +
           std::string(pages::kVoltarTentarNovamente);
  std::string resposta;
  try {
    const bool temDataFim = AbreSessao(validador);
    if (qryLCGI.RecordCount() != 1) {
      GravaErro("Erro de autenticação" + (ModoVariosBancos ? " (" + NomeBanco + ")" : std::string()), false);
      resposta = std::string(pages::kP) + std::string(pages::kFonteVermelha5) + "Erro de autenticação!" +
                 std::string(pages::kFimFonte) + std::string(pages::kP) + LinkScript(URLScript, "Login");
    } else {
      // The last request's date: its own column, or the login date for rows written before it existed.
      Date data = !temDataFim || qryLCGI.FieldByName("DataFim").IsNull() ? qryLCGI.FieldByName("Data").AsDate()
                                                                         : qryLCGI.FieldByName("DataFim").AsDate();
      DateTime ultimo{data, qryLCGI.FieldByName("Fim").AsTime()};
      DateTime agora = Relogio();
      if (SegundosEntre(ultimo, agora) > kLimiteInatividadeSegundos) {
        resposta = "<P><B><FONT SIZE=6 COLOR=RED>O módulo TARVEX foi encerrado por inatividade.</FONT></B></P><P>" +
                   LinkScript(URLScript, "Entrar novamente");
      } else {
        ControleSessao = qryLCGI.FieldByName("ControleSessao").AsInt64();
        LkUsuario = std::to_string(qryLCGI.FieldByName("LkUser").AsInt64());
        NomeUsuario = qryLCGI.FieldByName("Nome").AsString();
        LkVendedorUsuario = qryLCGI.FieldByName("LkVend").AsInteger();
        NivelUsuario = qryLCGI.FieldByName("Nivel").AsInteger();
        DireitoSW_VPC = TemDireito("SW_VPC");
        DescontoMaximo = qryLCGI.FieldByName("descMax").AsFloat();
        DireitoOrcIncAPV = TemDireito("OrcIncAPV");
        BloqListaVendas1 = BloqListaVendas1 && NivelUsuario == 1;
        GravaLogExecucao("Atualizando validador");
        qryTmp5.SetSQL(temDataFim ? "update TabTARVEX set Fim=:pFim, DataFim=:pData where Validador=:pValidador"
                                  : "update TabTARVEX set Fim=:pFim where Validador=:pValidador");
        qryTmp5.Param("pFim", Time{agora.time.hour, agora.time.minute, agora.time.second, 0});
        if (temDataFim) qryTmp5.Param("pData", agora.date);
        qryTmp5.Param("pValidador", validador);
        AcaoAtual = "Executando: " + qryTmp5.SQL();
        qryTmp5.ExecSQL();
        EquipeFabricante = ModoFabricante && EquipeDoFabricante(NomeUsuario);
        GravaLogExecucao("OK");
      }
    }
  } catch (const db::Ocupado&) {
    throw;  // the busy page, not a failed login
  } catch (const std::exception& erro) {
    // The token itself never reaches a log or a page.
    GravaErro(std::string(erro.what()) + " - Rotina \"validar\"", true);
    resposta = std::string(pages::kFonteVermelha3) + "<B>Erro de autenticação.</B>" + std::string(pages::kFimFonte);
  }
  AcaoAtual.clear();
  return resposta;
}

void TwMain::EncerraSessao(const std::string& validador) {
  qryTmp.SetSQL("select Controle from TabTARVEX where Validador=:pValidador");
  qryTmp.Param("pValidador", validador);
  qryTmp.Open();
  std::vector<std::int64_t> sessoes;
  for (qryTmp.First(); !qryTmp.Eof(); qryTmp.Next()) sessoes.push_back(qryTmp.FieldByName("Controle").AsInt64());
  qryTmp.SetSQL("update tabtarvex set validador=null where validador=:pValidador");
  qryTmp.Param("pValidador", validador);
  qryTmp.ExecSQL();
  for (const std::int64_t sessao : sessoes) {
    std::error_code ignorado;
    std::filesystem::remove_all(caminhos::PastaBoletosSessao(sessao), ignorado);
  }
}

bool TwMain::SessaoValida() {
  TextoValidacao = Validar(CamposEnviados.Value("VALIDADOR"));
  if (TextoValidacao.empty()) return true;
  Response.content = TextoValidacao;
  return false;
}

void TwMain::GravaLog(const std::string& validador, const std::string& txt) {
  if (!HistoricoPendente) HistoricoPendente = LinhaHistorico{validador, Time::Now().ToIso().substr(0, 5) + " - " + txt};
}

void TwMain::GravaHistorico() {
  if (!HistoricoPendente || !Conexao.Connected()) return;
  const LinhaHistorico linha = std::move(*HistoricoPendente);
  HistoricoPendente.reset();
  try {
    // The statement appends to the stored history: another request of the session that writes its line at the
    // same time keeps it. A token held by more than one session row writes nothing.
    Conexao.Dispensavel([&] {
      qryLog.SetSQL("update TabTARVEX set Historico=" +
                    db::AcrescentaLinha(qryLog.GetDialect(), "TabTARVEX", "Historico", ":pLinha",
                                        Conexao.Tamanhos().Coluna("TabTARVEX", "Historico")) +
                    " where Validador=:pValidador and "
                    "(select count(*) from TabTARVEX sessoes where sessoes.Validador=:pMesmoValidador)=1");
      qryLog.Param("pLinha", linha.texto);
      qryLog.Param("pValidador", linha.validador);
      qryLog.Param("pMesmoValidador", linha.validador);
      qryLog.ExecSQL();
    });
  } catch (const std::exception& erro) {
    GravaErro(db::TextoParaArquivo(erro) + " (GravaLog)", false, false);
  }
}

bool TwMain::TemDireito(std::string_view coluna) {
  db::Query& fonte = LoginNovo ? qryUser : qryLCGI;
  if (!fonte.Active() || fonte.Eof() || !fonte.HasField(coluna)) return false;
  return fonte.FieldByName(coluna).AsBoolean();
}

void TwMain::GravaCookie(const std::string& nome, const std::string& valor, const std::string& caminho, int dias) {
  DateTime agora = Relogio();
  Response.cookies.push_back({nome, valor, caminho, DateTime{agora.date.AddDays(dias), agora.time}});
}

bool TwMain::DireitoOuSemColuna(std::string_view coluna) {
  db::Query& fonte = LoginNovo ? qryUser : qryLCGI;
  return !fonte.HasField(coluna) || TemDireito(coluna);
}

bool TwMain::AcessoPermitido(std::string_view direito, int nivelMinimo) {
  return Autoriza(*this, [&] { return (direito.empty() || TemDireito(direito)) && NivelUsuario >= nivelMinimo; });
}

bool TwMain::AcessoRota() {
  const Tabela::Access& acesso = Rota.access;
  switch (acesso.kind) {
    case Tabela::Access::Kind::Public:
    case Tabela::Access::Kind::Session:
      return true;
    case Tabela::Access::Kind::Right:
      return AcessoPermitido(acesso.right, acesso.minLevel);
    case Tabela::Access::Kind::Check:
      return (this->*acesso.check)();
  }
  return false;
}

bool TwMain::AcessoPermitidoSe(const std::function<bool()>& permitido) { return Autoriza(*this, permitido); }

}  // namespace tarvex
