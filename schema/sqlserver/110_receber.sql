-- Bank accounts used for slips.
IF OBJECT_ID('TABBANCO') IS NULL
CREATE TABLE TABBANCO (
  Controle         INT IDENTITY(1,1) PRIMARY KEY,
  Banco            VARCHAR(40) NULL,   -- name
  Numero           INT NULL,           -- bank number
  Inicial          VARCHAR(20) NULL,   -- next document number
  Taxa             MONEY NULL,         -- collection fee per slip
  Inativo          BIT NULL DEFAULT 0,
  CobRegMulta      MONEY NULL,
  Carteira         VARCHAR(10) NULL,
  Convenio         VARCHAR(20) NULL,
  CedenteNome      VARCHAR(60) NULL,
  CedenteAgencia   VARCHAR(10) NULL,
  CedenteAgenciaDV VARCHAR(2) NULL,
  CedenteConta     VARCHAR(20) NULL,
  CedenteContaDV   VARCHAR(2) NULL,
  CedenteCodTrans  VARCHAR(20) NULL,
  Variacao         VARCHAR(10) NULL,
  xEspDoc          INT NULL,           -- 240: CNAB 240 remittance
  Aceite           VARCHAR(1) NULL,
  EspecieDoc       VARCHAR(10) NULL,
  Local            VARCHAR(100) NULL,  -- place of payment
  Instrucoes       VARCHAR(MAX) NULL
);
GO

-- Open receivable instalments.
IF OBJECT_ID('TABCR1') IS NULL
CREATE TABLE TABCR1 (
  Controle    INT IDENTITY(1,1) PRIMARY KEY,
  Data        DATE NULL,
  Devedor     VARCHAR(50) NULL,
  LkCliente   INT NULL,
  TagCliente  INT NULL,
  Valor       MONEY NULL,
  Divida      MONEY NULL,          -- amount due when last valued
  TotalPago   MONEY NULL,          -- partial payments so far
  Vencimento  DATE NULL,
  Origem      VARCHAR(40) NULL,
  NumDoc      VARCHAR(20) NULL,
  TipoCobra   VARCHAR(10) NULL,    -- Carteira or Banco
  Parcela     VARCHAR(7) NULL,     -- 01/03
  LkEst3a     INT NULL,            -- null for instalments of fixed revenues
  LkConta     INT NULL,            -- TABCX2
  Juros       FLOAT NULL,          -- daily interest, percent
  DispJuros   BIT NULL DEFAULT 0,  -- interest waived
  Taxa        MONEY NULL,
  Local       VARCHAR(40) NULL,
  LkBanco     INT NULL,
  LkCr4       INT NULL,            -- TABCR4 that generated the instalment
  Obs         VARCHAR(MAX) NULL,
  CobDataRem  DATETIME NULL,       -- slip sent to the bank for registration
  CobDataReg  DATETIME NULL,       -- slip registered by the bank
  CobStatus   INT NULL,            -- bank occurrence code
  CobStatusDH DATETIME NULL,
  CobBaixar   SMALLINT NULL,       -- write-off request: 1 sale deleted, 2 settled
  CobRegMulta MONEY NULL,          -- fine of the registered collection
  CGI         BIT NULL DEFAULT 0,
  Avisos      INT NULL             -- desktop product's column; -1: the due date was extended
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCR1_LkCliente_Vencimento')
CREATE INDEX IX_TABCR1_LkCliente_Vencimento ON TABCR1 (LkCliente, Vencimento);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCR1_Vencimento')
CREATE INDEX IX_TABCR1_Vencimento ON TABCR1 (Vencimento);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCR1_LkEst3a')
CREATE INDEX IX_TABCR1_LkEst3a ON TABCR1 (LkEst3a);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCR1_NumDoc')
CREATE INDEX IX_TABCR1_NumDoc ON TABCR1 (NumDoc);
GO
-- The highest document number of a bank, for the repair of a duplicate slip number.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCR1_LkBanco_NumDoc')
CREATE INDEX IX_TABCR1_LkBanco_NumDoc ON TABCR1 (LkBanco, NumDoc);
GO

-- Settled receivables, moved from TABCR1 under the same key.
IF OBJECT_ID('TABCR2') IS NULL
CREATE TABLE TABCR2 (
  controle    INT NOT NULL PRIMARY KEY,
  data        DATE NULL,
  numdoc      VARCHAR(20) NULL,
  devedor     VARCHAR(50) NULL,
  lkcliente   INT NULL,
  tagcliente  INT NULL,
  valor       MONEY NULL,
  vencimento  DATE NULL,
  origem      VARCHAR(40) NULL,
  tipocobra   VARCHAR(10) NULL,
  parcela     VARCHAR(7) NULL,
  local       VARCHAR(40) NULL,
  lkest3a     INT NULL,
  juros       FLOAT NULL,
  lkbanco     INT NULL,
  lkcr4       INT NULL,
  totalpago   MONEY NULL,     -- everything paid, partial payments included
  dataquita   DATE NULL,      -- day of the final payment
  obs         VARCHAR(MAX) NULL,
  lkcx1       INT NULL,       -- TABCX1 of the final payment
  CobDataRem  DATETIME NULL,  -- slip sent to the bank for registration
  CobDataReg  DATETIME NULL,  -- slip registered by the bank
  CobStatus   INT NULL,       -- bank occurrence code
  CobStatusDH DATETIME NULL,
  CobBaixar   SMALLINT NULL,  -- write-off request: 1 sale deleted, 2 settled
  CobRegMulta MONEY NULL      -- fine of the registered collection
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCR2_lkcliente_dataquita')
CREATE INDEX IX_TABCR2_lkcliente_dataquita ON TABCR2 (lkcliente, dataquita);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCR2_lkest3a')
CREATE INDEX IX_TABCR2_lkest3a ON TABCR2 (lkest3a);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCR2_numdoc')
CREATE INDEX IX_TABCR2_numdoc ON TABCR2 (numdoc);
GO

-- Partial payments of an instalment (lkcr stays valid after settlement).
IF OBJECT_ID('TABCR3') IS NULL
CREATE TABLE TABCR3 (
  Controle INT IDENTITY(1,1) PRIMARY KEY,
  data     DATE NULL,
  lkcr     INT NULL,
  valor    MONEY NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCR3_lkcr')
CREATE INDEX IX_TABCR3_lkcr ON TABCR3 (lkcr);
GO

-- Fixed revenues of a customer; the desktop product generates their instalments.
IF OBJECT_ID('TABCR4') IS NULL
CREATE TABLE TABCR4 (
  Controle  INT IDENTITY(1,1) PRIMARY KEY,
  LkCliente INT NULL,
  Devedor   VARCHAR(50) NULL,
  Origem    VARCHAR(40) NULL,
  Valor     MONEY NULL,
  Dia       INT NULL,  -- day of the month due
  TipoCobra VARCHAR(10) NULL,
  Local     VARCHAR(40) NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCR4_LkCliente')
CREATE INDEX IX_TABCR4_LkCliente ON TABCR4 (LkCliente);
GO

-- Bank slips sent by e-mail.
IF OBJECT_ID('TABENVIOBOLETOEMAIL') IS NULL
CREATE TABLE TABENVIOBOLETOEMAIL (
  Controle INT IDENTITY(1,1) PRIMARY KEY,
  datahora DATETIME NULL,
  lkest3a  INT NULL,
  email    VARCHAR(100) NULL,
  lkuser   INT NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABENVIOBOLETOEMAIL_lkest3a')
CREATE INDEX IX_TABENVIOBOLETOEMAIL_lkest3a ON TABENVIOBOLETOEMAIL (lkest3a);
GO
