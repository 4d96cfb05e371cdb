-- Bank accounts used for slips.
CREATE TABLE IF NOT EXISTS TABBANCO (
  Controle         INTEGER PRIMARY KEY AUTOINCREMENT,
  Banco            VARCHAR(40),   -- name
  Numero           INTEGER,       -- bank number
  Inicial          VARCHAR(20),   -- next document number
  Taxa             NUMERIC,       -- collection fee per slip
  Inativo          INTEGER DEFAULT 0,
  CobRegMulta      NUMERIC,
  Carteira         VARCHAR(10),
  Convenio         VARCHAR(20),
  CedenteNome      VARCHAR(60),
  CedenteAgencia   VARCHAR(10),
  CedenteAgenciaDV VARCHAR(2),
  CedenteConta     VARCHAR(20),
  CedenteContaDV   VARCHAR(2),
  CedenteCodTrans  VARCHAR(20),
  Variacao         VARCHAR(10),
  xEspDoc          INTEGER,       -- 240: CNAB 240 remittance
  Aceite           VARCHAR(1),
  EspecieDoc       VARCHAR(10),
  Local            VARCHAR(100),  -- place of payment
  Instrucoes       TEXT
);

-- Open receivable instalments.
CREATE TABLE IF NOT EXISTS TABCR1 (
  Controle    INTEGER PRIMARY KEY AUTOINCREMENT,
  Data        DATE,
  Devedor     VARCHAR(50),
  LkCliente   INTEGER,
  TagCliente  INTEGER,
  Valor       NUMERIC,
  Divida      NUMERIC,            -- amount due when last valued
  TotalPago   NUMERIC,            -- partial payments so far
  Vencimento  DATE,
  Origem      VARCHAR(40),
  NumDoc      VARCHAR(20),
  TipoCobra   VARCHAR(10),        -- Carteira or Banco
  Parcela     VARCHAR(7),         -- 01/03
  LkEst3a     INTEGER,            -- null for instalments of fixed revenues
  LkConta     INTEGER,            -- TABCX2
  Juros       FLOAT,              -- daily interest, percent
  DispJuros   INTEGER DEFAULT 0,  -- interest waived
  Taxa        NUMERIC,
  Local       VARCHAR(40),
  LkBanco     INTEGER,
  LkCr4       INTEGER,            -- TABCR4 that generated the instalment
  Obs         TEXT,
  CobDataRem  DATETIME,           -- slip sent to the bank for registration
  CobDataReg  DATETIME,           -- slip registered by the bank
  CobStatus   INTEGER,            -- bank occurrence code
  CobStatusDH DATETIME,
  CobBaixar   INTEGER,            -- write-off request: 1 sale deleted, 2 settled
  CobRegMulta NUMERIC,            -- fine of the registered collection
  CGI         INTEGER DEFAULT 0,
  Avisos      INTEGER             -- desktop product's column; -1: the due date was extended
);
CREATE INDEX IF NOT EXISTS IX_TABCR1_LkCliente_Vencimento ON TABCR1 (LkCliente, Vencimento);
CREATE INDEX IF NOT EXISTS IX_TABCR1_Vencimento ON TABCR1 (Vencimento);
CREATE INDEX IF NOT EXISTS IX_TABCR1_LkEst3a ON TABCR1 (LkEst3a);
CREATE INDEX IF NOT EXISTS IX_TABCR1_NumDoc ON TABCR1 (NumDoc);
-- The highest document number of a bank, for the repair of a duplicate slip number.
CREATE INDEX IF NOT EXISTS IX_TABCR1_LkBanco_NumDoc ON TABCR1 (LkBanco, NumDoc);

-- Settled receivables, moved from TABCR1 under the same key.
CREATE TABLE IF NOT EXISTS TABCR2 (
  controle    INTEGER PRIMARY KEY,
  data        DATE,
  numdoc      VARCHAR(20),
  devedor     VARCHAR(50),
  lkcliente   INTEGER,
  tagcliente  INTEGER,
  valor       NUMERIC,
  vencimento  DATE,
  origem      VARCHAR(40),
  tipocobra   VARCHAR(10),
  parcela     VARCHAR(7),
  local       VARCHAR(40),
  lkest3a     INTEGER,
  juros       FLOAT,
  lkbanco     INTEGER,
  lkcr4       INTEGER,
  totalpago   NUMERIC,   -- everything paid, partial payments included
  dataquita   DATE,      -- day of the final payment
  obs         TEXT,
  lkcx1       INTEGER,   -- TABCX1 of the final payment
  CobDataRem  DATETIME,  -- slip sent to the bank for registration
  CobDataReg  DATETIME,  -- slip registered by the bank
  CobStatus   INTEGER,   -- bank occurrence code
  CobStatusDH DATETIME,
  CobBaixar   INTEGER,   -- write-off request: 1 sale deleted, 2 settled
  CobRegMulta NUMERIC    -- fine of the registered collection
);
CREATE INDEX IF NOT EXISTS IX_TABCR2_lkcliente_dataquita ON TABCR2 (lkcliente, dataquita);
CREATE INDEX IF NOT EXISTS IX_TABCR2_lkest3a ON TABCR2 (lkest3a);
CREATE INDEX IF NOT EXISTS IX_TABCR2_numdoc ON TABCR2 (numdoc);

-- Partial payments of an instalment (lkcr stays valid after settlement).
CREATE TABLE IF NOT EXISTS TABCR3 (
  Controle INTEGER PRIMARY KEY AUTOINCREMENT,
  data     DATE,
  lkcr     INTEGER,
  valor    NUMERIC
);
CREATE INDEX IF NOT EXISTS IX_TABCR3_lkcr ON TABCR3 (lkcr);

-- Fixed revenues of a customer; the desktop product generates their instalments.
CREATE TABLE IF NOT EXISTS TABCR4 (
  Controle  INTEGER PRIMARY KEY AUTOINCREMENT,
  LkCliente INTEGER,
  Devedor   VARCHAR(50),
  Origem    VARCHAR(40),
  Valor     NUMERIC,
  Dia       INTEGER,  -- day of the month due
  TipoCobra VARCHAR(10),
  Local     VARCHAR(40)
);
CREATE INDEX IF NOT EXISTS IX_TABCR4_LkCliente ON TABCR4 (LkCliente);

-- Bank slips sent by e-mail.
CREATE TABLE IF NOT EXISTS TABENVIOBOLETOEMAIL (
  Controle INTEGER PRIMARY KEY AUTOINCREMENT,
  datahora DATETIME,
  lkest3a  INTEGER,
  email    VARCHAR(100),
  lkuser   INTEGER
);
CREATE INDEX IF NOT EXISTS IX_TABENVIOBOLETOEMAIL_lkest3a ON TABENVIOBOLETOEMAIL (lkest3a);
