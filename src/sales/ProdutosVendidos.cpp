// The cart page of a sale ("/ProdutosVendidos"): the editable cart with a line's new quantity and unit value (or
// its deletion), a new total for the whole sale, a saved quote read into the cart, and the debtor check with its
// supervisor's password.
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "sales/Venda.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

using pages::CampoOculto;

// Reads a saved quote into the cart, each of its lines a new cart line at the quote's amount; false when the
// response is already complete.
bool LeOrcamento(TwMain& m) {
  if (!m.AcessoPermitido("MnOrcamento")) return false;
  const std::string numero = m.CamposEnviados.Value("LKORCAMENTO");
  if (numero.empty()) {
    m.Recusa("Não foi informado o número do orçamento.");
    return false;
  }
  db::Query orcamento(m.Conexao, "qryOrcamento");
  orcamento.SetSQL("select * from tabest5 where lkorcamento=:pOrcamento order by controle");
  orcamento.Param("pOrcamento", db::ChaveInteira(web::LeInteiro(numero)));
  orcamento.Open();
  if (orcamento.IsEmpty()) {
    m.RecusaAlerta("Orçamento número " + numero + " não foi encontrado.");
    return false;
  }
  db::Query insere(m.Conexao, "qryInsereLinha");
  int itens = 0;
  for (; !orcamento.Eof(); orcamento.Next(), ++itens) {
    insere.SetSQL("insert into tabtarvexvenda(lkcliente,quantidade,lkest1,total,totvenda) "
                  "values(:pLkCli,:pQuant,:pLkEst1,:pTotal,:pTotVenda)");
    insere.Param("pLkCli", m.Venda.LkCliente);
    insere.Param("pQuant", orcamento.FieldByName("quantidade").AsFloat());
    insere.Param("pLkEst1", orcamento.FieldByName("lkproduto").AsInt64());
    insere.Param("pTotal", orcamento.FieldByName("total").AsCurrency());
    insere.Param("pTotVenda", orcamento.FieldByName("total").AsCurrency());
    insere.ExecSQL();
  }
  m.MensagemAlerta = "O orçamento " + numero + " foi lido com sucesso. Nº de itens adicionados: " + std::to_string(itens);
  return true;
}

// The debtor check before the sale goes on: a supervisor's password that authorises debtors, or, without one, its
// form for a debtor; false when the response is already complete.
bool ConfereDevedor(TwMain& m) {
  const std::string senha = m.CamposEnviados.Value("SAVCD");
  if (!senha.empty()) {
    const TwMain::Senha autorizacao = m.AutorizaDevedor(senha);
    if (autorizacao == TwMain::Senha::Aceita) {
      m.AutorizaVendaDevedor(m.Venda.LkCliente);
      return true;
    }
    m.Recusa(m.RecusaDeSenha(autorizacao, "A senha informada não permite autorizar venda para clientes devedores."));
    return false;
  }
  const std::string cliente = std::to_string(m.Venda.LkCliente);
  if (!m.ClienteTemDebito(cliente)) return true;
  m.MontaCabecalho("Continuar venda");
  m.adPedeSenhaCliDevedor(cliente, "ProdutosVendidos");
  m.EnviaPagina();
  return false;
}

// The customer's cart line of the posted ControleVenda: another customer's line is none.
struct LinhaVenda {
  std::int64_t controle = 0, produto = 0;
  double quantidade = 0;
  Currency totVenda;
};

std::optional<LinhaVenda> LinhaPostada(TwMain& m) {
  const std::optional<std::int64_t> controle = web::LeChave(m.CamposEnviados, "ControleVenda");
  if (!controle) return std::nullopt;
  db::Query q(m.Conexao, "qryLinhaVenda");
  q.SetSQL("select controle, lkest1, quantidade, totvenda from tabtarvexvenda "
           "where (controle=:pLinha) and (lkcliente=:pCliente)");
  q.Param("pLinha", *controle);
  q.Param("pCliente", m.Venda.LkCliente);
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  return LinhaVenda{*controle, q.FieldByName("lkest1").AsInt64(), q.FieldByName("quantidade").AsFloat(),
                    q.FieldByName("totvenda").AsCurrency()};
}

// A grid line's quantity and unit value; one not above zero deletes the line.
constexpr web::CampoQuantidade kQuantidade{"Quantidade", "Quantidade", -web::kMaiorQuantidade, web::kMaiorQuantidade};
constexpr web::CampoMoeda kValor{"Valor", "Valor", -web::kMaiorMoeda, web::kMaiorMoeda};

// A grid line's new quantity and unit value, or its deletion when either is empty or not above zero; true when
// the line was deleted. With the price locked the line keeps the unit value the sale offers for it, its own.
bool GravaAlteracoes(TwMain& m, bool travado) {
  const std::optional<LinhaVenda> linha = LinhaPostada(m);
  if (!linha) return false;
  const std::optional<vendas::ProdutoVenda> produto = vendas::LeProduto(m.Conexao, linha->produto);
  const double quantidade = web::LeNumero(m.CamposEnviados, kQuantidade).value_or(0);
  Currency valor;
  if (travado)
    valor = vendas::ValorOferecido(m, produto ? produto->precoVenda : Currency(), linha->quantidade, linha->totVenda);
  else
    valor = web::LeNumero(m.CamposEnviados, kValor, m.Decimais).value_or(Currency());
  web::ConfereProduto(kQuantidade, valor, quantidade);
  db::Query q(m.Conexao, "qryAlteraLinha");
  if (quantidade <= 0 || valor <= Currency()) {
    q.SetSQL("delete from tabtarvexvenda where (controle=:pLinha) and (lkcliente=:pCliente)");
    q.Param("pLinha", linha->controle);
    q.Param("pCliente", m.Venda.LkCliente);
    q.ExecSQL();
    m.Venda.AvisoVenda = "O item foi apagado da venda.";
    return true;
  }
  if (!produto) return false;
  if (!m.CENSFV && produto->estoque - quantidade < 0) {
    m.Venda.AvisoVenda = "Os dados não foram atualizados, o estoque deste item está ou ficará negativo.";
    return false;
  }
  if (!m.VerificaPrecoMinimo(produto->nome, produto->precoVenda, valor)) return false;
  q.SetSQL("update tabtarvexvenda set quantidade=:pQuant, totvenda=:pTotVenda, total=:pTotal where controle=:pLinha");
  q.Param("pQuant", quantidade);
  q.Param("pTotVenda", vendas::TotalLinha(valor, quantidade, m.Decimais));
  q.Param("pTotal", vendas::TotalLista(produto->precoVenda, quantidade));
  q.Param("pLinha", linha->controle);
  q.ExecSQL();
  m.Venda.AvisoVenda = "As alterações foram gravadas.";
  return false;
}

// The customer's cart lines whose product no longer exists, left out of the sale: each shown as unavailable with
// the button that deletes it (the line posted with no quantity).
void LinhasSemProduto(TwMain& m) {
  db::Query q(m.Conexao, "qryLinhasSemProduto");
  q.SetSQL("select controle, lkest1, quantidade from tabtarvexvenda where (lkcliente=:pCliente) and " +
           std::string(vendas::kLinhaSemProduto) + " order by controle");
  q.Param("pCliente", m.Venda.LkCliente);
  std::string linhas;
  for (q.Open(); !q.Eof(); q.Next()) {
    const std::string linha = q.FieldByName("controle").AsString();
    linhas += "<TR>" + pages::Celula(pages::TextoCelula(q.FieldByName("quantidade").AsString())) +
              pages::Celula("Produto " + pages::EscapaHTML(q.FieldByName("lkest1").AsString()) +
                            " indisponível: não existe mais no cadastro de produtos.") +
              m.CelulaImagem("APAGARITEM", "/ProdutosVendidos", "return desabilitar(this)",
                             CampoOculto("ControleVenda", linha) + CampoOculto("Quantidade", "0") +
                                 CampoOculto("ACAO", "GRAVARALTERACOES") + m.CamposVenda(),
                             "/imagens/lixo.jpg", "Apagar item") +
              "</TR>";
  }
  if (linhas.empty()) return;
  std::string titulos = "<TR>";
  for (const char* titulo : {"Quantidade", "Produto", "Apagar"})
    titulos += "<TH>" + std::string(pages::kFonte2) + titulo + "</FONT></TH>";
  m.PaginaHTML.push_back(std::string(pages::kTabelaDadosFundo) + titulos + "</TR>" + linhas +
                         std::string(pages::kFimTabela));
}

void Botoes(TwMain& m, bool comItens) {
  auto& p = m.PaginaHTML;
  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  if (comItens) {
    p.push_back(m.FormBotao(
        {.nome = "FINALIZARVENDA", .acao = "/FinalizarVenda", .ocultos = m.CamposVenda(), .legenda = "Finalizar venda"}));
    p.push_back(m.FormBotao({.nome = "IMPRIMIRORC",
                             .acao = "/ImprimirOrcamento",
                             .ocultos = CampoOculto("CONTROLECLIENTE", std::to_string(m.Venda.LkCliente)),
                             .legenda = "Imprimir orçamento"}));
  }
  p.push_back(m.FormBotao(
      {.nome = "SELPROD", .acao = "/SelecionarProdutos", .ocultos = m.CamposVenda(), .legenda = "Selecionar produtos"}));
  m.BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
}

void PaginaCarrinho(TwMain& m, bool apagou) {
  auto& p = m.PaginaHTML;
  m.MontaCabecalho("Produtos vendidos", true, true);
  db::Query carrinho(m.Conexao, "qryCarrinho");
  const int itens = m.ConsultaPedidoCliente(carrinho, m.Venda.LkCliente);
  if (itens == 0) {
    if (apagou) {
      db::Query apaga(m.Conexao, "qryApagaCabecalho");
      apaga.SetSQL("delete from TabTARVEXVenda2 where LkCliente=:pCliente");
      apaga.Param("pCliente", m.Venda.LkCliente);
      apaga.ExecSQL();
    }
    p.push_back("<P>" + std::string(pages::kFonte3) + "Pedido sem produtos." + std::string(pages::kFimFonte) + "</P>");
  } else {
    m.MostrarPedidoCliente(carrinho, false, "/ProdutosVendidos");
  }
  LinhasSemProduto(m);
  if (!m.Venda.AvisoVenda.empty()) m.JSAlerta(m.Venda.AvisoVenda, true);
  Botoes(m, itens > 0);
  if (itens > 0) {
    p.push_back(std::string(pages::kAbreScript) + "document.getElementById(\"LINHA1\").Quantidade.focus();" +
                std::string(pages::kFechaScript));
    m.FocoDefinido = true;
  }
  m.EnviaPagina();
}

}  // namespace

void TwMain::wMainactProdutosVendidosAction() {
  db::Query cliente(Conexao, "qryClienteVenda");
  if (!ClienteVenda(cliente)) return;
  const bool travado = PodeAlterarPreco(Venda.TipoClienteVenda);
  const std::string acao = CamposEnviados.Value("ACAO");
  if (acao == "LERORCAMENTO" && !LeOrcamento(*this)) return;
  if (acao == "CONFEREDEVEDOR" && !ConfereDevedor(*this)) return;
  const bool apagou = acao == "GRAVARALTERACOES" && GravaAlteracoes(*this, travado);
  PaginaCarrinho(*this, apagou);
}

}  // namespace tarvex
