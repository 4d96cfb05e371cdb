// The fixed reports of "/Consulta": one catalogue row per CODRELAT, with its form, query and columns.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "finance/Relatorios.h"
#include "pages/Escapa.h"
#include "pages/Rotinas.h"

namespace tarvex::relatorios {
namespace {

using T = Parametro::Tipo;

// Holds the report definitions as one constant table and looks a report up by its numeric code.
// Each entry pairs SQL text that has named placeholders with a parameter list that binds those
// placeholders from form fields with a type, the tables that must have rows, and lists of column
// names under moeda, numeros and semTotal. The parameter and requirement constants are declared
// first so that several entries can share them. SugestaoDeCompra is the one computed column, and
// it is built from a result row. Catalogo is the only way out of the anonymous namespace, and it
// returns a pointer into the table or null.
constexpr Parametro kDataIni{"PAR_DATAINI", "DATAINICIAL", T::Data};
// Each parameter triple gives the placeholder name in the SQL, the form field that supplies it,
// and its type. The two date parameters feed "between :PAR_DATAINI and :PAR_DATAFIM" clauses, so
// both end days are included. Every entry whose stage sets datas lists both of them, and no other
// entry does. A new dated report must keep these together, or its SQL would have an unbound
// placeholder.
constexpr Parametro kDataFim{"PAR_DATAFIM", "DATAFINAL", T::Data};

// Each requirement names a table and gives the message that none are registered. This one is
// shared by reports 1, 2 and 5, which all filter on a supplier through PAR_FORN.
const Exigencia kFornecedores{"TABFOR", "Não existem fornecedores cadastrados."};
// Shared by reports 7, 9 and 12, whose queries all read TABCLI. Reports 3 and 12 also declare
// their own requirements inline, for TABCLIT and TABVEND.
const Exigencia kClientes{"TABCLI", "Não existem clientes cadastrados."};

// Sold plus minimum less stock, never below 0.
std::string SugestaoDeCompra(const db::Query& linha) {
  // Reads the columns by the aliases that report 13's query gives them. Vendidos is the quantity
  // summed over the period's sale lines, Minimo is TABEST1.EstMinimo and Quantidade is
  // TABEST1.Quantidade, so renaming any alias there breaks this lookup. For example, with 10 sold,
  // a minimum of 5 and a stock of 12, the result is 10 + 5 - 12 = 3. With 1 sold, a minimum of 2
  // and a stock of 10, the sum is -7, which std::max turns into 0.
  const double sugestao = std::max(0.0, linha.FieldByName("Vendidos").AsFloat() +
                                            linha.FieldByName("Minimo").AsFloat() -
                                            linha.FieldByName("Quantidade").AsFloat());
  // Whole values are printed through long long because std::to_string on a double would give
  // "3.000000" for 3.0. With the cast it gives "3", and a clamped result gives "0".
  if (sugestao == std::floor(sugestao)) return std::to_string(static_cast<long long>(sugestao));
  // Only fractional results reach this line. For example, 2.5 sold plus a minimum of 1 less a
  // stock of 1 gives 2.5, which is formatted with 2 decimals.
  return pages::FormataNumero(sugestao, 2);
}

// The order and column strings refer to the query's rows through the alias t. Reports 0 and 9
// return the customer key, and their juncao joins TABCLI on t.LkCliente so that colunas can read
// the name and code. Optional parameters pair with ":p is null or ..." in the SQL, so a null value
// passes every row. pBairro and pFab are compared with UPPER(...), so their values must already be
// upper case. Most order lists end on a key column, such as t.controle or t.LkCliente, which keeps
// ties in a stable order. Report 15 has no form field and reads one day through ">= pHoje and <
// pAmanha".
const std::vector<Relatorio> kCatalogo{
    {.codigo = 0,
     .titulo = "Relatório de vendas por período",
     .somenteNumeros = false,
     .cabecalhoNoFormulario = false,
     .etapas = {{.filtro = "", .datas = true}},
     // The orders are summed per customer key; the customers of the rows shown are read after.
     .sql = "select TABEST3A.Data as Data, TABEST3A.Hora as Hora, TABEST3A.Pedido as Pedido, "
            "TABEST3A.LkCliente as LkCliente, sum(TABEST3B.TotVenda) as Valor from TABEST3A "
            "join TABEST3B on TABEST3B.LkEst3a=TABEST3A.Controle "
            "where TABEST3A.Data between :PAR_DATAINI and :PAR_DATAFIM and TABEST3A.Venda=1 "
            "group by TABEST3A.Data, TABEST3A.Hora, TABEST3A.Pedido, TABEST3A.LkCliente",
     .juncao = "left join TABCLI on TABCLI.Controle=t.LkCliente",
     .colunas = "t.Data as Data, t.Hora as Hora, t.Pedido as Pedido, TABCLI.Nome as Cliente, "
                "TABCLI.Codigo as Codigo, t.Valor as Valor",
     .ordem = "t.Data, t.Hora, t.Pedido, t.LkCliente",
     .parametros = {kDataIni, kDataFim},
     .colunaTotal = "Valor",
     .moeda = {"Valor"}},
    {.codigo = 1,
     .titulo = "Relatório de compras por fornecedor",
     .escolhaFixa = true,
     .etapas = {{.filtro = "Fornecedor", .datas = true, .algumDe = {"PARAMETRO"}}},
     .exigencias = {kFornecedores},
     .sql = "select EST1.Produto as PRODUTO, sum(EST2B.Quantidade) as QUANTIDADE, sum(EST2B.Total) as TOTAL "
            "from TABEST2A EST2A join TABEST2B EST2B on EST2B.LkEst2a=EST2A.Controle "
            "join TABEST1 EST1 on EST1.Controle=EST2B.LkProduto "
            "where EST2A.LkFornec=:PAR_FORN and EST2A.Data between :PAR_DATAINI and :PAR_DATAFIM "
            "group by EST1.Produto",
     .ordem = "t.PRODUTO",
     .parametros = {kDataIni, kDataFim, {"PAR_FORN", "PARAMETRO", T::Inteiro}},
     .subtitulo = {{"Fornecedor: ", "PARAMETRO", "TABFOR", "Empresa"}},
     .moeda = {"TOTAL"},
     .numeros = {"QUANTIDADE"}},
    {.codigo = 2,
     .titulo = "Relatório de contas pagas por fornecedor",
     .escolhaFixa = true,
     .etapas = {{.filtro = "Fornecedor", .datas = true, .algumDe = {"PARAMETRO"}}},
     .exigencias = {kFornecedores},
     .sql = "select datapg as Data, numdoc as Documento, valorpago as Valor, vencimento as Vencimento, "
            "origem as Origem, parcela as Parcela from TABCP2 "
            "where lkfornec=:PAR_FORN and datapg between :PAR_DATAINI and :PAR_DATAFIM",
     .ordem = "t.Data, t.Documento, t.Vencimento",
     .parametros = {kDataIni, kDataFim, {"PAR_FORN", "PARAMETRO", T::Inteiro}},
     .subtitulo = {{"Fornecedor: ", "PARAMETRO", "TABFOR", "Empresa"}},
     .colunaTotal = "Valor",
     .moeda = {"Valor"}},
    {.codigo = 3,
     .titulo = "Relatório de vendas por tipo de cliente",
     .etapas = {{.filtro = "Tipo de cliente", .datas = true, .algumDe = {"PARAMETRO"}}},
     .exigencias = {{"TABCLIT", "Não existem tipos de clientes cadastrados."}},
     .sql = "select TABEST1.Produto as PRODUTO, sum(TABEST3B.Quantidade) as QUANTIDADE, "
            "sum(TABEST3B.TotVenda) as TOTAL from TABEST3A "
            "join TABCLI on TABCLI.Controle=TABEST3A.LkCliente "
            "join TABEST3B on TABEST3B.LkEst3a=TABEST3A.Controle "
            "join TABEST1 on TABEST1.Controle=TABEST3B.LkProduto "
            "where TABCLI.LkTipo=:PAR_TIPOCLI and TABEST3A.Data between :PAR_DATAINI and :PAR_DATAFIM "
            "group by TABEST1.Produto",
     .ordem = "t.PRODUTO",
     .parametros = {kDataIni, kDataFim, {"PAR_TIPOCLI", "PARAMETRO", T::Inteiro}},
     .subtitulo = {{"Tipo de cliente: ", "PARAMETRO", "TABCLIT", "Tipo"}},
     .moeda = {"TOTAL"},
     .numeros = {"QUANTIDADE"}},
    {.codigo = 4,
     .titulo = "Relatório de vendas por tipo de recebimento",
     .etapas = {{.filtro = "Recebimento", .datas = true, .algumDe = {"PARAMETRO"}}},
     .sql = "select TABEST1.Produto as Produto, sum(TABEST3B.Quantidade) as Quantidade, "
            "sum(TABEST3B.TotVenda) as Total from TABEST3A "
            "join TABEST3B on TABEST3B.LkEst3a=TABEST3A.Controle "
            "join TABEST1 on TABEST1.Controle=TABEST3B.LkProduto "
            "where TABEST3A.LkReceb=:PAR_RECEB and TABEST3A.Data between :PAR_DATAINI and :PAR_DATAFIM "
            "and TABEST3A.Venda=1 group by TABEST1.Produto",
     .ordem = "t.Produto",
     .parametros = {kDataIni, kDataFim, {"PAR_RECEB", "PARAMETRO", T::Inteiro}},
     .subtitulo = {{"Tipo de recebimento: ", "PARAMETRO", "TABEST7", "Recebimento"}},
     .moeda = {"Total"},
     .numeros = {"Quantidade"}},
    {.codigo = 5,
     .titulo = "Relatório de contas a pagar por fornecedor",
     .etapas = {{.filtro = "Fornecedor",
                 .algumDe = {"PARAMETRO"},
                 .condicaoExtra = "controle in (select lkfornec from tabcp1)"}},
     .exigencias = {kFornecedores},
     .sql = "select Vencimento as Vencimento, NumDoc as Documento, Valor as Valor, Origem as Origem, "
            "Parcela as Parcela from TABCP1 where LkFornec=:PAR_FORN",
     .ordem = "t.Vencimento, t.Documento, t.Parcela",
     .parametros = {{"PAR_FORN", "PARAMETRO", T::Inteiro}},
     .subtitulo = {{"Fornecedor: ", "PARAMETRO", "TABFOR", "Empresa"}},
     .colunaTotal = "Valor",
     .moeda = {"Valor"}},
    {.codigo = 6,
     .titulo = "Relatório de compras por período",
     .etapas = {{.filtro = "", .datas = true}},
     .sql = "select TABEST2A.Data as Data, TABEST2A.Nota as Nota, TABFOR.Empresa as Fornecedor, "
            "sum(TABEST2B.Total) as Total from TABEST2A "
            "left join TABEST2B on TABEST2B.LkEst2a=TABEST2A.Controle "
            "left join TABFOR on TABFOR.Controle=TABEST2A.LkFornec "
            "where TABEST2A.Data between :PAR_DATAINI and :PAR_DATAFIM "
            "group by TABEST2A.Data, TABEST2A.Nota, TABFOR.Empresa",
     .ordem = "t.Data, t.Nota, t.Fornecedor",
     .parametros = {kDataIni, kDataFim},
     .moeda = {"Total"}},
    {.codigo = 7,
     .titulo = "Relatório de clientes por bairro",
     .etapas = {{.filtro = "Cidade", .algumDe = {"CIDADE"}}, {.filtro = "Bairro", .algumDe = {"BAIRRO", "TIPO"}}},
     .exigencias = {kClientes},
     .sql = "select Codigo as Codigo, Nome as Nome, Endereco as \"Endereço\", Telefone as Telefone, CEP as CEP "
            "from TABCLI where Cidade=:pCidade and (:pTipo is null or LkTipo=:pTipo) "
            "and (:pBairro is null or UPPER(Bairro)=:pBairro)",
     .ordem = "t.CEP, t.Nome, t.Codigo",
     .parametros = {{"pCidade", "CIDADE", T::Texto},
                    {"pTipo", "TIPO", T::InteiroOpcional},
                    {"pBairro", "BAIRRO", T::MaiusculoOpcional}},
     .subtitulo = {{"Cidade: ", "CIDADE"}, {" - Bairro: ", "BAIRRO"}, {" - Tipo de cliente: ", "TIPO", "TABCLIT", "Tipo"}},
     .colunaTotal = ""},
    {.codigo = 8,
     .titulo = "Cadastro de transportadoras",
     .direito = "MnTransp",
     .sql = "select Nome as Nome, Endereco as \"Endereço\", Cidade as Cidade, Estado as Estado, "
            "Telefone as Telefone from TABTRANS",
     .ordem = "t.Nome, t.Cidade",
     .colunaTotal = ""},
    {.codigo = 9,
     .titulo = "Clientes devedores",
     .etapas = {{.filtro = "", .datas = true}},
     .exigencias = {kClientes},
     // The debts are summed per customer key (of customers that exist); the customers of the rows shown are
     // read after.
     .sql = "select D.LkCliente as LkCliente, D.Total as Total "
            "from (select LkCliente, sum(Divida) as Total from TABCR1 "
            "where Vencimento between :PAR_DATAINI and :PAR_DATAFIM group by LkCliente) D "
            "where exists (select 1 from TABCLI where TABCLI.Controle=D.LkCliente)",
     .juncao = "join TABCLI on TABCLI.Controle=t.LkCliente",
     .colunas = "TABCLI.Codigo as Codigo, TABCLI.Nome as Cliente, TABCLI.Telefone as Telefone, t.Total as Total",
     .ordem = "t.Total desc, t.LkCliente",
     .parametros = {kDataIni, kDataFim},
     .subtitulo = {{"Ordenado por total da dívida"}},
     .moeda = {"Total"}},
    {.codigo = 10,
     .titulo = "Totais por mídia",
     .etapas = {{.filtro = "", .datas = true}},
     .sql = "select TABCLIM.Controle as controle, TABCLIM.Midia as Midia, count(TABCLI.Controle) as Clientes, "
            "(select count(*) from TABEST3A where TABEST3A.LkCliM=TABCLIM.Controle "
            "and TABEST3A.Data between :PAR_DATAINI and :PAR_DATAFIM) as \"Nº de vendas\", "
            "(select coalesce(sum(TABEST3B.TotVenda), 0) from TABEST3A join TABEST3B on TABEST3B.LkEst3a=TABEST3A.Controle "
            "where TABEST3A.LkCliM=TABCLIM.Controle and TABEST3A.Data between :PAR_DATAINI and :PAR_DATAFIM) "
            "as \"Valor total\" "
            "from TABCLIM left join TABCLI on TABCLI.LkCliM=TABCLIM.Controle "
            "and TABCLI.Data between :PAR_DATAINI and :PAR_DATAFIM "
            "group by TABCLIM.Controle, TABCLIM.Midia",
     .ordem = "t.Clientes desc, t.Midia, t.controle",
     .parametros = {kDataIni, kDataFim},
     .subtitulo = {{"Ordenado por nº de clientes cadastrados"}},
     .moeda = {"Valor total"},
     .numeros = {"Clientes", "Nº de vendas"},
     .semTotal = {"Nº de vendas", "Valor total"}},
    {.codigo = 11,
     .titulo = "Produtos mais vendidos",
     .etapas = {{.filtro = "", .datas = true}},
     // The lines are summed per product before the product's row is read.
     .sql = "select TABEST1.Codigo as Codigo, TABEST1.Produto as Produto, V.Total as Total "
            "from (select TABEST3B.LkProduto as LkProduto, sum(TABEST3B.Quantidade) as Total "
            "from TABEST3A join TABEST3B on TABEST3B.LkEst3a=TABEST3A.Controle "
            "where TABEST3A.Venda=1 and TABEST3A.Data between :PAR_DATAINI and :PAR_DATAFIM "
            "group by TABEST3B.LkProduto) V join TABEST1 on TABEST1.Controle=V.LkProduto",
     .ordem = "t.Total desc, t.Codigo, t.Produto",
     .parametros = {kDataIni, kDataFim},
     .numeros = {"Total"}},
    {.codigo = 12,
     .titulo = "Relatório de clientes inativos",
     .escolhaFixa = true,
     .etapas = {{.filtro = "Vendedor", .algumDe = {"PARAMETRO"}}},
     .exigencias = {kClientes, {"TABVEND", "Não existem vendedores cadastrados."}},
     .sql = "select TABCLI.Data as Data, TABCLI.Nome as Nome, TABCLI.Contato as Contato, "
            "TABCLI.Telefone as Telefone, TABCLI.OBS as OBS, TABCLIM.Midia as Midia from TABCLI "
            "left join TABCLIM on TABCLIM.Controle=TABCLI.LkCliM "
            "where TABCLI.LkVendedor=:pVendedor "
            "and not exists (select 1 from TABEST3A where TABEST3A.LkCliente=TABCLI.Controle)",
     .ordem = "t.Data, t.Nome",
     .parametros = {{"pVendedor", "PARAMETRO", T::Inteiro}},
     .subtitulo = {{"Vendedor: ", "PARAMETRO", "TABVEND", "Nome"}}},
    {.codigo = 13,
     .titulo = "Relatório de vendas totalizado por produto",
     .etapas = {{.filtro = "SFF", .datas = true}},
     // The lines are summed per product before the product's row is read and filtered.
     .sql = "select TABEST1.Codigo as Codigo, TABEST1.Produto as Produto, TABEST1.Quantidade as Quantidade, "
            "TABEST1.EstMinimo as Minimo, V.Vendidos as Vendidos, V.Vendas as Vendas "
            "from (select TABEST3B.LkProduto as LkProduto, sum(TABEST3B.Quantidade) as Vendidos, "
            "count(TABEST3A.Controle) as Vendas from TABEST3A join TABEST3B on TABEST3B.LkEst3a=TABEST3A.Controle "
            "where TABEST3A.Venda=1 and TABEST3A.Data between :PAR_DATAINI and :PAR_DATAFIM "
            "group by TABEST3B.LkProduto) V join TABEST1 on TABEST1.Controle=V.LkProduto "
            "where (:pSetor is null or TABEST1.LkSetor=:pSetor) and (:pFornec is null or TABEST1.LkFornec=:pFornec) "
            "and (:pFab is null or UPPER(TABEST1.Fabricante)=:pFab)",
     .ordem = "t.Produto, t.Codigo",
     .parametros = {kDataIni,
                    kDataFim,
                    {"pSetor", "SETOR", T::InteiroOpcional},
                    {"pFornec", "FORNEC", T::InteiroOpcional},
                    {"pFab", "FABRIC", T::MaiusculoOpcional}},
     .colunaTotal = "Quantidade",
     .numeros = {"Quantidade", "Minimo", "Vendidos", "Vendas"},
     .semTotal = {"Quantidade", "Minimo"},
     .extras = {{"Sugestão de compra", SugestaoDeCompra}}},
    {.codigo = 14,
     .titulo = "Descontos de funcionários",
     .direitoDaPagina = "MnFunc",
     .sql = "select TABFUN1.Nome as Nome, sum(TABFUN2.Valor) as Descontos from TABFUN1 "
            "join TABFUN2 on TABFUN2.lkfunc=TABFUN1.Controle "
            "where (TABFUN1.Inativo=0 or TABFUN1.Inativo is null) and TABFUN2.quitado is null "
            "group by TABFUN1.Nome",
     .ordem = "t.Nome",
     .moeda = {"Descontos"}},
    {.codigo = 15,
     .titulo = "Registro de ponto em ",
     .direitoDaPagina = "MnFunc",
     .tituloComData = true,
     .sql = "select TABFUN1.Nome as Nome, TABFUN3.DataHora as DataHora from TABFUN3 "
            "join TABFUN1 on TABFUN1.Controle=TABFUN3.LkFun1 "
            "where TABFUN3.DataHora >= :pHoje and TABFUN3.DataHora < :pAmanha",
     .ordem = "t.DataHora, t.Nome",
     .parametros = {{"pHoje", "", T::InicioHoje}, {"pAmanha", "", T::InicioAmanha}}},
    {.codigo = 100,
     .titulo = "Relatório de vendas por produto",
     .direito = "MnCtrlEst",
     .somenteNumeros = false,
     .sql = "select TABEST3A.Data as Data, TABEST3A.Hora as Hora, TABEST3A.Pedido as Pedido, TABCLI.Nome as Cliente, "
            "TABCLI.Codigo as Codigo, TABEST3B.Quantidade as Quantidade, "
            "case when TABEST3B.TotVenda>0 and TABEST3B.Quantidade>0 then TABEST3B.TotVenda/TABEST3B.Quantidade "
            "else 0 end as Unitario, TABEST3B.TotVenda as Total from TABEST3A "
            "left join TABCLI on TABCLI.Controle=TABEST3A.LkCliente "
            "join TABEST3B on TABEST3B.LkEst3a=TABEST3A.Controle "
            "where TABEST3B.LkProduto=:pControle and TABEST3A.Venda=1",
     .ordem = "t.Data desc, t.Hora desc, t.Pedido desc",
     .parametros = {{"pControle", "CONTROLE", T::Inteiro}},
     .moeda = {"Unitario", "Total"},
     .numeros = {"Quantidade"}},
    {.codigo = 101,
     .titulo = "Relatório de vendas por vendedor",
     .direito = "MnVendedor",
     .escolhaFixa = true,
     .etapas = {{.filtro = "Vendedor", .datas = true, .algumDe = {"PARAMETRO"}}},
     .sql = "select TABEST3A.Data as Data, TABEST3A.Hora as Hora, sum(TABEST3B.TotVenda) as Valor, "
            "TABEST3A.Nota as Nota, TABEST3A.Serie as Serie, TABEST3A.Pedido as Pedido, TABCLI.Nome as Cliente, "
            "TABCLI.Codigo as Codigo, TABEST6.Tipo as Tipo, TABEST7.Recebimento as Recebimento from TABEST3A "
            "left join TABEST6 on TABEST6.Controle=TABEST3A.LkTipo "
            "left join TABEST7 on TABEST7.Controle=TABEST3A.LkReceb "
            "left join TABEST3B on TABEST3B.LkEst3a=TABEST3A.Controle "
            "left join TABCLI on TABCLI.Controle=TABEST3A.LkCliente "
            "where TABEST3A.Data between :PAR_DATAINI and :PAR_DATAFIM and TABEST3A.LkVendedor=:pVendedor "
            "and TABEST3A.Venda=1 group by TABEST3A.Data, TABEST3A.Hora, TABEST3A.Nota, TABEST3A.Serie, "
            "TABEST3A.Pedido, TABCLI.Nome, TABCLI.Codigo, TABEST6.Tipo, TABEST7.Recebimento",
     .ordem = "t.Data desc, t.Hora desc, t.Pedido desc",
     .parametros = {kDataIni, kDataFim, {"pVendedor", "PARAMETRO", T::Inteiro}},
     .subtitulo = {{"Vendedor: ", "PARAMETRO", "TABVEND", "Nome"}},
     .colunaTotal = "Valor",
     .moeda = {"Valor"}},
    {.codigo = 500, .titulo = "", .direito = "MnListVend"},
};

}  // namespace

// Searches the table from the start and returns the first entry whose code matches. Because the
// codes jump from 15 to 100, a call such as Catalogo(16) returns nullptr, and callers must check
// for it. The pointer refers into a namespace-scope const vector that is never changed, so it
// stays valid for the rest of the program and must not be freed.
const Relatorio* Catalogo(int codigo) {
  // The lambda captures codigo by reference, which is safe because find_if finishes before the
  // function returns. With about twenty entries, a linear search is enough. If two entries ever
  // shared a code, only the earlier one could be found.
  auto achado = std::find_if(kCatalogo.begin(), kCatalogo.end(), [&](const Relatorio& r) { return r.codigo == codigo; });
  // &*achado turns the iterator into a pointer to the element in the vector, and the end iterator
  // is mapped to nullptr first so that it is never dereferenced.
  return achado == kCatalogo.end() ? nullptr : &*achado;
}

}  // namespace tarvex::relatorios
