-- Occupations by the national occupation code (CBO).
CREATE TABLE IF NOT EXISTS TABFUNCBO (
  Controle INTEGER PRIMARY KEY AUTOINCREMENT,
  cbo      VARCHAR(10),
  ocupacao VARCHAR(100),
  salario  NUMERIC
);
CREATE INDEX IF NOT EXISTS IX_TABFUNCBO_cbo ON TABFUNCBO (cbo);

-- Employees; inativo null counts as active.
CREATE TABLE IF NOT EXISTS TABFUN1 (
  Controle   INTEGER PRIMARY KEY AUTOINCREMENT,
  codigo     VARCHAR(8),
  nome       VARCHAR(50),
  endereco   VARCHAR(40),
  bairro     VARCHAR(20),
  cidade     VARCHAR(30),
  estado     VARCHAR(2),
  telefone   VARCHAR(30),
  celular    VARCHAR(20),
  email      VARCHAR(50),
  nascimento DATE,
  admissao   DATE,
  lkfuncbo   VARCHAR(10),  -- TABFUNCBO.cbo
  salario    NUMERIC,      -- own salary
  cpf        VARCHAR(14),
  obs        TEXT,
  inativo    INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS IX_TABFUN1_nome ON TABFUN1 (nome);

-- Salary discounts; open while quitado is null.
CREATE TABLE IF NOT EXISTS TABFUN2 (
  Controle  INTEGER PRIMARY KEY AUTOINCREMENT,
  lkfunc    INTEGER,            -- TABFUN1
  data      DATE,
  historico VARCHAR(40),
  valor     NUMERIC,
  tagdesc   INTEGER DEFAULT 0,  -- 1 once settled
  quitar    DATE,               -- day to discount
  quitado   DATE
);
CREATE INDEX IF NOT EXISTS IX_TABFUN2_lkfunc ON TABFUN2 (lkfunc);

-- Time-clock entries.
CREATE TABLE IF NOT EXISTS TABFUN3 (
  Controle INTEGER PRIMARY KEY AUTOINCREMENT,
  LkFun1   INTEGER,
  DataHora DATETIME
);
CREATE INDEX IF NOT EXISTS IX_TABFUN3_DataHora ON TABFUN3 (DataHora);
