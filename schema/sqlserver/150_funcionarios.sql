-- Occupations by the national occupation code (CBO).
IF OBJECT_ID('TABFUNCBO') IS NULL
CREATE TABLE TABFUNCBO (
  Controle INT IDENTITY(1,1) PRIMARY KEY,
  cbo      VARCHAR(10) NULL,
  ocupacao VARCHAR(100) NULL,
  salario  MONEY NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABFUNCBO_cbo')
CREATE INDEX IX_TABFUNCBO_cbo ON TABFUNCBO (cbo);
GO

-- Employees; inativo null counts as active.
IF OBJECT_ID('TABFUN1') IS NULL
CREATE TABLE TABFUN1 (
  Controle   INT IDENTITY(1,1) PRIMARY KEY,
  codigo     VARCHAR(8) NULL,
  nome       VARCHAR(50) NULL,
  endereco   VARCHAR(40) NULL,
  bairro     VARCHAR(20) NULL,
  cidade     VARCHAR(30) NULL,
  estado     VARCHAR(2) NULL,
  telefone   VARCHAR(30) NULL,
  celular    VARCHAR(20) NULL,
  email      VARCHAR(50) NULL,
  nascimento DATE NULL,
  admissao   DATE NULL,
  lkfuncbo   VARCHAR(10) NULL,  -- TABFUNCBO.cbo
  salario    MONEY NULL,        -- own salary
  cpf        VARCHAR(14) NULL,
  obs        VARCHAR(MAX) NULL,
  inativo    BIT NULL DEFAULT 0
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABFUN1_nome')
CREATE INDEX IX_TABFUN1_nome ON TABFUN1 (nome);
GO

-- Salary discounts; open while quitado is null.
IF OBJECT_ID('TABFUN2') IS NULL
CREATE TABLE TABFUN2 (
  Controle  INT IDENTITY(1,1) PRIMARY KEY,
  lkfunc    INT NULL,            -- TABFUN1
  data      DATE NULL,
  historico VARCHAR(40) NULL,
  valor     MONEY NULL,
  tagdesc   BIT NULL DEFAULT 0,  -- 1 once settled
  quitar    DATE NULL,           -- day to discount
  quitado   DATE NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABFUN2_lkfunc')
CREATE INDEX IX_TABFUN2_lkfunc ON TABFUN2 (lkfunc);
GO

-- Time-clock entries.
IF OBJECT_ID('TABFUN3') IS NULL
CREATE TABLE TABFUN3 (
  Controle INT IDENTITY(1,1) PRIMARY KEY,
  LkFun1   INT NULL,
  DataHora DATETIME NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABFUN3_DataHora')
CREATE INDEX IX_TABFUN3_DataHora ON TABFUN3 (DataHora);
GO
