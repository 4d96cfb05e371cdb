// The pages the benchmark measures and the plan tool explains: requests as a browser would post them.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace tarvex::bench {

// A request and a text its answer must hold, so a refused session or a wrong field is not measured as a page.
// `preparo`, when given, is an SQL script run on the database before each request of the page and not timed:
// the state a page that consumes it (a cart recorded as a sale) needs every time.
struct Pagina {
  Pagina(std::string nome_, std::string metodo_, std::string caminho_, std::string corpo_, std::string marca_,
         std::string preparo_ = {})
      : nome(std::move(nome_)), metodo(std::move(metodo_)), caminho(std::move(caminho_)), corpo(std::move(corpo_)),
        marca(std::move(marca_)), preparo(std::move(preparo_)) {}
  std::string nome, metodo, caminho, corpo, marca, preparo;
};

// Customer 5's cart (it has a credit limit, so the credit sums run): 10 lines of products in stock, written
// afresh before each request of a page that reads or records it. Customer 5 owes, on the demo and at scale, so
// the session is authorised to sell to him first (PreparosSessao).
inline constexpr const char* kCarrinhoVenda =
    "delete from TabTARVEXVenda where LkCliente=5; delete from TabTARVEXVenda2 where LkCliente=5;"
    "insert into TabTARVEXVenda(LkCliente,LkEst1,Quantidade,TotVenda,Total,Avpen) "
    "select 5,Controle,1,round(PrecoVenda,2),round(PrecoVenda,2),0 from TABEST1 "
    "where Quantidade>=1 and PrecoVenda>0 order by Controle limit 10;";

// The customer with years of settled instalments and deposited cheques that the benchmark adds
// (tarvex_bench's PreparaHistorico).
inline constexpr int kClienteHistorico = 99999990;

// The amounts due of the open instalments due 8 to 14 days ago made stale, so every listing of them is the day's
// first, which stores them; no other page lists that week.
inline constexpr const char* kPrimeiraListagem =
    "update TABCR1 set Divida=null where Vencimento between date('now','localtime','-14 days') "
    "and date('now','localtime','-8 days');";

// Requests made once, after the login and before the pages, for what the pages need in the session: a sale to
// a debtor is recorded only when a supervisor's password authorised it in the session, so the administrator's
// password authorises the sales to customer 5, as the cart page asks for it.
inline const std::vector<Pagina>& PreparosSessao() {
  static const std::vector<Pagina> preparos = {
      {"debtor's sale authorised (customer 5)", "POST", "/ProdutosVendidos",
       "VALIDADOR={TOKEN}&CONTROLECLIENTE=5&ACAO=CONFEREDEVEDOR&SAVCD=123456", "Produtos vendidos"},
  };
  return preparos;
}

// The first page is the empty route every page is compared with: the session check and a menu of three buttons,
// which reads nothing more. ("/Manutencao", which has no action, is answered by the default action before any
// session check.)
// Bodies may hold {TOKEN} (the session of a login made first) and {HOJE-n} (today less n days, dd/mm/yyyy; a
// negative n is a day to come).
inline const std::vector<Pagina>& Paginas() {
  static const std::vector<Pagina> paginas = {
      {"empty route (POST /MenuAtendimento)", "POST", "/MenuAtendimento", "VALIDADOR={TOKEN}", "Controle de atendimentos"},
      {"login page (GET /)", "GET", "/", "", "SAZUN"},
      {"login post", "POST", "/logausuario", "NOME=admin&SAZUN=123456", "Menu principal"},
      {"main menu", "POST", "/MenuPrincipal", "VALIDADOR={TOKEN}", "Menu principal"},
      {"sales sub-menu", "POST", "/MenuVendas", "VALIDADOR={TOKEN}", "Vendas"},
      {"access log", "POST", "/Log", "VALIDADOR={TOKEN}&MODULO=1", "Log"},
      {"receivables by document number", "POST", "/Contasr", "VALIDADOR={TOKEN}&NUMDOC=12345", "Contas a receber"},
      {"receivables, 7 days", "POST", "/Contasr",
       "VALIDADOR={TOKEN}&DATAINICIAL={HOJE-7}&DATAFINAL={HOJE-0}", "Contas a receber"},
      {"report 0, sales, 30 days", "POST", "/Consulta",
       "VALIDADOR={TOKEN}&CODRELAT=0&DATAINICIAL={HOJE-30}&DATAFINAL={HOJE-0}", "Relatório de vendas"},
      {"report 3, customer type, 30 days", "POST", "/Consulta",
       "VALIDADOR={TOKEN}&CODRELAT=3&PARAMETRO=1&DATAINICIAL={HOJE-30}&DATAFINAL={HOJE-0}", "tipo de cliente"},
      {"report 9, debtors, 30 days", "POST", "/Consulta",
       "VALIDADOR={TOKEN}&CODRELAT=9&DATAINICIAL={HOJE-30}&DATAFINAL={HOJE-0}", "Clientes devedores"},
      {"report 10, totals by media, a year", "POST", "/Consulta",
       "VALIDADOR={TOKEN}&CODRELAT=10&DATAINICIAL={HOJE-365}&DATAFINAL={HOJE-0}", "Totais por m"},
      {"report 11, best sellers, 30 days", "POST", "/Consulta",
       "VALIDADOR={TOKEN}&CODRELAT=11&DATAINICIAL={HOJE-30}&DATAFINAL={HOJE-0}", "Produtos mais vendidos"},
      {"report 13, by product, 30 days", "POST", "/Consulta",
       "VALIDADOR={TOKEN}&CODRELAT=13&SETOR=&FORNEC=&FABRIC=&DATAINICIAL={HOJE-30}&DATAFINAL={HOJE-0}",
       "totalizado por produto"},
      {"cash box, one box, 30 days", "POST", "/Caixa",
       "VALIDADOR={TOKEN}&LkCaixa=3&DATAINICIAL={HOJE-30}&DATAFINAL={HOJE-0}", "Controle de caixa"},
      {"cash box, all boxes, 30 days", "POST", "/Caixa",
       "VALIDADOR={TOKEN}&LkCaixa=T&DATAINICIAL={HOJE-30}&DATAFINAL={HOJE-0}", "Controle de caixa"},
      {"cash balances", "POST", "/CaixaSaldo", "VALIDADOR={TOKEN}", "Saldo atual do caixa"},
      {"customer by city (card)", "POST", "/PesquisarCliente",
       "VALIDADOR={TOKEN}&CAMPO=cidade&CAMPO_TXT=campinas", "Listagem de clientes"},
      {"customer name substring (card)", "POST", "/PesquisarCliente",
       "VALIDADOR={TOKEN}&NOME=oliveira&PESQSUB=ON", "Listagem de clientes"},
      {"customer by phone (card)", "POST", "/PesquisarCliente",
       "VALIDADOR={TOKEN}&CAMPO=telefone&CAMPO_TXT=%2819%29+32", "Listagem de clientes"},
      {"customer name prefix ana (card)", "POST", "/PesquisarCliente", "VALIDADOR={TOKEN}&NOME=ana",
       "Listagem de clientes"},
      {"customer name prefix ana (pick list)", "POST", "/PesquisarCliente",
       "VALIDADOR={TOKEN}&NOME=ana&MOSTRARCLIENTE=TODOS", "Selecione o cliente"},
      {"customer card by key", "POST", "/PesquisarCliente", "VALIDADOR={TOKEN}&CONTROLECLIENTE=4",
       "Listagem de clientes"},
      {"service calls, all, 30 lines", "POST", "/ListaDeAtendimentos",
       "VALIDADOR={TOKEN}&TIPOLISTAGEM=1&LINHAS=30", "Total de registros encontrados"},
      {"service calls, all lines", "POST", "/ListaDeAtendimentos", "VALIDADOR={TOKEN}&TIPOLISTAGEM=1&LINHAS=0",
       "Total de registros encontrados"},
      {"my open service calls", "POST", "/MeusAtendimentos", "VALIDADOR={TOKEN}", "Total de atendimentos"},
      {"product prefix", "POST", "/PesquisarProduto", "VALIDADOR={TOKEN}&Produto=tinta", "Listagem de produtos"},
      {"product substring", "POST", "/PesquisarProduto", "VALIDADOR={TOKEN}&Produto=branco&PESQSUB=ON",
       "Listagem de produtos"},
      {"sale product prefix", "POST", "/SelecionarProdutos", "VALIDADOR={TOKEN}&CONTROLECLIENTE=5&Produto=tinta",
       "</HTML>"},
      {"sale product substring (PESQSUB)", "POST", "/SelecionarProdutos",
       "VALIDADOR={TOKEN}&CONTROLECLIENTE=5&Produto=branco&PESQSUB=ON", "</HTML>"},
      {"cart page, 30 lines", "POST", "/ProdutosVendidos", "VALIDADOR={TOKEN}&CONTROLECLIENTE=4", "</HTML>"},
      {"receivables, 7 days, page 5", "POST", "/Contasr",
       "VALIDADOR={TOKEN}&DATAINICIAL={HOJE-0}&DATAFINAL={HOJE--6}&PAGINA=5", "Contas a receber"},
      {"receivable statement", "POST", "/ExtratoDetalhadoCRV", "VALIDADOR={TOKEN}&CONTROLECLIENTE=4", "</HTML>"},
      {"paid receivables, a year", "POST", "/ContasRecebidas",
       "VALIDADOR={TOKEN}&CONTROLECLIENTE=4&DATAINICIAL={HOJE-365}&DATAFINAL={HOJE-0}", "</HTML>"},
      {"report 10, totals by media, 30 days", "POST", "/Consulta",
       "VALIDADOR={TOKEN}&CODRELAT=10&DATAINICIAL={HOJE-30}&DATAFINAL={HOJE-0}", "Totais por m"},
      {"bank slip with logo", "POST", "/Boleto", "VALIDADOR={TOKEN}&CONTROLECR1=5", "</embed>"},
      {"sales order page", "POST", "/MostraSaidaEstoque", "VALIDADOR={TOKEN}&CONTROLEVENDA=99999999", "</HTML>"},
      {"sales receipt", "POST", "/MostraSaidaEstoque", "VALIDADOR={TOKEN}&CONTROLEVENDA=99999999&ORIGEM=CVENDA",
       "</HTML>"},
      {"sales listing, last 7 days", "POST", "/ListagemVendas", "VALIDADOR={TOKEN}&DATAINICIAL={HOJE-6}&DATAFINAL={HOJE-0}",
       "</HTML>"},
      {"sales listing, today", "POST", "/ListagemVendas", "VALIDADOR={TOKEN}&DATAINICIAL={HOJE-0}&DATAFINAL={HOJE-0}",
       "</HTML>"},
      {"sales listing, a year (refused at scale)", "POST", "/ListagemVendas",
       "VALIDADOR={TOKEN}&DATAINICIAL={HOJE-365}&DATAFINAL={HOJE-0}", "Nº de vendas efetuadas"},
      {"report 0, sales, a year, unpaged", "POST", "/Consulta",
       "VALIDADOR={TOKEN}&CODRELAT=0&DATAINICIAL={HOJE-365}&DATAFINAL={HOJE-0}&NAOPAGINAR=ON", "Relatório de vendas"},
      {"receivables, 7 days, unpaged", "POST", "/Contasr",
       "VALIDADOR={TOKEN}&DATAINICIAL={HOJE-7}&DATAFINAL={HOJE-0}&NAOPAGINAR=ON", "Contas a receber"},
      {"receivables, 7 days, first listing of the day", "POST", "/Contasr",
       "VALIDADOR={TOKEN}&DATAINICIAL={HOJE-14}&DATAFINAL={HOJE-8}", "Contas a receber", kPrimeiraListagem},
      {"paid receivables of the customer with history, 3 years, unpaged", "POST", "/ContasRecebidas",
       "VALIDADOR={TOKEN}&CONTROLECLIENTE=99999990&DATAINICIAL={HOJE-1100}&DATAFINAL={HOJE-0}&NAOPAGINAR=ON",
       "Total recebido"},
      {"paid receivables of the customer with history, a year", "POST", "/ContasRecebidas",
       "VALIDADOR={TOKEN}&CONTROLECLIENTE=99999990&DATAINICIAL={HOJE-365}&DATAFINAL={HOJE-0}", "Total recebido"},
      {"deposited cheques of the customer with history", "POST", "/ChequesCliente",
       "VALIDADOR={TOKEN}&CONTROLECLIENTE=99999990&TIPO=2&NOMECLIENTE=Cliente+Antigo+Bench", "Valor total"},
      {"statement of the customer with history", "POST", "/ExtratoCliente",
       "VALIDADOR={TOKEN}&CONTROLECLIENTE=99999990", "Cheques depositados"},
      {"receivable statement of the customer with history", "POST", "/ExtratoDetalhadoCRV",
       "VALIDADOR={TOKEN}&CONTROLECLIENTE=99999990", "</HTML>"},
      {"card transactions of today", "POST", "/VendasPagCartao",
       "VALIDADOR={TOKEN}&DATAINICIAL={HOJE-0}&DATAFINAL={HOJE-0}", "</HTML>"},
      {"card orders without transaction", "POST", "/CVCartao", "VALIDADOR={TOKEN}", "</HTML>"},
      {"quote list, all quotes, first page", "POST", "/Orcamentos", "VALIDADOR={TOKEN}", "</HTML>"},
      // Every other page a menu button, a sub-menu button, a quick-menu entry or a main-menu notice opens, as the
      // button posts it; the reports with 30 days and a parameter that finds rows.
      {"menu: customers sub-menu", "POST", "/MenuCadastroClientes", "VALIDADOR={TOKEN}", "Cadastro de clientes"},
      {"menu: stock sub-menu", "POST", "/MenuEstoque", "VALIDADOR={TOKEN}", "Controle de estoque"},
      {"menu: service calls sub-menu", "POST", "/MenuAtendimento", "VALIDADOR={TOKEN}", "Controle de atendimentos"},
      {"menu: finance sub-menu", "POST", "/MenuFinanceiro", "VALIDADOR={TOKEN}", "Financeiro"},
      {"menu: suppliers sub-menu", "POST", "/MenuCadFor", "VALIDADOR={TOKEN}", "Cadastro de fornecedores"},
      {"menu: cash box sub-menu", "POST", "/MenuControleCaixa", "VALIDADOR={TOKEN}", "Controle de caixa"},
      {"menu: reports sub-menu", "POST", "/MenuRelatorios", "VALIDADOR={TOKEN}", "RELAT13"},
      {"menu: quick menu", "POST", "/MenuPrincipal", "VALIDADOR={TOKEN}&ORIGEM=MENURAPIDO", "menuBar"},
      {"menu: customer search form", "POST", "/PedeCodigo", "VALIDADOR={TOKEN}&ORIGEM=PESQ_CLI", "Pesquisar cliente"},
      {"menu: supplier search form", "POST", "/PedeCodigo", "VALIDADOR={TOKEN}&ORIGEM=PESQ_FOR", "Pesquisar fornecedor"},
      {"menu: start a sale", "POST", "/PedeCodigo", "VALIDADOR={TOKEN}&ORIGEM=VENDA", "Lançar pedido de cliente"},
      {"menu: new quote", "POST", "/PedeCodigo", "VALIDADOR={TOKEN}&ORIGEM=ORCAMENTO", "Novo orçamento"},
      {"menu: start a service call", "POST", "/PedeCodigo", "VALIDADOR={TOKEN}&ORIGEM=INIC_ATND", "Novo atendimento"},
      {"menu: customer web access", "POST", "/PedeCodigo", "VALIDADOR={TOKEN}&ORIGEM=SENHA_CLI", "Liberar acesso a loja virtual"},
      {"menu: new customer", "POST", "/IniciaCadastroCliente", "VALIDADOR={TOKEN}", "Cadastro de novo cliente"},
      {"menu: new supplier", "POST", "/CadastrarFornec", "VALIDADOR={TOKEN}", "Cadastrar fornecedor"},
      {"menu: product search form", "POST", "/PesquisarProduto", "VALIDADOR={TOKEN}", "Pesquisar produto"},
      {"menu: new product", "POST", "/IncluirProduto", "VALIDADOR={TOKEN}", "Incluir novo item no estoque"},
      {"menu: purchase order", "POST", "/PedidoCompra", "VALIDADOR={TOKEN}", "Incluir pedido de compra"},
      {"menu: unfinished sales", "POST", "/VendasNaoFinalizadas", "VALIDADOR={TOKEN}", "Vendas não finalizadas"},
      {"menu: sales listing", "POST", "/ListagemVendas", "VALIDADOR={TOKEN}", "Listagem de vendas"},
      {"menu: web shop sales", "POST", "/ListagemVendas", "VALIDADOR={TOKEN}&VENDASLV=ON", "Listagem de vendas"},
      {"menu: order search", "POST", "/MostraSaidaEstoque", "VALIDADOR={TOKEN}&ORIGEM=PESQUISA", "Pesquisar venda"},
      {"menu: salespeople", "POST", "/CadastroVendedores", "VALIDADOR={TOKEN}", "Cadastro de vendedores"},
      {"menu: carriers (report 8)", "POST", "/Consulta", "VALIDADOR={TOKEN}&CODRELAT=8", "Cadastro de transportadoras"},
      {"menu: continue a service call", "POST", "/PedeNumAtend", "VALIDADOR={TOKEN}", "Continuar atendimento"},
      {"menu: list service calls", "POST", "/ListarAtendimentos", "VALIDADOR={TOKEN}", "Listagem de atendimentos"},
      {"menu: pending service calls (notice)", "POST", "/ListaDeAtendimentos", "VALIDADOR={TOKEN}&TIPOLISTAGEM=5",
       "Listagem de atendimentos"},
      {"menu: messages (notice)", "POST", "/VerRecados", "VALIDADOR={TOKEN}", "Listagem de recados"},
      {"menu: send a message", "POST", "/EnviarRecado", "VALIDADOR={TOKEN}", "Inclusão de recado"},
      {"menu: receivables", "POST", "/Contasr", "VALIDADOR={TOKEN}", "Contas a receber"},
      {"menu: payables", "POST", "/Contasp", "VALIDADOR={TOKEN}", "Contas a pagar"},
      {"menu: new payable", "POST", "/ContaspInc", "VALIDADOR={TOKEN}", "Inclusão de conta a pagar"},
      {"menu: fixed expenses", "POST", "/Fixas", "VALIDADOR={TOKEN}&NOME=CPFIXAS", "Despesas fixas"},
      {"menu: cheques", "POST", "/Cheques", "VALIDADOR={TOKEN}", "Controle de cheques"},
      {"menu: cash box listing", "POST", "/Caixa", "VALIDADOR={TOKEN}", "Controle de caixa"},
      {"menu: new cash entry", "POST", "/CaixaLanc", "VALIDADOR={TOKEN}", "Lançamento no controle de caixa"},
      {"menu: employees", "POST", "/Funcionarios", "VALIDADOR={TOKEN}", "Cadastro de funcionários"},
      {"menu: access log", "POST", "/Log", "VALIDADOR={TOKEN}", "Log de acessos"},
      {"menu: settings", "POST", "/Config", "VALIDADOR={TOKEN}", "Configuração"},
      {"menu: help", "POST", "/Ajuda", "VALIDADOR={TOKEN}", "Ajuda"},
      {"report 1, purchases of a supplier, 30 days", "POST", "/Consulta",
       "VALIDADOR={TOKEN}&CODRELAT=1&PARAMETRO=4&DATAINICIAL={HOJE-30}&DATAFINAL={HOJE-0}", "compras por fornecedor"},
      {"report 2, payables paid to a supplier, 30 days", "POST", "/Consulta",
       "VALIDADOR={TOKEN}&CODRELAT=2&PARAMETRO=205&DATAINICIAL={HOJE-30}&DATAFINAL={HOJE-0}", "contas pagas por fornecedor"},
      {"report 4, sales by payment, 30 days", "POST", "/Consulta",
       "VALIDADOR={TOKEN}&CODRELAT=4&PARAMETRO=2&DATAINICIAL={HOJE-30}&DATAFINAL={HOJE-0}", "tipo de recebimento"},
      {"report 5, payables of a supplier", "POST", "/Consulta", "VALIDADOR={TOKEN}&CODRELAT=5&PARAMETRO=76",
       "contas a pagar por fornecedor"},
      {"report 6, purchases, 30 days", "POST", "/Consulta",
       "VALIDADOR={TOKEN}&CODRELAT=6&DATAINICIAL={HOJE-30}&DATAFINAL={HOJE-0}", "compras por período"},
      {"report 7, customers of a district", "POST", "/Consulta",
       "VALIDADOR={TOKEN}&CODRELAT=7&CIDADE=Osasco&BAIRRO=Jardim+Am%C3%A9rica", "clientes por bairro"},
      {"report 12, inactive customers of a salesperson", "POST", "/Consulta",
       "VALIDADOR={TOKEN}&CODRELAT=12&PARAMETRO=2", "clientes inativos"},
      {"payment page after bank collection is chosen (/FinalizarVenda)", "POST", "/FinalizarVenda",
       "VALIDADOR={TOKEN}&CONTROLECLIENTE=5&PAGAMENTO=7", "NUMPARCELAS", kCarrinhoVenda},
      {"sale recorded, 10 lines, 12 bank-collection instalments (/GravarVenda)", "POST", "/GravarVenda",
       "VALIDADOR={TOKEN}&CONTROLECLIENTE=5&VENDEDORVENDA=1&PAGAMENTO=7&LKCX2=1&NUMPARCELAS=12&DIASPARCELAS=30",
       "Venda finalizada", kCarrinhoVenda},
      {"sale recorded, 10 lines, cash (/GravarVenda)", "POST", "/GravarVenda",
       "VALIDADOR={TOKEN}&CONTROLECLIENTE=5&VENDEDORVENDA=1&PAGAMENTO=2&LKCX2=1&LKCX3=1", "Venda finalizada",
       kCarrinhoVenda},
  };
  return paginas;
}

// dd%2Fmm%2Fyyyy of today less `dias` days, as a form posts it.
inline std::string DataPostada(int dias) {
  using namespace std::chrono;
  const auto agora = system_clock::to_time_t(system_clock::now());
  std::tm local{};
  localtime_r(&agora, &local);
  const year_month_day dia{sys_days{year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday} - days{dias}};
  char texto[32];
  std::snprintf(texto, sizeof texto, "%02u%%2F%02u%%2F%04d", static_cast<unsigned>(dia.day()),
                static_cast<unsigned>(dia.month()), static_cast<int>(dia.year()));
  return texto;
}

// The body with the session token and the dates filled in.
inline std::string Preenche(std::string corpo, const std::string& token) {
  for (std::size_t pos; (pos = corpo.find("{TOKEN}")) != std::string::npos;) corpo.replace(pos, 7, token);
  for (std::size_t pos; (pos = corpo.find("{HOJE-")) != std::string::npos;) {
    const std::size_t fim = corpo.find('}', pos);
    corpo.replace(pos, fim + 1 - pos, DataPostada(std::stoi(corpo.substr(pos + 6, fim - pos - 6))));
  }
  return corpo;
}

}  // namespace tarvex::bench
