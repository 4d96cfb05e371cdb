-- Sales orders of the last weeks, two of them today.
INSERT INTO TABEST3A (Controle, Pedido, Data, Hora, Venda, CGI, LkCliente, LkVendedor, ComissaoVend, LkUser, LkReceb, LkTipo, LkCliM, LkTrans, ValorFrete, OBS, Cancelada, Nota, Serie, DataNota, NumCF, ID) VALUES
  (1, 1, date('now','localtime','-45 days'), '10:12:00', 1, 1, 1, 1, 3.0, 2, 7, 3, 1, NULL, NULL, '', 0, 1501, '1', date('now','localtime','-44 days'), NULL, NULL),
  (2, 2, date('now','localtime','-40 days'), '14:30:00', 1, 1, 2, 2, 5.0, 3, 2, 2, 3, NULL, NULL, '', 0, NULL, NULL, NULL, NULL, NULL),
  (3, 3, date('now','localtime','-30 days'), '09:45:00', 1, 1, 4, 2, 5.0, 3, 6, 3, 5, NULL, NULL, '', 0, NULL, NULL, NULL, NULL, NULL),
  (4, 4, date('now','localtime','-28 days'), '16:05:00', 1, 1, 5, 1, 3.0, 2, 7, 3, 2, NULL, NULL, '', 0, NULL, NULL, NULL, '004512', NULL),
  (5, 5, date('now','localtime','-25 days'), '11:20:00', 1, 1, 12, 2, 5.0, 3, 5, 3, 4, NULL, NULL, '', 0, NULL, NULL, NULL, NULL, NULL),
  (6, 6, date('now','localtime','-20 days'), '15:40:00', 1, 1, 7, 1, 3.0, 2, 3, 4, 1, NULL, NULL, '', 0, NULL, NULL, NULL, NULL, NULL),
  (7, 7, date('now','localtime','-15 days'), '10:05:00', 1, 1, 3, 2, 5.0, 3, 1, 3, 4, NULL, NULL, '', 0, NULL, NULL, NULL, NULL, NULL),
  (8, 8, date('now','localtime','-10 days'), '13:50:00', 1, 1, 9, 1, 3.0, 1, 6, 3, 1, 1, 25.00, '', 0, 1523, '1', date('now','localtime','-10 days'), NULL, NULL),
  (9, 9, date('now','localtime','-7 days'), '17:10:00', 1, 1, 10, 2, 5.0, 3, 4, 4, 3, NULL, NULL, '', 0, NULL, NULL, NULL, NULL, NULL),
  (10, 10, date('now','localtime','-5 days'), '09:30:00', 1, 1, 15, 3, 8.0, 2, 2, 2, 1, NULL, NULL, '', 0, NULL, NULL, NULL, NULL, NULL),
  (11, 11, date('now','localtime','-3 days'), '11:00:00', 1, 1, 11, 1, 3.0, 2, 7, 3, 1, NULL, NULL, '', 0, NULL, NULL, NULL, NULL, NULL),
  (12, 12, date('now','localtime','-1 days'), '16:45:00', 1, 1, 6, NULL, NULL, 1, 2, 2, 2, NULL, NULL, '', 0, NULL, NULL, NULL, NULL, NULL),
  (13, 13, date('now','localtime','-1 days'), '10:10:00', 1, 1, 17, 2, 5.0, 3, 2, 2, 3, NULL, NULL, 'Cliente desistiu da compra no mesmo dia.', 1, NULL, NULL, NULL, NULL, NULL),
  (14, 14, date('now','localtime'), '09:05:00', 1, 1, 2, 2, 5.0, 3, 2, 2, 3, NULL, NULL, '', 0, NULL, NULL, NULL, NULL, NULL),
  (15, 15, date('now','localtime'), '10:40:00', 1, 0, 18, 4, 0.0, NULL, 1, 3, 2, 1, 15.00, 'Pedido da loja virtual.', 0, NULL, NULL, NULL, NULL, 'MP-58291734');

INSERT INTO TABEST3B (LkEst3a, LkProduto, Quantidade, TotVenda, Total, Lucro, Acrescimo, DataInc) VALUES
  (1, 5, 2.0, 578.00, 578.00, 200.00, 0.00, date('now','localtime','-45 days')),
  (1, 8, 20.0, 538.00, 538.00, 242.00, 0.00, date('now','localtime','-45 days')),
  (2, 4, 6.0, 77.40, 77.40, 40.80, 0.00, date('now','localtime','-40 days')),
  (2, 16, 1.0, 54.90, 54.90, 25.90, 0.00, date('now','localtime','-40 days')),
  (3, 19, 1.0, 329.00, 329.00, 140.00, 0.00, date('now','localtime','-30 days')),
  (3, 20, 1.0, 39.90, 39.90, 20.90, 0.00, date('now','localtime','-30 days')),
  (4, 9, 2.0, 139.80, 139.80, 63.80, 0.00, date('now','localtime','-28 days')),
  (4, 10, 3.0, 269.70, 269.70, 134.70, 0.00, date('now','localtime','-28 days')),
  (5, 15, 1.0, 259.00, 259.00, 110.00, 0.00, date('now','localtime','-25 days')),
  (5, 16, 2.0, 109.80, 109.80, 51.80, 0.00, date('now','localtime','-25 days')),
  (6, 17, 10.0, 149.00, 149.00, 84.00, 0.00, date('now','localtime','-20 days')),
  (6, 18, 5.0, 99.50, 99.50, 50.50, 0.00, date('now','localtime','-20 days')),
  (7, 4, 6.0, 77.40, 77.40, 40.80, 0.00, date('now','localtime','-15 days')),
  (7, 7, 2.0, 93.80, 93.80, 45.80, 0.00, date('now','localtime','-15 days')),
  (8, 11, 2.0, 758.00, 778.00, 300.00, 0.00, date('now','localtime','-10 days')),
  (8, 13, 4.0, 87.60, 87.60, 43.60, 0.00, date('now','localtime','-10 days')),
  (9, 21, 1.0, 269.00, 269.00, 110.00, 0.00, date('now','localtime','-7 days')),
  (10, 23, 3.0, 119.70, 119.70, 34.20, 0.00, date('now','localtime','-5 days')),
  (10, 24, 5.0, 94.50, 99.50, 34.50, 0.00, date('now','localtime','-5 days')),
  (11, 6, 10.0, 115.00, 115.00, 62.00, 0.00, date('now','localtime','-3 days')),
  (11, 4, 20.0, 258.00, 258.00, 136.00, 0.00, date('now','localtime','-3 days')),
  (12, 10, 1.0, 89.90, 89.90, 44.90, 0.00, date('now','localtime','-1 days')),
  (12, 9, 1.0, 69.90, 69.90, 31.90, 0.00, date('now','localtime','-1 days')),
  (13, 12, 1.0, 129.90, 129.90, 51.90, 0.00, date('now','localtime','-1 days')),
  (14, 2, 2.0, 19.80, 19.80, 11.40, 0.00, date('now','localtime')),
  (14, 1, 1.0, 36.50, 34.90, 17.60, 1.60, date('now','localtime')),
  (15, 16, 1.0, 54.90, 54.90, 25.90, 0.00, date('now','localtime')),
  (15, 17, 1.0, 14.90, 14.90, 8.40, 0.00, date('now','localtime'));

INSERT INTO TABEST3R (LkEst3a, LkEst7, Valor) VALUES
  (1, 7, 1116.00),
  (2, 2, 132.30),
  (3, 6, 368.90),
  (4, 7, 409.50),
  (5, 5, 368.80),
  (6, 3, 248.50),
  (7, 1, 171.20),
  (8, 6, 845.60),
  (9, 4, 269.00),
  (10, 2, 214.20),
  (11, 7, 373.00),
  (12, 2, 159.80),
  (13, 2, 129.90),
  (14, 2, 56.30),
  (15, 1, 69.80);

-- The card payment of order 6, approved in two instalments.
INSERT INTO TABCAR1 (Controle, Data, Hora, Valor, LkCartao, NumCard, Nome, Validade, Parcelas, ParcLoja, LkConta, LkCliente, NSU, Autoriza, TID, PaymentID, LkEst3a) VALUES
  (1, date('now','localtime','-20 days'), '15:38:00', 248.50, 1, '411111******1111', 'RONALDO S MOREIRA', '08/2029', 2, 1, 1, 7, '004417', '123456', '10069930690009F2A94A', '8f1c2a9e-3b7d-4e55-9a61-0c2b7d1e4f10', 6);

UPDATE TABCLI SET LkCartao = 1, NumCartao = '4111111111111111', Validade = '08/2029', NomeImp = 'RONALDO S MOREIRA' WHERE Controle = 7;

-- Electronic invoice of order 8.
INSERT INTO TABNOTAEM (LkEst3a, nfe_chave) VALUES
  (8, '35250143456712000122550010000015231000015230');

INSERT INTO TabEnvioPedidoEmail (LkEst3a, DataHora, email) VALUES
  (8, datetime('now','localtime','start of day','-10 days','+13 hours','+55 minutes'), 'sindico.primavera@gmail.com'),
  (15, datetime('now','localtime','start of day','+10 hours','+41 minutes'), 'ricardo.mbarbosa@gmail.com');

-- Two unfinished sales (carts) waiting to be completed.
INSERT INTO TabTARVEXVenda (LkCliente, LkEst1, Quantidade, Total, TotVenda, Avpen) VALUES
  (7, 17, 6.0, 89.40, 89.40, 0),
  (7, 15, 1.0, 259.00, 245.00, 0),
  (13, 4, 30.0, 387.00, 387.00, 0),
  (13, 14, 4.0, 359.60, 359.60, 1);

INSERT INTO TabTARVEXVenda2 (LkCliente, Data, LkVendedor, Obs) VALUES
  (13, date('now','localtime','-1 days'), 1, 'Entregar na secretaria da escola.');

-- Saved quotes.
INSERT INTO TABEST4 (Controle, Data, Hora, LkCliente, TagCliente, Cliente, Contato, LkVendedor, LkUser, Obs, Total) VALUES
  (1, date('now','localtime','-6 days'), '14:00:00', 1, 2, 'Construtora Horizonte Ltda', 'Eng. Marcos Vieira', 1, 2, 'Orçamento válido por 10 dias.', 3788.80),
  (2, date('now','localtime','-2 days'), '10:30:00', 13, 2, 'Escola Pequeno Príncipe Ltda', 'Diretora Célia', 1, 1, 'Pintura das salas no recesso.', 2553.00),
  (3, date('now','localtime','-12 days'), '16:20:00', 16, 1, 'Antônio Ferreira Lima', '', 3, 3, '', 319.00);

INSERT INTO TABEST5 (LkOrcamento, LkProduto, Produto, Quantidade, VlUnit, Total) VALUES
  (1, 5, 'Fio flexível 2,5 mm² rolo 100 m', 10.0, 279.00, 2790.00),
  (1, 6, 'Tomada 2P+T 10 A branca', 40.0, 11.50, 460.00),
  (1, 7, 'Disjuntor bipolar 32 A', 12.0, 44.90, 538.80),
  (2, 11, 'Tinta acrílica fosca branca 18 L', 6.0, 389.00, 2334.00),
  (2, 13, 'Rolo de lã 23 cm com cabo', 10.0, 21.90, 219.00),
  (3, 19, 'Furadeira de impacto 650 W 220 V', 1.0, 319.00, 319.00);

-- Purchase orders: one open, one sent.
INSERT INTO TABCPR1 (Controle, Data, LkFornec, Total, Obs, Enviado) VALUES
  (1, date('now','localtime','-2 days'), 2, 1345.00, 'Favor confirmar o prazo de entrega.', NULL),
  (2, date('now','localtime','-30 days'), 4, 1048.00, 'Favor confirmar o prazo de entrega.', date('now','localtime','-29 days'));

INSERT INTO TABCPR2 (LkPedido, LkProduto, Quantidade, VlUnit, Valor) VALUES
  (1, 4, 100.0, 6.10, 610.00),
  (1, 6, 50.0, 5.30, 265.00),
  (1, 7, 20.0, 23.50, 470.00),
  (2, 8, 40.0, 14.80, 592.00),
  (2, 9, 12.0, 38.00, 456.00);
