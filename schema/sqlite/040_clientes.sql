-- Customer types.
CREATE TABLE IF NOT EXISTS TABCLIT (
  Controle INTEGER PRIMARY KEY AUTOINCREMENT,
  Tipo     VARCHAR(40)
);

-- How customers came to know the firm.
CREATE TABLE IF NOT EXISTS TABCLIM (
  Controle INTEGER PRIMARY KEY AUTOINCREMENT,
  Midia    VARCHAR(40)
);

-- Customers. CGC holds the CNPJ (99.999.999/9999-99) or the CPF (999.999.999-99) with its mask.
CREATE TABLE IF NOT EXISTS TABCLI (
  Controle       INTEGER PRIMARY KEY AUTOINCREMENT,
  Codigo         VARCHAR(8),         -- six digits when generated
  Nome           VARCHAR(50),        -- full name or corporate name
  Contato        VARCHAR(50),        -- contact person of a company
  TagFisica      INTEGER DEFAULT 0,  -- 1 person (CPF), 0 company (CNPJ)
  CGC            VARCHAR(18),
  Insc           VARCHAR(30),        -- state registration
  Identidade     VARCHAR(30),        -- identity document
  Endereco       VARCHAR(40),
  EndNumero      VARCHAR(20),
  EndComplemento VARCHAR(60),
  Bairro         VARCHAR(20),
  Cidade         VARCHAR(30),
  Estado         VARCHAR(2),
  CEP            VARCHAR(9),         -- 99999-999
  Telefone       VARCHAR(30),
  Celular        VARCHAR(14),
  Fax            VARCHAR(30),
  eMail          VARCHAR(50),        -- lower case
  web            VARCHAR(80),        -- lower case
  Atividade      VARCHAR(80),        -- main activity of a company
  Nascimento     DATE,
  Data           DATE DEFAULT (date('now','localtime')),  -- registration date, today when not written
  LkTipo         INTEGER,            -- TABCLIT; 0 or null: none
  LkVendedor     INTEGER,            -- TABVEND; 0 or null: none
  LkCliM         INTEGER,            -- TABCLIM; 0: not told
  LimiteCred     NUMERIC,            -- not above zero: no limit
  OBS            TEXT,
  AtendBloq      INTEGER DEFAULT 0,  -- service calls blocked
  BloqVendaCR    INTEGER,            -- credit sales blocked; null: the PDV/BloqVendaCR setting
  Senha          VARCHAR(8),         -- web-shop password
  CGI            INTEGER DEFAULT 0,  -- registered through the web pages
  LkUserInc      INTEGER,            -- TABUSER who registered the customer
  LkCartao       INTEGER,            -- TABCART of the last card used
  NumCartao      VARCHAR(20),
  Validade       VARCHAR(7),         -- MM/YYYY
  CodSeg         VARCHAR(4),
  NomeImp        VARCHAR(40)
);
CREATE INDEX IF NOT EXISTS IX_TABCLI_Codigo ON TABCLI (Codigo);
-- Name searches are accent- and case-insensitive: the program (and tools/sqlite_tarvex.py) registers the
-- collation, and SQL Server compares in the database's collation.
CREATE INDEX IF NOT EXISTS IX_TABCLI_Nome ON TABCLI (Nome COLLATE LATIN1_GENERAL_CI_AI);
CREATE INDEX IF NOT EXISTS IX_TABCLI_CGC ON TABCLI (CGC);
CREATE INDEX IF NOT EXISTS IX_TABCLI_eMail ON TABCLI (eMail);
CREATE INDEX IF NOT EXISTS IX_TABCLI_LkVendedor ON TABCLI (LkVendedor);
CREATE INDEX IF NOT EXISTS IX_TABCLI_Cidade_Bairro ON TABCLI (Cidade, Bairro);
-- "/Consulta" report 10 (totals by media) counts each media's customers registered in the period.
CREATE INDEX IF NOT EXISTS IX_TABCLI_LkCliM_Data ON TABCLI (LkCliM, Data);
-- "/PesquisarCliente" by city and by phone: the range of the typed beginning, with the name the results are
-- ordered by.
CREATE INDEX IF NOT EXISTS IX_TABCLI_Cidade_Nome ON TABCLI (Cidade COLLATE LATIN1_GENERAL_CI_AI, Nome);
CREATE INDEX IF NOT EXISTS IX_TABCLI_Telefone_Nome ON TABCLI (Telefone COLLATE LATIN1_GENERAL_CI_AI, Nome);
