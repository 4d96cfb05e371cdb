-- Customer types.
INSERT INTO TABCLIT (Controle, Tipo) VALUES
  (1, 'Consumidor final'),
  (2, 'Revenda'),
  (3, 'Empresa'),
  (4, 'Órgão público');

-- How customers came to know the shop.
INSERT INTO TABCLIM (Controle, Midia) VALUES
  (1, 'Indicação'),
  (2, 'Google'),
  (3, 'Instagram'),
  (4, 'Jornal do bairro'),
  (5, 'Passou em frente à loja');

-- Salespeople; "Loja virtual" records the web-shop orders.
INSERT INTO TABVEND (Controle, Nome, Comissao, DataInc) VALUES
  (1, 'Maria Souza Andrade', 3.0, date('now','localtime','-900 days')),
  (2, 'João Pereira', 5.0, date('now','localtime','-700 days')),
  (3, 'Carlos Almeida (representante)', 8.0, date('now','localtime','-400 days')),
  (4, 'Loja virtual', 0.0, date('now','localtime','-300 days'));

-- Customers: companies and persons with valid CNPJ/CPF; 4, 5, 12 and 16 are debtors, 8 has service blocked, 15 credit sales blocked.
INSERT INTO TABCLI (Controle, Codigo, Nome, Contato, TagFisica, CGC, Insc, Identidade, Endereco, EndNumero, EndComplemento, Bairro, Cidade, Estado, CEP, Telefone, Celular, eMail, web, Atividade, Nascimento, Data, LkTipo, LkVendedor, LkCliM, LimiteCred, OBS, AtendBloq, BloqVendaCR, CGI) VALUES
  (1, '000001', 'Construtora Horizonte Ltda', 'Eng. Marcos Vieira', 0, '12.048.573/0001-74', '114.256.398.110', NULL, 'Avenida Paulista', '900', '12º andar', 'Bela Vista', 'São Paulo', 'SP', '01310-100', '(11) 3214-5566', '11991234567', 'compras@horizonteconstrutora.com.br', 'www.horizonteconstrutora.com.br', 'Construção de edifícios', NULL, date('now','localtime','-820 days'), 3, 1, 1, 20000.00, 'Cliente desde a inauguração. Compras faturadas em boleto.', 0, NULL, 0),
  (2, '000002', 'Ana Paula de Oliveira', '', 1, '284.619.573-00', NULL, '32.456.789-1', 'Rua Domingos de Morais', '2187', 'apto 54', 'Vila Mariana', 'São Paulo', 'SP', '04035-000', '(11) 5572-1190', '11987651234', 'anapaula.oliveira@gmail.com', '', '', date('now','localtime','-34 years','+40 days'), date('now','localtime','-610 days'), 1, 2, 3, NULL, '', 0, NULL, 0),
  (3, '000003', 'Padaria Pão Dourado Ltda ME', 'Sônia Batista', 0, '60.417.295/0001-28', '147.852.369.114', NULL, 'Rua Afonso Celso', '455', '', 'Vila Mariana', 'São Paulo', 'SP', '04119-000', '(11) 5579-3344', '11976543210', 'paodourado@uol.com.br', '', 'Padaria e confeitaria', NULL, date('now','localtime','-540 days'), 3, 2, 4, 3000.00, '', 0, NULL, 0),
  (4, '000004', 'José Carlos da Silva', '', 1, '396.205.817-68', NULL, '18.765.432-X', 'Rua Loefgren', '1033', '', 'Vila Clementino', 'São Paulo', 'SP', '04040-030', '(11) 5083-7721', '11965438899', 'josecarlos.silva@hotmail.com', '', '', date('now','localtime','-52 years','-75 days'), date('now','localtime','-480 days'), 1, 2, 5, 800.00, 'Paga sempre com atraso. Consultar o extrato antes de vender a prazo.', 0, NULL, 0),
  (5, '000005', 'Oficina Mecânica Irmãos Rocha Ltda', 'Sr. Rocha', 0, '23.851.946/0001-67', '244.187.963.117', NULL, 'Rua Barão de Jaguara', '1480', 'galpão 3', 'Centro', 'Campinas', 'SP', '13015-002', '(19) 3231-4455', '19987654321', 'financeiro@irmaosrocha.com.br', '', 'Manutenção de veículos', NULL, date('now','localtime','-400 days'), 3, 1, 2, 5000.00, '', 0, NULL, 0),
  (6, '000006', 'Mariana Costa Ferreira', '', 1, '512.748.306-80', NULL, '41.222.333-5', 'Rua Coronel Quirino', '890', 'casa 2', 'Cambuí', 'Campinas', 'SP', '13025-001', '(19) 3251-2020', '19991112233', 'mariana.cferreira@yahoo.com.br', '', '', date('now','localtime','-28 years','+3 days'), date('now','localtime','-250 days'), 1, NULL, 2, NULL, '', 0, NULL, 0),
  (7, '000007', 'Restaurante Sabor da Terra Ltda', 'Chef Ronaldo', 0, '41.736.082/0001-14', '633.415.720.119', NULL, 'Avenida Ana Costa', '312', '', 'Gonzaga', 'Santos', 'SP', '11060-002', '(13) 3284-5566', '13997771122', 'contato@sabordaterra.com.br', 'www.sabordaterra.com.br', 'Restaurante', NULL, date('now','localtime','-350 days'), 3, 1, 1, 4000.00, '', 0, NULL, 0),
  (8, '000008', 'Roberto Alves Nogueira', '', 1, '047.193.628-69', NULL, '12.345.678-9', 'Rua Tutóia', '77', '', 'Paraíso', 'São Paulo', 'SP', '04007-000', '(11) 3887-1200', '11944556677', 'roberto.nogueira@gmail.com', '', '', date('now','localtime','-61 years','+120 days'), date('now','localtime','-300 days'), 1, 2, 5, NULL, 'Atendimento bloqueado pela gerência após discussão na loja.', 1, NULL, 0),
  (9, '000009', 'Condomínio Edifício Primavera', 'Síndica Helena', 0, '32.958.106/0001-99', 'ISENTO', NULL, 'Rua Pelotas', '210', '', 'Vila Mariana', 'São Paulo', 'SP', '04012-000', '(11) 5549-0808', '11988887766', 'sindico.primavera@gmail.com', '', 'Condomínio residencial', NULL, date('now','localtime','-200 days'), 3, 1, 1, 10000.00, 'Contrato mensal de manutenção predial.', 0, NULL, 0),
  (10, '000010', 'Luciana Martins Ribeiro', '', 1, '638.210.495-70', NULL, '27.654.321-0', 'Avenida Bartolomeu de Gusmão', '156', 'apto 81', 'Embaré', 'Santos', 'SP', '11040-000', '(13) 3227-9090', '13988112233', 'lu.ribeiro@gmail.com', '', '', date('now','localtime','-45 years','+10 days'), date('now','localtime','-180 days'), 1, 2, 3, NULL, '', 0, NULL, 0),
  (11, '000011', 'Imobiliária Casa Nova Ltda', 'Renato Dias', 0, '05.194.738/0001-50', '336.112.907.118', NULL, 'Rua Dom Pedro II', '88', 'sala 4', 'Centro', 'Guarulhos', 'SP', '07010-010', '(11) 2408-7000', '11977003344', 'manutencao@casanovaimoveis.com.br', 'www.casanovaimoveis.com.br', 'Administração de imóveis', NULL, date('now','localtime','-150 days'), 3, 1, 1, 8000.00, '', 0, NULL, 0),
  (12, '000012', 'Paulo Henrique Souza', '', 1, '725.036.184-80', NULL, '33.987.654-2', 'Rua Jurubatuba', '1400', '', 'Centro', 'São Bernardo do Campo', 'SP', '09725-000', '(11) 4330-2211', '11955667788', 'paulohsouza@terra.com.br', '', '', date('now','localtime','-39 years','-20 days'), date('now','localtime','-140 days'), 1, 2, 4, 1500.00, '', 0, NULL, 0),
  (13, '000013', 'Escola Pequeno Príncipe Ltda', 'Diretora Célia', 0, '27.630.491/0001-00', '120.450.880.112', NULL, 'Rua das Figueiras', '1550', '', 'Jardim', 'Santo André', 'SP', '09080-300', '(11) 4427-3030', '11966554433', 'secretaria@pequenoprincipe.com.br', 'www.pequenoprincipe.com.br', 'Educação infantil', NULL, date('now','localtime','-120 days'), 4, 1, 2, 6000.00, '', 0, NULL, 0),
  (14, '000014', 'Fernanda Gomes Pereira', '', 1, '183.947.260-03', NULL, '21.098.765-4', 'Rua Voluntários da Pátria', '45', 'apto 1202', 'Botafogo', 'Rio de Janeiro', 'RJ', '22270-000', '(21) 2537-4411', '21998765432', 'fernanda.gp@outlook.com', '', '', date('now','localtime','-31 years','+200 days'), NULL, 1, NULL, 2, NULL, 'Cadastro efetuado pela Internet - IP: 189.44.120.7', 0, NULL, 1),
  (15, '000015', 'Marcenaria Bom Corte Ltda', 'Sr. Valdir', 0, '48.392.015/0001-79', '492.118.763.110', NULL, 'Avenida dos Autonomistas', '3200', '', 'Vila Yara', 'Osasco', 'SP', '06090-010', '(11) 3681-5050', '11933221100', 'bomcorte@marcenaria.com.br', '', 'Fabricação de móveis', NULL, date('now','localtime','-100 days'), 2, 3, 1, 5000.00, 'Revenda. Vendas a prazo bloqueadas até regularizar o cadastro.', 0, 1, 0),
  (16, '000016', 'Antônio Ferreira Lima', '', 1, '904.371.528-04', NULL, 'MG-12.345.678', 'Rua da Bahia', '1148', 'sala 305', 'Centro', 'Belo Horizonte', 'MG', '30160-011', '(31) 3274-8899', '31987654321', 'antonio.flima@gmail.com', '', '', date('now','localtime','-57 years','+33 days'), date('now','localtime','-90 days'), 1, 3, 1, 1000.00, '', 0, NULL, 0),
  (17, '000017', 'Juliana Rodrigues Santos', '', 1, '361.058.947-75', NULL, '8.765.432-1', 'Rua XV de Novembro', '700', '', 'Centro', 'Curitiba', 'PR', '80020-310', '(41) 3223-6677', '41996655443', 'ju.rsantos@gmail.com', '', '', date('now','localtime','-26 years','+90 days'), date('now','localtime','-60 days'), 1, 2, 3, NULL, '', 0, NULL, 0),
  (18, '000018', 'Ricardo Mendes Barbosa', '', 1, '452.190.736-99', NULL, '29.876.543-3', 'Rua Sena Madureira', '1355', 'bloco B apto 12', 'Vila Clementino', 'São Paulo', 'SP', '04021-051', '(11) 5084-6600', '11912344321', 'ricardo.mbarbosa@gmail.com', '', '', date('now','localtime','-48 years','-2 days'), date('now','localtime','-30 days'), 1, 4, 2, 1500.00, '', 0, NULL, 0);

-- Suppliers.
INSERT INTO TABFOR (Controle, Codigo, Data, Empresa, Contato, Endereco, Bairro, Cidade, Estado, CEP, Telefone, Fax, Email, CGC, Insc, OBS) VALUES
  (1, '000001', date('now','localtime','-900 days'), 'Distribuidora Paulista de Ferragens Ltda', 'Sérgio Matos', 'Rua Florêncio de Abreu', 'Centro', 'São Paulo', 'SP', '01030-001', '(11) 3227-1100', '(11) 3227-1101', 'vendas@dpferragens.com.br', '07.182.539/0001-58', '110.223.334.115', 'Pedido mínimo de R$ 500,00.'),
  (2, '000002', date('now','localtime','-880 days'), 'Elétrica Luz & Força Comércio Ltda', 'Patrícia Nunes', 'Rua Santa Ifigênia', 'Santa Ifigênia', 'São Paulo', 'SP', '01207-000', '(11) 3331-7788', '', 'pedidos@luzeforca.com.br', '28.461.055/0001-18', '115.778.990.112', ''),
  (3, '000003', date('now','localtime','-850 days'), 'Tintas Arco-Íris Indústria e Comércio Ltda', 'Wagner Prado', 'Rodovia Anhanguera km 28', 'Distrito Industrial', 'Jundiaí', 'SP', '13213-000', '(11) 4582-9000', '(11) 4582-9001', 'comercial@tintasarcoiris.com.br', '19.374.628/0001-85', '407.112.553.118', 'Entrega às terças e quintas.'),
  (4, '000004', date('now','localtime','-700 days'), 'Hidrofort Materiais Hidráulicos Ltda', 'Lúcia Campos', 'Avenida do Estado', 'Cambuci', 'São Paulo', 'SP', '01516-100', '(11) 3209-4545', '', 'hidrofort@hidrofort.com.br', '56.203.917/0001-48', '116.554.221.119', ''),
  (5, '000005', date('now','localtime','-500 days'), 'Utilar Utilidades Domésticas Eireli', 'Fábio Reis', 'Rua Barão de Itapetininga', 'República', 'São Paulo', 'SP', '01042-000', '(11) 3256-2323', '', 'utilar@utilar.com.br', '38.572.064/0001-30', '117.889.004.110', '');

-- Carriers.
INSERT INTO TABTRANS (Controle, Nome, Endereco, Cidade, Estado, Telefone) VALUES
  (1, 'Rápido Paulista Transportes Ltda', 'Rua do Hipódromo, 1200', 'São Paulo', 'SP', '(11) 2692-3300'),
  (2, 'Expresso Litoral Cargas', 'Avenida Conselheiro Nébias, 88', 'Santos', 'SP', '(13) 3219-4040');

-- Output types; the sale writes 2, 3 and 4.
INSERT INTO TABEST6 (Controle, Tipo) VALUES
  (1, 'Devolução'),
  (2, 'Venda à vista'),
  (3, 'Venda a prazo'),
  (4, 'Venda com cartão');

-- Payment methods; cash is id 2, the fixed ones are found by name.
INSERT INTO TABEST7 (Controle, Recebimento, Fixo) VALUES
  (1, 'PIX', 1),
  (2, 'Dinheiro', 1),
  (3, 'Cartão de crédito', 1),
  (4, 'Cartão de débito', 1),
  (5, 'Cheque', 1),
  (6, 'A prazo', 1),
  (7, 'Cobrança Bancária', 1),
  (8, 'Troca', 1),
  (9, 'Vale-presente', 0);

-- Product sectors.
INSERT INTO TABEST8 (Controle, Setor) VALUES
  (1, 'Ferramentas'),
  (2, 'Elétrica'),
  (3, 'Hidráulica'),
  (4, 'Tintas'),
  (5, 'Utilidades'),
  (6, 'Construção');

-- Card brands.
INSERT INTO TABCART (Controle, Cartao, MaxParcSemJuros, IsDebito) VALUES
  (1, 'VISA', 6, 0),
  (2, 'MASTERCARD', 6, 0),
  (3, 'ELO', 3, 0),
  (4, 'AM.EXPRESS', 10, 0),
  (5, 'ELO DÉBITO', 0, 1),
  (6, 'MAESTRO', 0, 1);

-- Bank accounts for slips; Bradesco is no longer used.
INSERT INTO TABBANCO (Controle, Banco, Numero, Inicial, Taxa, Inativo, CobRegMulta, Carteira, Convenio, CedenteNome, CedenteAgencia, CedenteAgenciaDV, CedenteConta, CedenteContaDV, CedenteCodTrans, Variacao, xEspDoc, Aceite, EspecieDoc, Local, Instrucoes) VALUES
  (1, 'Banco do Brasil', 1, '000125', 2.50, 0, 0.00, '17', '1234567', 'Comercial Exemplo Ltda', '1234', '5', '98765', '4', '', '019', 400, 'N', 'DM', 'Pagável em qualquer banco até o vencimento', 'Após o vencimento cobrar juros de 0,33% ao dia.' || char(13) || char(10) || 'Não receber após 30 dias do vencimento.'),
  (2, 'Itaú', 341, '004502', 3.50, 0, 2.00, '109', '', 'Comercial Exemplo Ltda', '0057', '', '45678', '2', '', '', 400, 'N', 'DM', 'Até o vencimento, preferencialmente no Itaú', 'Cobrar multa de R$ 2,00 após o vencimento.'),
  (3, 'Bradesco', 237, '000001', 2.90, 1, 0.00, '09', '', 'Comercial Exemplo Ltda', '3321', '7', '11223', '0', '', '', 400, 'N', 'DM', 'Pagável preferencialmente na rede Bradesco', '');

-- Cash accounts.
INSERT INTO TABCX2 (Controle, Descricao, Operacao) VALUES
  (1, 'Vendas', 'C'),
  (2, 'Recebimento de contas', 'C'),
  (3, 'Depósito de cheques', 'C'),
  (4, 'Pagamento a fornecedores', 'D'),
  (5, 'Despesas gerais', 'D'),
  (6, 'Salários e benefícios', 'D'),
  (7, 'Retirada', 'D'),
  (8, 'Suprimento de caixa', 'C');

-- Cash boxes; the balances are set from the entries at the end of 060_financeiro.sql.
INSERT INTO TABCX3 (Controle, Descricao, Saldo, Inativo) VALUES
  (1, 'Caixa da loja', 0.00, 0),
  (2, 'Banco do Brasil c/c', 0.00, 0),
  (3, 'Cofre', 0.00, 0),
  (4, 'Caixa antigo (desativado)', 0.00, 1);
