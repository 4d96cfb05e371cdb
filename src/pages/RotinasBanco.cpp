// Database helper routines: next record code, row count, SET-list fields bound from the request, one
// column of one row, the stored texts and the official city code.
#include "pages/RotinasBanco.h"

#include <charconv>
#include <set>
#include <stdexcept>

#include "core/TwMain.h"
#include "core/ZUNINI.h"
#include "db/Dialeto.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "platform/Text.h"

namespace tarvex {
namespace pages {
namespace {

constexpr int kDigitosCodigo = 6;

// A decimal integer of the request ("-12"), nothing around it.
bool LeInteiroSQL(std::string_view texto, std::int64_t& valor) {
  auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  return !texto.empty() && erro == std::errc() && fim == texto.data() + texto.size();
}

// A decimal number as SQL writes it ("12.5"), nothing around it.
bool LeDecimalSQL(std::string_view texto, double& valor) {
  if (texto.find_first_not_of("+-.0123456789") != std::string_view::npos) return false;
  auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor, std::chars_format::fixed);
  return !texto.empty() && erro == std::errc() && fim == texto.data() + texto.size();
}

// The value of a SET-list field: kind "S" the text, kind "B" 1 for "ON" (any case), any other value a
// number, which is refused when it is not one.
db::Value ValorCampo(const std::string& valor, const std::string& tipo) {
  if (tipo == "S") return valor;
  if (tipo == "B" && platform::UpperCase(valor) == "ON") return std::int64_t{1};
  std::int64_t inteiro = 0;
  if (LeInteiroSQL(valor, inteiro)) return inteiro;
  double decimal = 0;
  if (LeDecimalSQL(valor, decimal)) return decimal;
  throw std::invalid_argument("'" + valor + "' is not a valid integer value");
}

// A record key as sent: an integer when it is one, the text otherwise.
db::Value ValorChave(std::string_view controle) {
  std::int64_t inteiro = 0;
  if (LeInteiroSQL(controle, inteiro)) return inteiro;
  return std::string(controle);
}

}  // namespace

web::Lido<std::int64_t> LeRegistro(db::Conexao& conexao, std::string_view texto, std::string_view tabela,
                                   std::string_view condicao) {
  VerificaNomeSQL(tabela);
  const web::Lido<std::int64_t> inteiro = web::LeInteiro(texto);
  if (inteiro.Ausente() || (inteiro && *inteiro == 0)) return {};
  const web::Lido<std::int64_t> chave = web::LeChave(texto);
  if (!chave) return web::Lido<std::int64_t>::Malformado();
  db::Query consulta(conexao, "qryRegistro");
  consulta.SetSQL("select controle from " + std::string(tabela) + " where controle=:pControle" +
                  (condicao.empty() ? std::string() : " and (" + std::string(condicao) + ")"));
  consulta.Param("pControle", *chave);
  consulta.Open();
  if (consulta.IsEmpty()) return web::Lido<std::int64_t>::Malformado();
  return chave;
}

web::Lido<std::int64_t> LeRegistro(db::Conexao& conexao, const web::FieldList& campos, std::string_view campo,
                                   std::string_view tabela, std::string_view condicao) {
  return LeRegistro(conexao, campos.Value(campo), tabela, condicao);
}

std::optional<std::int64_t> LeRegistro(db::Conexao& conexao, const web::FieldList& campos, const CampoRegistro& campo) {
  const web::Lido<std::int64_t> chave = LeRegistro(conexao, campos, campo.nome, campo.tabela, campo.condicao);
  if (chave.Invalido()) throw web::ValorRecusado(campo.rotulo);
  return chave;
}

std::int64_t ExigeRegistro(db::Conexao& conexao, const web::FieldList& campos, const CampoRegistro& campo) {
  const std::optional<std::int64_t> chave = LeRegistro(conexao, campos, campo);
  if (!chave) throw web::ValorRecusado(campo.rotulo);
  return *chave;
}

void VerificaNomeSQL(std::string_view nome) {
  if (!db::IsPlainIdentifier(nome)) throw std::invalid_argument("Nome de tabela ou coluna inválido: '" + std::string(nome) + "'");
}

namespace {

// The first code in descending text order that is a number fitting an int, or 0 without one: the highest of the
// numeric codes as the column orders them.
int MaiorCodigoNumerico(db::Query& consulta, const std::string& tabela) {
  consulta.SetSQL("select max(codigo) from " + tabela + " where " + db::EhInteiroDecimal(consulta.GetDialect(), "codigo"));
  consulta.Open();
  int codigo = 0;
  return TextoParaInteiro(consulta.Fields(0).AsString(), codigo) ? codigo : 0;
}

}  // namespace

// A following number whose code is taken (text order is not numeric order: "9" sorts above "000010") is looked
// up in the table.
std::string ProximoCodigo(db::Query& consulta, std::string_view tabela) {
  VerificaNomeSQL(tabela);
  const std::string nome(tabela);
  try {
    const int inicio = MaiorCodigoNumerico(consulta, nome);
    consulta.Close();
    consulta.SetSQL("select count(*) from " + nome + " where codigo=:pCodigo");
    for (std::int64_t numero = std::int64_t{inicio} + 1;; ++numero) {
      const std::string codigo = PreencheZeros(numero, kDigitosCodigo);
      consulta.Param("pCodigo", codigo);
      consulta.Open();
      const bool usado = consulta.Fields(0).AsInt64() > 0;
      consulta.Close();
      if (!usado) return codigo;
    }
  } catch (const std::exception&) {
    consulta.Close();
    return PreencheZeros(db::UltimoNumero(consulta, nome, "controle") + 1, kDigitosCodigo);
  }
}

int ContaRegistros(std::string_view tabela, db::Query& consulta) {
  VerificaNomeSQL(tabela);
  consulta.SetSQL("select count(*) from " + std::string(tabela));
  consulta.Open();
  int registros = consulta.Fields(0).AsInteger();
  consulta.SetSQL("");
  return registros;
}

std::string PegaCampo(db::Conexao& conexao, std::string_view controle, std::string_view tabela,
                      std::string_view coluna) {
  VerificaNomeSQL(tabela);
  VerificaNomeSQL(coluna);
  db::Query consulta(conexao, "qryPegaCampo");
  consulta.SetSQL("select " + std::string(coluna) + " from " + std::string(tabela) + " where Controle=:pControle");
  consulta.Param("pControle", ValorChave(controle));
  consulta.Open();
  return consulta.Eof() ? std::string() : consulta.Fields(0).AsString();
}

std::string LeTextoArquivo(db::Conexao& conexao, std::string_view ident) {
  db::Query consulta(conexao, "qryTextoArquivo");
  consulta.SetSQL("select texto from tabarquivos where upper(ident)=:pIdent");
  consulta.Param("pIdent", platform::UpperCase(ident));
  consulta.Open();
  return consulta.Eof() ? std::string() : Apara(consulta.Fields(0).AsString());
}

}  // namespace pages

// Binds the value instead of writing it into the SQL text.
void TwMain::AdicionaCampoSQL(const std::string& campoForm, const std::string& coluna, const std::string& tipoCampo,
                              db::Query& consulta) {
  pages::VerificaNomeSQL(coluna);
  std::string valor = CamposEnviados.Value(campoForm);
  if (tipoCampo == "S") valor = pages::Apara(valor);
  if (valor.empty()) return;
  std::string parametro = "pCampo" + coluna;
  db::Value valorCampo;
  try {
    valorCampo = pages::ValorCampo(valor, tipoCampo);
  } catch (const std::invalid_argument&) {
    throw web::ValorRecusado(campoForm);
  }
  consulta.AddSQL(coluna + "=:" + parametro + ",");
  consulta.Param(parametro, std::move(valorCampo));
}

std::string TwMain::PesquisaCidadeIBGE(const std::string& cidade, const std::string& uf) {
  try {
    std::string nomeCidade = pages::Apara(cidade);
    db::Query consulta(Conexao, "qryIBGE");
    consulta.SetSQL(
        "select CODIGO from TabIBGE where (MUNICIPIO=:pCidade collate LATIN1_GENERAL_CI_AI) and "
        "(UNIDADE_FE=:pEstado collate LATIN1_GENERAL_CI_AI)");
    consulta.Param("pCidade", nomeCidade);
    consulta.Param("pEstado", pages::NomeEstado(platform::UpperCase(pages::Apara(uf))));
    consulta.Open();
    if (consulta.Eof()) return {};
    std::string codigo = pages::Apara(consulta.Fields(0).AsString());
    int cidades = consulta.RecordCount();
    if (cidades == 1) return codigo;
    ErroInicializacao = "Foram encontradas " + std::to_string(cidades) + " cidades com o nome \"" + nomeCidade + "\".";
    return {};
  } catch (const std::exception& erro) {
    try {
      GravaErroTexto(std::string(pages::kErro) + " na função PesquisaCidadeIBGE: " + pages::Apara(erro.what()));
    } catch (const std::exception&) {
      // The answer "ERRO" still tells the caller.
    }
    return std::string(pages::kErro);
  }
}

}  // namespace tarvex
