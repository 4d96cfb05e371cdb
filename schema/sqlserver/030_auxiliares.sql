-- Texts stored by the desktop product (receipt heading, quote header and notes, memos).
IF OBJECT_ID('tabarquivos') IS NULL
CREATE TABLE tabarquivos (
  Controle INT IDENTITY(1,1) PRIMARY KEY,
  ident    VARCHAR(40) NULL,  -- identifier, compared upper-cased
  texto    VARCHAR(MAX) NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_tabarquivos_ident')
CREATE INDEX IX_tabarquivos_ident ON tabarquivos (ident);
GO

-- Official city codes.
IF OBJECT_ID('TabIBGE') IS NULL
CREATE TABLE TabIBGE (
  Controle   INT IDENTITY(1,1) PRIMARY KEY,
  CODIGO     VARCHAR(7) NULL,
  MUNICIPIO  VARCHAR(60) NULL,  -- city name
  UNIDADE_FE VARCHAR(30) NULL   -- full name of the state
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TabIBGE_MUNICIPIO')
CREATE INDEX IX_TabIBGE_MUNICIPIO ON TabIBGE (MUNICIPIO);
GO
