-- Products with EAN-13 codes; some are out of stock, below the minimum or negative, one inactive.
INSERT INTO TABEST1 (Controle, Codigo, CodInterno, Produto, Fabricante, Unidade, LkSetor, LkFornec, Quantidade, EstMinimo, PrecoCusto, PrecoVenda, Lucro, UltReaj, PesoBruto, PesoLiq, OBS, NaoSaiTabela, LkUserInc, DataInc, Inativo) VALUES
  (1, '7891012001016', 'MRT-27', 'Martelo unha 27 mm cabo de madeira', 'Forte', 'UN', 1, 1, 35.0, 10.0, 18.90, 34.90, 84.66, date('now','localtime','-95 days'), 0.6, 0.6, '', 0, 1, datetime('now','localtime','start of day','-400 days','+10 hours','+0 minutes'), 0),
  (2, '7891012001023', 'CHF-14', 'Chave de fenda 1/4 x 6 pol', 'Forte', 'UN', 1, 1, 60.0, 15.0, 4.20, 9.90, 135.71, date('now','localtime','-95 days'), 0.1, 0.1, '', 0, 1, datetime('now','localtime','start of day','-400 days','+10 hours','+0 minutes'), 0),
  (3, '7891012001030', 'TRN-05', 'Trena emborrachada 5 m', 'Medix', 'UN', 1, 1, 0.0, 5.0, 12.50, 24.90, 99.2, date('now','localtime','-95 days'), 0.25, 0.25, '', 0, 1, datetime('now','localtime','start of day','-400 days','+10 hours','+0 minutes'), 0),
  (4, '7892123002015', 'LED-09', 'Lâmpada LED bulbo 9 W bivolt', 'Lumitec', 'UN', 2, 2, 240.0, 50.0, 6.10, 12.90, 111.48, date('now','localtime','-95 days'), 0.05, 0.05, '', 0, 1, datetime('now','localtime','start of day','-400 days','+10 hours','+0 minutes'), 0),
  (5, '7892123002022', 'FIO-25', 'Fio flexível 2,5 mm² rolo 100 m', 'Condufio', 'RL', 2, 2, 18.0, 5.0, 189.00, 289.00, 52.91, date('now','localtime','-95 days'), 3.2, 3.2, 'Disponível nas cores azul, preto, vermelho e verde.', 0, 1, datetime('now','localtime','start of day','-400 days','+10 hours','+0 minutes'), 0),
  (6, '7892123002039', 'TMD-10', 'Tomada 2P+T 10 A branca', 'Lumitec', 'UN', 2, 2, 85.0, 20.0, 5.30, 11.50, 116.98, date('now','localtime','-95 days'), 0.05, 0.05, '', 0, 1, datetime('now','localtime','start of day','-400 days','+10 hours','+0 minutes'), 0),
  (7, '7892123002046', 'DSJ-32', 'Disjuntor bipolar 32 A', 'Protelec', 'UN', 2, 2, 3.0, 10.0, 24.00, 46.90, 95.42, date('now','localtime','-95 days'), 0.2, 0.2, '', 0, 1, datetime('now','localtime','start of day','-400 days','+10 hours','+0 minutes'), 0),
  (8, '7893234003014', 'PVC-25', 'Tubo PVC soldável 25 mm barra 6 m', 'Hidroplast', 'BR', 3, 4, 120.0, 30.0, 14.80, 26.90, 81.76, date('now','localtime','-95 days'), 1.1, 1.1, '', 0, 1, datetime('now','localtime','start of day','-400 days','+10 hours','+0 minutes'), 0),
  (9, '7893234003021', 'REG-34', 'Registro de gaveta 3/4 pol', 'Hidroplast', 'UN', 3, 4, 22.0, 5.0, 38.00, 69.90, 83.95, date('now','localtime','-95 days'), 0.4, 0.4, '', 0, 1, datetime('now','localtime','start of day','-400 days','+10 hours','+0 minutes'), 0),
  (10, '7893234003038', 'TRN-PAR', 'Torneira de parede cromada', 'Aquaflux', 'UN', 3, 4, 14.0, 4.0, 45.00, 89.90, 99.78, date('now','localtime','-95 days'), 0.5, 0.5, '', 0, 1, datetime('now','localtime','start of day','-400 days','+10 hours','+0 minutes'), 0),
  (11, '7894345004013', 'TNT-18B', 'Tinta acrílica fosca branca 18 L', 'Arco-Íris', 'GL', 4, 3, 26.0, 6.0, 229.00, 389.00, 69.87, date('now','localtime','-95 days'), 24.0, 24.0, 'Rende até 380 m² por demão.', 0, 1, datetime('now','localtime','start of day','-400 days','+10 hours','+0 minutes'), 0),
  (12, '7894345004020', 'ESM-AZ', 'Tinta esmalte sintético azul 3,6 L', 'Arco-Íris', 'GL', 4, 3, 9.0, 4.0, 78.00, 129.90, 66.54, date('now','localtime','-95 days'), 4.2, 4.2, '', 0, 1, datetime('now','localtime','start of day','-400 days','+10 hours','+0 minutes'), 0),
  (13, '7894345004037', 'ROL-23', 'Rolo de lã 23 cm com cabo', 'Pintex', 'UN', 4, 3, 40.0, 10.0, 11.00, 21.90, 99.09, date('now','localtime','-95 days'), 0.3, 0.3, '', 0, 1, datetime('now','localtime','start of day','-400 days','+10 hours','+0 minutes'), 0),
  (14, '7894345004044', 'MSC-25', 'Massa corrida PVA 25 kg', 'Arco-Íris', 'BD', 4, 3, -2.0, 4.0, 52.00, 89.90, 72.88, date('now','localtime','-95 days'), 25.0, 25.0, '', 0, 1, datetime('now','localtime','start of day','-400 days','+10 hours','+0 minutes'), 0),
  (15, '7895456005012', 'PAN-5P', 'Jogo de panelas antiaderente 5 peças', 'Utilar', 'CJ', 5, 5, 7.0, 2.0, 149.00, 259.00, 73.83, date('now','localtime','-95 days'), 4.5, 4.5, '', 0, 1, datetime('now','localtime','start of day','-400 days','+10 hours','+0 minutes'), 0),
  (16, '7895456005029', 'GTR-1L', 'Garrafa térmica 1 L', 'Utilar', 'UN', 5, 5, 25.0, 5.0, 29.00, 54.90, 89.31, date('now','localtime','-95 days'), 0.7, 0.7, '', 0, 1, datetime('now','localtime','start of day','-400 days','+10 hours','+0 minutes'), 0),
  (17, '7895456005036', 'BLD-12', 'Balde plástico 12 L', 'Utilar', 'UN', 5, 5, 50.0, 10.0, 6.50, 14.90, 129.23, date('now','localtime','-95 days'), 0.4, 0.4, '', 0, 1, datetime('now','localtime','start of day','-400 days','+10 hours','+0 minutes'), 0),
  (18, '7895456005043', 'VAS-NY', 'Vassoura de nylon com cabo', 'Limpax', 'UN', 5, 5, 30.0, 8.0, 9.80, 19.90, 103.06, date('now','localtime','-95 days'), 0.5, 0.5, '', 0, 1, datetime('now','localtime','start of day','-400 days','+10 hours','+0 minutes'), 0),
  (19, '7896567006011', 'FUR-650', 'Furadeira de impacto 650 W 220 V', 'Potenza', 'UN', 1, 1, 6.0, 2.0, 189.00, 329.00, 74.07, date('now','localtime','-95 days'), 2.1, 2.1, 'Garantia de 12 meses pelo fabricante.', 0, 1, datetime('now','localtime','start of day','-400 days','+10 hours','+0 minutes'), 0),
  (20, '7896567006028', 'BRC-5P', 'Jogo de brocas para concreto 5 peças', 'Potenza', 'JG', 1, 1, 15.0, 5.0, 19.00, 39.90, 110.0, date('now','localtime','-95 days'), 0.3, 0.3, '', 0, 1, datetime('now','localtime','start of day','-400 days','+10 hours','+0 minutes'), 0),
  (21, '7896567006035', 'ESC-5D', 'Escada de alumínio 5 degraus', 'Altura', 'UN', 5, 5, 4.0, 2.0, 159.00, 269.00, 69.18, date('now','localtime','-95 days'), 6.0, 6.0, '', 0, 1, datetime('now','localtime','start of day','-400 days','+10 hours','+0 minutes'), 0),
  (22, '7896567006042', 'EXT-5M', 'Extensão elétrica 5 m 3 tomadas', 'Lumitec', 'UN', 2, 2, 0.0, 0.0, 15.00, 29.90, 99.33, date('now','localtime','-95 days'), 0.4, 0.4, 'Fora de linha.', 0, 1, datetime('now','localtime','start of day','-400 days','+10 hours','+0 minutes'), 1),
  (23, '000101', 'CIM-50', 'Cimento CP II-E-32 saco 50 kg', 'Cimentex', 'SC', 6, 1, 80.0, 20.0, 28.50, 39.90, 40.0, date('now','localtime','-95 days'), 50.0, 50.0, '', 0, 1, datetime('now','localtime','start of day','-400 days','+10 hours','+0 minutes'), 0),
  (24, '000102', 'ARG-20', 'Argamassa colante AC-I 20 kg', 'Cimentex', 'SC', 6, 1, 60.0, 15.0, 12.00, 19.90, 65.83, date('now','localtime','-95 days'), 20.0, 20.0, '', 0, 1, datetime('now','localtime','start of day','-400 days','+10 hours','+0 minutes'), 0);

-- Stock entries: the opening stock and three purchases.
INSERT INTO TABEST2A (Controle, Data, Tipo, Nota, LkFornec, LkUser) VALUES
  (1, date('now','localtime','-400 days'), 'S', '', NULL, 1),
  (2, date('now','localtime','-50 days'), 'E', '004512', 1, 2),
  (3, date('now','localtime','-35 days'), 'E', '118233', 3, 2),
  (4, date('now','localtime','-25 days'), 'E', '077120', 4, 1);

INSERT INTO TABEST2B (LkEst2a, LkProduto, Quantidade, Total, DataInc) VALUES
  (1, 1, 20.0, 378.00, date('now','localtime','-400 days')),
  (1, 4, 20.0, 122.00, date('now','localtime','-400 days')),
  (1, 8, 20.0, 296.00, date('now','localtime','-400 days')),
  (1, 11, 20.0, 4580.00, date('now','localtime','-400 days')),
  (1, 16, 20.0, 580.00, date('now','localtime','-400 days')),
  (2, 1, 12.0, 226.80, date('now','localtime','-50 days')),
  (2, 2, 24.0, 100.80, date('now','localtime','-50 days')),
  (2, 19, 4.0, 756.00, date('now','localtime','-50 days')),
  (2, 23, 40.0, 1140.00, date('now','localtime','-50 days')),
  (2, 24, 30.0, 360.00, date('now','localtime','-50 days')),
  (3, 11, 10.0, 2290.00, date('now','localtime','-35 days')),
  (3, 12, 6.0, 468.00, date('now','localtime','-35 days')),
  (3, 13, 24.0, 264.00, date('now','localtime','-35 days')),
  (3, 14, 8.0, 416.00, date('now','localtime','-35 days')),
  (4, 8, 40.0, 592.00, date('now','localtime','-25 days')),
  (4, 9, 12.0, 456.00, date('now','localtime','-25 days')),
  (4, 10, 10.0, 450.00, date('now','localtime','-25 days'));
