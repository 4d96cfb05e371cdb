-- Product sectors.
CREATE TABLE IF NOT EXISTS TABEST8 (
  Controle INTEGER PRIMARY KEY AUTOINCREMENT,
  Setor    VARCHAR(30)
);

-- Products. Quantities are floating (fractions of a unit are allowed).
CREATE TABLE IF NOT EXISTS TABEST1 (
  Controle     INTEGER PRIMARY KEY AUTOINCREMENT,
  Codigo       VARCHAR(20),        -- product code, EAN-13 for bar-coded goods
  CodInterno   VARCHAR(20),        -- in-store code
  Produto      VARCHAR(50),        -- description
  Fabricante   VARCHAR(20),
  Unidade      VARCHAR(20),
  LkSetor      INTEGER,            -- TABEST8
  LkFornec     INTEGER,            -- TABFOR
  Quantidade   FLOAT DEFAULT 0,    -- stock; changed only relative to the stored value
  EstMinimo    FLOAT,
  PrecoCusto   NUMERIC,
  PrecoVenda   NUMERIC,
  Lucro        FLOAT,              -- margin over cost, percent
  UltReaj      DATE,               -- last price change
  PesoBruto    FLOAT,
  PesoLiq      FLOAT,
  Foto         BLOB,               -- JPEG or another picture format
  OBS          TEXT,
  NaoSaiTabela INTEGER DEFAULT 0,  -- left out of the price list
  LkUserInc    INTEGER,
  DataInc      DATETIME,
  Inativo      INTEGER DEFAULT 0   -- not offered for sale
);
CREATE INDEX IF NOT EXISTS IX_TABEST1_Codigo ON TABEST1 (Codigo);
-- "/PesquisarProduto": the range of the typed beginning, in the order the list is shown.
CREATE INDEX IF NOT EXISTS IX_TABEST1_Produto ON TABEST1 (Produto COLLATE LATIN1_GENERAL_CI_AI);
CREATE INDEX IF NOT EXISTS IX_TABEST1_LkFornec ON TABEST1 (LkFornec);

-- Stock entries (header); Tipo "S" is an opening stock.
CREATE TABLE IF NOT EXISTS TABEST2A (
  Controle INTEGER PRIMARY KEY AUTOINCREMENT,
  Data     DATE,
  Tipo     VARCHAR(1),
  Nota     VARCHAR(20),  -- supplier invoice
  LkFornec INTEGER,      -- TABFOR
  LkUser   INTEGER
);
CREATE INDEX IF NOT EXISTS IX_TABEST2A_Data ON TABEST2A (Data);
CREATE INDEX IF NOT EXISTS IX_TABEST2A_LkFornec ON TABEST2A (LkFornec);

-- Stock entry lines.
CREATE TABLE IF NOT EXISTS TABEST2B (
  Controle   INTEGER PRIMARY KEY AUTOINCREMENT,
  LkEst2a    INTEGER,
  LkProduto  INTEGER,  -- TABEST1
  Quantidade FLOAT,
  Total      NUMERIC,
  DataInc    DATE
);
CREATE INDEX IF NOT EXISTS IX_TABEST2B_LkEst2a ON TABEST2B (LkEst2a);
