-- Output types of an order: 2 cash sale, 3 other sale, 4 card sale.
CREATE TABLE IF NOT EXISTS TABEST6 (
  Controle INTEGER PRIMARY KEY AUTOINCREMENT,
  Tipo     VARCHAR(30)
);

-- Payment methods; id 2 is cash, the fixed ones are found by name.
CREATE TABLE IF NOT EXISTS TABEST7 (
  Controle    INTEGER PRIMARY KEY AUTOINCREMENT,
  Recebimento VARCHAR(30),
  Fixo        INTEGER DEFAULT 0
);

-- Carriers.
CREATE TABLE IF NOT EXISTS TABTRANS (
  Controle INTEGER PRIMARY KEY AUTOINCREMENT,
  Nome     VARCHAR(50),
  Endereco VARCHAR(40),
  Cidade   VARCHAR(30),
  Estado   VARCHAR(2),
  Telefone VARCHAR(30)
);

-- Sales orders; Controle is the order number.
CREATE TABLE IF NOT EXISTS TABEST3A (
  Controle     INTEGER PRIMARY KEY AUTOINCREMENT,
  Pedido       INTEGER,            -- copy of Controle
  Data         DATE,
  Hora         TIME,
  Venda        INTEGER DEFAULT 0,  -- listings count only sales
  CGI          INTEGER DEFAULT 0,  -- recorded through the web pages
  LkCliente    INTEGER,            -- TABCLI
  LkVendedor   INTEGER,            -- TABVEND; null: none
  ComissaoVend FLOAT,              -- commission percent at recording
  LkUser       INTEGER,
  LkReceb      INTEGER,            -- TABEST7
  LkTipo       INTEGER,            -- TABEST6
  LkCliM       INTEGER,            -- TABCLIM
  LkTrans      INTEGER,            -- TABTRANS
  ValorFrete   NUMERIC,
  OBS          TEXT,
  Revenda      INTEGER,            -- TABCLI of the reseller
  Cancelada    INTEGER DEFAULT 0,
  Nota         INTEGER,            -- invoice number
  Serie        VARCHAR(3),
  NFe          INTEGER,            -- service invoice number
  DataNota     DATE,
  NumCF        VARCHAR(20),        -- fiscal receipt
  ID           VARCHAR(60)         -- set on orders paid through the online payment flow
);
CREATE INDEX IF NOT EXISTS IX_TABEST3A_Data ON TABEST3A (Data);
CREATE INDEX IF NOT EXISTS IX_TABEST3A_LkCliente ON TABEST3A (LkCliente);
CREATE INDEX IF NOT EXISTS IX_TABEST3A_LkVendedor ON TABEST3A (LkVendedor);
-- "/Consulta" report 10 (totals by media) counts and adds up each media's sales of the period.
CREATE INDEX IF NOT EXISTS IX_TABEST3A_LkCliM_Data ON TABEST3A (LkCliM, Data);
CREATE INDEX IF NOT EXISTS IX_TABEST3A_LkReceb ON TABEST3A (LkReceb);

-- Order lines.
CREATE TABLE IF NOT EXISTS TABEST3B (
  Controle   INTEGER PRIMARY KEY AUTOINCREMENT,
  LkEst3a    INTEGER,
  LkProduto  INTEGER,  -- TABEST1
  Quantidade FLOAT,
  TotVenda   NUMERIC,  -- amount charged
  Total      NUMERIC,  -- list amount
  Lucro      NUMERIC,
  Acrescimo  NUMERIC,  -- TotVenda above Total, else 0
  DataInc    DATE
);
CREATE INDEX IF NOT EXISTS IX_TABEST3B_LkEst3a ON TABEST3B (LkEst3a);
CREATE INDEX IF NOT EXISTS IX_TABEST3B_LkProduto ON TABEST3B (LkProduto);

-- Receipts of an order split by payment method.
CREATE TABLE IF NOT EXISTS TABEST3R (
  Controle INTEGER PRIMARY KEY AUTOINCREMENT,
  LkEst3a  INTEGER,
  LkEst7   INTEGER,
  Valor    NUMERIC,  -- goods total, freight not included
  pgTroco  NUMERIC   -- change given
);
CREATE INDEX IF NOT EXISTS IX_TABEST3R_LkEst3a ON TABEST3R (LkEst3a);

-- Card brands accepted at the counter.
CREATE TABLE IF NOT EXISTS TABCART (
  Controle        INTEGER PRIMARY KEY AUTOINCREMENT,
  Cartao          VARCHAR(30),
  MaxParcSemJuros INTEGER,  -- above 0: most instalments allowed
  IsDebito        INTEGER DEFAULT 0
);

-- Card transactions sent to the card-payment program; Controle is the id it receives.
CREATE TABLE IF NOT EXISTS TABCAR1 (
  Controle  INTEGER PRIMARY KEY AUTOINCREMENT,
  Data      DATE,
  Hora      TIME,
  Valor     NUMERIC,            -- goods plus freight
  LkCartao  INTEGER,            -- TABCART
  NumCard   VARCHAR(20),
  Nome      VARCHAR(40),        -- name printed on the card
  Validade  VARCHAR(7),         -- MM/YYYY
  CodSeg    VARCHAR(4),
  Parcelas  INTEGER,
  ParcLoja  INTEGER DEFAULT 0,  -- instalments financed by the shop
  LkConta   INTEGER,            -- TABCX2
  LkCliente INTEGER,
  NSU       VARCHAR(30),
  Autoriza  VARCHAR(30),
  TID       VARCHAR(40),
  PaymentID VARCHAR(60),
  LkEst3a   INTEGER,
  Cancelado DATETIME            -- cancelled at the acquirer
);
CREATE INDEX IF NOT EXISTS IX_TABCAR1_LkEst3a ON TABCAR1 (LkEst3a);
CREATE INDEX IF NOT EXISTS IX_TABCAR1_Data ON TABCAR1 (Data);

-- Card transactions of the desktop product; only the order link is read here.
CREATE TABLE IF NOT EXISTS TABCAR2 (
  Controle INTEGER PRIMARY KEY AUTOINCREMENT,
  LkEst3a  INTEGER
);
CREATE INDEX IF NOT EXISTS IX_TABCAR2_LkEst3a ON TABCAR2 (LkEst3a);

-- Deposits linked to sales (PIX payments).
CREATE TABLE IF NOT EXISTS tabdepositos (
  Controle INTEGER PRIMARY KEY AUTOINCREMENT,
  data     DATE,
  banco    INTEGER,
  valor    NUMERIC,
  lkest3a  INTEGER,
  lkuser   INTEGER
);
CREATE INDEX IF NOT EXISTS IX_tabdepositos_lkest3a ON tabdepositos (lkest3a);

-- Point-of-sale cash movements of the desktop product; only the order link is used here.
CREATE TABLE IF NOT EXISTS tabpdvcaixa (
  Controle INTEGER PRIMARY KEY AUTOINCREMENT,
  lkest3a  INTEGER
);
CREATE INDEX IF NOT EXISTS IX_tabpdvcaixa_lkest3a ON tabpdvcaixa (lkest3a);

-- Electronic invoices issued by the desktop product.
CREATE TABLE IF NOT EXISTS TABNOTAEM (
  Controle  INTEGER PRIMARY KEY AUTOINCREMENT,
  LkEst3a   INTEGER,
  nfe_chave VARCHAR(44)  -- access key
);
CREATE INDEX IF NOT EXISTS IX_TABNOTAEM_LkEst3a ON TABNOTAEM (LkEst3a);

-- Events of issued invoices; status 101, 135 or 218 is a cancellation.
CREATE TABLE IF NOT EXISTS TABNOTACAN (
  Controle  INTEGER PRIMARY KEY AUTOINCREMENT,
  lknotaem  INTEGER,
  nfestatus INTEGER
);
CREATE INDEX IF NOT EXISTS IX_TABNOTACAN_lknotaem ON TABNOTACAN (lknotaem);

-- Order e-mails sent by other programs of the installation.
CREATE TABLE IF NOT EXISTS TabEnvioPedidoEmail (
  Controle INTEGER PRIMARY KEY AUTOINCREMENT,
  LkEst3a  INTEGER,
  DataHora DATETIME,
  email    VARCHAR(100)
);
CREATE INDEX IF NOT EXISTS IX_TabEnvioPedidoEmail_LkEst3a ON TabEnvioPedidoEmail (LkEst3a);
