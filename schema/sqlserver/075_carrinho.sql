-- Pending-sale cart: one line per customer and product until the sale is recorded.
IF OBJECT_ID('TabTARVEXVenda') IS NULL
CREATE TABLE TabTARVEXVenda (
  Controle   INT IDENTITY(1,1) PRIMARY KEY,
  LkCliente  INT NULL,
  LkEst1     INT NULL,           -- TABEST1
  Quantidade FLOAT NULL,
  Total      MONEY NULL,         -- list price (2 decimals) times quantity
  TotVenda   MONEY NULL,         -- typed unit value times quantity
  Avpen      BIT NULL DEFAULT 0  -- negative stock authorised by a supervisor
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TabTARVEXVenda_LkCliente')
CREATE INDEX IX_TabTARVEXVenda_LkCliente ON TabTARVEXVenda (LkCliente);
GO

-- Pending-sale cart header, at most one per customer.
IF OBJECT_ID('TabTARVEXVenda2') IS NULL
CREATE TABLE TabTARVEXVenda2 (
  Controle   INT IDENTITY(1,1) PRIMARY KEY,
  LkCliente  INT NULL,
  Data       DATE NULL,
  LkVendedor INT NULL,
  Obs        VARCHAR(MAX) NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TabTARVEXVenda2_LkCliente')
CREATE INDEX IX_TabTARVEXVenda2_LkCliente ON TabTARVEXVenda2 (LkCliente);
GO

-- The program's record of each card-payment attempt (TABCAR1): its state (Autorizando, Aprovado, Vinculado,
-- Cancelando, Cancelado, NaoCancelado, Recusado, SemRetorno, AConferir), since when, the outcome the card pages
-- show, the cancels asked of it and the order whose deletion waits for its cancel.
IF OBJECT_ID('TabTARVEXCartao') IS NULL
CREATE TABLE TabTARVEXCartao (
  LkCar1   INT NOT NULL PRIMARY KEY,  -- TABCAR1
  Estado   VARCHAR(20) NULL,
  Anterior VARCHAR(20) NULL,        -- the state a cancel took it from
  Desfecho VARCHAR(500) NULL,
  Desde    DATETIME NULL,         -- when it entered its state
  Pedidos  INT NULL,          -- the cancels asked of it
  ApagaPedido INT NULL        -- the order (TABEST3A) deleted once its cancel is accepted
);
GO
-- The card pages, the card sale and the order's deletion: reconciliation finds the attempts in the states not
-- settled, however old, and the time of each (/CVCartao, /VendasPagCartao, /CancelaPagCartao, /CancelarPagCart).
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TabTARVEXCartao_Estado_Desde')
CREATE INDEX IX_TabTARVEXCartao_Estado_Desde ON TabTARVEXCartao (Estado, Desde);
GO
