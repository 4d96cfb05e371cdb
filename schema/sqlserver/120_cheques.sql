-- Cheques received and not yet deposited.
IF OBJECT_ID('TABCHQ1') IS NULL
CREATE TABLE TABCHQ1 (
  Controle   INT IDENTITY(1,1) PRIMARY KEY,
  Entrada    DATE NULL,  -- day received
  Emitente   VARCHAR(40) NULL,
  LkCliente  INT NULL,
  TagCliente INT NULL,
  Valor      MONEY NULL,
  NCheque    VARCHAR(10) NULL,
  Banco      VARCHAR(10) NULL,
  Agencia    VARCHAR(10) NULL,
  Depositar  DATE NULL,  -- may be deposited from
  LkConta    INT NULL,   -- TABCX2 credited by the deposit
  LkEst3a    INT NULL,
  Dias       INT NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCHQ1_LkCliente')
CREATE INDEX IX_TABCHQ1_LkCliente ON TABCHQ1 (LkCliente);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCHQ1_Depositar')
CREATE INDEX IX_TABCHQ1_Depositar ON TABCHQ1 (Depositar);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCHQ1_LkEst3a')
CREATE INDEX IX_TABCHQ1_LkEst3a ON TABCHQ1 (LkEst3a);
GO

-- Deposited cheques, moved from TABCHQ1 under the same key.
IF OBJECT_ID('TABCHQ2') IS NULL
CREATE TABLE TABCHQ2 (
  Controle   INT NOT NULL PRIMARY KEY,
  Entrada    DATE NULL,          -- day received
  Emitente   VARCHAR(40) NULL,
  LkCliente  INT NULL,
  TagCliente INT NULL,
  Valor      MONEY NULL,
  NCheque    VARCHAR(10) NULL,
  Banco      VARCHAR(10) NULL,
  Agencia    VARCHAR(10) NULL,
  Depositar  DATE NULL,          -- may be deposited from
  LkConta    INT NULL,           -- TABCX2 credited by the deposit
  LkEst3a    INT NULL,
  Dias       INT NULL,
  Deposito   DATE NULL,
  LkCx1      INT NULL,           -- TABCX1 of the deposit
  Retornou   BIT NULL DEFAULT 0  -- came back unpaid
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCHQ2_LkCliente')
CREATE INDEX IX_TABCHQ2_LkCliente ON TABCHQ2 (LkCliente);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCHQ2_Deposito')
CREATE INDEX IX_TABCHQ2_Deposito ON TABCHQ2 (Deposito);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCHQ2_LkEst3a')
CREATE INDEX IX_TABCHQ2_LkEst3a ON TABCHQ2 (LkEst3a);
GO
