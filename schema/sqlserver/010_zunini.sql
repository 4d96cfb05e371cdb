-- Settings of the desktop product, one row per section and key.
IF OBJECT_ID('TABZUNINI') IS NULL
CREATE TABLE TABZUNINI (
  Controle INT IDENTITY(1,1) PRIMARY KEY,
  Secao    VARCHAR(100) NOT NULL,
  Ident    VARCHAR(100) NOT NULL,
  Valor    VARCHAR(4000) NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABZUNINI_Secao_Ident')
CREATE INDEX IX_TABZUNINI_Secao_Ident ON TABZUNINI (Secao, Ident);
GO
