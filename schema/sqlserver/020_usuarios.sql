-- Users of the desktop product and of the web pages: level 1 user, 2 supervisor, 3 administrator,
-- and one flag per right (null reads as false).
IF OBJECT_ID('TABUSER') IS NULL
CREATE TABLE TABUSER (
  Controle       INT IDENTITY(1,1) PRIMARY KEY,
  Nome           VARCHAR(40) NULL,    -- login and display name
  Senha          VARCHAR(20) NULL,    -- plain text, compared in upper case
  Nivel          INT NULL,            -- 1 to 3
  LkVend         INT NULL,            -- TABVEND: the salesperson the user sells as
  Inativo        BIT NULL DEFAULT 0,
  descMax        FLOAT NULL,          -- maximum discount, percent
  OrcIncAPV      BIT NULL DEFAULT 0,  -- may change the quoted price
  SW_VPC         BIT NULL DEFAULT 0,  -- may see cost prices
  MnAtendIniciar BIT NULL DEFAULT 0,
  MnAtendListar  BIT NULL DEFAULT 0,
  MnCheques      BIT NULL DEFAULT 0,
  MnChqDep       BIT NULL DEFAULT 0,
  MnCliente      BIT NULL DEFAULT 0,
  MnContasp      BIT NULL DEFAULT 0,
  MnContasr      BIT NULL DEFAULT 0,
  MnContrCx      BIT NULL DEFAULT 0,
  MnCtrlEst      BIT NULL DEFAULT 0,
  MnFornec       BIT NULL DEFAULT 0,
  MnFunc         BIT NULL DEFAULT 0,
  MnListVend     BIT NULL DEFAULT 0,
  MnOrcaApagar   BIT NULL DEFAULT 0,
  MnOrcamento    BIT NULL DEFAULT 0,
  MnPedCompras   BIT NULL DEFAULT 0,
  MnPv           BIT NULL DEFAULT 0,
  MnRecados      BIT NULL DEFAULT 0,
  MnRecebidas    BIT NULL DEFAULT 0,
  MnTransp       BIT NULL DEFAULT 0,
  MnVendedor     BIT NULL DEFAULT 0,
  SW_REL         BIT NULL DEFAULT 0,
  SW_VSCP        BIT NULL DEFAULT 0,
  SW_VVNF        BIT NULL DEFAULT 0,
  CliAltera      BIT NULL DEFAULT 0,
  CrDispJuros    BIT NULL DEFAULT 0,
  CrImpBoleto    BIT NULL DEFAULT 0,
  CrQuitar       BIT NULL DEFAULT 0,
  ChqDepositar   BIT NULL DEFAULT 0,
  EstIncProd     BIT NULL DEFAULT 0,
  NPFVM          BIT NULL DEFAULT 0,
  PVAltPreco     BIT NULL DEFAULT 0,
  PVLibDev       BIT NULL DEFAULT 0
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABUSER_Nome')
CREATE INDEX IX_TABUSER_Nome ON TABUSER (Nome);
GO

-- Web sessions, one row per login. The program adds the columns DataFim (the day of the last request) and
-- LkDevedorAutorizado (the debtor a supervisor's password authorised the session to sell to) itself on the
-- first login.
IF OBJECT_ID('TabTARVEX') IS NULL
CREATE TABLE TabTARVEX (
  Controle  INT IDENTITY(1,1) PRIMARY KEY,
  Validador VARCHAR(30) NULL,  -- session token; null after logout
  Inicio    TIME NULL,         -- time of day of the login
  Fim       TIME NULL,         -- time of day of the last request
  Data      DATE NULL,         -- day of the login
  LkUser    INT NULL,
  IP        VARCHAR(15) NULL,
  Historico VARCHAR(MAX) NULL  -- one "hh:mm - text" line per request, separated by CR
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TabTARVEX_Validador')
CREATE INDEX IX_TabTARVEX_Validador ON TabTARVEX (Validador);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TabTARVEX_LkUser')
CREATE INDEX IX_TabTARVEX_LkUser ON TabTARVEX (LkUser);
GO

-- Sessions of the desktop product (read only here).
IF OBJECT_ID('TabLOG') IS NULL
CREATE TABLE TabLOG (
  controle INT IDENTITY(1,1) PRIMARY KEY,
  data     DATE NULL,
  inicio   TIME NULL,
  fim      TIME NULL,
  ip       VARCHAR(45) NULL,
  lkuser   INT NULL,
  Acoes    VARCHAR(MAX) NULL  -- the session's actions, one per line
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TabLOG_lkuser')
CREATE INDEX IX_TabLOG_lkuser ON TabLOG (lkuser);
GO
