-- Kinds of service call.
CREATE TABLE IF NOT EXISTS TABATND2 (
  Controle INTEGER PRIMARY KEY AUTOINCREMENT,
  Tipo     VARCHAR(40)
);

-- Service calls; Controle is the call number told to the customer.
CREATE TABLE IF NOT EXISTS TABATND1 (
  Controle   INTEGER PRIMARY KEY AUTOINCREMENT,
  Data       DATE,               -- day the call was opened
  Hora       TIME,
  Nome       VARCHAR(50),        -- contact name
  Telefone   VARCHAR(30),
  Email      VARCHAR(50),
  Assunto    TEXT,
  LkUser     INTEGER,            -- TABUSER who opened the call
  LkTipo     INTEGER,            -- TABATND2; 0 or null: no kind
  LkCliente  INTEGER,            -- TABCLI; 0 or null: not a customer
  Finalizado INTEGER DEFAULT 0,
  Devedor    INTEGER DEFAULT 0,  -- the customer was a debtor at opening
  Ativo      INTEGER DEFAULT 0,
  CGI        INTEGER DEFAULT 0,  -- opened through the web pages
  Duracao    DATETIME,           -- handling time as an offset from 1899-12-30 (may be negative or above a day)
  Quant      INTEGER,            -- number of continuations
  NAEE       INTEGER DEFAULT 0,  -- the e-mail about the new call went out
  LkEst3a    INTEGER             -- TABEST3A
);
CREATE INDEX IF NOT EXISTS IX_TABATND1_LkCliente_Data ON TABATND1 (LkCliente, Data);
-- The main menu and the login count the user's unfinished calls from this index alone; it replaces the one on
-- (LkUser).
DROP INDEX IF EXISTS IX_TABATND1_LkUser;
CREATE INDEX IF NOT EXISTS IX_TABATND1_LkUser_Finalizado ON TABATND1 (LkUser, Finalizado);

-- Calls finished by the desktop product, moved from TABATND1 under the same number.
CREATE TABLE IF NOT EXISTS TABATND4 (
  Controle   INTEGER PRIMARY KEY,
  Data       DATE,               -- day the call was opened
  Hora       TIME,
  Nome       VARCHAR(50),        -- contact name
  Telefone   VARCHAR(30),
  Email      VARCHAR(50),
  Assunto    TEXT,
  LkUser     INTEGER,            -- TABUSER who opened the call
  LkTipo     INTEGER,            -- TABATND2; 0 or null: no kind
  LkCliente  INTEGER,            -- TABCLI; 0 or null: not a customer
  Finalizado INTEGER DEFAULT 0,
  Devedor    INTEGER DEFAULT 0,  -- the customer was a debtor at opening
  Ativo      INTEGER DEFAULT 0,
  CGI        INTEGER DEFAULT 0,  -- opened through the web pages
  Duracao    DATETIME,           -- handling time as an offset from 1899-12-30 (may be negative or above a day)
  Quant      INTEGER,            -- number of continuations
  NAEE       INTEGER DEFAULT 0,  -- the e-mail about the new call went out
  LkEst3a    INTEGER             -- TABEST3A
);
CREATE INDEX IF NOT EXISTS IX_TABATND4_LkCliente ON TABATND4 (LkCliente);
