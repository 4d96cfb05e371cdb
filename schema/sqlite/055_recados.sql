-- Messages between users; unread while OK is 0 or null.
CREATE TABLE IF NOT EXISTS TabRecad (
  Controle  INTEGER PRIMARY KEY AUTOINCREMENT,
  LkUser    INTEGER,            -- TABUSER the message is addressed to
  LkUserInc INTEGER,            -- TABUSER who wrote it
  Data      DATE,
  Hora      TIME,
  Nome      VARCHAR(40),        -- who called
  Empresa   VARCHAR(40),
  Telefone  VARCHAR(20),
  Recado    TEXT,
  OK        INTEGER DEFAULT 0,  -- read
  DataOK    DATE,               -- day it was marked read
  CGI       INTEGER DEFAULT 0   -- written through the web pages
);
CREATE INDEX IF NOT EXISTS IX_TabRecad_LkUser ON TabRecad (LkUser);
