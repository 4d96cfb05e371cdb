-- Suppliers.
CREATE TABLE IF NOT EXISTS TABFOR (
  Controle INTEGER PRIMARY KEY AUTOINCREMENT,
  Codigo   VARCHAR(8),
  Data     DATE,         -- registration date
  Empresa  VARCHAR(50),
  Contato  VARCHAR(40),
  Endereco VARCHAR(40),
  Bairro   VARCHAR(20),
  Cidade   VARCHAR(30),
  Estado   VARCHAR(2),
  CEP      VARCHAR(9),
  Telefone VARCHAR(30),
  Fax      VARCHAR(30),
  Email    VARCHAR(50),
  CGC      VARCHAR(18),  -- CNPJ with its mask
  Insc     VARCHAR(20),
  OBS      TEXT
);
CREATE INDEX IF NOT EXISTS IX_TABFOR_Codigo ON TABFOR (Codigo);
CREATE INDEX IF NOT EXISTS IX_TABFOR_Empresa ON TABFOR (Empresa);
CREATE INDEX IF NOT EXISTS IX_TABFOR_CGC ON TABFOR (CGC);
