-- Settled receivables; their keys come before the open ones so TABCR1 never hands them out again.
INSERT INTO TABCR2 (controle, data, numdoc, devedor, lkcliente, tagcliente, valor, vencimento, origem, tipocobra, parcela, local, lkest3a, juros, lkbanco, lkcr4, totalpago, dataquita, obs, lkcx1) VALUES
  (1, date('now','localtime','-45 days'), '000120', 'Construtora Horizonte Ltda', 1, 1, 374.50, date('now','localtime','-15 days'), 'Vendas', 'Banco', '01/03', 'Banco do Brasil', 1, 0.33, 1, NULL, 374.50, date('now','localtime','-14 days'), '', 10),
  (2, date('now','localtime','-70 days'), '88', 'Ana Paula de Oliveira', 2, 1, 120.00, date('now','localtime','-40 days'), 'Vendas', 'Carteira', '01/01', 'Comercial Exemplo Ltda', NULL, 0.33, NULL, NULL, 120.00, date('now','localtime','-35 days'), '', 11),
  (3, date('now','localtime','-52 days'), '91', 'Luciana Martins Ribeiro', 10, 1, 89.90, date('now','localtime','-22 days'), 'Vendas', 'Carteira', '01/01', 'Comercial Exemplo Ltda', NULL, 0.33, NULL, NULL, 89.90, date('now','localtime','-22 days'), '', 12),
  (4, date('now','localtime','-39 days'), '95', 'Restaurante Sabor da Terra Ltda', 7, 1, 250.00, date('now','localtime','-9 days'), 'Vendas', 'Carteira', '01/01', 'Comercial Exemplo Ltda', NULL, 0.33, NULL, NULL, 250.00, date('now','localtime','-9 days'), 'Pago em dinheiro no balcão.', 13);

-- Open receivables: overdue ones make customers 4, 5 and 16 debtors; 14 and 15 come from a fixed revenue.
INSERT INTO TABCR1 (Controle, Data, Devedor, LkCliente, Valor, Divida, TotalPago, Vencimento, Origem, NumDoc, TipoCobra, Parcela, LkEst3a, LkConta, Juros, Taxa, Local, LkBanco, LkCr4, Obs, CobDataRem, CobDataReg, CobStatus, TagCliente, CGI) VALUES
  (5, date('now','localtime','-45 days'), 'Construtora Horizonte Ltda', 1, 374.50, 374.50, NULL, date('now','localtime','+15 days'), 'Vendas', '000121', 'Banco', '02/03', 1, 2, 0.33, 2.50, 'Banco do Brasil', 1, NULL, '', NULL, NULL, NULL, 1, 1),
  (6, date('now','localtime','-45 days'), 'Construtora Horizonte Ltda', 1, 374.50, 374.50, NULL, date('now','localtime','+45 days'), 'Vendas', '000122', 'Banco', '03/03', 1, 2, 0.33, 2.50, 'Banco do Brasil', 1, NULL, '', NULL, NULL, NULL, 1, 1),
  (7, date('now','localtime','-30 days'), 'José Carlos da Silva', 4, 184.45, 184.45, NULL, date('now','localtime','-20 days'), 'Furadeira de impacto 650 W', '3', 'Carteira', '01/02', 3, 2, 0.33, NULL, 'Comercial Exemplo Ltda', NULL, NULL, '', NULL, NULL, NULL, 1, 1),
  (8, date('now','localtime','-30 days'), 'José Carlos da Silva', 4, 184.45, 184.45, NULL, date('now','localtime','+10 days'), 'Furadeira de impacto 650 W', '3', 'Carteira', '02/02', 3, 2, 0.33, NULL, 'Comercial Exemplo Ltda', NULL, NULL, '', NULL, NULL, NULL, 1, 1),
  (9, date('now','localtime','-28 days'), 'Oficina Mecânica Irmãos Rocha Ltda', 5, 413.00, 413.00, NULL, date('now','localtime','-12 days'), 'Vendas', '004501', 'Banco', '01/01', 4, 2, 0.33, 3.50, 'Itaú', 2, NULL, '', datetime('now','localtime','start of day','-27 days','+18 hours','+0 minutes'), datetime('now','localtime','start of day','-26 days','+7 hours','+30 minutes'), 2, 1, 1),
  (10, date('now','localtime','-10 days'), 'Condomínio Edifício Primavera', 9, 435.30, 435.30, NULL, date('now','localtime','+20 days'), 'Vendas', '8', 'Carteira', '01/02', 8, 2, 0.33, NULL, 'Comercial Exemplo Ltda', NULL, NULL, '', NULL, NULL, NULL, 1, 1),
  (11, date('now','localtime','-10 days'), 'Condomínio Edifício Primavera', 9, 435.30, 435.30, NULL, date('now','localtime','+50 days'), 'Vendas', '8', 'Carteira', '02/02', 8, 2, 0.33, NULL, 'Comercial Exemplo Ltda', NULL, NULL, '', NULL, NULL, NULL, 1, 1),
  (12, date('now','localtime','-3 days'), 'Imobiliária Casa Nova Ltda', 11, 189.00, 189.00, NULL, date('now','localtime','+27 days'), 'Vendas', '000123', 'Banco', '01/02', 11, 2, 0.33, 2.50, 'Banco do Brasil', 1, NULL, '', NULL, NULL, NULL, 1, 1),
  (13, date('now','localtime','-3 days'), 'Imobiliária Casa Nova Ltda', 11, 189.00, 189.00, NULL, date('now','localtime','+57 days'), 'Vendas', '000124', 'Banco', '02/02', 11, 2, 0.33, 2.50, 'Banco do Brasil', 1, NULL, '', NULL, NULL, NULL, 1, 1),
  (14, date('now','localtime','-5 days'), 'Condomínio Edifício Primavera', 9, 650.00, 650.00, NULL, date('now','localtime','start of month','+1 months','+9 days'), 'Contrato de manutenção predial', 'CT-01', 'Carteira', '01/01', NULL, 2, 0.0, NULL, 'Comercial Exemplo Ltda', NULL, 1, '', NULL, NULL, NULL, 1, 0),
  (15, date('now','localtime','-5 days'), 'Condomínio Edifício Primavera', 9, 650.00, 650.00, NULL, date('now','localtime','start of month','+2 months','+9 days'), 'Contrato de manutenção predial', 'CT-02', 'Carteira', '01/01', NULL, 2, 0.0, NULL, 'Comercial Exemplo Ltda', NULL, 1, '', NULL, NULL, NULL, 1, 0),
  (16, date('now','localtime','-60 days'), 'Antônio Ferreira Lima', 16, 250.00, 150.00, 100.00, date('now','localtime','-35 days'), 'Saldo devedor anterior', '0077', 'Carteira', '01/01', NULL, 2, 0.33, NULL, 'Comercial Exemplo Ltda', NULL, 0, 'Cliente pagou R$ 100,00 e prometeu quitar o restante.', NULL, NULL, NULL, 1, 0);

-- A partial payment of receivable 16.
INSERT INTO TABCR3 (data, lkcr, valor) VALUES
  (date('now','localtime','-15 days'), 16, 100.00);

-- Fixed revenue (monthly maintenance contract).
INSERT INTO TABCR4 (Controle, LkCliente, Devedor, Origem, Valor, Dia, TipoCobra, Local) VALUES
  (1, 9, 'Condomínio Edifício Primavera', 'Contrato de manutenção predial', 650.00, 10, 'Carteira', 'Comercial Exemplo Ltda');

INSERT INTO TABENVIOBOLETOEMAIL (datahora, lkest3a, email, lkuser) VALUES
  (datetime('now','localtime','start of day','-3 days','+11 hours','+5 minutes'), 11, 'manutencao@casanovaimoveis.com.br', 2);

-- Deposited cheques; the first came back unpaid.
INSERT INTO TABCHQ2 (Controle, Entrada, Emitente, LkCliente, TagCliente, Valor, NCheque, Banco, Agencia, Depositar, LkConta, LkEst3a, Dias, Deposito, LkCx1, Retornou) VALUES
  (1, date('now','localtime','-25 days'), 'Paulo Henrique Souza', 12, 1, 184.40, '000341', '237', '1842', date('now','localtime','-20 days'), 3, 5, 5, date('now','localtime','-19 days'), 15, 1),
  (2, date('now','localtime','-45 days'), 'Sônia Batista', 3, 1, 350.00, '102233', '001', '3012', date('now','localtime','-30 days'), 3, NULL, 5, date('now','localtime','-30 days'), 17, 0),
  (3, date('now','localtime','-20 days'), 'Construtora Horizonte Ltda', 1, 1, 420.00, '009812', '341', '0057', date('now','localtime','-8 days'), 3, NULL, 5, date('now','localtime','-8 days'), 18, 0);

-- Cheques to deposit; the first is overdue.
INSERT INTO TABCHQ1 (Controle, Entrada, Emitente, LkCliente, TagCliente, Valor, NCheque, Banco, Agencia, Depositar, LkConta, LkEst3a, Dias) VALUES
  (4, date('now','localtime','-25 days'), 'Paulo Henrique Souza', 12, 1, 184.40, '000342', '237', '1842', date('now','localtime','-10 days'), 3, 5, 5),
  (5, date('now','localtime','-2 days'), 'Célia Regina Moura', 13, 1, 600.00, '554120', '104', '0235', date('now','localtime','+5 days'), 3, NULL, 5),
  (6, date('now','localtime','-2 days'), 'Célia Regina Moura', 13, 1, 600.00, '554121', '104', '0235', date('now','localtime','+35 days'), 3, NULL, 5),
  (7, date('now','localtime','-6 days'), 'Ricardo Mendes Barbosa', 18, 1, 480.00, '000077', '033', '4410', date('now','localtime','+12 days'), 3, NULL, 5);

-- Fixed expenses.
INSERT INTO TABCP3 (Controle, Credor, Valor, Dia, Origem, Local, Atualizado, LkConta, LkCaixa) VALUES
  (1, 'Imobiliária Santa Rita', 3500.00, 10, 'Aluguel da loja', 'Boleto', date('now','localtime','-200 days'), 5, 2),
  (2, 'Enel Distribuição São Paulo', 612.40, 15, 'Energia elétrica', 'Débito automático', date('now','localtime','-16 days'), 5, 2),
  (3, 'Telefônica Vivo', 189.90, 20, 'Internet e telefone', 'Boleto', date('now','localtime','-90 days'), 5, 2);

-- Paid payables.
INSERT INTO TABCP2 (controle, numdoc, credor, lkfornec, valor, entrada, vencimento, origem, local, tagfor, parcela, lkest2a, valorpago, datapg, obs, lkcx1) VALUES
  (1, '', 'Imobiliária Santa Rita', NULL, 3500.00, date('now','localtime','start of month','-1 months'), date('now','localtime','start of month','-1 months','+9 days'), 'Aluguel da loja', 'Boleto', 0, '01/01', NULL, 3500.00, date('now','localtime','-20 days'), '', 19),
  (2, '', 'Enel Distribuição São Paulo', NULL, 598.30, date('now','localtime','start of month','-1 months'), date('now','localtime','start of month','-1 months','+14 days'), 'Energia elétrica', 'Débito automático', 0, '01/01', NULL, 598.30, date('now','localtime','-16 days'), '', 20),
  (3, '077120', 'Hidrofort Materiais Hidráulicos Ltda', 4, 1240.00, date('now','localtime','-25 days'), date('now','localtime','-24 days'), 'Compra de mercadorias', 'Boleto', 1, '01/01', 4, 1240.00, date('now','localtime','-24 days'), '', 21);

-- Open payables; one is overdue.
INSERT INTO TABCP1 (Controle, Entrada, Vencimento, Credor, Origem, Valor, Local, NumDoc, LkFornec, TagFor, LkConta, LkCaixa, Parcela, LkEst2a, LkCP3, Obs) VALUES
  (4, date('now','localtime','-20 days'), date('now','localtime','start of month','+1 months','+9 days'), 'Imobiliária Santa Rita', 'Aluguel da loja', 3500.00, 'Boleto', '', NULL, 0, 5, 2, '01/01', NULL, 1, ''),
  (5, date('now','localtime','-16 days'), date('now','localtime','start of month','+1 months','+14 days'), 'Enel Distribuição São Paulo', 'Energia elétrica', 612.40, 'Débito automático', '', NULL, 0, 5, 2, '01/01', NULL, 2, ''),
  (6, date('now','localtime','-90 days'), date('now','localtime','start of month','+0 months','+19 days'), 'Telefônica Vivo', 'Internet e telefone', 189.90, 'Boleto', '', NULL, 0, 5, 2, '01/01', NULL, 3, ''),
  (7, date('now','localtime','-50 days'), date('now','localtime','+10 days'), 'Distribuidora Paulista de Ferragens Ltda', 'Compra de mercadorias', 1180.00, 'Boleto', '004512', 1, 1, 4, 2, '01/02', 2, NULL, ''),
  (8, date('now','localtime','-50 days'), date('now','localtime','+40 days'), 'Distribuidora Paulista de Ferragens Ltda', 'Compra de mercadorias', 1180.00, 'Boleto', '004512', 1, 1, 4, 2, '02/02', 2, NULL, ''),
  (9, date('now','localtime','-35 days'), date('now','localtime','-2 days'), 'Tintas Arco-Íris Indústria e Comércio Ltda', 'Compra de mercadorias', 3954.00, 'Boleto', '118233', 3, 1, 4, 2, '01/01', 3, NULL, 'Negociar prorrogação com o fornecedor.'),
  (10, date('now','localtime','-3 days'), date('now','localtime','+5 days'), 'Contabilidade Exata', 'Honorários contábeis', 850.00, 'PIX', '2231', NULL, 0, 5, 2, '01/01', NULL, NULL, '');

-- Cash entries: opening balances, cash sales, settlements, deposits, payments and manual entries.
INSERT INTO TABCX1 (Controle, Data, Historico, NumDoc, Valor, Operacao, LkConta, LkCaixa, LkUser, LkEst3a, DataLanc, OBS, Visto, LkTabFor) VALUES
  (1, date('now','localtime','-60 days'), 'Saldo inicial', '', 1500.00, 'C', 8, 1, 1, NULL, date('now','localtime','-60 days'), '', 0, NULL),
  (2, date('now','localtime','-60 days'), 'Saldo inicial', '', 12500.00, 'C', 8, 2, 1, NULL, date('now','localtime','-60 days'), '', 0, NULL),
  (3, date('now','localtime','-60 days'), 'Saldo inicial', '', 800.00, 'C', 8, 3, 1, NULL, date('now','localtime','-60 days'), '', 0, NULL),
  (4, date('now','localtime','-40 days'), 'Vendas', '2', 132.30, 'C', 1, 1, 3, 2, date('now','localtime','-40 days'), '', 0, NULL),
  (5, date('now','localtime','-15 days'), 'Vendas', '7', 171.20, 'C', 1, 2, 3, 7, date('now','localtime','-15 days'), '', 0, NULL),
  (6, date('now','localtime','-7 days'), 'Vendas', '9', 269.00, 'C', 1, 1, 3, 9, date('now','localtime','-7 days'), '', 0, NULL),
  (7, date('now','localtime','-5 days'), 'Vendas', '10', 214.20, 'C', 1, 1, 2, 10, date('now','localtime','-5 days'), '', 0, NULL),
  (8, date('now','localtime','-1 days'), 'Vendas', '12', 159.80, 'C', 1, 1, 1, 12, date('now','localtime','-1 days'), '', 0, NULL),
  (9, date('now','localtime'), 'Vendas', '14', 56.30, 'C', 1, 1, 3, 14, date('now','localtime'), '', 0, NULL),
  (10, date('now','localtime','-14 days'), 'Vendas', '1501-1', 374.50, 'C', 2, 2, 2, 1, date('now','localtime','-14 days'), '', 0, NULL),
  (11, date('now','localtime','-35 days'), 'Vendas', '88', 120.00, 'C', 2, 1, 1, NULL, date('now','localtime','-35 days'), '', 0, NULL),
  (12, date('now','localtime','-22 days'), 'Vendas', '91', 89.90, 'C', 2, 1, 3, NULL, date('now','localtime','-22 days'), '', 0, NULL),
  (13, date('now','localtime','-9 days'), 'Vendas', '95', 250.00, 'C', 2, 2, 2, NULL, date('now','localtime','-9 days'), '', 0, NULL),
  (14, date('now','localtime','-15 days'), 'Saldo devedor anterior', '0077', 100.00, 'C', 2, 1, 2, NULL, date('now','localtime','-15 days'), '', 0, NULL),
  (15, date('now','localtime','-19 days'), 'Depósito em cheque', '000341', 184.40, 'C', 3, 2, 2, 5, date('now','localtime','-19 days'), '', 0, NULL),
  (16, date('now','localtime','-12 days'), 'Cheque devolvido - Paulo Henrique Souza', '000341', -184.40, 'D', 5, 2, 2, 5, date('now','localtime','-12 days'), '', 1, NULL),
  (17, date('now','localtime','-30 days'), 'Depósito em cheque', '102233', 350.00, 'C', 3, 2, 2, NULL, date('now','localtime','-30 days'), '', 0, NULL),
  (18, date('now','localtime','-8 days'), 'Depósito em cheque', '009812', 420.00, 'C', 3, 2, 1, NULL, date('now','localtime','-8 days'), '', 0, NULL),
  (19, date('now','localtime','-20 days'), 'Aluguel - Imobiliária Santa Rita', '', -3500.00, 'D', 5, 2, 1, NULL, date('now','localtime','-20 days'), '', 1, NULL),
  (20, date('now','localtime','-16 days'), 'Energia elétrica - Enel', '', -598.30, 'D', 5, 2, 1, NULL, date('now','localtime','-16 days'), '', 1, NULL),
  (21, date('now','localtime','-24 days'), 'Compra de mercadorias - Hidrofort', '077120', -1240.00, 'D', 4, 2, 1, NULL, date('now','localtime','-24 days'), '', 1, 4),
  (22, date('now','localtime','-10 days'), 'Vale-transporte dos funcionários', '', -230.00, 'D', 6, 1, 2, NULL, date('now','localtime','-10 days'), '', 1, NULL),
  (23, date('now','localtime','-4 days'), 'Compra de material de limpeza', '3321', -45.60, 'D', 5, 1, 3, NULL, date('now','localtime','-4 days'), '', 0, NULL),
  (24, date('now','localtime','-2 days'), 'Retirada para o cofre', '', -500.00, 'D', 7, 1, 1, NULL, date('now','localtime','-2 days'), '', 1, NULL),
  (25, date('now','localtime','-2 days'), 'Suprimento vindo do caixa da loja', '', 500.00, 'C', 8, 3, 1, NULL, date('now','localtime','-2 days'), '', 0, NULL);

-- Every box holds the sum of its entries.
UPDATE TABCX3 SET Saldo = (SELECT COALESCE(SUM(Valor), 0) FROM TABCX1 WHERE TABCX1.LkCaixa = TABCX3.Controle);
