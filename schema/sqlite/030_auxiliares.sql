-- Texts stored by the desktop product (receipt heading, quote header and notes, memos).
CREATE TABLE IF NOT EXISTS tabarquivos (
  Controle INTEGER PRIMARY KEY AUTOINCREMENT,
  ident    VARCHAR(40),  -- identifier, compared upper-cased
  texto    TEXT
);
CREATE INDEX IF NOT EXISTS IX_tabarquivos_ident ON tabarquivos (ident);

-- Official city codes.
CREATE TABLE IF NOT EXISTS TabIBGE (
  Controle   INTEGER PRIMARY KEY AUTOINCREMENT,
  CODIGO     VARCHAR(7),
  MUNICIPIO  VARCHAR(60),  -- city name
  UNIDADE_FE VARCHAR(30)   -- full name of the state
);
CREATE INDEX IF NOT EXISTS IX_TabIBGE_MUNICIPIO ON TabIBGE (MUNICIPIO);
