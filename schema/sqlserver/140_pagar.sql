-- Fixed expenses (monthly bills); the desktop product generates their payables.
IF OBJECT_ID('TABCP3') IS NULL
CREATE TABLE TABCP3 (
  Controle   INT IDENTITY(1,1) PRIMARY KEY,
  Credor     VARCHAR(50) NULL,
  Valor      MONEY NULL,
  Dia        INT NULL,   -- 1 to 30
  Origem     VARCHAR(40) NULL,
  Local      VARCHAR(20) NULL,
  Atualizado DATE NULL,  -- Valor last changed
  LkConta    INT NULL,
  LkCaixa    INT NULL
);
GO

-- Open payables.
IF OBJECT_ID('TABCP1') IS NULL
CREATE TABLE TABCP1 (
  Controle   INT IDENTITY(1,1) PRIMARY KEY,
  Entrada    DATE NULL,
  Vencimento DATE NULL,
  Credor     VARCHAR(50) NULL,
  Origem     VARCHAR(40) NULL,
  Valor      MONEY NULL,
  Local      VARCHAR(20) NULL,
  NumDoc     VARCHAR(20) NULL,
  LkFornec   INT NULL,
  TagFor     INT NULL,  -- 1 when a supplier is linked
  LkConta    INT NULL,  -- TABCX2 debited on payment
  LkCaixa    INT NULL,
  Parcela    VARCHAR(7) NULL,
  LkEst2a    INT NULL,
  LkCP3      INT NULL,  -- TABCP3 that generated the payable
  Obs        VARCHAR(MAX) NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCP1_Vencimento')
CREATE INDEX IX_TABCP1_Vencimento ON TABCP1 (Vencimento);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCP1_LkFornec')
CREATE INDEX IX_TABCP1_LkFornec ON TABCP1 (LkFornec);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCP1_LkCP3')
CREATE INDEX IX_TABCP1_LkCP3 ON TABCP1 (LkCP3);
GO

-- Paid payables, moved from TABCP1 (the key is kept unless already taken).
IF OBJECT_ID('TABCP2') IS NULL
CREATE TABLE TABCP2 (
  controle   INT NOT NULL PRIMARY KEY,
  numdoc     VARCHAR(20) NULL,
  credor     VARCHAR(50) NULL,
  lkfornec   INT NULL,
  valor      MONEY NULL,
  entrada    DATE NULL,
  vencimento DATE NULL,
  origem     VARCHAR(40) NULL,
  local      VARCHAR(20) NULL,
  tagfor     INT NULL,
  parcela    VARCHAR(7) NULL,
  lkest2a    INT NULL,
  valorpago  MONEY NULL,
  datapg     DATE NULL,
  obs        VARCHAR(MAX) NULL,
  lkcx1      INT NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCP2_lkfornec_datapg')
CREATE INDEX IX_TABCP2_lkfornec_datapg ON TABCP2 (lkfornec, datapg);
GO
