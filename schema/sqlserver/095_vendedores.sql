-- Salespeople.
IF OBJECT_ID('TABVEND') IS NULL
CREATE TABLE TABVEND (
  Controle INT IDENTITY(1,1) PRIMARY KEY,
  Nome     VARCHAR(45) NULL,
  Comissao FLOAT NULL,       -- percent
  DataInc  DATE NULL,
  Tipo     VARCHAR(20) NULL  -- desktop product's column; "INATIVO" marks an inactive salesperson
);
GO
