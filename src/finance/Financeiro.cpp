// Page and input routines shared by the finance pages.
#include "finance/Financeiro.h"

#include <stdexcept>

#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/RotinasBanco.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "web/Campos.h"

namespace tarvex::financeiro {


// Returns false without running a query when the key can't be read. Otherwise it opens the
// instalment, leaves the query on it and reports whether a row was found.
bool AbreParcela(db::Query& parcela, const std::string& chave) {
  const web::Lido<std::int64_t> controle = web::LeChave(chave);
  if (!controle) return false;
  parcela.SetSQL("select * from tabcr1 where controle=:pChave");
  parcela.Param("pChave", *controle);
  parcela.Open();
  return !parcela.IsEmpty();
}

std::string LinhaCampo(const std::string& rotulo, const std::string& controle) {
  // controle is inserted as raw HTML, while LinhaTexto passes its text through TextoCelula.
  return "<TR>" + Celula(rotulo) + "<TD>" + controle + "</TD></TR>";
}

std::string LinhaTexto(const std::string& rotulo, const std::string& texto) {
  return "<TR>" + Celula(rotulo) + Celula(pages::TextoCelula(texto)) + "</TR>";
}

std::string CampoTexto(const TwMain& m, const std::string& nome, int tamanho, const std::string& valor,
                       const std::string& extra) {
  // SIZE and MAXLENGTH both take tamanho. The value is attribute-escaped, while extra is appended
  // verbatim before the closing bracket.
  return m.InputTexto + "NAME=\"" + nome + "\" SIZE=\"" + std::to_string(tamanho) + "\" MAXLENGTH=\"" +
         std::to_string(tamanho) + "\" VALUE=\"" + pages::EscapaAtributo(valor) + "\"" + extra + ">";
}

std::string CampoObs(const std::string& valor) {
  return "<TEXTAREA NAME=\"OBS\" ROWS=\"4\" COLS=\"50\">" + pages::EscapaHTML(valor) + "</TEXTAREA>";
}

std::string Moeda(const TwMain& m, Currency valor) { return pages::FormataMoeda(valor, m.Decimais); }

std::optional<std::int64_t> CaixaPostado(TwMain& m, const std::string& texto, bool somenteAtivos) {
  // With somenteAtivos false the condition is empty, so inactive records are accepted too.
  const std::string_view condicao = somenteAtivos ? "inativo=0 or inativo is null" : "";
  return pages::LeRegistro(m.Conexao, texto, "tabcx3", condicao).SeAusente(0);
}

std::optional<std::int64_t> ContaCreditoPostada(TwMain& m, const std::string& texto) {
  // Only records with operacao 'C' are accepted.
  return pages::LeRegistro(m.Conexao, texto, "tabcx2", "operacao='C'").SeAusente(0);
}

// Gives one day of grace, or more when the due date falls on a weekend. For a Saturday due date
// (grace 2), Monday gives Saturday < Saturday, so it is not yet overdue; on Tuesday it is.
bool Vencida(Date vencimento, Date hoje) {
  int carencia = 1;
  if (vencimento.DayOfWeek() == 1) carencia = 3;  // Sunday
  if (vencimento.DayOfWeek() == 7) carencia = 2;  // Saturday
  return vencimento < hoje.AddDays(-carencia);
}

std::string StatusBoleto(std::int64_t codigo) {
  struct Faixa {
    std::int64_t de, ate;
    const char* texto;
  };
  static constexpr Faixa kFaixas[] = {
      {1, 1, "Baixar"},           {40, 40, "Registrado"},
      {45, 45, "Registro recusado"}, {131, 131, "Registro recusado"},
      {47, 53, "Liquidado"},      {54, 54, "Baixa rejeitada"},
      {55, 55, "Baixa solicitada"}, {56, 68, "Baixado"},
      {174, 174, "Baixado"},      {73, 73, "Título já baixado"},
      {105, 105, "Protestado"},   {116, 117, "Protestado"},
      {106, 108, "Protesto com problema"}, {118, 118, "Protesto com problema"},
      {132, 132, "Registrado Aguardando Avaliação"}, {139, 139, "Manutenção de título vencido"},
      {142, 142, "Outras Ocorrencias"}, {145, 167, "Tarifa"},
      {170, 170, "Confirmação de entrada cobrança simples"},
  };
  // Code 0 yields an empty string, with no number.
  if (codigo == 0) return {};
  std::string texto;
  // The ranges don't overlap, so at most one matches. For example, 50 gives "Liquidado (50)",
  // while an unmatched code such as 99 keeps the empty text and returns " (99)".
  for (const Faixa& f : kFaixas)
    if (codigo >= f.de && codigo <= f.ate) texto = f.texto;
  return texto + " (" + std::to_string(codigo) + ")";
}

}  // namespace tarvex::financeiro
