// The grammar check's verdicts on small texts: what it must refuse and what it must let through.
import assert from 'node:assert/strict';
import test from 'node:test';
import { problemas } from './verifica.mjs';

const subconsulta = /ORDER BY in a subquery without TOP or OFFSET/;

test('a statement SQL Server refuses is reported, one that it takes is not', () => {
  const casos = [
    // Syntax the grammar refuses (SQLite's forms among them), wherever it stands.
    ['select a from t limit 1', /mismatched|extraneous|no viable/],
    ['select a from t where b = :p', /token recognition error|no viable|extraneous|mismatched/],
    ["update t set a = 1 where b in (select c from u where d = 'x'", /missing|mismatched|no viable/],
    ['insert into t (a) values (1) returning a', /mismatched|extraneous|no viable/],
    // Two statements where the program sends one.
    ['select 1; select 2', /2 statements where one is sent/],
    ['update t set a = 1 delete from u', /2 statements where one is sent/],
    // An order SQL Server refuses, in each kind of nested select.
    ['select a from (select b from t order by b desc) d order by a', subconsulta],
    ['select a from t where exists (select distinct b from u where u.c = t.c order by b)', subconsulta],
    ['with c as (select b from t order by b) select b from c', subconsulta],
    ['select (select max(b) from u order by 1) from t', subconsulta],
  ];
  for (const [sql, esperado] of casos) {
    const achados = problemas(sql, { umComando: true });
    assert.ok(achados.some((achado) => esperado.test(achado)), `${sql}: ${JSON.stringify(achados)}`);
  }
});

test('statements SQL Server takes pass', () => {
  const casos = [
    'select a from (select b from t order by b offset 10 rows fetch next 5 rows only) d order by a',
    'select a from t where b in (select top 3 b from u order by b desc)',
    "select stuff((select ',' + b from u order by b for xml path('')), 1, 1, '') from t",
    'select row_number() over (order by a desc), a from t order by a',
    'insert into t (a) select b from u order by b',
    'select a from t with (updlock, holdlock) where b = @pCodigo',
    "update t set h = cast(h as varchar(max)) + char(13) + @pTexto where c = @pControle",
    'exec sp_who',
  ];
  for (const sql of casos) assert.deepEqual(problemas(sql, { umComando: true }), [], sql);
});

test('a schema batch may hold several statements', () => {
  const lote = "IF OBJECT_ID('T') IS NULL CREATE TABLE T (A INT); CREATE INDEX IX_T_A ON T (A);";
  assert.deepEqual(problemas(lote, { umComando: false }), []);
  assert.match(problemas(lote, { umComando: true })[0], /2 statements/);
});
