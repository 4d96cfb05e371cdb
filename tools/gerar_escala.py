#!/usr/bin/env python3
"""Fills an existing TARVEX SQLite database (made from schema/sqlite, with or without the demo data) with
customers, suppliers, products, orders, receivables, cheques, payables, cash entries, quotes and service
calls at a chosen scale, for benchmarks and load tests.

The rows are the same for the same seed and reference date (--hoje, default today); dates are spread
around that day. New rows take keys after the ones already there, CPF/CNPJ and EAN-13 numbers carry
valid check digits and are not repeated, and every cash box ends with the sum of its entries.

    tools/gerar_escala.py DB [--seed N] [--clientes N] [--produtos N] [--receber N] [--pedidos N] ...
"""
import argparse
import datetime
import random
import sqlite3
import sys
import time
import unicodedata
from array import array

sys.dont_write_bytecode = True
import sqlite_tarvex  # noqa: E402 (the collation of the customer-name index)

FIRST_NAMES = ('Ana Maria Paula Juliana Fernanda Mariana Beatriz Camila Larissa Patrícia Aline Luciana Cristina '
               'Sandra Renata Gabriela Letícia Vanessa Débora Simone João José Carlos Paulo Pedro Lucas Marcos '
               'Rafael Ricardo Antônio Francisco Luiz Gustavo Felipe Bruno Rodrigo Eduardo Sérgio André Thiago').split()
SURNAMES = ('Silva Santos Oliveira Souza Rodrigues Ferreira Alves Pereira Lima Gomes Costa Ribeiro Martins Carvalho '
            'Almeida Lopes Soares Fernandes Vieira Barbosa Rocha Dias Nascimento Andrade Moreira Nunes Marques '
            'Machado Mendes Freitas Cardoso Ramos Gonçalves Santana Teixeira Araújo Pinto Correia Cavalcanti').split()
BUSINESSES = ('Padaria|Mercearia|Oficina|Restaurante|Construtora|Farmácia|Papelaria|Auto Peças|Academia|Clínica|'
              'Imobiliária|Escola|Marcenaria|Serralheria|Pet Shop|Lanchonete|Transportadora|Hotel|Loja').split('|')
BUSINESS_WORDS = ('Bom Jesus|São Jorge|Central|Primavera|Horizonte|Estrela|Nova Era|Boa Vista|Real|Progresso|'
                  'Santa Rita|Dois Irmãos|Sol Nascente|Vitória|Planalto|Aliança|Ideal|Moderna|Paulista|Brasil').split('|')
COMPANY_ENDINGS = ('Ltda', 'Ltda ME', 'Eireli', 'S/A', 'ME')
STREETS = ('Rua das Flores|Avenida Brasil|Rua São José|Rua XV de Novembro|Avenida Paulista|Rua Sete de Setembro|'
           'Rua Tiradentes|Avenida Getúlio Vargas|Rua Santos Dumont|Rua Dom Pedro II|Rua Duque de Caxias|'
           'Avenida Independência|Rua Rui Barbosa|Rua Barão do Rio Branco|Rua Marechal Deodoro').split('|')
DISTRICTS = ('Centro|Vila Mariana|Jardim América|Vila Nova|Santa Cecília|Boa Vista|Jardim Europa|Cambuí|Bela Vista|'
             'Liberdade|Consolação|Vila Industrial|Jardim Paulista|Santo Amaro|Ipiranga').split('|')
# (city, state, first digits of its postal codes, area code)
CITIES = (('São Paulo', 'SP', '0', '11'), ('Campinas', 'SP', '130', '19'), ('Santos', 'SP', '110', '13'),
          ('Guarulhos', 'SP', '070', '11'), ('Santo André', 'SP', '090', '11'), ('Osasco', 'SP', '060', '11'),
          ('Sorocaba', 'SP', '180', '15'), ('Ribeirão Preto', 'SP', '140', '16'), ('Jundiaí', 'SP', '132', '11'),
          ('Rio de Janeiro', 'RJ', '2', '21'), ('Niterói', 'RJ', '240', '21'), ('Belo Horizonte', 'MG', '30', '31'),
          ('Curitiba', 'PR', '80', '41'), ('Florianópolis', 'SC', '880', '48'), ('Porto Alegre', 'RS', '90', '51'),
          ('Salvador', 'BA', '40', '71'), ('Recife', 'PE', '50', '81'))
PRODUCTS = ('Martelo|Chave de fenda|Alicate universal|Trena|Lâmpada LED|Fio flexível|Tomada|Interruptor|Disjuntor|'
            'Tubo PVC|Joelho PVC|Registro|Torneira|Chuveiro|Tinta acrílica|Esmalte sintético|Rolo de pintura|'
            'Pincel|Massa corrida|Lixa|Parafuso|Bucha|Prego|Cadeado|Fechadura|Dobradiça|Furadeira|Serra tico-tico|'
            'Broca|Escada|Balde|Vassoura|Mangueira|Regador|Luva de proteção|Óculos de segurança|Cimento|'
            'Argamassa|Rejunte|Silicone|Fita isolante|Extensão elétrica|Garrafa térmica|Panela').split('|')
VARIANTS = ('branco|preto|azul|cinza|cromado|inox|galvanizado|reforçado|profissional|econômico|bivolt|220 V|'
            '127 V|com cabo|sem cabo|grande|médio|pequeno').split('|')
SIZES = ('1/2 pol|3/4 pol|1 pol|5 mm|6 mm|8 mm|10 mm|25 mm|1 m|5 m|10 m|50 m|1 L|3,6 L|18 L|1 kg|5 kg|20 kg|'
         '50 kg|9 W|12 W|10 A|20 A|32 A').split('|')
MAKERS = ('Forte', 'Lumitec', 'Hidroplast', 'Arco-Íris', 'Utilar', 'Potenza', 'Cimentex', 'Protelec', 'Medix',
          'Aquaflux', 'Pintex', 'Limpax', 'Altura', 'Condufio')
UNITS = ('UN', 'UN', 'UN', 'PC', 'CX', 'RL', 'GL', 'SC', 'KG', 'M')
CALL_SUBJECTS = ('Pediu orçamento de material para reforma.', 'Reclamou do atraso na entrega.',
                 'Quer trocar um produto com defeito.', 'Perguntou sobre formas de pagamento.',
                 'Pediu segunda via do boleto.', 'Quer agendar a entrega.', 'Dúvida sobre a garantia do produto.')
PAYABLE_ORIGINS = ('Compra de mercadorias', 'Frete', 'Manutenção', 'Material de escritório', 'Serviços de limpeza',
                   'Honorários', 'Energia elétrica', 'Água e esgoto', 'Telefone e internet')


PARTIALLY_PAID = 0.05  # share of the open instalments with partial payments (TABCR3)
FINED = 0.1  # share of the open instalments in a bank's collection with a registered-collection fine


def cpf(base9):
    """The masked CPF of a nine-digit base."""
    digits = [int(c) for c in base9]
    for size in (9, 10):
        total = sum(d * w for d, w in zip(digits, range(size + 1, 1, -1)))
        digits.append(0 if total % 11 < 2 else 11 - total % 11)
    s = ''.join(map(str, digits))
    return f'{s[:3]}.{s[3:6]}.{s[6:9]}-{s[9:]}'


def cnpj(base12):
    """The masked CNPJ of a twelve-digit base (root and branch)."""
    digits = [int(c) for c in base12]
    for weights in ((5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2), (6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2)):
        total = sum(d * w for d, w in zip(digits, weights))
        digits.append(0 if total % 11 < 2 else 11 - total % 11)
    s = ''.join(map(str, digits))
    return f'{s[:2]}.{s[2:5]}.{s[5:8]}/{s[8:12]}-{s[12:]}'


def ean13(base12):
    total = sum(int(c) * (3 if i % 2 else 1) for i, c in enumerate(base12))
    return base12 + str((10 - total % 10) % 10)


def ascii_lower(text):
    return unicodedata.normalize('NFKD', text).encode('ascii', 'ignore').decode().lower()


def distinct_numbers(rng, modulus, taken_as_text, render):
    """Endless distinct renderings of numbers below `modulus`, skipping the texts already in the database.
    Walking the residues with a step coprime to the modulus visits each number once."""
    step = 387420489  # 3**18: coprime to every power of ten
    start = rng.randrange(modulus)
    i = 0
    while True:
        text = render((start + i * step) % modulus)
        i += 1
        if text not in taken_as_text:
            yield text


class Batch:
    """Rows of one table, written some thousands at a time so that memory stays flat."""
    SIZE = 20_000

    def __init__(self, db, table, columns):
        self.db = db
        self.sql = f'insert into {table} ({", ".join(columns)}) values ({", ".join("?" * len(columns))})'
        self.rows = []
        self.count = 0

    def add(self, row):
        self.rows.append(row)
        self.count += 1
        if len(self.rows) >= self.SIZE:
            self.flush()

    def flush(self):
        if self.rows:
            self.db.executemany(self.sql, self.rows)
            self.rows.clear()


class Plan:
    """Receivable instalments still to be written, in compact columns (a million of them fit in a few MB)."""

    def __init__(self):
        self.customer, self.cents, self.created, self.due = array('i'), array('q'), array('i'), array('i')
        self.part, self.parts, self.order, self.doc, self.bank = array('b'), array('b'), array('i'), array('i'), array('b')

    def __len__(self):
        return len(self.due)

    def add(self, customer, cents, created, due, part, parts, order, doc, bank):
        for column, value in ((self.customer, customer), (self.cents, cents), (self.created, created),
                              (self.due, due), (self.part, part), (self.parts, parts), (self.order, order),
                              (self.doc, doc), (self.bank, bank)):
            column.append(value)

    def add_split(self, customer, cents, created, parts, order, doc, bank):
        """`cents` split into `parts` monthly instalments, the first a month after `created`."""
        for n in range(parts):
            self.add(customer, cents // parts, created, created + 30 * (n + 1), n + 1, parts, order, doc, bank)


class Gerador:
    def __init__(self, db, args):
        self.db = db
        self.rng = random.Random(args.seed)
        self.today = args.hoje
        self.days = {}  # ISO text of each day offset used
        self.clock = time.perf_counter()

    # -------------------------------------------------------------------------------------------- helpers
    def scalar(self, sql, *params):
        return self.db.execute(sql, params).fetchone()[0]

    def next_key(self, *tables):
        """The first key above every key the tables hold or have handed out."""
        high = 0
        for table in tables:
            high = max(high, self.scalar(f'select coalesce(max(Controle), 0) from {table}'),
                       self.scalar('select coalesce(max(seq), 0) from sqlite_sequence where name = ?', table))
        return high + 1

    def raise_sequence(self, table, key):
        """Makes the table's AUTOINCREMENT hand out keys above `key` only: rows moved to a copy table keep theirs."""
        self.db.execute('update sqlite_sequence set seq = max(seq, ?) where name = ?', (key, table))
        self.db.execute('insert into sqlite_sequence (name, seq) select ?, ? '
                        'where not exists (select 1 from sqlite_sequence where name = ?)', (table, key, table))

    def ids(self, table, where=''):
        return [row[0] for row in self.db.execute(f'select Controle from {table} {where} order by Controle')]

    def ensure(self, table, columns, rows):
        """Rows of a small lookup table, when the table has none."""
        if self.scalar(f'select count(*) from {table}') == 0:
            batch = Batch(self.db, table, columns)
            for row in rows:
                batch.add(row)
            batch.flush()

    def day(self, offset):
        text = self.days.get(offset)
        if text is None:
            text = self.days[offset] = (self.today + datetime.timedelta(days=offset)).isoformat()
        return text

    def hour(self):
        return f'{self.rng.randint(8, 18):02d}:{self.rng.randint(0, 59):02d}:{self.rng.randint(0, 59):02d}'

    def money(self, low, high):
        return round(self.rng.uniform(low, high), 2)

    def phone(self, area):
        return f'({area}) {self.rng.randint(2000, 5999)}-{self.rng.randint(0, 9999):04d}'

    def mobile(self, area):
        return f'{area}9{self.rng.randint(60000000, 99999999)}'

    def person_name(self):
        return f'{self.rng.choice(FIRST_NAMES)} {self.rng.choice(SURNAMES)} {self.rng.choice(SURNAMES)}'

    def company_name(self):
        return f'{self.rng.choice(BUSINESSES)} {self.rng.choice(BUSINESS_WORDS)} {self.rng.choice(COMPANY_ENDINGS)}'

    def address(self):
        city, state, cep, area = self.rng.choice(CITIES)
        postal = cep + ''.join(str(self.rng.randrange(10)) for _ in range(8 - len(cep)))
        return (self.rng.choice(STREETS), str(self.rng.randint(1, 3999)), self.rng.choice(DISTRICTS), city, state,
                f'{postal[:5]}-{postal[5:]}', area)

    def add_cash(self, offset, history, doc, value, account, box, user, order=None, checked=0, supplier=None):
        """A cash entry dated `offset` days from the reference date; its key."""
        key = self.cash_key
        self.cash_key += 1
        self.cash.add((key, self.day(offset), history, doc, value, 'C' if value > 0 else 'D', account, box, user,
                       order, self.day(offset), checked, supplier))
        return key

    def report(self, what, *batches):
        now = time.perf_counter()
        rows = f'{sum(b.count for b in batches):,}'.replace(',', '.')
        print(f'{what}: {rows} rows ({now - self.clock:.1f} s)')
        self.clock = now

    # -------------------------------------------------------------------------------------------- lookups
    def lookups(self):
        """The small tables the rows point to; created only when the database has none."""
        self.ensure('TABCLIT', ['Tipo'], [('Consumidor final',), ('Revenda',), ('Empresa',)])
        self.ensure('TABCLIM', ['Midia'], [('Indicação',), ('Google',), ('Instagram',), ('Jornal',)])
        self.ensure('TABVEND', ['Nome', 'Comissao', 'DataInc'],
                    [(f'{self.rng.choice(FIRST_NAMES)} {self.rng.choice(SURNAMES)}', 3.0, self.day(-900))
                     for _ in range(10)])
        self.ensure('TABEST6', ['Controle', 'Tipo'],
                    [(1, 'Devolução'), (2, 'Venda à vista'), (3, 'Venda a prazo'), (4, 'Venda com cartão')])
        self.ensure('TABEST7', ['Controle', 'Recebimento', 'Fixo'],
                    [(1, 'PIX', 1), (2, 'Dinheiro', 1), (3, 'Cartão de crédito', 1), (4, 'Cartão de débito', 1),
                     (5, 'Cheque', 1), (6, 'A prazo', 1), (7, 'Cobrança Bancária', 1), (8, 'Troca', 1)])
        self.ensure('TABEST8', ['Setor'], [('Ferramentas',), ('Elétrica',), ('Hidráulica',), ('Tintas',),
                                           ('Utilidades',)])
        self.ensure('TABCX2', ['Descricao', 'Operacao'],
                    [('Vendas', 'C'), ('Recebimento de contas', 'C'), ('Depósito de cheques', 'C'),
                     ('Pagamento a fornecedores', 'D'), ('Despesas gerais', 'D')])
        self.ensure('TABCX3', ['Descricao', 'Saldo', 'Inativo'], [('Caixa da loja', 0, 0), ('Banco', 0, 0)])
        self.ensure('TABBANCO', ['Banco', 'Numero', 'Inicial', 'Taxa', 'Inativo'],
                    [('Banco do Brasil', 1, '000001', 2.5, 0)])
        self.ensure('TABATND2', ['Tipo'], [('Dúvida',), ('Reclamação',), ('Orçamento',), ('Entrega',)])
        self.ensure('TABUSER', ['Nome', 'Senha', 'Nivel'], [('ADMIN', '123456', 3)])
        self.types = self.ids('TABCLIT')
        self.media = self.ids('TABCLIM')
        self.sellers = self.ids('TABVEND')
        self.sectors = self.ids('TABEST8')
        self.users = self.ids('TABUSER')
        self.kinds = self.ids('TABATND2')
        self.boxes = self.ids('TABCX3', 'where Inativo = 0 or Inativo is null')
        self.bank = self.ids('TABBANCO', 'where Inativo = 0 or Inativo is null')[0]
        self.credit_accounts = self.ids('TABCX2', "where Operacao = 'C'")
        self.debit_accounts = self.ids('TABCX2', "where Operacao = 'D'")
        methods = {name: key for key, name in self.db.execute('select Controle, Recebimento from TABEST7')}
        self.cards = {methods.get('Cartão de crédito'), methods.get('Cartão de débito')} - {None}
        self.on_credit = methods.get('A prazo')
        self.by_bank = methods.get('Cobrança Bancária')
        self.methods = [key for name, key in methods.items() if name != 'Troca']
        self.cash = Batch(self.db, 'TABCX1', ['Controle', 'Data', 'Historico', 'NumDoc', 'Valor', 'Operacao',
                                              'LkConta', 'LkCaixa', 'LkUser', 'LkEst3a', 'DataLanc', 'Visto',
                                              'LkTabFor'])
        self.cash_key = self.next_key('TABCX1')
        self.plan = Plan()

    # -------------------------------------------------------------------------------------------- registers
    def customers(self, count):
        taken = {row[0] for row in self.db.execute('select CGC from TABCLI where CGC is not null')}
        cpfs = distinct_numbers(self.rng, 10**9, taken, lambda n: cpf(f'{n:09d}'))
        cnpjs = distinct_numbers(self.rng, 10**8, taken, lambda n: cnpj(f'{n:08d}0001'))
        first = self.next_key('TABCLI')
        code = max((int(c) for (c,) in self.db.execute('select Codigo from TABCLI') if c and c.isdigit()), default=0) + 1
        width = max(6, len(str(code + count)))
        batch = Batch(self.db, 'TABCLI', ['Controle', 'Codigo', 'Nome', 'Contato', 'TagFisica', 'CGC', 'Insc',
                                          'Identidade', 'Endereco', 'EndNumero', 'Bairro', 'Cidade', 'Estado', 'CEP',
                                          'Telefone', 'Celular', 'eMail', 'Nascimento', 'Data', 'LkTipo',
                                          'LkVendedor', 'LkCliM', 'LimiteCred', 'AtendBloq', 'BloqVendaCR', 'CGI'])
        self.customer_names = {}
        for i in range(count):
            key = first + i
            person = self.rng.random() < 0.7
            street, number, district, city, state, cep, area = self.address()
            name = (self.person_name() if person else self.company_name())[:50]
            self.customer_names[key] = name
            registration = f'{self.rng.randint(100, 999)}.{self.rng.randint(100, 999)}.{self.rng.randint(100, 999)}'
            batch.add((key, f'{code + i:0{width}d}', name, '' if person else self.person_name()[:50], int(person),
                       next(cpfs) if person else next(cnpjs), None if person else registration + '.110',
                       f'{self.rng.randint(10, 59)}.{registration[4:]}-{self.rng.randint(0, 9)}' if person else None,
                       street, number, district, city, state, cep, self.phone(area), self.mobile(area),
                       f'{ascii_lower(name.split()[0]) if person else "contato"}{key}@exemplo.com.br',
                       self.day(-self.rng.randint(18 * 365, 80 * 365)) if person else None,
                       self.day(-self.rng.randint(0, 3000)), self.rng.choice(self.types),
                       self.rng.choice(self.sellers) if self.rng.random() < 0.6 else None, self.rng.choice(self.media),
                       0 if self.rng.random() < 0.7 else self.rng.choice((500, 1000, 5000)),
                       int(self.rng.random() < 0.01), 1 if self.rng.random() < 0.01 else None, 0))
        batch.flush()
        self.customer_ids = range(first, first + count)
        self.report('customers (TABCLI)', batch)

    def suppliers(self, count):
        taken = {row[0] for row in self.db.execute('select CGC from TABFOR union select CGC from TABCLI')}
        cnpjs = distinct_numbers(self.rng, 10**8, taken, lambda n: cnpj(f'{n:08d}0001'))
        first = self.next_key('TABFOR')
        code = max((int(c) for (c,) in self.db.execute('select Codigo from TABFOR') if c and c.isdigit()), default=0) + 1
        batch = Batch(self.db, 'TABFOR', ['Controle', 'Codigo', 'Data', 'Empresa', 'Contato', 'Endereco', 'Bairro',
                                          'Cidade', 'Estado', 'CEP', 'Telefone', 'Email', 'CGC'])
        for i in range(count):
            street, number, district, city, state, cep, area = self.address()
            batch.add((first + i, f'{code + i:06d}', self.day(-self.rng.randint(0, 2000)),
                       f'Distribuidora {self.rng.choice(BUSINESS_WORDS)} {self.rng.choice(COMPANY_ENDINGS)}'[:50],
                       self.person_name()[:40], f'{street}, {number}'[:40], district, city, state, cep,
                       self.phone(area), f'vendas{first + i}@fornecedor.com.br', next(cnpjs)))
        batch.flush()
        self.supplier_ids = self.ids('TABFOR')
        self.report('suppliers (TABFOR)', batch)

    def products(self, count):
        taken = {row[0] for row in self.db.execute('select Codigo from TABEST1 where Codigo is not null')}
        codes = distinct_numbers(self.rng, 10**9, taken, lambda n: ean13(f'789{n:09d}'))
        first = self.next_key('TABEST1')
        batch = Batch(self.db, 'TABEST1', ['Controle', 'Codigo', 'CodInterno', 'Produto', 'Fabricante', 'Unidade',
                                           'LkSetor', 'LkFornec', 'Quantidade', 'EstMinimo', 'PrecoCusto',
                                           'PrecoVenda', 'Lucro', 'UltReaj', 'PesoLiq', 'NaoSaiTabela', 'LkUserInc',
                                           'DataInc', 'Inativo'])
        self.prices = {}
        for i in range(count):
            key = first + i
            cost = self.money(1, 400)
            price = round(cost * self.rng.uniform(1.3, 2.0), 2)
            self.prices[key] = (cost, price)
            stock = self.rng.choice((0, 0, -1)) if self.rng.random() < 0.05 else self.rng.randint(1, 500)
            batch.add((key, next(codes), f'P{key:07d}',
                       f'{self.rng.choice(PRODUCTS)} {self.rng.choice(VARIANTS)} {self.rng.choice(SIZES)}'[:50],
                       self.rng.choice(MAKERS), self.rng.choice(UNITS), self.rng.choice(self.sectors),
                       self.rng.choice(self.supplier_ids), float(stock), float(self.rng.randint(0, 20)), cost, price,
                       round((price - cost) * 100 / cost, 2), self.day(-self.rng.randint(0, 400)),
                       round(self.rng.uniform(0.05, 30), 2), 0, self.rng.choice(self.users),
                       self.day(-self.rng.randint(400, 2000)) + ' 10:00:00', int(self.rng.random() < 0.02)))
        batch.flush()
        self.product_ids = list(self.prices)
        self.report('products (TABEST1)', batch)

    # -------------------------------------------------------------------------------------------- sales
    def orders(self, count, instalments):
        """Orders with their lines and receipt split; cash sales get their cash entry and sales on credit
        their instalments (up to the number of instalments asked for)."""
        first = self.next_key('TABEST3A')
        heads = Batch(self.db, 'TABEST3A', ['Controle', 'Pedido', 'Data', 'Hora', 'Venda', 'CGI', 'LkCliente',
                                            'LkVendedor', 'ComissaoVend', 'LkUser', 'LkReceb', 'LkTipo', 'Cancelada'])
        lines = Batch(self.db, 'TABEST3B', ['LkEst3a', 'LkProduto', 'Quantidade', 'TotVenda', 'Total', 'Lucro',
                                            'Acrescimo', 'DataInc'])
        splits = Batch(self.db, 'TABEST3R', ['LkEst3a', 'LkEst7', 'Valor'])
        attempts = Batch(self.db, 'TABCAR1', ['Data', 'Hora', 'Valor', 'LkCartao', 'NumCard', 'Nome', 'Validade',
                                              'Parcelas', 'LkCliente', 'NSU', 'Autoriza', 'TID', 'LkEst3a'])
        card_brands = self.ids('TABCART') or [None]
        popular = self.product_ids[:max(1, len(self.product_ids) // 50)]  # most lines sell a few products
        for key in range(first, first + count):
            customer = self.rng.choice(self.customer_ids)
            offset = -int(self.rng.triangular(0, 730, 0))
            method = self.rng.choice(self.methods)
            seller = self.rng.choice(self.sellers) if self.rng.random() < 0.8 else None
            user = self.rng.choice(self.users)
            goods = 0.0
            for _ in range(self.rng.choice((1, 1, 2, 2, 3, 4, 6))):
                product = self.rng.choice(popular if self.rng.random() < 0.6 else self.product_ids)
                cost, price = self.prices[product]
                quantity = self.rng.choice((1, 1, 1, 2, 3, 5, 10))
                unit = price if self.rng.random() < 0.8 else round(price * self.rng.uniform(0.9, 1.0), 2)
                charged, listed = round(unit * quantity, 2), round(price * quantity, 2)
                lines.add((key, product, float(quantity), charged, listed, round(quantity * (unit - cost), 4),
                           round(max(charged - listed, 0), 2), self.day(offset)))
                goods += charged
            goods = round(goods, 2)
            heads.add((key, key, self.day(offset), self.hour(), 1, 1, customer, seller, 3.0 if seller else None, user,
                       method, 2 if method == 2 else 4 if method in self.cards else 3, int(self.rng.random() < 0.01)))
            splits.add((key, method, goods))
            if method in self.cards:  # the card program's approved attempt of the order
                nsu = f'{self.rng.randint(1, 999999):06d}'
                attempts.add((self.day(offset), self.hour(), goods, self.rng.choice(card_brands), '411111******1111',
                              self.customer_names[customer][:40].upper(), '12/2030', 1, customer, nsu, nsu,
                              f'TID{key:012d}', key))
            if method == 2:  # cash
                self.add_cash(offset, 'Vendas', str(key), goods, self.credit_accounts[0], self.boxes[0], user, key)
            elif method in (self.on_credit, self.by_bank) and len(self.plan) < instalments:
                self.plan.add_split(customer, round(goods * 100), offset, self.rng.choice((1, 2, 3, 4, 6)), key, key,
                                    method == self.by_bank)
        for batch in (heads, lines, splits, attempts):
            batch.flush()
        self.report('orders (TABEST3A, TABEST3B, TABEST3R, card attempts TABCAR1)', heads, lines, splits, attempts)

    # -------------------------------------------------------------------------------------------- finance
    def receivables(self, open_count, paid_count):
        """Instalments: those of the credit sales first, then older ones of any customer. The earlier an
        instalment falls due, the likelier it is paid; paid ones go to TABCR2 under the key they would have
        had, and TABCR1's sequence is raised past every key used."""
        total = open_count + paid_count
        while len(self.plan) < total:
            self.plan.add_split(self.rng.choice(self.customer_ids), round(self.money(20, 2000) * 100),
                                -int(self.rng.triangular(0, 400, 0)), self.rng.choice((1, 2, 3, 6, 10, 12)), 0,
                                self.rng.randint(1, 999999), False)
        plan = self.plan
        scores = array('f', (plan.due[i] + self.rng.uniform(0, 60) for i in range(total)))
        cut = sorted(scores)[paid_count - 1] if paid_count else float('-inf')
        first = self.next_key('TABCR1', 'TABCR2')
        common = ['Data', 'Devedor', 'TagCliente', 'Valor', 'Vencimento', 'Origem', 'NumDoc', 'TipoCobra', 'Parcela',
                  'LkEst3a', 'Juros', 'LkBanco', 'LkCliente']
        opened = Batch(self.db, 'TABCR1', ['Controle'] + common + ['Divida', 'Taxa', 'CGI', 'TotalPago', 'CobRegMulta'])
        partial = Batch(self.db, 'TABCR3', ['data', 'lkcr', 'valor'])
        paid = Batch(self.db, 'TABCR2', ['controle'] + common + ['totalpago', 'dataquita', 'lkcx1'])
        for i in range(total):
            customer, order, bank, value = plan.customer[i], plan.order[i] or None, plan.bank[i], plan.cents[i] / 100
            doc = str(order) if order else f'{plan.doc[i]:06d}'
            row = (first + i, self.day(plan.created[i]), self.customer_names[customer], 1, value, self.day(plan.due[i]),
                   'Vendas', doc, 'Banco' if bank else 'Carteira', f'{plan.part[i]:02d}/{plan.parts[i]:02d}', order,
                   0.33, self.bank if bank else None, customer)
            if scores[i] <= cut:
                paid_on = min(plan.due[i] + self.rng.randint(-5, 20), 0)
                entry = self.add_cash(paid_on, 'Vendas', doc, value, self.credit_accounts[-1],
                                      self.rng.choice(self.boxes), self.rng.choice(self.users), order)
                paid.add(row + (value, self.day(paid_on), entry))
            else:
                fine = round(value * 0.02, 2) if bank and self.rng.random() < FINED else None
                paid_so_far = self.partial_payments(partial, first + i, plan.created[i], value)
                opened.add(row + (round(value + (fine or 0) - paid_so_far, 2), 2.5 if bank else None, 1,
                                  paid_so_far or None, fine))
        opened.flush()
        paid.flush()
        partial.flush()
        self.raise_sequence('TABCR1', first + total - 1)
        self.plan = None
        self.report('receivables (TABCR1, TABCR2, partial payments TABCR3)', opened, paid, partial)

    def partial_payments(self, batch, key, created, value):
        """One to three partial payments of an open instalment, made since its sale and together less than its
        value, for a share of them; their sum."""
        if self.rng.random() >= PARTIALLY_PAID:
            return 0
        total = 0
        for _ in range(self.rng.randint(1, 3)):
            amount = round(value * self.rng.uniform(0.05, 0.3), 2)
            batch.add((self.day(self.rng.randint(created, 0)), key, amount))
            total += amount
        return round(total, 2)

    def cheques(self, count):
        first = self.next_key('TABCHQ1', 'TABCHQ2')
        columns = ['Controle', 'Entrada', 'Emitente', 'LkCliente', 'TagCliente', 'Valor', 'NCheque', 'Banco',
                   'Agencia', 'Depositar', 'LkConta', 'Dias']
        waiting = Batch(self.db, 'TABCHQ1', columns)
        deposited = Batch(self.db, 'TABCHQ2', columns + ['Deposito', 'LkCx1', 'Retornou'])
        for key in range(first, first + count):
            received = -self.rng.randint(0, 400)
            deposit_from = received + self.rng.randint(0, 60)
            value, number = self.money(50, 1500), f'{self.rng.randint(1, 999999):06d}'
            row = (key, self.day(received), self.person_name()[:40], self.rng.choice(self.customer_ids), 1, value,
                   number, f'{self.rng.choice((1, 33, 104, 237, 341)):03d}', f'{self.rng.randint(1, 9999):04d}',
                   self.day(deposit_from), self.credit_accounts[-1], 5)
            if deposit_from < -5 and self.rng.random() < 0.95:
                entry = self.add_cash(deposit_from, 'Depósito em cheque', number, value, self.credit_accounts[-1],
                                      self.boxes[-1], self.rng.choice(self.users))
                deposited.add(row + (self.day(deposit_from), entry, int(self.rng.random() < 0.02)))
            else:
                waiting.add(row)
        waiting.flush()
        deposited.flush()
        self.raise_sequence('TABCHQ1', first + count - 1)
        self.report('cheques (TABCHQ1, TABCHQ2)', waiting, deposited)

    def payables(self, count):
        first = self.next_key('TABCP1', 'TABCP2')
        waiting = Batch(self.db, 'TABCP1', ['Controle', 'Entrada', 'Vencimento', 'Credor', 'Origem', 'Valor', 'Local',
                                            'NumDoc', 'LkFornec', 'TagFor', 'LkConta', 'LkCaixa', 'Parcela'])
        paid = Batch(self.db, 'TABCP2', ['controle', 'entrada', 'vencimento', 'credor', 'origem', 'valor', 'local',
                                         'numdoc', 'lkfornec', 'tagfor', 'parcela', 'valorpago', 'datapg', 'lkcx1'])
        for key in range(first, first + count):
            due = self.rng.randint(-700, 90)
            supplier = self.rng.choice(self.supplier_ids) if self.rng.random() < 0.7 else None
            value, doc, origin = self.money(30, 5000), f'{self.rng.randint(1, 99999):05d}', self.rng.choice(PAYABLE_ORIGINS)
            common = (key, self.day(due - 20), self.day(due), '' if supplier else 'Diversos', origin, value, 'Boleto',
                      doc, supplier, int(supplier is not None))
            if due < 0 and self.rng.random() < 0.95:
                entry = self.add_cash(due, origin, doc, -value, self.debit_accounts[0], self.boxes[-1],
                                      self.rng.choice(self.users), checked=1, supplier=supplier)
                paid.add(common + ('01/01', value, self.day(due), entry))
            else:
                waiting.add(common + (self.debit_accounts[0], self.boxes[-1], '01/01'))
        waiting.flush()
        paid.flush()
        self.raise_sequence('TABCP1', first + count - 1)
        self.report('payables (TABCP1, TABCP2)', waiting, paid)

    def cash_balances(self):
        """The cash entries made above, and every box's balance set to the sum of its entries."""
        self.cash.flush()
        self.db.execute('update TABCX3 set Saldo = (select coalesce(sum(Valor), 0) from TABCX1 '
                        'where TABCX1.LkCaixa = TABCX3.Controle)')
        self.report('cash entries (TABCX1)', self.cash)

    # -------------------------------------------------------------------------------------------- the rest
    def quotes(self, count):
        first = self.next_key('TABEST4')
        heads = Batch(self.db, 'TABEST4', ['Controle', 'Data', 'Hora', 'LkCliente', 'TagCliente', 'Cliente',
                                           'LkVendedor', 'LkUser', 'Total'])
        lines = Batch(self.db, 'TABEST5', ['LkOrcamento', 'LkProduto', 'Produto', 'Quantidade', 'VlUnit', 'Total'])
        for key in range(first, first + count):
            customer = self.rng.choice(self.customer_ids)
            total = 0.0
            for product in self.rng.sample(self.product_ids, min(len(self.product_ids), self.rng.randint(1, 5))):
                quantity, unit = self.rng.randint(1, 10), self.prices[product][1]
                lines.add((key, product, f'Produto {product}', float(quantity), unit, round(unit * quantity, 2)))
                total += round(unit * quantity, 2)
            heads.add((key, self.day(-self.rng.randint(0, 365)), self.hour(), customer, 1,
                       self.customer_names[customer], self.rng.choice(self.sellers), self.rng.choice(self.users),
                       round(total, 2)))
        heads.flush()
        lines.flush()
        self.report('quotes (TABEST4, TABEST5)', heads, lines)

    def calls(self, count):
        batch = Batch(self.db, 'TABATND1', ['Data', 'Hora', 'Nome', 'Telefone', 'Email', 'Assunto', 'LkUser',
                                            'LkTipo', 'LkCliente', 'Finalizado', 'Devedor', 'Ativo', 'CGI',
                                            'Duracao'])
        for _ in range(count):
            offset = -self.rng.randint(0, 365)
            batch.add((self.day(offset), self.hour(), self.person_name()[:50], self.phone('11'), '',
                       self.rng.choice(CALL_SUBJECTS), self.rng.choice(self.users), self.rng.choice(self.kinds),
                       self.rng.choice(self.customer_ids) if self.rng.random() < 0.9 else 0,
                       int(offset < -10 or self.rng.random() < 0.5), 0, 0, 1,
                       f'1899-12-30 00:{self.rng.randint(1, 59):02d}:{self.rng.randint(0, 59):02d}'))
        batch.flush()
        self.report('service calls (TABATND1)', batch)


def main():
    parser = argparse.ArgumentParser(description='Fills a TARVEX SQLite database with rows at scale.')
    parser.add_argument('db', help='an existing database made from schema/sqlite')
    parser.add_argument('--seed', type=int, default=1)
    parser.add_argument('--hoje', type=datetime.date.fromisoformat, default=datetime.date.today(),
                        help='reference date the rows are spread around (YYYY-MM-DD; default today)')
    parser.add_argument('--clientes', type=int, default=100_000)
    parser.add_argument('--produtos', type=int, default=20_000)
    parser.add_argument('--receber', type=int, default=1_000_000, help='open receivable instalments (TABCR1)')
    parser.add_argument('--recebidas', type=int, help='settled receivables (TABCR2; default: half of --receber)')
    parser.add_argument('--pedidos', type=int, help='sales orders (default: two per customer)')
    parser.add_argument('--fornecedores', type=int, help='default: one per 100 customers')
    parser.add_argument('--cheques', type=int, help='default: one per 50 open receivables')
    parser.add_argument('--pagar', type=int, help='payables, open and paid (default: one per 20 open receivables)')
    parser.add_argument('--orcamentos', type=int, help='default: one per 10 orders')
    parser.add_argument('--atendimentos', type=int, help='service calls (default: one per 5 customers)')
    args = parser.parse_args()
    if args.clientes < 1 or args.produtos < 1:
        parser.error('--clientes and --produtos must be at least 1')
    counts = [args.receber, args.recebidas, args.pedidos, args.fornecedores, args.cheques, args.pagar,
              args.orcamentos, args.atendimentos]
    if any(n is not None and n < 0 for n in counts):
        parser.error('counts cannot be negative')
    recebidas = args.recebidas if args.recebidas is not None else args.receber // 2
    pedidos = args.pedidos if args.pedidos is not None else 2 * args.clientes

    db = sqlite3.connect(args.db, isolation_level=None)
    sqlite_tarvex.register(db)
    if db.execute("select count(*) from sqlite_master where type = 'table' and name = 'TABCLI'").fetchone()[0] == 0:
        sys.exit(f'{args.db}: not a database made from schema/sqlite')
    db.execute('pragma synchronous = off')
    db.execute('pragma cache_size = -262144')
    start = time.perf_counter()
    gerador = Gerador(db, args)
    db.execute('begin immediate')
    try:
        gerador.lookups()
        gerador.customers(args.clientes)
        gerador.suppliers(args.fornecedores if args.fornecedores is not None else max(1, args.clientes // 100))
        gerador.products(args.produtos)
        gerador.orders(pedidos, args.receber + recebidas)
        gerador.receivables(args.receber, recebidas)
        gerador.cheques(args.cheques if args.cheques is not None else args.receber // 50)
        gerador.payables(args.pagar if args.pagar is not None else args.receber // 20)
        gerador.cash_balances()
        gerador.quotes(args.orcamentos if args.orcamentos is not None else pedidos // 10)
        gerador.calls(args.atendimentos if args.atendimentos is not None else args.clientes // 5)
        db.execute('commit')
    except BaseException:
        db.execute('rollback')
        raise
    # The statistics are gathered once every table holds its rows, the partial payments included: a table
    # analyzed while nearly empty is planned as such.
    db.execute('analyze')
    print(f'Done in {time.perf_counter() - start:.1f} s')


if __name__ == '__main__':
    main()
