-- Pending-sale cart: one line per customer and product until the sale is recorded.
CREATE TABLE IF NOT EXISTS TabTARVEXVenda (
  Controle   INTEGER PRIMARY KEY AUTOINCREMENT,
  LkCliente  INTEGER,
  LkEst1     INTEGER,           -- TABEST1
  Quantidade FLOAT,
  Total      NUMERIC,           -- list price (2 decimals) times quantity
  TotVenda   NUMERIC,           -- typed unit value times quantity
  Avpen      INTEGER DEFAULT 0  -- negative stock authorised by a supervisor
);
CREATE INDEX IF NOT EXISTS IX_TabTARVEXVenda_LkCliente ON TabTARVEXVenda (LkCliente);

-- Pending-sale cart header, at most one per customer.
CREATE TABLE IF NOT EXISTS TabTARVEXVenda2 (
  Controle   INTEGER PRIMARY KEY AUTOINCREMENT,
  LkCliente  INTEGER,
  Data       DATE,
  LkVendedor INTEGER,
  Obs        TEXT
);
CREATE INDEX IF NOT EXISTS IX_TabTARVEXVenda2_LkCliente ON TabTARVEXVenda2 (LkCliente);

-- The program's record of each card-payment attempt (TABCAR1): its state (Autorizando, Aprovado, Vinculado,
-- Cancelando, Cancelado, NaoCancelado, Recusado, SemRetorno, AConferir), since when, the outcome the card pages
-- show, the cancels asked of it and the order whose deletion waits for its cancel.
CREATE TABLE IF NOT EXISTS TabTARVEXCartao (
  LkCar1   INTEGER PRIMARY KEY,  -- TABCAR1
  Estado   VARCHAR(20),
  Anterior VARCHAR(20),        -- the state a cancel took it from
  Desfecho VARCHAR(500),
  Desde    DATETIME,         -- when it entered its state
  Pedidos  INTEGER,          -- the cancels asked of it
  ApagaPedido INTEGER        -- the order (TABEST3A) deleted once its cancel is accepted
);
-- The card pages, the card sale and the order's deletion: reconciliation finds the attempts in the states not
-- settled, however old, and the time of each (/CVCartao, /VendasPagCartao, /CancelaPagCartao, /CancelarPagCart).
CREATE INDEX IF NOT EXISTS IX_TabTARVEXCartao_Estado_Desde ON TabTARVEXCartao (Estado, Desde);
