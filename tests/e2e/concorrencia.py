#!/usr/bin/env python3
"""Concurrent clients against the demo behind lighttpd, each request a CGI process of the built program.

    concorrencia.py BASE_URL STATE_DIR SOURCE_DIR

STATE_DIR is the folder servidor.sh serves from (demo root in STATE_DIR/root, lighttpd's access log there).
The run: one card sale through the stand-in card program (skipped on a machine without a network interface,
where card payments are refused); eight clients selling the last units of a product with negative stock allowed
and refused; one cart posted twice at once; twenty cash sales at once, each session listing the sales meanwhile;
eight clients settling the same receivables (and paying parts of one) and posting cash entries at once.
Afterwards the database (stock, box balances, orders, receivables, carts, session histories) and the log files
(errors, card log, lighttpd's access log) must be exact, and every answer a 200 that is neither the busy page
nor an error page. Prints the requests per second and the answer times; exits 1 on the first failed check.
"""
import datetime
import os
import re
import sqlite3
import sys
import threading
import time
import urllib.error
import urllib.parse
import urllib.request

BASE, STATE, SOURCE = sys.argv[1], sys.argv[2], sys.argv[3]
ROOT = os.path.join(STATE, 'root')
DB = os.path.join(ROOT, 'tarvex', 'tarvex.db')
ERROS = os.path.join(ROOT, 'tarvex', 'erros_tarvex.txt')
LOG_CARTAO = os.path.join(ROOT, 'quorin', 'PagCartVendas.log')
ACESSOS = os.path.join(STATE, 'lighttpd-access.log')
sys.path.insert(0, os.path.join(SOURCE, 'tools'))
import sqlite_tarvex  # noqa: E402  (the program's collation, for writing customers)

HOJE = datetime.date.today().strftime('%d/%m/%Y')
VENDA_FINALIZADA = 'Venda finalizada'
ESTOQUE_NEGATIVO = 'estão ou ficarão com o estoque negativo'
CARRINHO_VAZIO = 'Não existem produtos para gravar esta venda.'
OCUPADO = 'O sistema está ocupado'
ERRO = 'Ocorreu um erro na execução do programa.'

CLIENTES = 20               # logins; the eight-client phases use the first eight
PRODUTO_LIVRE, PRODUTO_LIMITADO, PRODUTO_CAIXA, PRODUTO_CARTAO = 9001, 9002, 9003, 9004
ESTOQUE_INICIAL = {PRODUTO_LIVRE: 3, PRODUTO_LIMITADO: 3, PRODUTO_CAIXA: 100, PRODUTO_CARTAO: 10}
PRECO = 10                  # every test product sells at 10,00
CONTAS = {9001 + i: 50 + i for i in range(6)}   # receivables to settle: key -> amount
PARCIAL, PARCELA = 9010, 10                     # a receivable of 8 x 10,00 that the eight clients pay in part
CAIXA_VENDAS, CAIXA_QUITACAO, CAIXA_LANCAMENTOS = 1, 2, 3
LANCAMENTOS_POR_CLIENTE = 5


def falha(texto, pagina=None):
    print('FAIL: ' + texto)
    if pagina is not None:
        print(pagina[:3000])
    if os.path.exists(ERROS):
        with open(ERROS, encoding='utf-8', errors='replace') as erros:
            print('The program\'s error file ends with:\n' + ''.join(erros.readlines()[-20:]))
    sys.exit(1)


def ok(texto):
    print('ok: ' + texto)


def banco():
    conexao = sqlite3.connect(DB, isolation_level=None, timeout=30)
    sqlite_tarvex.register(conexao)
    return conexao


def consulta(sql, *parametros):
    conexao = banco()
    try:
        return conexao.execute(sql, parametros).fetchall()
    finally:
        conexao.close()


def valor(sql, *parametros):
    return consulta(sql, *parametros)[0][0]


# --- HTTP --------------------------------------------------------------------------------------------------

class Contagem:
    def __init__(self):
        self.trava = threading.Lock()
        self.requisicoes = 0
        self.problemas = []
        self.duracoes = []

    def anota(self, caminho, status, pagina, duracao):
        with self.trava:
            self.requisicoes += 1
            self.duracoes.append(duracao)
            if status != 200 or OCUPADO in pagina or ERRO in pagina:
                onde = max(pagina.find(OCUPADO), pagina.find(ERRO), 0)
                self.problemas.append(f'{caminho}: HTTP {status}: {pagina[onde:onde + 400]}')


contagem = Contagem()


def posta(caminho, campos):
    dados = urllib.parse.urlencode(campos).encode()
    inicio = time.monotonic()
    try:
        with urllib.request.urlopen(urllib.request.Request(BASE + caminho, data=dados), timeout=60) as resposta:
            status, pagina = resposta.status, resposta.read().decode('utf-8', 'replace')
    except urllib.error.HTTPError as erro:
        status, pagina = erro.code, erro.read().decode('utf-8', 'replace')
    contagem.anota(caminho, status, pagina, time.monotonic() - inicio)
    return pagina


class Cliente:
    """A logged-in user: every post carries its session token."""

    def __init__(self, nome):
        pagina = posta('/logausuario', {'NOME': nome, 'SAZUN': '123456'})
        achado = re.search(r'NAME="VALIDADOR" VALUE="(\d{30})"', pagina)
        if not achado:
            falha(f'{nome} does not log in', pagina)
        self.nome, self.token = nome, achado.group(1)
        self.listagens = 0

    def lista_vendas(self):
        """A page that only reads, and writes its line into the session's history."""
        self.listagens += 1
        if 'Listagem de vendas' not in self.posta('/ListagemVendas'):
            falha(f'sales listing of {self.nome}')

    def posta(self, caminho, **campos):
        return posta(caminho, {'VALIDADOR': self.token, **campos})

    def monta_carrinho(self, cliente, produto, quantidade, pagamento='2'):
        """Posts the cart pages for one line and the payment page's two steps; the cart is the customer's."""
        pagina = self.posta('/IniciarVenda', CONTROLECLIENTE=cliente)
        if f'Código: C{cliente}' not in pagina:
            falha(f'start of the sale for customer {cliente}', pagina)
        pagina = self.posta('/SelecionarProdutos', CONTROLECLIENTE=cliente, ControleProduto=produto,
                            Quantidade=quantidade, Valor=f'{PRECO},00')
        if 'Nº de itens vendidos: 1' not in pagina:
            falha(f'product {produto} into the cart of customer {cliente}', pagina)
        pagina = self.posta('/ProdutosVendidos', CONTROLECLIENTE=cliente)
        if f'Carga produto {produto}' not in pagina:
            falha(f'cart page of customer {cliente}', pagina)
        if 'NAME="PAGAMENTO"' not in self.posta('/FinalizarVenda', CONTROLECLIENTE=cliente):
            falha(f'payment page of customer {cliente}')
        pagina = self.posta('/FinalizarVenda', CONTROLECLIENTE=cliente, PAGAMENTO=pagamento, VENDEDORVENDA='1')
        if 'NAME="GVENDA"' not in pagina:
            falha(f'payment form of customer {cliente}', pagina)
        return pagina

    def paga_em_dinheiro(self, cliente):
        return self.posta('/GravarVenda', CONTROLECLIENTE=cliente, PAGAMENTO='2', VENDEDORVENDA='1', LKCX2='1',
                          LKCX3=str(CAIXA_VENDAS))


def ao_mesmo_tempo(tarefas):
    """Runs the calls in threads released together; returns their results in order."""
    largada = threading.Barrier(len(tarefas))
    resultados = [None] * len(tarefas)
    erros = []

    def roda(i, tarefa):
        largada.wait()
        try:
            resultados[i] = tarefa()
        except BaseException as erro:  # a failed check in a thread fails the run
            erros.append(erro)

    threads = [threading.Thread(target=roda, args=(i, t)) for i, t in enumerate(tarefas)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if erros:
        raise erros[0]
    return resultados


def pedido_da_pagina(pagina):
    achado = re.search(r'Nº do pedido: (\d+)', pagina)
    return int(achado.group(1)) if achado else None


# --- Setup -------------------------------------------------------------------------------------------------

def prepara():
    conexao = banco()
    conexao.execute('begin')
    conexao.execute("create temp table modelo as select * from TABUSER where Nome='ADMIN'")
    for i in range(CLIENTES):
        conexao.execute('update temp.modelo set Controle=?, Nome=?', (9001 + i, f'CARGA{i + 1:02}'))
        conexao.execute('insert into TABUSER select * from temp.modelo')
    for c in list(range(9001, 9061)) + [9099, 9100]:
        conexao.execute("insert into TABCLI(Controle,Codigo,Nome,TagFisica,eMail,LimiteCred) values(?,?,?,1,'',0)",
                        (c, f'C{c}', f'Cliente de carga {c}'))
    for produto, estoque in ESTOQUE_INICIAL.items():
        conexao.execute('insert into TABEST1(Controle,Codigo,Produto,Fabricante,Quantidade,PrecoCusto,PrecoVenda,'
                        'Inativo) values(?,?,?,?,?,4,?,0)',
                        (produto, f'7899999{produto}', f'Carga produto {produto}', 'Carga', estoque, PRECO))
    for controle, quantia in CONTAS.items():
        conexao.execute("insert into TABCR1(Controle,Devedor,LkCliente,Valor,Divida,TotalPago,Data,Vencimento,"
                        "Origem,NumDoc,Parcela,Juros,Taxa) values(?,'Cliente de carga 9099',9099,?,?,0,"
                        "date('now','localtime'),date('now','localtime','+10 days'),'Carga',?,'01/01',0,0)",
                        (controle, quantia, quantia, f'C{controle}'))
    conexao.execute("insert into TABCR1(Controle,Devedor,LkCliente,Valor,Divida,TotalPago,Data,Vencimento,Origem,"
                    "NumDoc,Parcela,Juros,Taxa) values(?,'Cliente de carga 9099',9099,?,?,0,date('now','localtime'),"
                    "date('now','localtime','+10 days'),'Carga parcial','C9010','01/01',0,0)",
                    (PARCIAL, 8 * PARCELA, 8 * PARCELA))
    conexao.execute('commit')
    conexao.close()


def saldos():
    return dict(consulta('select Controle, Saldo from TABCX3'))


def estoque(produto):
    return valor('select Quantidade from TABEST1 where Controle=?', produto)


def linhas(arquivo):
    if not os.path.exists(arquivo):
        return []
    with open(arquivo, encoding='utf-8', errors='replace') as f:
        return f.read().splitlines()


def acessos_registrados(esperados):
    """The program's requests in lighttpd's access log, which lighttpd writes out every few seconds."""
    for _ in range(100):
        registrados = sum('/cgi-bin/tarvex' in linha for linha in linhas(ACESSOS))
        if registrados >= esperados:
            break
        time.sleep(0.1)
    return registrados


def pedidos_do_cliente(cliente):
    return valor('select count(*) from TABEST3A where LkCliente=?', cliente)


def autoriza_negativo(ligado):
    consulta("update TABZUNINI set Valor=? where Secao='Estoque' and Ident='PedAutorizaNeg'", '-1' if ligado else '0')


# --- The phases ----------------------------------------------------------------------------------------------

def venda_cartao(cliente_http):
    """One whole card sale through the stand-in card program; the order's number, or None when the machine has
    no network interface (card payments are then refused)."""
    cliente = 9100
    pagina = cliente_http.monta_carrinho(cliente, PRODUTO_CARTAO, 2, pagamento='3')
    if 'NAME="NumCartao"' not in pagina:
        falha('the payment page asks for the card', pagina)
    pagina = cliente_http.posta('/GravarVenda', CONTROLECLIENTE=cliente, PAGAMENTO='3', VENDEDORVENDA='1',
                                LKCX2='1', Cartao='1', NumCartao='4111111111111111', Validade='05/2040',
                                CodSeg='123', NomeImp='CLIENTE CARGA', PagCartPAR='1')
    if 'sem conexão de internet' in pagina:
        print('skipped: the card sale (no network interface: card payments are refused)')
        return None
    pedido = pedido_da_pagina(pagina)
    if 'Pagamento no cartão de crédito APROVADO!' not in pagina or pedido is None:
        falha('card sale approved', pagina)
    registro = consulta('select LkCliente, LkTipo, LkReceb from TABEST3A where Controle=?', pedido)
    if registro != [(cliente, 4, 3)]:
        falha(f'card order row: {registro}')
    if valor('select count(*) from TABCAR1 where LkEst3a=?', pedido) != 1:
        falha('the card attempt row is linked to the order')
    if estoque(PRODUTO_CARTAO) != ESTOQUE_INICIAL[PRODUTO_CARTAO] - 2:
        falha('card sale lowers the stock')
    if sum(f'| LkEst3a: {pedido}' in linha for linha in linhas(LOG_CARTAO)) != 1:
        falha('the card log names the order once', '\n'.join(linhas(LOG_CARTAO)))
    ok(f'card sale through the stand-in: order {pedido}, approved, card row linked')
    return pedido


def ultimas_unidades(clientes, produto, primeiro_cliente, ligado):
    autoriza_negativo(ligado)
    compradores = [primeiro_cliente + i for i in range(len(clientes))]
    ao_mesmo_tempo([lambda c=c, k=k: c.monta_carrinho(k, produto, 1) for c, k in zip(clientes, compradores)])
    paginas = ao_mesmo_tempo([lambda c=c, k=k: c.paga_em_dinheiro(k) for c, k in zip(clientes, compradores)])
    vendidas = [p for p in paginas if VENDA_FINALIZADA in p]
    recusadas = [p for p in paginas if ESTOQUE_NEGATIVO in p]
    inicial = ESTOQUE_INICIAL[produto]
    esperadas = len(clientes) if not ligado else inicial
    if len(vendidas) != esperadas or len(vendidas) + len(recusadas) != len(clientes):
        falha(f'{len(clientes)} clients, {inicial} units, negative stock {"refused" if ligado else "allowed"}: '
              f'{len(vendidas)} sold, {len(recusadas)} refused', '\n----\n'.join(paginas))
    if estoque(produto) != inicial - esperadas:
        falha(f'stock of product {produto}: {estoque(produto)}, expected {inicial - esperadas}')
    for comprador, pagina in zip(compradores, paginas):
        vendeu = VENDA_FINALIZADA in pagina
        if pedidos_do_cliente(comprador) != int(vendeu):
            falha(f'customer {comprador}: {pedidos_do_cliente(comprador)} orders')
        carrinho = valor('select count(*) from TabTARVEXVenda where LkCliente=?', comprador)
        if carrinho != int(not vendeu):
            falha(f'customer {comprador}: cart of {carrinho} lines left')
    ok(f'{len(clientes)} clients buy the last {inicial} units, negative stock '
       f'{"refused" if ligado else "allowed"}: {len(vendidas)} recorded, stock {estoque(produto)}')
    return [pedido_da_pagina(p) for p in vendidas]


def carrinho_duas_vezes(cliente_http):
    cliente = 9030
    cliente_http.monta_carrinho(cliente, PRODUTO_CAIXA, 2)
    paginas = ao_mesmo_tempo([lambda: cliente_http.paga_em_dinheiro(cliente)] * 2)
    if sum(VENDA_FINALIZADA in p for p in paginas) != 1 or sum(CARRINHO_VAZIO in p for p in paginas) != 1:
        falha('one cart posted twice at once gives one order', '\n----\n'.join(paginas))
    if pedidos_do_cliente(cliente) != 1:
        falha(f'one cart posted twice: {pedidos_do_cliente(cliente)} orders')
    ok('one cart posted twice at once: one order, the other post finds no cart')
    return [pedido_da_pagina(p) for p in paginas if VENDA_FINALIZADA in p]


def vendas_em_dinheiro(clientes, estoque_antes):
    compradores = [9041 + i for i in range(len(clientes))]
    quantidades = [1 + i % 3 for i in range(len(clientes))]
    ao_mesmo_tempo([lambda c=c, k=k, q=q: c.monta_carrinho(k, PRODUTO_CAIXA, q)
                    for c, k, q in zip(clientes, compradores, quantidades)])
    # Each session lists the sales while it records its sale.
    listagens = [c.lista_vendas for c in clientes]
    paginas = ao_mesmo_tempo([lambda c=c, k=k: c.paga_em_dinheiro(k) for c, k in zip(clientes, compradores)]
                             + listagens)[:len(clientes)]
    for comprador, pagina in zip(compradores, paginas):
        if VENDA_FINALIZADA not in pagina or pedidos_do_cliente(comprador) != 1:
            falha(f'cash sale of customer {comprador}', pagina)
    if estoque(PRODUTO_CAIXA) != estoque_antes - sum(quantidades):
        falha(f'stock after {len(clientes)} cash sales: {estoque(PRODUTO_CAIXA)}')
    ok(f'{len(clientes)} cash sales at once: every order recorded, stock {estoque(PRODUTO_CAIXA)}')
    return [pedido_da_pagina(p) for p in paginas]


def quitacoes(clientes):
    """Every client settles each receivable in full and pays 10,00 of PARCIAL; the sum of the cash entries."""
    def quita_todas(i, cliente_http):
        chaves = list(CONTAS)
        chaves = chaves[i % len(chaves):] + [PARCIAL] + chaves[:i % len(chaves)]
        return [(k, cliente_http.posta('/QuitarCR', CONTROLECR1=k, VALOR=f'{CONTAS.get(k, PARCELA)},00', DATAPG=HOJE,
                                       LKCX3=str(CAIXA_QUITACAO), LKCX2='2')) for k in chaves]

    respostas = [r for lista in ao_mesmo_tempo([lambda i=i, c=c: quita_todas(i, c) for i, c in enumerate(clientes)])
                 for r in lista]
    for chave in CONTAS:
        paginas = [p for k, p in respostas if k == chave]
        quitadas = sum('A conta foi quitada.' in p for p in paginas)
        nada = sum('Não existem registros para quitar.' in p for p in paginas)
        if quitadas != 1 or quitadas + nada != len(clientes):
            falha(f'receivable {chave}: settled {quitadas} times, {nada} found nothing', '\n----\n'.join(paginas))
    chaves = ','.join(map(str, CONTAS))
    if valor(f'select count(*) from TABCR1 where Controle in ({chaves})') != 0:
        falha('settled receivables left open')
    if valor(f'select count(*) from TABCR2 where Controle in ({chaves})') != len(CONTAS):
        falha('each settled receivable has one settled copy')
    entradas = valor("select count(*)||'/'||sum(Valor) from TABCX1 where Historico='Carga' and LkCaixa=?",
                     CAIXA_QUITACAO)
    if entradas != f'{len(CONTAS)}/{sum(CONTAS.values())}':
        falha(f'cash entries of the settlements: {entradas}')
    parciais = [p for k, p in respostas if k == PARCIAL]
    pagas = sum(f'O pagamento de R$ {PARCELA},00 foi registrado.' in p for p in parciais)
    if pagas != len(clientes) - 1 or sum('A conta foi quitada.' in p for p in parciais) != 1:
        falha(f'{len(clientes)} part payments of receivable {PARCIAL}: {pagas} registered', '\n----\n'.join(parciais))
    if consulta('select TotalPago from TABCR2 where Controle=?', PARCIAL) != [(len(clientes) * PARCELA,)]:
        falha(f'receivable {PARCIAL} settled with all its part payments')
    entradas = valor("select count(*)||'/'||sum(Valor) from TABCX1 where Historico='Carga parcial' and LkCaixa=?",
                     CAIXA_QUITACAO)
    if entradas != f'{len(clientes)}/{len(clientes) * PARCELA}':
        falha(f'cash entries of the part payments: {entradas}')
    ok(f'{len(clientes)} clients settle the same {len(CONTAS)} receivables: each settled once, one cash entry each; '
       f'{len(clientes)} part payments of one receivable at once settle it')
    return sum(CONTAS.values()) + len(clientes) * PARCELA


def lancamentos(clientes):
    """Each client posts its entries one after another, all clients at once; the net sum of the entries."""
    def lanca(i, cliente_http):
        feitos = []
        for k in range(LANCAMENTOS_POR_CLIENTE):
            debito = k % 2 == 1
            centavos = 100 * (i + 1) + k
            pagina = cliente_http.posta('/CaixaLanc', GRAVAR='1', DATA=HOJE, HISTORICO=f'Carga {i}-{k}',
                                        VALOR=f'{centavos // 100},{centavos % 100:02}', LKCX2='5' if debito else '8',
                                        LKCX3=str(CAIXA_LANCAMENTOS), OBS='')
            if 'O lançamento foi gravado.' not in pagina:
                falha(f'cash entry {i}-{k}', pagina)
            feitos.append((-centavos if debito else centavos))
        return feitos

    centavos = [v for lista in ao_mesmo_tempo([lambda i=i, c=c: lanca(i, c) for i, c in enumerate(clientes)])
                for v in lista]
    repetidos = valor("select count(*) from (select Historico from TABCX1 where Historico like 'Carga %-%' "
                      "group by Historico having count(*)<>1)")
    total = valor("select count(*) from TABCX1 where Historico like 'Carga %-%'")
    if repetidos != 0 or total != len(centavos):
        falha(f'cash entries: {total} stored of {len(centavos)}, {repetidos} not once')
    ok(f'{len(clientes)} clients post {len(centavos)} cash entries at once: every entry stored once')
    return sum(centavos) / 100


# --- Run ---------------------------------------------------------------------------------------------------

def main():
    prepara()
    saldo_inicial = saldos()
    erros_antes, cartao_antes = len(linhas(ERROS)), len(linhas(LOG_CARTAO))
    pedidos_antes = valor('select coalesce(max(Controle),0) from TABEST3A')
    inicio = time.monotonic()

    clientes = ao_mesmo_tempo([lambda i=i: Cliente(f'CARGA{i + 1:02}') for i in range(CLIENTES)])
    oito = clientes[:8]
    pedido_cartao = venda_cartao(clientes[0])
    pedidos = ultimas_unidades(oito, PRODUTO_LIVRE, 9001, ligado=False)
    pedidos += ultimas_unidades(oito, PRODUTO_LIMITADO, 9011, ligado=True)
    pedidos += carrinho_duas_vezes(clientes[8])
    pedidos += vendas_em_dinheiro(clientes, ESTOQUE_INICIAL[PRODUTO_CAIXA] - 2)
    quitado = quitacoes(oito)
    lancado = lancamentos(oito)
    decorrido = time.monotonic() - inicio

    # The orders: exactly those the pages announced, each with its line, payment split and cash entry.
    novos = [p for (p,) in consulta('select Controle from TABEST3A where Controle>? order by Controle', pedidos_antes)]
    anunciados = sorted(pedidos + ([pedido_cartao] if pedido_cartao else []))
    if novos != anunciados:
        falha(f'orders stored {novos}, announced {anunciados}')
    lista = ','.join(map(str, pedidos))
    por_pedido = valor(f"select count(*) from TABEST3A a where Controle in ({lista}) and "
                       "(select count(*) from TABEST3B b where b.LkEst3a=a.Controle)=1 and "
                       "(select count(*) from TABEST3R r where r.LkEst3a=a.Controle)=1 and "
                       f"(select count(*) from TABCX1 x where x.LkEst3a=a.Controle and x.LkCaixa={CAIXA_VENDAS})=1")
    if por_pedido != len(pedidos):
        falha(f'{len(pedidos) - por_pedido} cash orders without exactly one line, split and cash entry')
    vendido = valor(f'select sum(TotVenda) from TABEST3B where LkEst3a in ({lista})')

    # Stock and balances: relative to the start, and each box holding the sum of its entries.
    if estoque(PRODUTO_CAIXA) != ESTOQUE_INICIAL[PRODUTO_CAIXA] - valor(
            f'select sum(Quantidade) from TABEST3B where LkProduto={PRODUTO_CAIXA}'):
        falha('stock of the cash-sale product against its order lines')
    esperado = {CAIXA_VENDAS: vendido, CAIXA_QUITACAO: quitado, CAIXA_LANCAMENTOS: lancado}
    agora = saldos()
    for caixa, saldo in agora.items():
        if abs(saldo - saldo_inicial[caixa] - esperado.get(caixa, 0)) > 1e-6:
            falha(f'box {caixa}: balance {saldo}, expected {saldo_inicial[caixa] + esperado.get(caixa, 0)}')
        soma = valor('select coalesce(sum(Valor),0) from TABCX1 where LkCaixa=?', caixa)
        if abs(saldo - soma) > 1e-6:
            falha(f'box {caixa}: balance {saldo}, its entries add up to {soma}')
    ok(f'box balances exact: sales {vendido:.2f}, settlements {quitado:.2f}, entries {lancado:.2f}')

    # Session histories: each order's line once, in the history of the session that recorded it.
    historicos = '\r'.join(h or '' for (h,) in consulta('select Historico from TabTARVEX'))
    for pedido in anunciados:
        vezes = len(re.findall(rf' - Finalizou pedido {pedido} - ', historicos))
        if vezes != 1:
            falha(f'order {pedido} is in the session histories {vezes} times', "\n".join(linhas(ERROS)))
    for cliente in clientes:
        historico = valor('select Historico from TabTARVEX where Validador=?', cliente.token) or ''
        if historico.count(' - Listagem de vendas') != cliente.listagens:
            falha(f'history of {cliente.nome}: {historico.count(" - Listagem de vendas")} listing lines of '
                  f'{cliente.listagens}', historico)
    ok('session histories: one line per recorded order and per listing')

    # Log files: no error line, the card log one line per card sale, lighttpd one line per request.
    novas = linhas(ERROS)[erros_antes:]
    if novas:
        falha('lines in the error file', '\n'.join(novas))
    if len(linhas(LOG_CARTAO)) - cartao_antes != (1 if pedido_cartao else 0):
        falha('card log lines', '\n'.join(linhas(LOG_CARTAO)))
    if (registrados := acessos_registrados(contagem.requisicoes)) != contagem.requisicoes:
        falha(f'the access log holds {registrados} requests of {contagem.requisicoes}')
    if contagem.problemas:
        falha(f'{len(contagem.problemas)} busy, error or non-200 answers', '\n'.join(contagem.problemas))
    ok('log files exact; no busy page, no error page, every answer 200')
    duracoes = sorted(contagem.duracoes)
    print(f'{contagem.requisicoes} requests in {decorrido:.1f} s: {contagem.requisicoes / decorrido:.1f} requests/s; '
          f'answer time median {duracoes[len(duracoes) // 2]:.2f} s, 95th percentile '
          f'{duracoes[len(duracoes) * 95 // 100]:.2f} s, longest {duracoes[-1]:.2f} s')


if __name__ == '__main__':
    main()
