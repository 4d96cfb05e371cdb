-- Purchase orders; open while Enviado is null.
CREATE TABLE IF NOT EXISTS TABCPR1 (
  Controle INTEGER PRIMARY KEY AUTOINCREMENT,
  Data     DATE,
  LkFornec INTEGER,
  Total    NUMERIC,  -- sum of the items
  Obs      TEXT,
  Enviado  DATE      -- day the order was closed
);
CREATE INDEX IF NOT EXISTS IX_TABCPR1_LkFornec ON TABCPR1 (LkFornec);

-- Purchase order items, at most one per product.
CREATE TABLE IF NOT EXISTS TABCPR2 (
  Controle   INTEGER PRIMARY KEY AUTOINCREMENT,
  LkPedido   INTEGER,  -- TABCPR1
  LkProduto  INTEGER,
  Quantidade FLOAT,
  VlUnit     NUMERIC,
  Valor      NUMERIC
);
CREATE INDEX IF NOT EXISTS IX_TABCPR2_LkPedido ON TABCPR2 (LkPedido);
