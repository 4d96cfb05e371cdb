-- Users of the desktop product and of the web pages: level 1 user, 2 supervisor, 3 administrator,
-- and one flag per right (null reads as false).
CREATE TABLE IF NOT EXISTS TABUSER (
  Controle       INTEGER PRIMARY KEY AUTOINCREMENT,
  Nome           VARCHAR(40),        -- login and display name
  Senha          VARCHAR(20),        -- plain text, compared in upper case
  Nivel          INTEGER,            -- 1 to 3
  LkVend         INTEGER,            -- TABVEND: the salesperson the user sells as
  Inativo        INTEGER DEFAULT 0,
  descMax        FLOAT,              -- maximum discount, percent
  OrcIncAPV      INTEGER DEFAULT 0,  -- may change the quoted price
  SW_VPC         INTEGER DEFAULT 0,  -- may see cost prices
  MnAtendIniciar INTEGER DEFAULT 0,
  MnAtendListar  INTEGER DEFAULT 0,
  MnCheques      INTEGER DEFAULT 0,
  MnChqDep       INTEGER DEFAULT 0,
  MnCliente      INTEGER DEFAULT 0,
  MnContasp      INTEGER DEFAULT 0,
  MnContasr      INTEGER DEFAULT 0,
  MnContrCx      INTEGER DEFAULT 0,
  MnCtrlEst      INTEGER DEFAULT 0,
  MnFornec       INTEGER DEFAULT 0,
  MnFunc         INTEGER DEFAULT 0,
  MnListVend     INTEGER DEFAULT 0,
  MnOrcaApagar   INTEGER DEFAULT 0,
  MnOrcamento    INTEGER DEFAULT 0,
  MnPedCompras   INTEGER DEFAULT 0,
  MnPv           INTEGER DEFAULT 0,
  MnRecados      INTEGER DEFAULT 0,
  MnRecebidas    INTEGER DEFAULT 0,
  MnTransp       INTEGER DEFAULT 0,
  MnVendedor     INTEGER DEFAULT 0,
  SW_REL         INTEGER DEFAULT 0,
  SW_VSCP        INTEGER DEFAULT 0,
  SW_VVNF        INTEGER DEFAULT 0,
  CliAltera      INTEGER DEFAULT 0,
  CrDispJuros    INTEGER DEFAULT 0,
  CrImpBoleto    INTEGER DEFAULT 0,
  CrQuitar       INTEGER DEFAULT 0,
  ChqDepositar   INTEGER DEFAULT 0,
  EstIncProd     INTEGER DEFAULT 0,
  NPFVM          INTEGER DEFAULT 0,
  PVAltPreco     INTEGER DEFAULT 0,
  PVLibDev       INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS IX_TABUSER_Nome ON TABUSER (Nome);

-- Web sessions, one row per login. The program adds the columns DataFim (the day of the last request) and
-- LkDevedorAutorizado (the debtor a supervisor's password authorised the session to sell to) itself on the
-- first login.
CREATE TABLE IF NOT EXISTS TabTARVEX (
  Controle  INTEGER PRIMARY KEY AUTOINCREMENT,
  Validador VARCHAR(30),  -- session token; null after logout
  Inicio    TIME,         -- time of day of the login
  Fim       TIME,         -- time of day of the last request
  Data      DATE,         -- day of the login
  LkUser    INTEGER,
  IP        VARCHAR(15),
  Historico TEXT          -- one "hh:mm - text" line per request, separated by CR
);
CREATE INDEX IF NOT EXISTS IX_TabTARVEX_Validador ON TabTARVEX (Validador);
CREATE INDEX IF NOT EXISTS IX_TabTARVEX_LkUser ON TabTARVEX (LkUser);

-- Sessions of the desktop product (read only here).
CREATE TABLE IF NOT EXISTS TabLOG (
  controle INTEGER PRIMARY KEY AUTOINCREMENT,
  data     DATE,
  inicio   TIME,
  fim      TIME,
  ip       VARCHAR(45),
  lkuser   INTEGER,
  Acoes    TEXT  -- the session's actions, one per line
);
CREATE INDEX IF NOT EXISTS IX_TabLOG_lkuser ON TabLOG (lkuser);
