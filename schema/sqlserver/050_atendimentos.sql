-- Kinds of service call.
IF OBJECT_ID('TABATND2') IS NULL
CREATE TABLE TABATND2 (
  Controle INT IDENTITY(1,1) PRIMARY KEY,
  Tipo     VARCHAR(40) NULL
);
GO

-- Service calls; Controle is the call number told to the customer.
IF OBJECT_ID('TABATND1') IS NULL
CREATE TABLE TABATND1 (
  Controle   INT IDENTITY(1,1) PRIMARY KEY,
  Data       DATE NULL,           -- day the call was opened
  Hora       TIME NULL,
  Nome       VARCHAR(50) NULL,    -- contact name
  Telefone   VARCHAR(30) NULL,
  Email      VARCHAR(50) NULL,
  Assunto    VARCHAR(MAX) NULL,
  LkUser     INT NULL,            -- TABUSER who opened the call
  LkTipo     INT NULL,            -- TABATND2; 0 or null: no kind
  LkCliente  INT NULL,            -- TABCLI; 0 or null: not a customer
  Finalizado BIT NULL DEFAULT 0,
  Devedor    BIT NULL DEFAULT 0,  -- the customer was a debtor at opening
  Ativo      BIT NULL DEFAULT 0,
  CGI        BIT NULL DEFAULT 0,  -- opened through the web pages
  Duracao    DATETIME NULL,       -- handling time as an offset from 1899-12-30 (may be negative or above a day)
  Quant      INT NULL,            -- number of continuations
  NAEE       BIT NULL DEFAULT 0,  -- the e-mail about the new call went out
  LkEst3a    INT NULL             -- TABEST3A
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABATND1_LkCliente_Data')
CREATE INDEX IX_TABATND1_LkCliente_Data ON TABATND1 (LkCliente, Data);
GO
-- The main menu and the login count the user's unfinished calls from this index alone; it replaces the one on
-- (LkUser).
IF EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABATND1_LkUser')
DROP INDEX IX_TABATND1_LkUser ON TABATND1;
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABATND1_LkUser_Finalizado')
CREATE INDEX IX_TABATND1_LkUser_Finalizado ON TABATND1 (LkUser, Finalizado);
GO

-- Calls finished by the desktop product, moved from TABATND1 under the same number.
IF OBJECT_ID('TABATND4') IS NULL
CREATE TABLE TABATND4 (
  Controle   INT NOT NULL PRIMARY KEY,
  Data       DATE NULL,           -- day the call was opened
  Hora       TIME NULL,
  Nome       VARCHAR(50) NULL,    -- contact name
  Telefone   VARCHAR(30) NULL,
  Email      VARCHAR(50) NULL,
  Assunto    VARCHAR(MAX) NULL,
  LkUser     INT NULL,            -- TABUSER who opened the call
  LkTipo     INT NULL,            -- TABATND2; 0 or null: no kind
  LkCliente  INT NULL,            -- TABCLI; 0 or null: not a customer
  Finalizado BIT NULL DEFAULT 0,
  Devedor    BIT NULL DEFAULT 0,  -- the customer was a debtor at opening
  Ativo      BIT NULL DEFAULT 0,
  CGI        BIT NULL DEFAULT 0,  -- opened through the web pages
  Duracao    DATETIME NULL,       -- handling time as an offset from 1899-12-30 (may be negative or above a day)
  Quant      INT NULL,            -- number of continuations
  NAEE       BIT NULL DEFAULT 0,  -- the e-mail about the new call went out
  LkEst3a    INT NULL             -- TABEST3A
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABATND4_LkCliente')
CREATE INDEX IX_TABATND4_LkCliente ON TABATND4 (LkCliente);
GO
