-- Occupations (CBO).
INSERT INTO TABFUNCBO (cbo, ocupacao, salario) VALUES
  ('1414-10', 'Gerente de loja e supermercado', 4500.00),
  ('5211-10', 'Vendedor de comércio varejista', 2100.00),
  ('4211-25', 'Operador de caixa', 1850.00),
  ('7823-05', 'Motorista de furgão ou veículo similar', 2400.00),
  ('4141-05', 'Almoxarife', 0.00);

-- Employees; João has a birthday in three days, Beatriz had one five days ago, Sérgio left.
INSERT INTO TABFUN1 (Controle, codigo, nome, endereco, bairro, cidade, estado, telefone, celular, email, nascimento, admissao, lkfuncbo, salario, cpf, obs, inativo) VALUES
  (1, '000001', 'Maria Souza Andrade', 'Rua Cubatão', 'Vila Mariana', 'São Paulo', 'SP', '(11) 5571-4433', '11981112222', 'maria.andrade@exemplo.com.br', date('now','localtime','-41 years','+60 days'), date('now','localtime','-6 years'), '1414-10', 4500.00, '819.302.645-42', 'Responsável pela loja.', 0),
  (2, '000002', 'João Pereira', 'Rua Dr. Mário Cardim', 'Vila Mariana', 'São Paulo', 'SP', '(11) 5549-2211', '11972223333', 'joao.pereira@exemplo.com.br', date('now','localtime','-29 years','+3 days'), date('now','localtime','-3 years'), '5211-10', 2100.00, '276.841.093-40', '', 0),
  (3, '000003', 'Carlos Eduardo Santos', 'Rua Itapiru', 'Saúde', 'São Paulo', 'SP', '(11) 5017-8899', '', '', date('now','localtime','-35 years','+150 days'), date('now','localtime','-2 years'), '7823-05', 2400.00, '530.917.482-60', 'CNH categoria C.', 0),
  (4, '000004', 'Beatriz Lima', 'Rua Vergueiro', 'Liberdade', 'São Paulo', 'SP', '', '11963334444', 'beatriz.lima@exemplo.com.br', date('now','localtime','-24 years','-5 days'), date('now','localtime','-1 years'), '4211-25', 1850.00, '692.481.305-42', '', NULL),
  (5, '000005', 'Sérgio Tavares', 'Avenida Jabaquara', 'Jabaquara', 'São Paulo', 'SP', '(11) 5011-3322', '', '', date('now','localtime','-50 years','+90 days'), date('now','localtime','-8 years'), '4141-05', 2200.00, '148.375.920-23', 'Desligado da empresa.', 1);

-- Salary discounts, three open.
INSERT INTO TABFUN2 (lkfunc, data, historico, valor, tagdesc, quitar, quitado) VALUES
  (2, date('now','localtime','-12 days'), 'Vale', 200.00, 0, date('now','localtime','start of month','+1 months','+4 days'), NULL),
  (3, date('now','localtime','-5 days'), 'Adiantamento salarial', 500.00, 0, date('now','localtime','start of month','+1 months','+4 days'), NULL),
  (4, date('now','localtime','-2 days'), 'Compra na loja - pedido 14', 54.90, 0, date('now','localtime','start of month','+1 months','+4 days'), NULL),
  (2, date('now','localtime','-40 days'), 'Vale', 150.00, 1, date('now','localtime','-25 days'), date('now','localtime','-25 days'));

-- Today's time clock.
INSERT INTO TABFUN3 (LkFun1, DataHora) VALUES
  (1, datetime('now','localtime','start of day','+7 hours','+52 minutes')),
  (2, datetime('now','localtime','start of day','+7 hours','+58 minutes')),
  (4, datetime('now','localtime','start of day','+8 hours','+1 minutes')),
  (3, datetime('now','localtime','start of day','+8 hours','+15 minutes'));
