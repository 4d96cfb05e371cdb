-- Cheques received and not yet deposited.
CREATE TABLE IF NOT EXISTS TABCHQ1 (
  Controle   INTEGER PRIMARY KEY AUTOINCREMENT,
  Entrada    DATE,     -- day received
  Emitente   VARCHAR(40),
  LkCliente  INTEGER,
  TagCliente INTEGER,
  Valor      NUMERIC,
  NCheque    VARCHAR(10),
  Banco      VARCHAR(10),
  Agencia    VARCHAR(10),
  Depositar  DATE,     -- may be deposited from
  LkConta    INTEGER,  -- TABCX2 credited by the deposit
  LkEst3a    INTEGER,
  Dias       INTEGER
);
CREATE INDEX IF NOT EXISTS IX_TABCHQ1_LkCliente ON TABCHQ1 (LkCliente);
CREATE INDEX IF NOT EXISTS IX_TABCHQ1_Depositar ON TABCHQ1 (Depositar);
CREATE INDEX IF NOT EXISTS IX_TABCHQ1_LkEst3a ON TABCHQ1 (LkEst3a);

-- Deposited cheques, moved from TABCHQ1 under the same key.
CREATE TABLE IF NOT EXISTS TABCHQ2 (
  Controle   INTEGER PRIMARY KEY,
  Entrada    DATE,              -- day received
  Emitente   VARCHAR(40),
  LkCliente  INTEGER,
  TagCliente INTEGER,
  Valor      NUMERIC,
  NCheque    VARCHAR(10),
  Banco      VARCHAR(10),
  Agencia    VARCHAR(10),
  Depositar  DATE,              -- may be deposited from
  LkConta    INTEGER,           -- TABCX2 credited by the deposit
  LkEst3a    INTEGER,
  Dias       INTEGER,
  Deposito   DATE,
  LkCx1      INTEGER,           -- TABCX1 of the deposit
  Retornou   INTEGER DEFAULT 0  -- came back unpaid
);
CREATE INDEX IF NOT EXISTS IX_TABCHQ2_LkCliente ON TABCHQ2 (LkCliente);
CREATE INDEX IF NOT EXISTS IX_TABCHQ2_Deposito ON TABCHQ2 (Deposito);
CREATE INDEX IF NOT EXISTS IX_TABCHQ2_LkEst3a ON TABCHQ2 (LkEst3a);
