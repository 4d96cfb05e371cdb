// Session check, request history and rights.
#include <charconv>
#include <chrono>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "core/Caminhos.h"
#include "core/TwMain.h"
#include "db/Dialeto.h"
#include "db/TamanhoColunas.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "platform/Aleatorio.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"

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

// The last request of the session row open in `q`: its date in its own column, or the login date for rows
// written before the column existed.
DateTime UltimoAcesso(db::Query& q, bool temDataFim) {
  const Date data = !temDataFim || q.FieldByName("DataFim").IsNull() ? q.FieldByName("Data").AsDate()
                                                                     : q.FieldByName("DataFim").AsDate();
  return {data, q.FieldByName("Fim").AsTime()};
}

// The session row a slip folder's name ends with: digits alone.
std::optional<std::int64_t> NumeroDaPasta(std::string_view nome) {
  std::int64_t numero = 0;
  const char* fim = nome.data() + nome.size();
  if (nome.empty() || nome.front() == '-') return std::nullopt;
  const auto [ponto, erro] = std::from_chars(nome.data(), fim, numero);
  if (erro != std::errc() || ponto != fim) return std::nullopt;
  return numero;
}

bool Expirada(const DateTime& ultimo, const DateTime& agora) {
  return SegundosEntre(ultimo, agora) > kLimiteInatividadeSegundos;
}

// The login of the session row open in `q`.
DateTime Login(db::Query& q) { return {q.FieldByName("Data").AsDate(), q.FieldByName("Inicio").AsTime()}; }

std::string Encerrada(std::string_view motivo, const std::string& urlScript) {
  return "<P><B><FONT SIZE=6 COLOR=RED>" + std::string(motivo) + "</FONT></B></P><P>" +
         LinkScript(urlScript, "Entrar novamente");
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

long long TwMain::DuracaoMaximaSessao() {
  constexpr long long kPadraoHoras = 12;
  long long horas = 0;
  if (!platform::ParseInteger(platform::Setting("TARVEX_DURACAO_SESSAO", ""), horas) || horas < 1 || horas > 24)
    horas = kPadraoHoras;
  return horas * 3600;
}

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
  return AbreComDataFim([&](bool comDataFim) {
    qryLCGI.SetSQL(std::string("select TabTARVEX.Controle as ControleSessao, TabTARVEX.LkUser, TabTARVEX.Inicio, "
                               "TabTARVEX.Fim, ") +
                   (comDataFim ? "TabTARVEX.DataFim, " : "") +
                   "TabTARVEX.Data, TabUser.*\n"
                   "from TabTARVEX \njoin TabUser on TabUser.Controle=TabTARVEX.LkUser \n"
                   "where TabTARVEX.Validador=:pValidador");
    qryLCGI.Param("pValidador", validador);
    AcaoAtual = "Abrindo consulta:\n" + qryLCGI.SQL();
    qryLCGI.Open();
  });
}

bool TwMain::AbreComDataFim(const std::function<void(bool)>& abre) {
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

std::string TwMain::PaginaEntrada(std::string_view aviso) const {
  return std::string(pages::kCabecalhoImpressao) + std::string(pages::kViewportMovel) +
         std::string(pages::kFonteVermelha5) + std::string(aviso) + std::string(pages::kFimFonte) +
         std::string(pages::kP) + std::string(pages::kFonte2) + "Para entrar no módulo TARVEX, digite o endereço " +
         LinkScript(URLScript, pages::EscapaHTML(URLScript)) + std::string(pages::kFimFonte);
}

std::string TwMain::Validar(const std::string& validador) {
  GravaLogExecucao("Validar");
  if (validador.empty()) return PaginaEntrada("Erro de autenticação.");
  if (!Conexao.Connected())
    return std::string(pages::kFonteVermelha3) + "<B>O banco de dados não foi conectado." +
           std::string(pages::kVoltarTentarNovamente);
  std::string resposta;
  try {
    const bool temDataFim = AbreSessao(validador);
    if (qryLCGI.RecordCount() != 1) {
      AnotaTokenRecusado();
      resposta = std::string(pages::kP) + std::string(pages::kFonteVermelha5) + "Erro de autenticação!" +
                 std::string(pages::kFimFonte) + std::string(pages::kP) + LinkScript(URLScript, "Login");
    } else {
      DateTime agora = Relogio();
      if (qryLCGI.FieldByName("Inativo").AsBoolean()) {
        // A user deactivated since the login: the session ends here, and stays ended if the user comes back.
        EncerraSessao(validador);
        resposta = Encerrada(pages::kUsuarioInativo, URLScript);
      } else if (Expirada(UltimoAcesso(qryLCGI, temDataFim), agora)) {
        resposta = Encerrada("O módulo TARVEX foi encerrado por inatividade.", URLScript);
      } else if (SegundosEntre(Login(qryLCGI), agora) > DuracaoMaximaSessao()) {
        resposta = Encerrada("O módulo TARVEX foi encerrado: a sessão passou da duração máxima de " +
                                 std::to_string(DuracaoMaximaSessao() / 3600) + " horas desde a entrada.",
                             URLScript);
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
  std::error_code ignorado;
  for (const std::int64_t sessao : sessoes) std::filesystem::remove_all(PastaBoletosSessao(sessao), ignorado);
}

// A folder of this database's sessions is named by the session row, after the database's name in the
// multi-database mode, where the rows of two databases may share a number.
std::string TwMain::PrefixoPastaSessao() const { return ModoVariosBancos && !NomeBanco.empty() ? NomeBanco + "-" : ""; }

std::filesystem::path TwMain::PastaBoletosSessao(std::int64_t sessao) const {
  return caminhos::PastaBoletos() / (PrefixoPastaSessao() + std::to_string(sessao));
}

// A folder left unchanged for less than the inactivity limit cannot hold the slips of a session ended by
// inactivity (its last request came after its last slip), and the other ends remove their folders: a request
// reads the session rows of the older folders alone.
void TwMain::ApagaBoletosDeSessoesEncerradas() {
  const auto limite = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(kLimiteInatividadeSegundos);
  const std::string prefixo = PrefixoPastaSessao();
  std::vector<std::pair<std::filesystem::path, std::int64_t>> antigas;
  std::error_code erro;
  for (const auto& pasta : std::filesystem::directory_iterator(caminhos::PastaBoletos(), erro)) {
    const std::string nome = pasta.path().filename().string();
    const std::optional<std::int64_t> sessao =
        nome.starts_with(prefixo) ? NumeroDaPasta(std::string_view(nome).substr(prefixo.size())) : std::nullopt;
    if (sessao && pasta.is_directory(erro) && pasta.last_write_time(erro) < limite)
      antigas.emplace_back(pasta.path(), *sessao);
  }
  // A slip newer than the limit was made by a request of a live session, one that read the session row before that
  // request committed: it stays, and so does its folder.
  for (const auto& [pasta, sessao] : antigas) {
    if (!SessaoEncerrada(sessao)) continue;
    for (const auto& boleto : std::filesystem::directory_iterator(pasta, erro))
      if (boleto.last_write_time(erro) < limite) std::filesystem::remove_all(boleto.path(), erro);
    std::filesystem::remove(pasta, erro);  // when nothing newer is in it
  }
}

// The session row `sessao` is gone, has no token (a logout or the browser's next login) or expired.
bool TwMain::SessaoEncerrada(std::int64_t sessao) {
  db::Query q(Conexao, "qrySessaoBoletos");
  const bool temDataFim = AbreComDataFim([&](bool comDataFim) {
    q.SetSQL(std::string("select Validador, Fim, Data") + (comDataFim ? ", DataFim" : "") +
             " from TabTARVEX where Controle=:pControle");
    q.Param("pControle", sessao);
    q.Open();
  });
  return q.IsEmpty() || q.FieldByName("Validador").AsString().empty() ||
         Expirada(UltimoAcesso(q, temDataFim), Relogio());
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
  const LinhaHistorico& linha = *HistoricoPendente;
  // The statement appends to the stored history: another request of the session that writes its line at the same
  // time keeps it. A token held by more than one session row writes nothing.
  const auto acrescenta = [&] {
    qryLog.SetSQL("update TabTARVEX set Historico=" +
                  db::AcrescentaLinha(qryLog.GetDialect(), "TabTARVEX", "Historico", ":pLinha",
                                      Conexao.Tamanhos().Coluna("TabTARVEX", "Historico")) +
                  " where Validador=:pValidador and "
                  "(select count(*) from TabTARVEX sessoes where sessoes.Validador=:pMesmoValidador)=1");
    qryLog.Param("pLinha", linha.texto);
    qryLog.Param("pValidador", linha.validador);
    qryLog.Param("pMesmoValidador", linha.validador);
    qryLog.ExecSQL();
  };
  try {
    if (Conexao.InTransaction())
      acrescenta();  // a busy database ends the request, the work with its line
    else
      Conexao.Dispensavel(acrescenta);
  } catch (const std::exception& erro) {
    if (Conexao.InTransaction() && Conexao.Ocupada()) throw;
    GravaErro(db::TextoParaArquivo(erro) + " (GravaLog)", false, false);
  }
  HistoricoPendente.reset();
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
