-- Cash accounts: Operacao "C" credit, "D" debit.
CREATE TABLE IF NOT EXISTS TABCX2 (
  Controle  INTEGER PRIMARY KEY AUTOINCREMENT,
  Descricao VARCHAR(40),
  Operacao  VARCHAR(1)
);

-- Cash boxes; Saldo is the sum of the box's TABCX1 entries, kept by every writer.
CREATE TABLE IF NOT EXISTS TABCX3 (
  Controle  INTEGER PRIMARY KEY AUTOINCREMENT,
  Descricao VARCHAR(40),
  Saldo     NUMERIC DEFAULT 0,
  Inativo   INTEGER DEFAULT 0
);

-- Cash entries: credits positive, debits negative.
CREATE TABLE IF NOT EXISTS TABCX1 (
  Controle  INTEGER PRIMARY KEY AUTOINCREMENT,
  Data      DATE,               -- day of the movement
  Historico VARCHAR(40),
  NumDoc    VARCHAR(10),
  Valor     NUMERIC,
  Operacao  VARCHAR(1),         -- C or D
  LkConta   INTEGER,            -- TABCX2
  LkCaixa   INTEGER,            -- TABCX3
  LkUser    INTEGER,
  DataLanc  DATE,               -- day the entry was posted
  OBS       TEXT,
  Visto     INTEGER DEFAULT 0,  -- debit checked by a supervisor
  LkEst3a   INTEGER,
  LkTabFor  INTEGER             -- TABFOR of a paid payable
);
-- "/Caixa" counts and adds up a period's entries, and "/CaixaSaldo" every entry of each box, from these
-- indexes alone; they replace the ones on (LkCaixa, Data) and (Data).
DROP INDEX IF EXISTS IX_TABCX1_LkCaixa_Data;
DROP INDEX IF EXISTS IX_TABCX1_Data;
CREATE INDEX IF NOT EXISTS IX_TABCX1_LkCaixa_Data_Valor ON TABCX1 (LkCaixa, Data, Valor);
CREATE INDEX IF NOT EXISTS IX_TABCX1_Data_Valor ON TABCX1 (Data, Valor);
CREATE INDEX IF NOT EXISTS IX_TABCX1_LkEst3a ON TABCX1 (LkEst3a);
