-- Cash accounts: Operacao "C" credit, "D" debit.
IF OBJECT_ID('TABCX2') IS NULL
CREATE TABLE TABCX2 (
  Controle  INT IDENTITY(1,1) PRIMARY KEY,
  Descricao VARCHAR(40) NULL,
  Operacao  VARCHAR(1) NULL
);
GO

-- Cash boxes; Saldo is the sum of the box's TABCX1 entries, kept by every writer.
IF OBJECT_ID('TABCX3') IS NULL
CREATE TABLE TABCX3 (
  Controle  INT IDENTITY(1,1) PRIMARY KEY,
  Descricao VARCHAR(40) NULL,
  Saldo     MONEY NULL DEFAULT 0,
  Inativo   BIT NULL DEFAULT 0
);
GO

-- Cash entries: credits positive, debits negative.
IF OBJECT_ID('TABCX1') IS NULL
CREATE TABLE TABCX1 (
  Controle  INT IDENTITY(1,1) PRIMARY KEY,
  Data      DATE NULL,           -- day of the movement
  Historico VARCHAR(40) NULL,
  NumDoc    VARCHAR(10) NULL,
  Valor     MONEY NULL,
  Operacao  VARCHAR(1) NULL,     -- C or D
  LkConta   INT NULL,            -- TABCX2
  LkCaixa   INT NULL,            -- TABCX3
  LkUser    INT NULL,
  DataLanc  DATE NULL,           -- day the entry was posted
  OBS       VARCHAR(MAX) NULL,
  Visto     BIT NULL DEFAULT 0,  -- debit checked by a supervisor
  LkEst3a   INT NULL,
  LkTabFor  INT NULL             -- TABFOR of a paid payable
);
GO
-- "/Caixa" counts and adds up a period's entries, and "/CaixaSaldo" every entry of each box, from these
-- indexes alone; they replace the ones on (LkCaixa, Data) and (Data).
IF EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCX1_LkCaixa_Data')
DROP INDEX IX_TABCX1_LkCaixa_Data ON TABCX1;
GO
IF EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCX1_Data')
DROP INDEX IX_TABCX1_Data ON TABCX1;
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCX1_LkCaixa_Data_Valor')
CREATE INDEX IX_TABCX1_LkCaixa_Data_Valor ON TABCX1 (LkCaixa, Data, Valor);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCX1_Data_Valor')
CREATE INDEX IX_TABCX1_Data_Valor ON TABCX1 (Data, Valor);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCX1_LkEst3a')
CREATE INDEX IX_TABCX1_LkEst3a ON TABCX1 (LkEst3a);
GO
