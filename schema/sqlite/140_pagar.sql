-- Fixed expenses (monthly bills); the desktop product generates their payables.
CREATE TABLE IF NOT EXISTS TABCP3 (
  Controle   INTEGER PRIMARY KEY AUTOINCREMENT,
  Credor     VARCHAR(50),
  Valor      NUMERIC,
  Dia        INTEGER,  -- 1 to 30
  Origem     VARCHAR(40),
  Local      VARCHAR(20),
  Atualizado DATE,     -- Valor last changed
  LkConta    INTEGER,
  LkCaixa    INTEGER
);

-- Open payables.
CREATE TABLE IF NOT EXISTS TABCP1 (
  Controle   INTEGER PRIMARY KEY AUTOINCREMENT,
  Entrada    DATE,
  Vencimento DATE,
  Credor     VARCHAR(50),
  Origem     VARCHAR(40),
  Valor      NUMERIC,
  Local      VARCHAR(20),
  NumDoc     VARCHAR(20),
  LkFornec   INTEGER,
  TagFor     INTEGER,  -- 1 when a supplier is linked
  LkConta    INTEGER,  -- TABCX2 debited on payment
  LkCaixa    INTEGER,
  Parcela    VARCHAR(7),
  LkEst2a    INTEGER,
  LkCP3      INTEGER,  -- TABCP3 that generated the payable
  Obs        TEXT
);
CREATE INDEX IF NOT EXISTS IX_TABCP1_Vencimento ON TABCP1 (Vencimento);
CREATE INDEX IF NOT EXISTS IX_TABCP1_LkFornec ON TABCP1 (LkFornec);
CREATE INDEX IF NOT EXISTS IX_TABCP1_LkCP3 ON TABCP1 (LkCP3);

-- Paid payables, moved from TABCP1 (the key is kept unless already taken).
CREATE TABLE IF NOT EXISTS TABCP2 (
  controle   INTEGER PRIMARY KEY,
  numdoc     VARCHAR(20),
  credor     VARCHAR(50),
  lkfornec   INTEGER,
  valor      NUMERIC,
  entrada    DATE,
  vencimento DATE,
  origem     VARCHAR(40),
  local      VARCHAR(20),
  tagfor     INTEGER,
  parcela    VARCHAR(7),
  lkest2a    INTEGER,
  valorpago  NUMERIC,
  datapg     DATE,
  obs        TEXT,
  lkcx1      INTEGER
);
CREATE INDEX IF NOT EXISTS IX_TABCP2_lkfornec_datapg ON TABCP2 (lkfornec, datapg);
