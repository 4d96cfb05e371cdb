// Receivables list ("/Contasr"): the open instalments due in a period or with a document number, the settled
// ones with that number, and the alteration of one instalment's origin, value and due date.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/TwMain.h"
#include "db/Dialeto.h"
#include "finance/Financeiro.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

using financeiro::Celula;
using financeiro::LinhaCampo;
using financeiro::Moeda;

constexpr int kMaxDiasSemNivel = 90;  // a due date moves further only for supervisors
const Currency kLimiteEquipe = Currency::FromUnits(100 * 10000);  // the vendor's team moves smaller values only

using pages::Negrito;
std::string Vermelho(const std::string& html) { return std::string(pages::kCorVermelha) + html + "</FONT>"; }

// The fields that bring the listing back.
std::string CamposListagem(const TwMain& m) {
  std::string html;
  for (const char* campo : {"DATAINICIAL", "DATAFINAL", "NUMDOC"})
    html += pages::CampoOculto(campo, m.CamposEnviados.Value(campo));
  return html;
}

// The page of the settled instalments of a document search, carried by both page selectors.
constexpr const char* kPaginaRecebidas = "PAGINAREC";

// --- Search forms ---------------------------------------------------------------------------------------

void FormPesquisa(TwMain& m) {
  auto& p = m.PaginaHTML;
  m.FormPeriodo("", "Contasr", true, "", "", "");
  p.push_back(std::string(pages::kAbreScript) + "function ValidaPNDCR(form){");
  m.JSCampoObrigatorio("NUMDOC", "Informe o nº do documento", true);
  p.push_back("desabilitar(form);return true;}" + std::string(pages::kFechaScript));
  p.push_back(m.AbreFormulario("PNDCR", "/Contasr", "return ValidaPNDCR(this)") + m.CampoValidador +
              std::string(pages::kTabelaJusta) + "<TR>" +
              Celula("Pesquisar nº do documento:") + "<TD>" + financeiro::CampoTexto(m, "NUMDOC", 20, "") +
              "</TD><TD><INPUT TYPE=\"submit\" VALUE=\"Pesquisar\" CLASS=btPadrao></TD></TR></table></FORM>");
}

// --- Open instalments -----------------------------------------------------------------------------------

// What the listing shows: the open instalments due in the posted period, or whose document number ends with
// the posted text (and then the settled ones with it).
struct Pesquisa {
  bool porPeriodo = false;
  Date inicial, final;
  std::string numdoc;  // the ending of the document numbers searched for

  // The listing's condition, its parameters bound on `q`. The document search picks its rows by the
  // index of the numbers first, so the due-date order does not walk the whole table.
  std::string Condicao(db::Query& q) const {
    if (porPeriodo) {
      q.Param("PAR_DATAINI", inicial);
      q.Param("PAR_DATAFIM", final);
      return "TABCR1.VENCIMENTO BETWEEN :PAR_DATAINI AND :PAR_DATAFIM";
    }
    return "TABCR1.CONTROLE IN (SELECT CONTROLE FROM TABCR1 WHERE " +
           db::LikeSemAcentosIndexado(q, "NUMDOC", "PAR_NUMDOC", db::TerminaCom(numdoc)) + ")";
  }
};

constexpr const char* kOrdemContas = "TABCR1.VENCIMENTO DESC, TABCR1.CONTROLE DESC";
constexpr const char* kOrdemContasX = "x.VENCIMENTO DESC, x.CONTROLE DESC";  // over a derived table x

struct Colunas {
  bool parcela = false, multa = false, divida = false, taxa = false, remessa = false, registro = false;
  bool quitar = false, boleto = false, alterar = false;
};

// Values the rows shown on `hoje` (storing their amounts due, and keeping them in `devidos`) and decides the
// optional columns; "Dívida" compares the value with the amount due of today, not with the one stored at the last
// valuation.
Colunas ColunasOpcionais(TwMain& m, db::Query& q, int linhas, Date hoje, std::vector<Currency>& devidos) {
  Colunas c{.quitar = m.TemDireito("CrQuitar"), .boleto = m.TemDireito("CrImpBoleto"), .alterar = m.NivelUsuario > 1};
  q.RecordCount();  // every row read before the amounts due are written back
  q.First();
  for (int linha = 0; !q.Eof() && linha < linhas; q.Next(), ++linha) {
    devidos.push_back(m.ValorAtualizado(q, m.qryTmp3, &m.qryTmp2, hoje, false, false));
    const std::string parcela = q.FieldByName("Parcela").AsString();
    c.parcela = c.parcela || (!parcela.empty() && parcela != "01/01");
    c.multa = c.multa || q.FieldByName("CobRegMulta").AsCurrency() > Currency();
    c.divida = c.divida || q.FieldByName("Valor").AsCurrency() != devidos.back();
    c.taxa = c.taxa || q.FieldByName("Taxa").AsCurrency() > Currency();
    c.remessa = c.remessa || (!q.FieldByName("CobDataRem").IsNull() &&
                              q.FieldByName("CobDataRem").AsString() != q.FieldByName("CobDataReg").AsString());
    c.registro = c.registro || !q.FieldByName("CobDataReg").IsNull();
  }
  q.First();
  return c;
}

std::string Cabecalho(const Colunas& c) {
  std::vector<std::pair<const char*, bool>> titulos = {
      {"Devedor", true},  {"Nº doc", true},          {"Parc", c.parcela},  {"Origem", true},
      {"Vencimento", true}, {"Valor", true},         {"Multa", c.multa},   {"Dívida", c.divida},
      {"Local de pagamento", true}, {"TB", c.taxa},  {"Remessa", c.remessa}, {"Registro", c.registro},
      {"Quitar", c.quitar}, {"Boleto", c.boleto},    {"Alt", c.alterar}};
  std::string html = "<TR>";
  for (const auto& [titulo, mostra] : titulos)
    if (mostra) html += Celula(Negrito(titulo));
  return html + "</TR>";
}

std::string LinhaConta(TwMain& m, const db::Query& q, const Colunas& c, Currency devido, bool vencida) {
  auto texto = [&](const std::string& t) { return Celula(vencida ? Vermelho(pages::TextoCelula(t)) : pages::TextoCelula(t)); };
  auto campo = [&](const char* nome) { return q.FieldByName(nome).AsString(); };
  const std::string chave = pages::CampoOculto("CONTROLECR1", campo("Controle"));
  std::string html = std::string(pages::kLinhaEfeito) + texto(campo("Devedor")) + texto(campo("NumDoc"));
  if (c.parcela) html += texto(campo("Parcela"));
  html += texto(campo("Origem")) + texto(campo("Vencimento")) + texto(Moeda(m, q.FieldByName("Valor").AsCurrency()));
  if (c.multa) html += texto(Moeda(m, q.FieldByName("CobRegMulta").AsCurrency()));
  if (c.divida) html += texto(Moeda(m, devido));
  html += texto(campo("Local"));
  if (c.taxa) html += texto(Moeda(m, q.FieldByName("Taxa").AsCurrency()));
  if (c.remessa) html += texto(campo("CobDataRem"));
  if (c.registro) html += texto(campo("CobDataReg"));
  if (c.quitar)
    html += m.CelulaImagem("QUITAR", "/QuitarCR", "return desabilitar(this)", chave, "/imagens/ok.gif",
                                     "Quitar esta conta");
  if (c.boleto)
    html += q.FieldByName("LkBanco").AsInt64() > 0
                ? m.CelulaImagem("IMPBOLETO", "/Boleto", "", chave, "/imagens/print.gif", "Imprimir boleto", true)
                : "<TD></TD>";
  if (c.alterar)
    html += m.CelulaImagem("ALTERAR", "/Contasr", "return desabilitar(this)",
                                     chave + pages::CampoOculto("ACAO", "ALTERARDADOS") + CamposListagem(m),
                                     "/imagens/edit.jpg", "Alterar dados");
  return html + "</TR>";
}

// The page selector of a long listing; it posts the search again with the page chosen.
void FormPaginas(TwMain& m, const pages::PaginaLida& pagina) {
  m.PaginaHTML.push_back(m.AbreFormulario("GOPAGE", "/Contasr", "") + m.CampoValidador + CamposListagem(m) +
                         pages::CampoOculto(kPaginaRecebidas, m.CamposEnviados.Value(kPaginaRecebidas)));
  m.SeletorPagina(pagina.registros, pagina.numero);
  m.PaginaHTML.push_back("</FONT></FORM>");
}

// The totals of the listing: with interest, the sum of the amounts due today; without, of the values less
// the partial payments.
struct Totais {
  Currency comJuros, semJuros;
};

// The parts of one row's totals, in ten-thousandths: its value less the partial payments, and its amount due.
std::string SQLPartes(db::Query& q, Date hoje) {
  return "CAST(ROUND(COALESCE(TABCR1.Valor, 0) * 10000, 0) AS BIGINT) - "
         "CAST(ROUND(COALESCE(TABCR1.TotalPago, 0) * 10000, 0) AS BIGINT) AS parte_semjuros, " +
         financeiro::SQLValorDevido(q, hoje) + " AS parte_devido";
}

// The count and the totals over the rows x of SQLPartes (summed outside the statement that values them: SQL
// Server sums no expression holding a subquery), as a select list: aggregates, or window aggregates that every
// row of the result carries when `janela`.
std::string SQLTotais(bool janela) {
  const std::string sobre = janela ? " OVER ()" : "";
  return "COUNT(*)" + sobre + " AS registros_, SUM(x.parte_semjuros)" + sobre + " AS semjuros_, SUM(x.parte_devido)" +
         sobre + " AS comjuros_";
}

std::int64_t LeTotais(const db::Query& q, Totais& totais) {
  totais = {Currency::FromUnits(q.FieldByName("comjuros_").AsInt64()),
            Currency::FromUnits(q.FieldByName("semjuros_").AsInt64())};
  return q.FieldByName("registros_").AsInt64();
}

// The open instalments of the search, a page of them valued (which refreshes their stored amounts due);
// the count and the totals of a paged listing are the database's, over every row. The document search
// sorts every match anyway, so its page carries them; the period's page reads its 31 rows from the index.
bool TabelaContas(TwMain& m, const Pesquisa& pesquisa) {
  auto& p = m.PaginaHTML;
  db::Query& q = m.qryTmp;
  const Date hoje = Date::Today();
  const bool totaisNaPagina = !pesquisa.porPeriodo;
  Totais totais;
  const pages::PaginaLida pagina = pages::LePagina(
      q, totaisNaPagina ? kOrdemContasX : kOrdemContas, !m.CamposEnviados.Value("NAOPAGINAR").empty(), m.PaginaAtual(),
      [&](const std::string& sufixo) {
        if (totaisNaPagina) {
          q.SetSQL("SELECT x.*, " + SQLTotais(true) + " FROM (SELECT TABCR1.*,");
          q.AddSQL(SQLPartes(q, hoje));
          q.AddSQL("FROM TABCR1 WHERE " + pesquisa.Condicao(q) + ") x" + sufixo);
        } else {
          q.SetSQL("SELECT TABCR1.* FROM TABCR1");
          q.AddSQL("WHERE " + pesquisa.Condicao(q) + sufixo);
        }
      },
      [&] {
        if (totaisNaPagina && !q.IsEmpty()) return LeTotais(q, totais);
        db::Query soma(m.Conexao, "qryTotaisContas");
        soma.SetSQL("SELECT " + SQLTotais(false) + " FROM (SELECT");
        soma.AddSQL(SQLPartes(soma, hoje));
        soma.AddSQL("FROM TABCR1 WHERE " + pesquisa.Condicao(soma) + ") x");
        soma.Open();
        return LeTotais(soma, totais);
      });
  if (pagina.registros == 0) return false;

  const int linhas = pagina.Paginada() ? pages::kLinhasPorPagina : q.RecordCount();
  std::vector<Currency> devidos;
  devidos.reserve(static_cast<std::size_t>(linhas));
  const Colunas colunas = ColunasOpcionais(m, q, linhas, hoje, devidos);
  if (pagina.Paginada()) FormPaginas(m, pagina);
  p.push_back(std::string(pages::kTabelaDadosFundo));
  p.push_back(Cabecalho(colunas));
  if (!pagina.Paginada()) q.ForwardOnly();  // each row is read once, into its line
  for (int linha = 0; !q.Eof() && linha < linhas; q.Next(), ++linha) {
    const Currency devido = devidos[static_cast<std::size_t>(linha)];
    if (!pagina.Paginada()) {
      totais.comJuros += devido;
      totais.semJuros += q.FieldByName("Valor").AsCurrency() - q.FieldByName("TotalPago").AsCurrency();
    }
    p.push_back(LinhaConta(m, q, colunas, devido, financeiro::Vencida(q.FieldByName("Vencimento").AsDate(), hoje)));
    p.back().shrink_to_fit();  // kept at its size: an unpaged listing holds many
  }
  p.push_back(std::string(pages::kFimTabela));
  const std::string texto = totais.semJuros >= totais.comJuros
                                ? "Total: " + Moeda(m, totais.semJuros)
                                : Negrito("Total com juros: ") + Moeda(m, totais.comJuros) + std::string(pages::kBR) +
                                      "Total sem juros: " + Moeda(m, totais.semJuros);
  p.push_back(std::string(pages::kP) + std::string(pages::kFonte2) + texto + "</FONT></P>");
  return true;
}

// The settled instalments whose document number ends with the search: their count and which optional columns
// any of them fills, from the database over all of them.
struct Recebidas {
  std::int64_t registros = 0;
  bool parcela = false, multa = false, remessa = false, registro = false, status = false;
};

// The settled instalments whose number ends with `numdoc`, picked from the index of the numbers as the open ones
// are; the pattern bound on `q`.
std::string RecebidasDoNumero(db::Query& q, const std::string& numdoc) {
  return "controle in (select controle from tabcr2 where " +
         db::LikeSemAcentosIndexado(q, "NUMDOC", "PAR_NUMDOC", db::TerminaCom(numdoc)) + ")";
}

Recebidas ResumoRecebidas(TwMain& m, const std::string& numdoc) {
  db::Query q(m.Conexao, "qryResumoRecebidas");
  q.SetSQL(
      "select count(*) as registros, "
      "max(case when parcela is not null and parcela<>'' and parcela<>'01/01' then 1 else 0 end) as parcela, "
      "max(case when CobRegMulta>0 then 1 else 0 end) as multa, "
      "max(case when CobDataRem is not null then 1 else 0 end) as remessa, "
      "max(case when CobDataReg is not null then 1 else 0 end) as registro, "
      "max(case when CobStatus>0 then 1 else 0 end) as status from tabcr2 where");
  q.AddSQL(RecebidasDoNumero(q, numdoc));
  q.Open();
  auto sim = [&](const char* coluna) { return q.FieldByName(coluna).AsInt64() > 0; };
  return {q.FieldByName("registros").AsInt64(), sim("parcela"), sim("multa"), sim("remessa"), sim("registro"),
          sim("status")};
}

// The settled instalments with the document number, 30 to a page with a selector of their own.
void TabelaRecebidas(TwMain& m, const Recebidas& r, const std::string& numdoc) {
  const std::int64_t paginas = pages::NumeroPaginas(r.registros);
  const int pagina = static_cast<int>(std::min<std::int64_t>(m.PaginaPedida(kPaginaRecebidas), paginas));
  db::Query q(m.Conexao, "qryContasRecebidas");
  q.SetSQL("select * from tabcr2 where");
  q.AddSQL(RecebidasDoNumero(q, numdoc) +
           db::Pagina(q.GetDialect(), "vencimento desc, controle",
                      std::int64_t{pagina - 1} * pages::kLinhasPorPagina, pages::kLinhasPorPagina));
  q.Open();
  auto& p = m.PaginaHTML;
  p.push_back(std::string(pages::kP) + std::string(pages::kFonte2) +
              "Contas recebidas com este número de documento:</FONT></P>");
  if (paginas > 1) {
    p.push_back(m.AbreFormulario("GOPAGEREC", "/Contasr", "") + m.CampoValidador + CamposListagem(m) +
                pages::CampoOculto("PAGINA", m.CamposEnviados.Value("PAGINA")));
    m.SeletorPagina(r.registros, pagina, kPaginaRecebidas, "GOPAGEREC");
    p.push_back("</FONT></FORM>");
  }
  p.push_back(std::string(pages::kTabelaDadosFundo));
  std::string cabecalho = "<TR>";
  auto titulo = [&](const char* t, bool mostra) { if (mostra) cabecalho += Celula(Negrito(t)); };
  titulo("Nº documento", true), titulo("Nº do pedido", true), titulo("Parcela", r.parcela), titulo("Origem", true);
  titulo("Valor", true), titulo("Vencimento", true), titulo("Pago em", true), titulo("Multa", r.multa);
  titulo("Valor pago", true), titulo("Remessa", r.remessa), titulo("Registro", r.registro), titulo("Status", r.status);
  titulo("Observações", true);
  p.push_back(cabecalho + "</TR>");
  for (q.First(); !q.Eof(); q.Next()) {
    const bool atrasada = q.FieldByName("vencimento").AsDate().AddDays(5) < q.FieldByName("dataquita").AsDate();
    auto texto = [&](const std::string& t) {
      const std::string html = pages::TextoCelula(t);
      return Celula(atrasada ? Vermelho(Negrito(html)) : html);
    };
    auto campo = [&](const char* nome) { return q.FieldByName(nome).AsString(); };
    std::string linha = "<TR>" + texto(campo("numdoc")) + texto(campo("lkest3a"));
    if (r.parcela) linha += texto(campo("parcela"));
    linha += texto(campo("origem")) + texto(Moeda(m, q.FieldByName("valor").AsCurrency())) + texto(campo("vencimento")) +
             texto(campo("dataquita"));
    if (r.multa) linha += texto(Moeda(m, q.FieldByName("CobRegMulta").AsCurrency()));
    linha += texto(Moeda(m, q.FieldByName("totalpago").AsCurrency()));
    if (r.remessa) linha += texto(campo("CobDataRem"));
    if (r.registro) linha += texto(campo("CobDataReg"));
    if (r.status) linha += texto(financeiro::StatusBoleto(q.FieldByName("CobStatus").AsInt64()));
    std::vector<std::string> obs;
    for (auto& l : pages::DivideLinhas(campo("obs")))
      if (!pages::Apara(l).empty()) obs.push_back(l);
    pages::LinhasHTML(obs);
    std::string notas;
    for (const auto& l : obs) notas += l;
    linha += Celula(atrasada ? Vermelho(Negrito(notas)) : notas);
    p.push_back(linha + "</TR>");
  }
  p.push_back(std::string(pages::kFimTabela));
}

void ListaContas(TwMain& m) {
  auto& p = m.PaginaHTML;
  const web::FieldList& campos = m.CamposEnviados;
  const std::string inicial = campos.Value("DATAINICIAL"), final = campos.Value("DATAFINAL");
  const std::string numdoc = pages::Apara(campos.Value("NUMDOC"));
  Pesquisa pesquisa;
  pesquisa.porPeriodo = !inicial.empty() && !final.empty();
  pesquisa.numdoc = numdoc;
  if (!pesquisa.porPeriodo && numdoc.empty()) return FormPesquisa(m);
  if (pesquisa.porPeriodo) {
    pesquisa.inicial = pages::LeData(inicial);
    pesquisa.final = pages::LeData(final);
  }
  const bool comContas = TabelaContas(m, pesquisa);
  const Recebidas recebidas = pesquisa.porPeriodo ? Recebidas{} : ResumoRecebidas(m, numdoc);
  if (!comContas)
    p.push_back(std::string(pages::kP) + std::string(pages::kFonteVermelha2) +
                Negrito(!pesquisa.porPeriodo ? std::string("Nº de documento não localizado em contas a receber") +
                                                   (recebidas.registros == 0 ? " e contas recebidas." : "")
                                             : "Não existem contas a receber com vencimento neste período.") +
                "</FONT></P>");
  if (recebidas.registros > 0) TabelaRecebidas(m, recebidas, numdoc);
  m.BotoesVoltarMenu();
}

// --- Alteration -----------------------------------------------------------------------------------------

// The instalment into qryTmp; false when the key is not an open one.
void FormAlteracao(TwMain& m, const db::Query& conta) {
  auto& p = m.PaginaHTML;
  m.JSMascaraData(true, 1, "1995");
  p.push_back(m.AbreFormulario("ALTLCCR1", "/Contasr", "return desabilitar(this)"));
  m.RepassaCampos("VENCIMENTO", "ORIGEM");
  p.push_back(std::string(pages::kTabelaJusta));
  const std::string origem = conta.FieldByName("Origem").AsString();
  const std::string valor = pages::FormataNumero(conta.FieldByName("Valor").AsCurrency(), 2);
  if (m.NivelUsuario < 2) {
    p.push_back(pages::CampoOculto("ORIGEM", origem) + pages::CampoOculto("VALOR", valor));
  } else {
    p.push_back(LinhaCampo("Origem", financeiro::CampoTexto(m, "ORIGEM", 30, origem)));
    p.push_back(LinhaCampo("Valor", financeiro::CampoTexto(m, "VALOR", 20, valor,
                                                           " onKeyPress=\"return SomenteNumeros(event,1)\"")));
  }
  p.push_back(LinhaCampo("Vencimento", financeiro::CampoTexto(m, "VENCIMENTO", 10,
                                                              conta.FieldByName("Vencimento").AsString(),
                                                              " id=date onkeyUp=\"addDashes(0,event)\"")));
  p.push_back("</table>" + std::string(pages::kBotaoGravar) + "</FORM>");
  m.BotoesVoltarMenu();
}

// The refusal of a due date moved by `dias`; empty when allowed.
std::string RecusaPrazo(const TwMain& m, long dias, Currency valor) {
  if (dias <= kMaxDiasSemNivel || m.NivelUsuario > 1 || (m.EquipeFabricante && valor < kLimiteEquipe)) return {};
  return std::string(pages::kNivelNaoPermite) +
         "alterar a data de vencimento com uma diferença superior a 90 dias.";
}

// The due date and the notes come from the stored row; below level 2 so do the origin and the value.
void GravaAlteracao(TwMain& m, const db::Query& conta) {
  const web::FieldList& campos = m.CamposEnviados;
  const bool supervisor = m.NivelUsuario > 1;
  const std::optional<Currency> valor =
      supervisor ? web::LeMoeda(campos, "VALOR", m.Decimais) : conta.FieldByName("Valor").AsCurrency();
  const std::optional<Date> vencimento = web::LeData(campos, "VENCIMENTO");
  if (!valor || *valor <= Currency()) return m.RecusaAlerta("Valor inválido!");
  if (!vencimento) return m.RecusaAlerta("Data de vencimento inválida.");
  const Date original = conta.FieldByName("Vencimento").AsDate();
  const long dias = std::labs(static_cast<long>((vencimento->ToSysDays() - original.ToSysDays()).count()));
  if (const std::string recusa = RecusaPrazo(m, dias, *valor); !recusa.empty()) return m.RecusaAlerta(recusa);
  if (dias > kMaxDiasSemNivel)
    m.MensagemAlerta = "ATENÇÃO: Você alterou a data de vencimento com uma diferença de " + std::to_string(dias) + " dias!";

  const std::int64_t chave = conta.FieldByName("Controle").AsInt64();
  db::Query& q = m.qryTmp2;
  q.SetSQL("select sum(valor) from tabcr3 where lkcr=:pChave");
  q.Param("pChave", chave);
  q.Open();
  const Currency parcial = q.IsEmpty() ? Currency() : q.Fields(0).AsCurrency();
  q.Close();
  q.SetSQL(std::string("UPDATE TABCR1 SET origem=:pOrigem, vencimento=:pVenc, valor=:pValor, divida=:pDivida") +
           (dias >= 1 ? ", obs=:pOBS " : " ") + "WHERE CONTROLE=:pChave");
  q.Param("pOrigem", pages::Apara(supervisor ? campos.Value("ORIGEM") : conta.FieldByName("Origem").AsString()));
  q.Param("pVenc", *vencimento);
  q.Param("pValor", *valor);
  q.Param("pDivida", *valor - parcial);
  if (dias >= 1) {
    const std::string obs = pages::Apara(conta.FieldByName("Obs").AsString());
    q.Param("pOBS", (obs.empty() ? "" : obs + "\r\r") + m.Relogio().ToBrazilian() + " - " + m.NomeUsuario +
                        ": Alterada a data de vencimento. Vencimento original: " + original.ToBrazilian());
  }
  q.Param("pChave", chave);
  q.ExecSQL();
  if (q.RowsAffected() != 1) return;

  auto& p = m.PaginaHTML;
  p.push_back(std::string(pages::kP) + std::string(pages::kFonte3) + "<B>Os dados foram gravados.</B></FONT></P>");
  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  const std::string cliente = campos.Value("CONTROLECLIENTE");
  p.push_back(cliente.empty()
                  ? m.FormBotao({.nome = "VOLTAR", .acao = "/Contasr", .ocultos = CamposListagem(m), .legenda = "Voltar"})
                  : m.FormBotao({.nome = "VOLTAR",
                                 .acao = "/ExtratoDetalhadoCRV",
                                 .ocultos = pages::CampoOculto("CONTROLECLIENTE", cliente) +
                                            pages::CampoOculto("ORIGEM", "ALT"),
                                 .legenda = "Voltar"}));
  m.BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
}

void Alteracao(TwMain& m) {
  db::Query conta(m.Conexao, "qryParcela");
  if (!financeiro::AbreParcela(conta, m.CamposEnviados.Value("CONTROLECR1"))) {
    m.PaginaHTML.push_back(std::string(pages::kFonteVermelha3) + "Registro não encontrado!</FONT>");
    return;
  }
  if (!conta.FieldByName("CobDataRem").IsNull())
    return m.RecusaNaPagina("Não é possível alterar a data de vencimento porque foi gerado boleto com cobrança registrada.");
  if (m.CamposEnviados.Value("VENCIMENTO").empty()) return FormAlteracao(m, conta);
  GravaAlteracao(m, conta);
}

}  // namespace

void TwMain::wMainactContasRAction() {
  const bool alteracao = CamposEnviados.Value("ACAO") == "ALTERARDADOS";
  MontaCabecalho(alteracao ? "Contas a receber - Alterar dados" : "Contas a receber", true, true);
  if (alteracao)
    Alteracao(*this);
  else
    ListaContas(*this);
  EnviaPagina();
}

}  // namespace tarvex
