// Product edit ("/AlteraDadosProd") and new product ("/IncluirProduto"): their shared form rows, the reading of
// the posted numbers and prices, the proposed code and the opening-stock entry of a series of new products.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>

#include "core/TwMain.h"
#include "db/Dialeto.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Formularios.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "pages/RotinasBanco.h"
#include "pages/Validacao.h"
#include "stock/Produtos.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

using pages::CampoOculto;

constexpr std::string_view kFaltamParametros =
    "ERRO, o sistema não recebeu os parâmetros necessários para executar esta operação.\\n"
    "Dica: Não utilize a barra de endereços do navegador com o objetivo de entrar em alguma tela do sistema.";

// --- Posted values -----------------------------------------------------------------------------------------

// The numbers of a product form; negative values are kept as 0.
struct Numeros {
  double pesoBruto = 0, estMinimo = 0, quantidade = 0;
  Currency custo, venda;
  // Profit over cost in percent, only when both prices are above 0.
  std::optional<double> Lucro() const {
    if (custo <= Currency() || venda <= Currency()) return std::nullopt;
    return (venda - custo).ToDouble() * 100 / custo.ToDouble();
  }
};

// The number fields of the product forms; a negative value is kept as 0.
constexpr web::CampoQuantidade kPesoBruto{"PESOBRUTO", "Peso bruto", -web::kMaiorQuantidade, web::kMaiorQuantidade,
                                          "Peso bruto inválido!"};
constexpr web::CampoQuantidade kEstMinimo{"ESTMINIMO", "Estoque mínimo", -web::kMaiorQuantidade,
                                          web::kMaiorQuantidade, "Estoque mínimo inválido!"};
constexpr web::CampoQuantidade kQuantidade{"QUANTIDADE", "Quantidade atual", -web::kMaiorQuantidade,
                                           web::kMaiorQuantidade, "Quantidade inválida!"};
constexpr web::CampoMoeda kCusto{"PRECOCUSTO", "Preço de custo", -web::kMaiorMoeda, web::kMaiorMoeda,
                                 "Preço de custo inválido!"};
constexpr web::CampoMoeda kVenda{"PRECOVENDA", "Preço de venda", -web::kMaiorMoeda, web::kMaiorMoeda,
                                 "Preço de venda inválido!"};

double NaoNegativo(double valor) { return std::max(valor, 0.0); }
Currency NaoNegativo(Currency valor) { return std::max(valor, Currency()); }

Numeros LeNumerosLimitados(const TwMain& m, bool comQuantidade) {
  const web::FieldList& campos = m.CamposEnviados;
  Numeros n;
  n.pesoBruto = NaoNegativo(web::LeNumero(campos, kPesoBruto).value_or(0));
  n.estMinimo = NaoNegativo(web::LeNumero(campos, kEstMinimo).value_or(0));
  n.custo = NaoNegativo(web::LeNumero(campos, kCusto, m.Decimais).value_or(Currency()));
  n.venda = NaoNegativo(web::LeNumero(campos, kVenda, m.Decimais).value_or(Currency()));
  if (comQuantidade) n.quantidade = NaoNegativo(web::LeNumero(campos, kQuantidade).value_or(0));
  return n;
}

// The posted numbers, or nothing with the refusal set when one is not a number within its bounds or the cost is
// above the price.
std::optional<Numeros> LeNumeros(TwMain& m, bool comQuantidade) {
  Numeros n;
  try {
    n = LeNumerosLimitados(m, comQuantidade);
  } catch (const web::ValorRecusado& recusa) {
    m.RecusaAlerta(recusa.what());
    return std::nullopt;
  }
  if (n.custo > Currency() && n.venda > Currency() && n.custo > n.venda) {
    m.RecusaAlerta("O preço de custo não pode ser superior ao preço de venda!");
    return std::nullopt;
  }
  return n;
}

// A posted sector or supplier: empty when none was chosen, else the key of a row of `tabela`.
struct Relacao {
  bool dada = false;
  std::int64_t chave = 0;
};

std::optional<Relacao> LeRelacao(TwMain& m, const char* campo, std::string_view tabela) {
  const std::string texto = m.CamposEnviados.Value(campo);
  if (texto.empty()) return Relacao{};
  db::Query q(m.Conexao, "qryRelacao");
  q.SetSQL("select controle from " + std::string(tabela) + " where controle=:pChave");
  q.Param("pChave", db::ChaveInteira(web::LeInteiro(texto)));
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  return Relacao{true, q.Fields(0).AsInt64()};
}

// Everything a save writes besides the keys of its statement; nothing, with the refusal set, when a value is
// refused.
struct Produto {
  Numeros numeros;
  Relacao setor, fornecedor;
};

std::optional<Produto> LeProduto(TwMain& m, bool novo) {
  auto numeros = LeNumeros(m, novo);
  if (!numeros) return std::nullopt;
  auto setor = LeRelacao(m, "SETOR", "tabest8"), fornecedor = LeRelacao(m, "FORNEC", "tabfor");
  if (!setor || !fornecedor) {
    m.RecusaAlerta(kFaltamParametros);
    return std::nullopt;
  }
  return Produto{*numeros, *setor, *fornecedor};
}

// The texts, sector, supplier and the numbers but the sale price and the stock, as "coluna=:p," pairs.
// Binds the columns the edit and the new product both write.
void ParametrosComuns(TwMain& m, db::Query& q, const Produto& p) {
  auto texto = [&](const char* campo) { return pages::Apara(m.CamposEnviados.Value(campo)); };
  q.Param("pCodigo", texto("Codigo"));
  q.Param("pCodInterno", texto("CODINTERNO"));
  q.Param("pProduto", texto("Produto"));
  q.Param("pFabricante", texto("FABRICANTE"));
  q.Param("pUnidade", texto("UNIDADE"));
  q.Param("pOBS", texto("OBS"));
  q.Param("pCusto", p.numeros.custo);
  q.Param("pEstMinimo", p.numeros.estMinimo);
  q.Param("pPesoBruto", p.numeros.pesoBruto);
  q.Param("pHoje", Date::Today());
}

void AdicionaColunas(TwMain& m, db::Query& q, const Produto& p) {
  q.AddSQL("Codigo=:pCodigo, CodInterno=:pCodInterno, Produto=:pProduto, Fabricante=:pFabricante,");
  q.AddSQL("Unidade=:pUnidade, OBS=:pOBS, PrecoCusto=:pCusto, EstMinimo=:pEstMinimo, PesoBruto=:pPesoBruto,");
  q.AddSQL("UltReaj=:pHoje");
  ParametrosComuns(m, q, p);
  if (p.setor.dada) {
    q.AddSQL(", LkSetor=:pSetor");
    q.Param("pSetor", p.setor.chave);
  }
  if (p.fornecedor.dada) {
    q.AddSQL(", LkFornec=:pFornec");
    q.Param("pFornec", p.fornecedor.chave);
  }
  if (auto lucro = p.numeros.Lucro()) {
    q.AddSQL(", Lucro=:pLucro");
    q.Param("pLucro", *lucro);
  }
}

// --- Form --------------------------------------------------------------------------------------------------

// The values a product form shows, as text.
struct Valores {
  std::string codigo, produto, setor, fornecedor, unidade, custo, venda, estMinimo, fabricante, codInterno,
      pesoBruto, obs;
};

struct Entrada {
  const char* rotulo;
  const char* nome;
  int tamanho, maximo;
  const std::string& valor;
  bool numero = false;
};

// A label and a text input; `atributos` go into the input, `depois` (HTML) follows it.
void LinhaEntrada(TwMain& m, const Entrada& e, const std::string& atributos = {}, const std::string& depois = {}) {
  m.PaginaHTML.push_back(pages::LinhaRotulo(
      e.rotulo, m.InputTexto + "NAME=\"" + e.nome + "\" SIZE=\"" + std::to_string(e.tamanho) + "\"" +
                    (e.maximo > 0 ? " MAXLENGTH=\"" + std::to_string(e.maximo) + "\"" : "") +
                    (e.numero ? " onKeyPress=\"return SomenteNumeros(event,1)\"" : "") + " VALUE=\"" +
                    pages::EscapaAtributo(e.valor) + "\"" + atributos + ">" + depois));
}

// The script Validar(form) of both forms: a code and a description are required.
void ScriptValidar(TwMain& m) {
  auto& p = m.PaginaHTML;
  p.insert(p.end(), {std::string(pages::kAbreScript), "function Validar(form)", "{"});
  m.JSCampoObrigatorio("Codigo", "Informe o código.", true);
  m.JSCampoObrigatorio("Produto", "Informe a descrição do produto.", false);
  p.insert(p.end(), {"else", "{", "desabilitar(form);", "return true;", "}", "}", std::string(pages::kFechaScript)});
}

// The rows of both forms; `quantidade` (new product only) adds the opening stock after the sale price, and
// `extraCodigo` goes into the code's input.
void LinhasFormulario(TwMain& m, const Valores& v, const std::string* quantidade, const std::string& extraCodigo) {
  auto& p = m.PaginaHTML;
  p.push_back(std::string(pages::kTabelaJusta));
  LinhaEntrada(m, {"Código", "Codigo", 12, 20, v.codigo}, extraCodigo);
  LinhaEntrada(m, {"Produto", "Produto", 50, 50, v.produto});
  p.push_back(pages::LinhaRotulo(
      "Setor", m.MontaSelect("select controle, setor from tabest8 order by setor", "Controle", "Setor", "SETOR",
                             v.setor.empty() ? "*" : v.setor, false, false)));
  p.push_back(pages::LinhaRotulo(
      "Fornecedor", m.MontaSelect("select controle, empresa from tabfor order by empresa", "Controle", "Empresa",
                                  "FORNEC", v.fornecedor.empty() ? "*" : v.fornecedor, false, false)));
  LinhaEntrada(m, {"Unidade", "UNIDADE", 2, 20, v.unidade});
  LinhaEntrada(m, {"Preço de custo", "PRECOCUSTO", 10, 10, v.custo, true});
  LinhaEntrada(m, {"Preço de venda", "PRECOVENDA", 10, 10, v.venda, true});
  if (quantidade)
    LinhaEntrada(m, {"Quantidade atual", "QUANTIDADE", 10, 10, *quantidade, true},
                 "", m.NavegadorMovel ? "" : " em estoque");
  LinhaEntrada(m, {"Estoque mínimo", "ESTMINIMO", 10, 10, v.estMinimo, true});
  LinhaEntrada(m, {"Fabricante", "FABRICANTE", 20, 20, v.fabricante});
  LinhaEntrada(m, {"Código interno", "CODINTERNO", 20, 20, v.codInterno});
  LinhaEntrada(m, {"Peso bruto", "PESOBRUTO", 10, 0, v.pesoBruto, true});
  p.push_back(pages::LinhaRotulo("Observações", "<TEXTAREA NAME=\"OBS\" ROWS=\"10\" COLS=\"80\">" +
                                                    pages::EscapaHTML(v.obs) + "</TEXTAREA>"));
  p.push_back(std::string(pages::kFimTabela));
  p.push_back(std::string(pages::kTabelaJusta) + "<TR><TD>" + std::string(pages::kBotaoGravar) + "</FORM></TD>");
  m.BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
}

// --- Edit --------------------------------------------------------------------------------------------------

std::string TextoChave(const db::Field& campo) { return campo.IsNull() ? "" : campo.AsString(); }

void FormularioAlteracao(TwMain& m) {
  db::Query& q = m.qryTmp;
  q.SetSQL("select tabest1.* from tabest1 where tabest1.controle=:pControle");
  q.Param("pControle", db::ChaveInteira(web::LeChave(m.CamposEnviados, "CONTROLE")));
  q.Open();
  if (q.IsEmpty()) {
    m.PaginaHTML.push_back(std::string(pages::kFonteVermelha5) + "ERRO: O cadastro do produto não foi localizado." +
                           std::string(pages::kVoltar));
    return;
  }
  auto texto = [&](const char* coluna) { return q.FieldByName(coluna).AsString(); };
  const Valores v{texto("Codigo"),
                  texto("Produto"),
                  TextoChave(q.FieldByName("LkSetor")),
                  TextoChave(q.FieldByName("LkFornec")),
                  texto("Unidade"),
                  produtos::NumeroSimples(q.FieldByName("PrecoCusto").AsCurrency()),
                  m.CamposEnviados.Value("PRECOVENDA_ANTERIOR"),
                  texto("EstMinimo"),
                  texto("Fabricante"),
                  texto("CodInterno"),
                  texto("PesoBruto"),
                  texto("OBS")};
  ScriptValidar(m);
  m.PaginaHTML.push_back(m.AbreFormulario("ALTERAPROD", "/AlteraDadosProd", "return Validar(this)") +
                         m.CampoValidador + CampoOculto("ACAO", "GRAVAR") + CampoOculto("CONTROLE", texto("Controle")) +
                         CampoOculto("PRECOVENDA_ANTERIOR", m.CamposEnviados.Value("PRECOVENDA_ANTERIOR")));
  LinhasFormulario(m, v, nullptr, "");
}

// The posted sale price differs from the one the card showed (a price that is no number counts as changed).
bool PrecoAlterado(const TwMain& m, Currency venda) {
  const web::Lido<Currency> anterior = web::LeMoeda(m.CamposEnviados.Value("PRECOVENDA_ANTERIOR"), m.Decimais);
  return !anterior || *anterior != venda;
}

void BotoesAposAlteracao(TwMain& m, const std::string& controle) {
  auto& p = m.PaginaHTML;
  p.push_back(std::string(pages::kP) + std::string(pages::kTabelaJusta) + "<TR>");
  p.push_back(m.FormBotao({.nome = "DADOSPROD",
                           .acao = "/PesquisarProduto",
                           .ocultos = CampoOculto("CONTROLE", controle) + CampoOculto("ORIGEM", "ALTEROU"),
                           .legenda = "Ver cadastro"}));
  p.push_back(m.FormBotao({.nome = "PESQPROD", .acao = "/PesquisarProduto", .ocultos = "", .legenda = "Pesquisar produto"}));
  m.BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
}

// Saves the edit; false when it was refused (the alert is set and nothing is written).
bool GravaAlteracao(TwMain& m) {
  const std::string controle = m.CamposEnviados.Value("CONTROLE");
  if (controle.empty()) {
    m.RecusaAlerta(kFaltamParametros);
    return false;
  }
  auto produto = LeProduto(m, false);
  if (!produto) return false;
  db::Query& q = m.qryTmp;
  q.SetSQL("update tabest1 set");
  AdicionaColunas(m, q, *produto);
  // An untouched price field does not overwrite a price changed meanwhile by someone else.
  if (PrecoAlterado(m, produto->numeros.venda)) {
    q.AddSQL(", PrecoVenda=:pVenda");
    q.Param("pVenda", produto->numeros.venda);
  }
  q.AddSQL("where controle=:pControle");
  q.Param("pControle", db::ChaveInteira(web::LeInteiro(controle)));
  q.ExecSQL();
  if (q.RowsAffected() == 0)
    m.PaginaHTML.push_back(std::string(pages::kFonteVermelha5) + "ERRO: O cadastro do produto não foi localizado." +
                           std::string(pages::kVoltar));
  else
    m.PaginaHTML.push_back(std::string(pages::kFonte2) + "<B>Cadastro do produto alterado com sucesso.</B>" +
                           std::string(pages::kFimFonte));
  BotoesAposAlteracao(m, controle);
  return true;
}

// --- New product -------------------------------------------------------------------------------------------

// The first in-store EAN-13 code "2" + an 11-digit counter + check digit that no product has.
std::string ProximoEANInterno(TwMain& m) {
  db::Query& q = m.qryTmp;
  q.SetSQL("select codigo from tabest1 where");
  q.AddSQL(db::LikeSemAcentosIndexado(q, "codigo", "pCodigo", db::ComecaCom("2")));
  q.Open();
  std::set<std::string> usados;
  for (; !q.Eof(); q.Next()) usados.insert(q.Fields(0).AsString());
  q.Close();
  for (std::int64_t contador = 0;; ++contador) {
    std::string codigo = pages::DigitoEAN13("2" + pages::PreencheZeros(contador, 11));
    if (!usados.contains(codigo)) return codigo;
  }
}

// The proposed code of a new product: empty without [Geral] CodPro or in the mobile app.
std::string CodigoProposto(TwMain& m) {
  if (m.AcessoApp || !m.ConfigBanco->ReadBool("Geral", "CodPro", true)) return {};
  if (m.ConfigBanco->ReadBool("Barras", "ChkHabilita", false)) return ProximoEANInterno(m);
  return pages::ProximoCodigo(m.qryTmp, "TABEST1");
}

// The empty form of a new product; `cabecalhoEstoque` is the stock entry of the series, 0 when none.
void FormularioInclusao(TwMain& m, std::int64_t cabecalhoEstoque) {
  const std::string codigo = CodigoProposto(m);
  ScriptValidar(m);
  m.PaginaHTML.push_back(
      m.AbreFormulario("INCLUIRPROD", "/IncluirProduto", "return Validar(this)") + m.CampoValidador +
      CampoOculto("ACAO", "GRAVAR") +
      (cabecalhoEstoque > 0 ? CampoOculto("CONTROLETABEST2A", std::to_string(cabecalhoEstoque)) : ""));
  Valores vazio;
  vazio.codigo = codigo;
  const std::string quantidade;
  LinhasFormulario(m, vazio, &quantidade, m.AcessoApp ? " id=\"CodBarraProd\"" : "");
  if (!codigo.empty()) m.JSFocar("INCLUIRPROD", "Produto", true, true, true);
}

// The description compares as the database's collation does, without regard to accents and case.
bool ProdutoRepetido(TwMain& m) {
  db::Query& q = m.qryTmp;
  q.SetSQL("select controle from tabest1 where produto=:pProd collate LATIN1_GENERAL_CI_AI or codigo=:pCod");
  q.Param("pProd", pages::Apara(m.CamposEnviados.Value("Produto")));
  q.Param("pCod", pages::Apara(m.CamposEnviados.Value("Codigo")));
  q.Open();
  return !q.IsEmpty();
}

// The stock entry of the series: the posted one when it is this user's opening stock of today, else a new one.
std::int64_t CabecalhoEstoque(TwMain& m) {
  db::Query& q = m.qryTmp;
  if (const std::string posted = m.CamposEnviados.Value("CONTROLETABEST2A"); !posted.empty()) {
    q.SetSQL("select controle from tabest2a where controle=:pControle and tipo='S' and lkuser=:pUsuario and data=:pHoje");
    q.Param("pControle", db::ChaveInteira(web::LeInteiro(posted)));
    q.Param("pUsuario", db::ChaveInteira(web::LeInteiro(m.LkUsuario)));
    q.Param("pHoje", Date::Today());
    q.Open();
    if (!q.IsEmpty()) return q.Fields(0).AsInt64();
  }
  q.SetSQL("insert into tabest2a (Data, Tipo, LkUser) values (:pHoje, 'S', :pUsuario)");
  q.Param("pHoje", Date::Today());
  q.Param("pUsuario", db::ChaveInteira(web::LeInteiro(m.LkUsuario)));
  return q.ExecInsert();
}

// Inserts the product and its opening stock; returns the stock entry of the series (0 without stock).
std::int64_t InsereProduto(TwMain& m, const Produto& p) {
  db::Query& q = m.qryInsert;
  q.SetSQL("insert into tabest1 (Codigo, CodInterno, Produto, Fabricante, Unidade, OBS, PrecoCusto, EstMinimo,");
  q.AddSQL("PesoBruto, UltReaj, LkSetor, LkFornec, Lucro, PrecoVenda, Quantidade, Inativo, NaoSaiTabela, LkUserInc,");
  q.AddSQL("DataInc) values (:pCodigo, :pCodInterno, :pProduto, :pFabricante, :pUnidade, :pOBS, :pCusto,");
  q.AddSQL(":pEstMinimo, :pPesoBruto, :pHoje, :pSetor, :pFornec, :pLucro, :pVenda, :pQuantidade, 0, 0, :pUsuario,");
  q.AddSQL(":pAgora)");
  auto chave = [](const Relacao& r) { return r.dada ? db::Value(r.chave) : db::Value(db::Null{}); };
  const auto lucro = p.numeros.Lucro();
  ParametrosComuns(m, q, p);
  q.Param("pSetor", chave(p.setor));
  q.Param("pFornec", chave(p.fornecedor));
  q.Param("pLucro", lucro ? db::Value(*lucro) : db::Value(db::Null{}));
  q.Param("pVenda", p.numeros.venda);
  q.Param("pQuantidade", p.numeros.quantidade);
  q.Param("pUsuario", db::ChaveInteira(web::LeInteiro(m.LkUsuario)));
  q.Param("pAgora", DateTime::Now());
  const std::int64_t novo = q.ExecInsert();
  if (p.numeros.quantidade <= 0) return 0;

  const std::int64_t cabecalho = CabecalhoEstoque(m);
  q.SetSQL("insert into tabest2b (LkEst2a, LkProduto, Quantidade, DataInc, Total)");
  q.AddSQL("values (:pCabecalho, :pProduto, :pQuantidade, :pHoje, :pTotal)");
  q.Param("pCabecalho", cabecalho);
  q.Param("pProduto", novo);
  q.Param("pQuantidade", p.numeros.quantidade);
  q.Param("pHoje", Date::Today());
  q.Param("pTotal", p.numeros.custo.TimesQuantity(p.numeros.quantidade));
  q.ExecSQL();
  return cabecalho;
}

// Saves a new product; the stock entry of the series, or nothing when the save was refused.
std::optional<std::int64_t> GravaInclusao(TwMain& m) {
  auto produto = LeProduto(m, true);
  if (!produto) return std::nullopt;
  if (ProdutoRepetido(m)) {
    m.RecusaAlerta("Produto ou código já cadastrado!");
    return std::nullopt;
  }
  const std::int64_t cabecalho = InsereProduto(m, *produto);
  m.MensagemAlerta = "Produto inserido com sucesso.";
  return cabecalho;
}

}  // namespace

void TwMain::wMainactAlteraDadosProdAction() {
  MontaCabecalho("Alterar cadastro do produto", true, false);
  if (CamposEnviados.Value("ACAO") != "GRAVAR") FormularioAlteracao(*this);
  else if (!GravaAlteracao(*this)) return;
  EnviaPagina();
}

bool TwMain::AcessoIncluirProduto() {
  return AcessoPermitidoSe([this] { return TemDireito("MnCtrlEst") && TemDireito("EstIncProd"); });
}

void TwMain::wMainactIncluirProdutoAction() {
  MontaCabecalho("Incluir novo item no estoque", true, false);
  std::int64_t cabecalho = 0;
  if (CamposEnviados.Value("ACAO") == "GRAVAR") {
    auto gravado = GravaInclusao(*this);
    if (!gravado) return;
    cabecalho = *gravado;
  }
  FormularioInclusao(*this, cabecalho);
  EnviaPagina();
}

}  // namespace tarvex
