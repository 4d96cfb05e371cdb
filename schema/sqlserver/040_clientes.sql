-- Customer types.
IF OBJECT_ID('TABCLIT') IS NULL
CREATE TABLE TABCLIT (
  Controle INT IDENTITY(1,1) PRIMARY KEY,
  Tipo     VARCHAR(40) NULL
);
GO

-- How customers came to know the firm.
IF OBJECT_ID('TABCLIM') IS NULL
CREATE TABLE TABCLIM (
  Controle INT IDENTITY(1,1) PRIMARY KEY,
  Midia    VARCHAR(40) NULL
);
GO

-- Customers. CGC holds the CNPJ (99.999.999/9999-99) or the CPF (999.999.999-99) with its mask.
IF OBJECT_ID('TABCLI') IS NULL
CREATE TABLE TABCLI (
  Controle       INT IDENTITY(1,1) PRIMARY KEY,
  Codigo         VARCHAR(8) NULL,     -- six digits when generated
  Nome           VARCHAR(50) NULL,    -- full name or corporate name
  Contato        VARCHAR(50) NULL,    -- contact person of a company
  TagFisica      BIT NULL DEFAULT 0,  -- 1 person (CPF), 0 company (CNPJ)
  CGC            VARCHAR(18) NULL,
  Insc           VARCHAR(30) NULL,    -- state registration
  Identidade     VARCHAR(30) NULL,    -- identity document
  Endereco       VARCHAR(40) NULL,
  EndNumero      VARCHAR(20) NULL,
  EndComplemento VARCHAR(60) NULL,
  Bairro         VARCHAR(20) NULL,
  Cidade         VARCHAR(30) NULL,
  Estado         VARCHAR(2) NULL,
  CEP            VARCHAR(9) NULL,     -- 99999-999
  Telefone       VARCHAR(30) NULL,
  Celular        VARCHAR(14) NULL,
  Fax            VARCHAR(30) NULL,
  eMail          VARCHAR(50) NULL,    -- lower case
  web            VARCHAR(80) NULL,    -- lower case
  Atividade      VARCHAR(80) NULL,    -- main activity of a company
  Nascimento     DATE NULL,
  Data           DATE NULL DEFAULT (CAST(GETDATE() AS DATE)),  -- registration date, today when not written
  LkTipo         INT NULL,            -- TABCLIT; 0 or null: none
  LkVendedor     INT NULL,            -- TABVEND; 0 or null: none
  LkCliM         INT NULL,            -- TABCLIM; 0: not told
  LimiteCred     MONEY NULL,          -- not above zero: no limit
  OBS            VARCHAR(MAX) NULL,
  AtendBloq      BIT NULL DEFAULT 0,  -- service calls blocked
  BloqVendaCR    BIT NULL,            -- credit sales blocked; null: the PDV/BloqVendaCR setting
  Senha          VARCHAR(8) NULL,     -- web-shop password
  CGI            BIT NULL DEFAULT 0,  -- registered through the web pages
  LkUserInc      INT NULL,            -- TABUSER who registered the customer
  LkCartao       INT NULL,            -- TABCART of the last card used
  NumCartao      VARCHAR(20) NULL,
  Validade       VARCHAR(7) NULL,     -- MM/YYYY
  CodSeg         VARCHAR(4) NULL,
  NomeImp        VARCHAR(40) NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCLI_Codigo')
CREATE INDEX IX_TABCLI_Codigo ON TABCLI (Codigo);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCLI_Nome')
CREATE INDEX IX_TABCLI_Nome ON TABCLI (Nome);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCLI_CGC')
CREATE INDEX IX_TABCLI_CGC ON TABCLI (CGC);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCLI_eMail')
CREATE INDEX IX_TABCLI_eMail ON TABCLI (eMail);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCLI_LkVendedor')
CREATE INDEX IX_TABCLI_LkVendedor ON TABCLI (LkVendedor);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCLI_Cidade_Bairro')
CREATE INDEX IX_TABCLI_Cidade_Bairro ON TABCLI (Cidade, Bairro);
GO
-- "/Consulta" report 10 (totals by media) counts each media's customers registered in the period.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCLI_LkCliM_Data')
CREATE INDEX IX_TABCLI_LkCliM_Data ON TABCLI (LkCliM, Data);
GO
-- "/PesquisarCliente" by city and by phone: the range of the typed beginning, with the name the results are
-- ordered by.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCLI_Cidade_Nome')
CREATE INDEX IX_TABCLI_Cidade_Nome ON TABCLI (Cidade, Nome);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCLI_Telefone_Nome')
CREATE INDEX IX_TABCLI_Telefone_Nome ON TABCLI (Telefone, Nome);
GO
