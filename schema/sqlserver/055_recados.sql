-- Messages between users; unread while OK is 0 or null.
IF OBJECT_ID('TabRecad') IS NULL
CREATE TABLE TabRecad (
  Controle  INT IDENTITY(1,1) PRIMARY KEY,
  LkUser    INT NULL,            -- TABUSER the message is addressed to
  LkUserInc INT NULL,            -- TABUSER who wrote it
  Data      DATE NULL,
  Hora      TIME NULL,
  Nome      VARCHAR(40) NULL,    -- who called
  Empresa   VARCHAR(40) NULL,
  Telefone  VARCHAR(20) NULL,
  Recado    VARCHAR(MAX) NULL,
  OK        BIT NULL DEFAULT 0,  -- read
  DataOK    DATE NULL,           -- day it was marked read
  CGI       BIT NULL DEFAULT 0   -- written through the web pages
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TabRecad_LkUser')
CREATE INDEX IX_TabRecad_LkUser ON TabRecad (LkUser);
GO
