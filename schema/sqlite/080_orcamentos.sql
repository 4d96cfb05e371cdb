-- Quotes.
CREATE TABLE IF NOT EXISTS TABEST4 (
  Controle   INTEGER PRIMARY KEY AUTOINCREMENT,
  Data       DATE,
  Hora       TIME,
  LkCliente  INTEGER,
  TagCliente INTEGER,      -- 1 person, 2 company
  Cliente    VARCHAR(50),  -- customer name at creation
  Contato    VARCHAR(50),
  LkVendedor INTEGER,
  LkUser     INTEGER,
  Obs        TEXT,
  Total      NUMERIC       -- sum of the lines
);
CREATE INDEX IF NOT EXISTS IX_TABEST4_LkCliente ON TABEST4 (LkCliente);
CREATE INDEX IF NOT EXISTS IX_TABEST4_Data ON TABEST4 (Data);

-- Quote lines, at most one per product.
CREATE TABLE IF NOT EXISTS TABEST5 (
  Controle    INTEGER PRIMARY KEY AUTOINCREMENT,
  LkOrcamento INTEGER,      -- TABEST4
  LkProduto   INTEGER,
  Produto     VARCHAR(50),  -- product name when the line was written
  Quantidade  FLOAT,
  VlUnit      NUMERIC,
  Total       NUMERIC,
  VlUnitReal  NUMERIC,      -- written by the desktop product
  VlUnitOrig  NUMERIC       -- written by the desktop product
);
CREATE INDEX IF NOT EXISTS IX_TABEST5_LkOrcamento ON TABEST5 (LkOrcamento);
