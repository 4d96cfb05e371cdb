-- Kinds of service call.
INSERT INTO TABATND2 (Controle, Tipo) VALUES
  (1, 'Dúvida'),
  (2, 'Reclamação'),
  (3, 'Orçamento'),
  (4, 'Assistência técnica'),
  (5, 'Entrega');

-- Calls finished by the desktop product; they keep their numbers.
INSERT INTO TABATND4 (Controle, Data, Hora, Nome, Telefone, Email, Assunto, LkUser, LkTipo, LkCliente, Finalizado, Devedor, Ativo, CGI, Duracao, Quant, NAEE) VALUES
  (1, date('now','localtime','-80 days'), '10:00:00', 'Eng. Marcos Vieira', '(11) 3214-5566', 'compras@horizonteconstrutora.com.br', 'Pediu visita técnica para medir a instalação elétrica da obra.', 2, 3, 1, 1, 0, 1, 0, '1899-12-30 00:25:00', 1, 0),
  (2, date('now','localtime','-60 days'), '15:30:00', 'Sr. Rocha', '(19) 3231-4455', 'financeiro@irmaosrocha.com.br', 'Reclamou do atraso na entrega dos registros.', 1, 2, 5, 1, 0, 1, 0, '1899-12-30 00:10:00', NULL, 0);

-- Calls; ADMIN and JOAO have pending ones.
INSERT INTO TABATND1 (Controle, Data, Hora, Nome, Telefone, Email, Assunto, LkUser, LkTipo, LkCliente, Finalizado, Devedor, Ativo, CGI, Duracao, Quant, NAEE) VALUES
  (3, date('now','localtime','-12 days'), '09:10:00', 'Eng. Marcos Vieira', '(11) 3214-5566', 'compras@horizonteconstrutora.com.br', 'Orçamento de fio 2,5 mm e tomadas para o 3º andar.' || char(13) || char(13) || 'Finalizado ' || strftime('%d/%m/%Y', 'now', 'localtime', '-12 days') || ' 09:18:41', 2, 3, 1, 1, 0, 0, 1, '1899-12-30 00:08:41', NULL, 1),
  (4, date('now','localtime','-6 days'), '14:20:00', 'Sr. Rocha', '19987654321', 'financeiro@irmaosrocha.com.br', 'Cliente pede segunda via do boleto vencido e prorrogação de 15 dias.', 1, 2, 5, 0, 1, 0, 1, '1899-12-30 00:06:12', NULL, 1),
  (5, date('now','localtime','-3 days'), '10:00:00', 'Cláudia', '11998761234', '', 'Perguntou se vendemos e instalamos aquecedor solar.', 3, 1, 0, 0, 0, 0, 1, '1899-12-30 00:04:30', NULL, 0),
  (6, date('now','localtime','-20 days'), '11:40:00', 'Chef Ronaldo', '(13) 3284-5566', 'contato@sabordaterra.com.br', 'Trocar balde com defeito da compra do pedido 6.' || char(13) || char(13) || 'Finalizado ' || strftime('%d/%m/%Y', 'now', 'localtime', '-20 days') || ' 11:52:03', 2, 4, 7, 1, 0, 0, 1, '1899-12-30 00:12:03', NULL, 1),
  (7, date('now','localtime','-1 days'), '16:30:00', 'Paulo Henrique Souza', '(11) 4330-2211', 'paulohsouza@terra.com.br', 'Cheque devolvido: cliente vai passar na loja para trocar por PIX.', 1, 2, 12, 0, 1, 0, 1, '1899-12-30 00:15:20', 1, 0),
  (8, date('now','localtime'), '08:50:00', 'Sônia Batista', '(11) 5579-3344', 'paodourado@uol.com.br', 'Confirmar horário de entrega das lâmpadas.', 3, 5, 3, 0, 0, 0, 1, '1899-12-30 00:03:05', NULL, 1);
