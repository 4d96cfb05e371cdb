-- ADMIN (administrator), MARIA (supervisor), JOAO (salesperson) and an inactive user; passwords 123456, 222222, 111111.
INSERT INTO TABUSER (Controle, Nome, Senha, Nivel, LkVend, Inativo, descMax, OrcIncAPV, SW_VPC) VALUES
  (1, 'ADMIN', '123456', 3, NULL, 0, 100.0, 1, 1),
  (2, 'MARIA', '222222', 2, 1, 0, 15.0, 1, 1),
  (3, 'JOAO', '111111', 1, 2, 0, 5.0, 0, 0),
  (4, 'PEDRO', '333333', 1, 3, 1, 5.0, 0, 0);

-- The administrator has every right; SW_VSCP is left off, as it limits a salesperson to his own customers.
UPDATE TABUSER SET MnAtendIniciar = 1, MnAtendListar = 1, MnCheques = 1, MnChqDep = 1, MnCliente = 1,
                  MnContasp = 1, MnContasr = 1, MnContrCx = 1, MnCtrlEst = 1, MnFornec = 1, MnFunc = 1,
                  MnListVend = 1, MnOrcaApagar = 1, MnOrcamento = 1, MnPedCompras = 1, MnPv = 1,
                  MnRecados = 1, MnRecebidas = 1, MnTransp = 1, MnVendedor = 1, SW_REL = 1, SW_VVNF = 1,
                  CliAltera = 1, CrDispJuros = 1, CrImpBoleto = 1, CrQuitar = 1, ChqDepositar = 1,
                  EstIncProd = 1, NPFVM = 1, PVAltPreco = 1, PVLibDev = 1
  WHERE Nome = 'ADMIN';

-- The supervisor: all but the employees page and interest waivers.
UPDATE TABUSER SET MnAtendIniciar = 1, MnAtendListar = 1, MnCheques = 1, MnChqDep = 1, MnCliente = 1,
                  MnContasp = 1, MnContasr = 1, MnContrCx = 1, MnCtrlEst = 1, MnFornec = 1, MnListVend = 1,
                  MnOrcaApagar = 1, MnOrcamento = 1, MnPedCompras = 1, MnPv = 1, MnRecados = 1,
                  MnRecebidas = 1, MnTransp = 1, MnVendedor = 1, SW_REL = 1, SW_VVNF = 1, CliAltera = 1,
                  CrImpBoleto = 1, CrQuitar = 1, ChqDepositar = 1, EstIncProd = 1, PVAltPreco = 1,
                  PVLibDev = 1
  WHERE Nome = 'MARIA';

-- Salespeople sell, quote, serve customers, look up products and print slips.
UPDATE TABUSER SET MnAtendIniciar = 1, MnAtendListar = 1, MnCliente = 1, MnCtrlEst = 1, MnListVend = 1,
                  MnOrcamento = 1, MnPv = 1, MnRecados = 1, SW_VVNF = 1, CrImpBoleto = 1, PVAltPreco = 1
  WHERE Nome IN ('JOAO', 'PEDRO');

-- Earlier web sessions (already ended) for the access log pages.
INSERT INTO TabTARVEX (Data, Inicio, Fim, LkUser, IP, Historico) VALUES
  (date('now','localtime','-2 days'), '08:02:11', '11:47:30', 1, '192.168.0.10', '08:02 - Menu principal' || char(13) || '08:05 - Listagem de vendas' || char(13) || '11:47 - Extrato do cliente 000004'),
  (date('now','localtime','-1 days'), '13:15:40', '13:15:40', 3, '192.168.0.23', NULL),
  (date('now','localtime','-1 days'), '14:01:05', '17:22:18', 2, '189.44.120.7', '14:01 - Menu principal' || char(13) || '14:20 - Gravou atendimento 6' || char(13) || '17:22 - Contas a pagar');

-- Sessions of the desktop product.
INSERT INTO TabLOG (data, inicio, fim, ip, lkuser, Acoes) VALUES
  (date('now','localtime','-3 days'), '07:55:00', '18:10:00', 1, '192.168.0.10', 'Abriu caixa' || char(13) || char(10) || 'Emitiu nota fiscal 1501' || char(13) || char(10) || 'Fechou caixa'),
  (date('now','localtime','-2 days'), '08:01:00', '12:30:00', 2, '192.168.0.11', 'Cadastro de produtos' || char(13) || char(10) || 'Entrada de estoque'),
  (date('now','localtime','-1 days'), '08:00:00', '08:00:00', 3, '192.168.0.23', NULL);

-- Messages; ADMIN has unread ones.
INSERT INTO TabRecad (LkUser, LkUserInc, Data, Hora, Nome, Empresa, Telefone, Recado, OK, DataOK, CGI) VALUES
  (1, 2, date('now','localtime','-1 days'), '16:40:00', 'Sr. Rocha', 'Oficina Mecânica Irmãos Rocha', '19987654321', 'Ligou perguntando sobre o boleto vencido. Pediu para retornar depois das 14h.', 0, NULL, 1),
  (1, 3, date('now','localtime'), '09:12:00', 'Cláudia', '', '11998761234', 'Quer saber se a torneira de parede chegou. Retornar por WhatsApp.', 0, NULL, 1),
  (3, 1, date('now','localtime','-3 days'), '10:05:00', 'ADMIN', 'Recado interno', '', 'João, conferir o estoque de massa corrida antes de prometer entrega.', 1, date('now','localtime','-3 days'), 1),
  (2, 1, date('now','localtime'), '08:30:00', 'Engenheiro Marcos', 'Construtora Horizonte', '1132145566', 'Pediu orçamento de 200 metros de fio 2,5 mm. Enviar até sexta.', 0, NULL, 1);
