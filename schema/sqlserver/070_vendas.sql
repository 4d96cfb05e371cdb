-- Output types of an order: 2 cash sale, 3 other sale, 4 card sale.
IF OBJECT_ID('TABEST6') IS NULL
CREATE TABLE TABEST6 (
  Controle INT IDENTITY(1,1) PRIMARY KEY,
  Tipo     VARCHAR(30) NULL
);
GO

-- Payment methods; id 2 is cash, the fixed ones are found by name.
IF OBJECT_ID('TABEST7') IS NULL
CREATE TABLE TABEST7 (
  Controle    INT IDENTITY(1,1) PRIMARY KEY,
  Recebimento VARCHAR(30) NULL,
  Fixo        BIT NULL DEFAULT 0
);
GO

-- Carriers.
IF OBJECT_ID('TABTRANS') IS NULL
CREATE TABLE TABTRANS (
  Controle INT IDENTITY(1,1) PRIMARY KEY,
  Nome     VARCHAR(50) NULL,
  Endereco VARCHAR(40) NULL,
  Cidade   VARCHAR(30) NULL,
  Estado   VARCHAR(2) NULL,
  Telefone VARCHAR(30) NULL
);
GO

-- Sales orders; Controle is the order number.
IF OBJECT_ID('TABEST3A') IS NULL
CREATE TABLE TABEST3A (
  Controle     INT IDENTITY(1,1) PRIMARY KEY,
  Pedido       INT NULL,            -- copy of Controle
  Data         DATE NULL,
  Hora         TIME NULL,
  Venda        BIT NULL DEFAULT 0,  -- listings count only sales
  CGI          BIT NULL DEFAULT 0,  -- recorded through the web pages
  LkCliente    INT NULL,            -- TABCLI
  LkVendedor   INT NULL,            -- TABVEND; null: none
  ComissaoVend FLOAT NULL,          -- commission percent at recording
  LkUser       INT NULL,
  LkReceb      INT NULL,            -- TABEST7
  LkTipo       INT NULL,            -- TABEST6
  LkCliM       INT NULL,            -- TABCLIM
  LkTrans      INT NULL,            -- TABTRANS
  ValorFrete   MONEY NULL,
  OBS          VARCHAR(MAX) NULL,
  Revenda      INT NULL,            -- TABCLI of the reseller
  Cancelada    BIT NULL DEFAULT 0,
  Nota         INT NULL,            -- invoice number
  Serie        VARCHAR(3) NULL,
  NFe          INT NULL,            -- service invoice number
  DataNota     DATE NULL,
  NumCF        VARCHAR(20) NULL,    -- fiscal receipt
  ID           VARCHAR(60) NULL     -- set on orders paid through the online payment flow
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABEST3A_Data')
CREATE INDEX IX_TABEST3A_Data ON TABEST3A (Data);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABEST3A_LkCliente')
CREATE INDEX IX_TABEST3A_LkCliente ON TABEST3A (LkCliente);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABEST3A_LkVendedor')
CREATE INDEX IX_TABEST3A_LkVendedor ON TABEST3A (LkVendedor);
GO
-- "/Consulta" report 10 (totals by media) counts and adds up each media's sales of the period.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABEST3A_LkCliM_Data')
CREATE INDEX IX_TABEST3A_LkCliM_Data ON TABEST3A (LkCliM, Data);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABEST3A_LkReceb')
CREATE INDEX IX_TABEST3A_LkReceb ON TABEST3A (LkReceb);
GO

-- Order lines.
IF OBJECT_ID('TABEST3B') IS NULL
CREATE TABLE TABEST3B (
  Controle   INT IDENTITY(1,1) PRIMARY KEY,
  LkEst3a    INT NULL,
  LkProduto  INT NULL,    -- TABEST1
  Quantidade FLOAT NULL,
  TotVenda   MONEY NULL,  -- amount charged
  Total      MONEY NULL,  -- list amount
  Lucro      MONEY NULL,
  Acrescimo  MONEY NULL,  -- TotVenda above Total, else 0
  DataInc    DATE NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABEST3B_LkEst3a')
CREATE INDEX IX_TABEST3B_LkEst3a ON TABEST3B (LkEst3a);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABEST3B_LkProduto')
CREATE INDEX IX_TABEST3B_LkProduto ON TABEST3B (LkProduto);
GO

-- Receipts of an order split by payment method.
IF OBJECT_ID('TABEST3R') IS NULL
CREATE TABLE TABEST3R (
  Controle INT IDENTITY(1,1) PRIMARY KEY,
  LkEst3a  INT NULL,
  LkEst7   INT NULL,
  Valor    MONEY NULL,  -- goods total, freight not included
  pgTroco  MONEY NULL   -- change given
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABEST3R_LkEst3a')
CREATE INDEX IX_TABEST3R_LkEst3a ON TABEST3R (LkEst3a);
GO

-- Card brands accepted at the counter.
IF OBJECT_ID('TABCART') IS NULL
CREATE TABLE TABCART (
  Controle        INT IDENTITY(1,1) PRIMARY KEY,
  Cartao          VARCHAR(30) NULL,
  MaxParcSemJuros INT NULL,  -- above 0: most instalments allowed
  IsDebito        BIT NULL DEFAULT 0
);
GO

-- Card transactions sent to the card-payment program; Controle is the id it receives.
IF OBJECT_ID('TABCAR1') IS NULL
CREATE TABLE TABCAR1 (
  Controle  INT IDENTITY(1,1) PRIMARY KEY,
  Data      DATE NULL,
  Hora      TIME NULL,
  Valor     MONEY NULL,          -- goods plus freight
  LkCartao  INT NULL,            -- TABCART
  NumCard   VARCHAR(20) NULL,
  Nome      VARCHAR(40) NULL,    -- name printed on the card
  Validade  VARCHAR(7) NULL,     -- MM/YYYY
  CodSeg    VARCHAR(4) NULL,
  Parcelas  INT NULL,
  ParcLoja  BIT NULL DEFAULT 0,  -- instalments financed by the shop
  LkConta   INT NULL,            -- TABCX2
  LkCliente INT NULL,
  NSU       VARCHAR(30) NULL,
  Autoriza  VARCHAR(30) NULL,
  TID       VARCHAR(40) NULL,
  PaymentID VARCHAR(60) NULL,
  LkEst3a   INT NULL,
  Cancelado DATETIME NULL        -- cancelled at the acquirer
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCAR1_LkEst3a')
CREATE INDEX IX_TABCAR1_LkEst3a ON TABCAR1 (LkEst3a);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCAR1_Data')
CREATE INDEX IX_TABCAR1_Data ON TABCAR1 (Data);
GO

-- Card transactions of the desktop product; only the order link is read here.
IF OBJECT_ID('TABCAR2') IS NULL
CREATE TABLE TABCAR2 (
  Controle INT IDENTITY(1,1) PRIMARY KEY,
  LkEst3a  INT NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCAR2_LkEst3a')
CREATE INDEX IX_TABCAR2_LkEst3a ON TABCAR2 (LkEst3a);
GO

-- Deposits linked to sales (PIX payments).
IF OBJECT_ID('tabdepositos') IS NULL
CREATE TABLE tabdepositos (
  Controle INT IDENTITY(1,1) PRIMARY KEY,
  data     DATE NULL,
  banco    INT NULL,
  valor    MONEY NULL,
  lkest3a  INT NULL,
  lkuser   INT NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_tabdepositos_lkest3a')
CREATE INDEX IX_tabdepositos_lkest3a ON tabdepositos (lkest3a);
GO

-- Point-of-sale cash movements of the desktop product; only the order link is used here.
IF OBJECT_ID('tabpdvcaixa') IS NULL
CREATE TABLE tabpdvcaixa (
  Controle INT IDENTITY(1,1) PRIMARY KEY,
  lkest3a  INT NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_tabpdvcaixa_lkest3a')
CREATE INDEX IX_tabpdvcaixa_lkest3a ON tabpdvcaixa (lkest3a);
GO

-- Electronic invoices issued by the desktop product.
IF OBJECT_ID('TABNOTAEM') IS NULL
CREATE TABLE TABNOTAEM (
  Controle  INT IDENTITY(1,1) PRIMARY KEY,
  LkEst3a   INT NULL,
  nfe_chave VARCHAR(44) NULL  -- access key
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABNOTAEM_LkEst3a')
CREATE INDEX IX_TABNOTAEM_LkEst3a ON TABNOTAEM (LkEst3a);
GO

-- Events of issued invoices; status 101, 135 or 218 is a cancellation.
IF OBJECT_ID('TABNOTACAN') IS NULL
CREATE TABLE TABNOTACAN (
  Controle  INT IDENTITY(1,1) PRIMARY KEY,
  lknotaem  INT NULL,
  nfestatus INT NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABNOTACAN_lknotaem')
CREATE INDEX IX_TABNOTACAN_lknotaem ON TABNOTACAN (lknotaem);
GO

-- Order e-mails sent by other programs of the installation.
IF OBJECT_ID('TabEnvioPedidoEmail') IS NULL
CREATE TABLE TabEnvioPedidoEmail (
  Controle INT IDENTITY(1,1) PRIMARY KEY,
  LkEst3a  INT NULL,
  DataHora DATETIME NULL,
  email    VARCHAR(100) NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TabEnvioPedidoEmail_LkEst3a')
CREATE INDEX IX_TabEnvioPedidoEmail_LkEst3a ON TabEnvioPedidoEmail (LkEst3a);
GO
