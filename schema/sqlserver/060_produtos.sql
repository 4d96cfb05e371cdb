-- Product sectors.
IF OBJECT_ID('TABEST8') IS NULL
CREATE TABLE TABEST8 (
  Controle INT IDENTITY(1,1) PRIMARY KEY,
  Setor    VARCHAR(30) NULL
);
GO

-- Products. Quantities are floating (fractions of a unit are allowed).
IF OBJECT_ID('TABEST1') IS NULL
CREATE TABLE TABEST1 (
  Controle     INT IDENTITY(1,1) PRIMARY KEY,
  Codigo       VARCHAR(20) NULL,      -- product code, EAN-13 for bar-coded goods
  CodInterno   VARCHAR(20) NULL,      -- in-store code
  Produto      VARCHAR(50) NULL,      -- description
  Fabricante   VARCHAR(20) NULL,
  Unidade      VARCHAR(20) NULL,
  LkSetor      INT NULL,              -- TABEST8
  LkFornec     INT NULL,              -- TABFOR
  Quantidade   FLOAT NULL DEFAULT 0,  -- stock; changed only relative to the stored value
  EstMinimo    FLOAT NULL,
  PrecoCusto   MONEY NULL,
  PrecoVenda   MONEY NULL,
  Lucro        FLOAT NULL,            -- margin over cost, percent
  UltReaj      DATE NULL,             -- last price change
  PesoBruto    FLOAT NULL,
  PesoLiq      FLOAT NULL,
  Foto         VARBINARY(MAX) NULL,   -- JPEG or another picture format
  OBS          VARCHAR(MAX) NULL,
  NaoSaiTabela BIT NULL DEFAULT 0,    -- left out of the price list
  LkUserInc    INT NULL,
  DataInc      DATETIME NULL,
  Inativo      BIT NULL DEFAULT 0     -- not offered for sale
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABEST1_Codigo')
CREATE INDEX IX_TABEST1_Codigo ON TABEST1 (Codigo);
GO
-- "/PesquisarProduto": the range of the typed beginning, in the order the list is shown.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABEST1_Produto')
CREATE INDEX IX_TABEST1_Produto ON TABEST1 (Produto);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABEST1_LkFornec')
CREATE INDEX IX_TABEST1_LkFornec ON TABEST1 (LkFornec);
GO

-- Stock entries (header); Tipo "S" is an opening stock.
IF OBJECT_ID('TABEST2A') IS NULL
CREATE TABLE TABEST2A (
  Controle INT IDENTITY(1,1) PRIMARY KEY,
  Data     DATE NULL,
  Tipo     VARCHAR(1) NULL,
  Nota     VARCHAR(20) NULL,  -- supplier invoice
  LkFornec INT NULL,          -- TABFOR
  LkUser   INT NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABEST2A_Data')
CREATE INDEX IX_TABEST2A_Data ON TABEST2A (Data);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABEST2A_LkFornec')
CREATE INDEX IX_TABEST2A_LkFornec ON TABEST2A (LkFornec);
GO

-- Stock entry lines.
IF OBJECT_ID('TABEST2B') IS NULL
CREATE TABLE TABEST2B (
  Controle   INT IDENTITY(1,1) PRIMARY KEY,
  LkEst2a    INT NULL,
  LkProduto  INT NULL,  -- TABEST1
  Quantidade FLOAT NULL,
  Total      MONEY NULL,
  DataInc    DATE NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABEST2B_LkEst2a')
CREATE INDEX IX_TABEST2B_LkEst2a ON TABEST2B (LkEst2a);
GO
