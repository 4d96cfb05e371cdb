-- Settings of the desktop product, one row per section and key.
CREATE TABLE IF NOT EXISTS TABZUNINI (
  Controle INTEGER PRIMARY KEY AUTOINCREMENT,
  Secao    VARCHAR(100) NOT NULL,
  Ident    VARCHAR(100) NOT NULL,
  Valor    VARCHAR(4000)
);
CREATE INDEX IF NOT EXISTS IX_TABZUNINI_Secao_Ident ON TABZUNINI (Secao, Ident);
