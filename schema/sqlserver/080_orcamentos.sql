-- Quotes.
IF OBJECT_ID('TABEST4') IS NULL
CREATE TABLE TABEST4 (
  Controle   INT IDENTITY(1,1) PRIMARY KEY,
  Data       DATE NULL,
  Hora       TIME NULL,
  LkCliente  INT NULL,
  TagCliente SMALLINT NULL,     -- 1 person, 2 company
  Cliente    VARCHAR(50) NULL,  -- customer name at creation
  Contato    VARCHAR(50) NULL,
  LkVendedor INT NULL,
  LkUser     INT NULL,
  Obs        VARCHAR(MAX) NULL,
  Total      MONEY NULL         -- sum of the lines
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABEST4_LkCliente')
CREATE INDEX IX_TABEST4_LkCliente ON TABEST4 (LkCliente);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABEST4_Data')
CREATE INDEX IX_TABEST4_Data ON TABEST4 (Data);
GO

-- Quote lines, at most one per product.
IF OBJECT_ID('TABEST5') IS NULL
CREATE TABLE TABEST5 (
  Controle    INT IDENTITY(1,1) PRIMARY KEY,
  LkOrcamento INT NULL,          -- TABEST4
  LkProduto   INT NULL,
  Produto     VARCHAR(50) NULL,  -- product name when the line was written
  Quantidade  FLOAT NULL,
  VlUnit      MONEY NULL,
  Total       MONEY NULL,
  VlUnitReal  MONEY NULL,        -- written by the desktop product
  VlUnitOrig  MONEY NULL         -- written by the desktop product
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABEST5_LkOrcamento')
CREATE INDEX IX_TABEST5_LkOrcamento ON TABEST5 (LkOrcamento);
GO
