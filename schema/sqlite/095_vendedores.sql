-- Salespeople.
CREATE TABLE IF NOT EXISTS TABVEND (
  Controle INTEGER PRIMARY KEY AUTOINCREMENT,
  Nome     VARCHAR(45),
  Comissao FLOAT,       -- percent
  DataInc  DATE,
  Tipo     VARCHAR(20)  -- desktop product's column; "INATIVO" marks an inactive salesperson
);
