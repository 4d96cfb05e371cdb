-- Purchase orders; open while Enviado is null.
IF OBJECT_ID('TABCPR1') IS NULL
CREATE TABLE TABCPR1 (
  Controle INT IDENTITY(1,1) PRIMARY KEY,
  Data     DATE NULL,
  LkFornec INT NULL,
  Total    MONEY NULL,  -- sum of the items
  Obs      VARCHAR(MAX) NULL,
  Enviado  DATE NULL    -- day the order was closed
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCPR1_LkFornec')
CREATE INDEX IX_TABCPR1_LkFornec ON TABCPR1 (LkFornec);
GO

-- Purchase order items, at most one per product.
IF OBJECT_ID('TABCPR2') IS NULL
CREATE TABLE TABCPR2 (
  Controle   INT IDENTITY(1,1) PRIMARY KEY,
  LkPedido   INT NULL,  -- TABCPR1
  LkProduto  INT NULL,
  Quantidade FLOAT NULL,
  VlUnit     MONEY NULL,
  Valor      MONEY NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCPR2_LkPedido')
CREATE INDEX IX_TABCPR2_LkPedido ON TABCPR2 (LkPedido);
GO
