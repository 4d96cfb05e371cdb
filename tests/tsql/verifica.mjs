// Parses SQL Server texts with a T-SQL grammar (antlr4ts-sql's TSqlParser):
//   node verifica.mjs STATEMENTS_DIR SCHEMA_DIR
// STATEMENTS_DIR holds the files the request tests wrote (each statement followed by a NUL), SCHEMA_DIR the
// SQL Server schema scripts (batches ended by GO lines). A statement fails on a syntax error, on holding more
// than one statement, and on an ORDER BY in a subquery, derived table, common table expression or view that
// neither limits its rows (TOP, OFFSET) nor builds XML from them; a schema batch on the first and the last.
import fs from 'node:fs';
import path from 'node:path';
import antlr4ts from 'antlr4ts';
import atn from 'antlr4ts/atn/index.js';
import misc from 'antlr4ts/misc/index.js';
import lexerModule from 'antlr4ts-sql/dist/src/grammar-output/tsql/TSqlLexer.js';
import parserModule from 'antlr4ts-sql/dist/src/grammar-output/tsql/TSqlParser.js';
import caseModule from 'antlr4ts-sql/dist/src/models/CaseChangingStream.js';

const { TSqlLexer } = lexerModule;
const P = parserModule;
const { CaseChangingStream } = caseModule;
const { PredictionMode } = atn;
const { ParseCancellationException } = misc;

// The parser's message with a long list of the tokens it expected counted instead.
function breve(mensagem) {
  return mensagem.replace(/expecting \{(.{200,})\}$/s, (_todo, lista) => `expecting one of ${lista.split(', ').length} tokens`);
}

// The tree of `texto` and the grammar's complaints about it ("line:column message"). The fast prediction (SLL)
// parses first and gives up at its first doubt; the full one (LL) parses what it gave up on and finds the errors.
function analisa(texto) {
  const erros = [];
  const ouvinte = {
    syntaxError: (_reconhecedor, _simbolo, linha, coluna, mensagem) => erros.push(`${linha}:${coluna} ${breve(mensagem)}`),
  };
  // The grammar's keywords are upper case; the stream hands it upper-cased characters and keeps the text.
  const lexer = new TSqlLexer(new CaseChangingStream(antlr4ts.CharStreams.fromString(texto), true));
  lexer.removeErrorListeners();
  lexer.addErrorListener(ouvinte);
  const tokens = new antlr4ts.CommonTokenStream(lexer);
  const parser = new P.TSqlParser(tokens);
  parser.removeErrorListeners();
  parser.interpreter.setPredictionMode(PredictionMode.SLL);
  parser.errorHandler = new antlr4ts.BailErrorStrategy();
  try {
    return { arvore: parser.tsql_file(), erros };
  } catch (erro) {
    if (!(erro instanceof ParseCancellationException)) throw erro;
  }
  tokens.seek(0);
  parser.reset();
  parser.addErrorListener(ouvinte);
  parser.interpreter.setPredictionMode(PredictionMode.LL);
  parser.errorHandler = new antlr4ts.DefaultErrorStrategy();
  return { arvore: parser.tsql_file(), erros };
}

function* nos(arvore) {
  yield arvore;
  for (let i = 0; i < arvore.childCount; ++i) yield* nos(arvore.getChild(i));
}

// The statements at the top level of the text (those inside IF, BEGIN ... END belong to theirs). A text that begins
// with a name is a call of that procedure.
function comandos(arvore) {
  const lotes = arvore.batch().reduce(
      (soma, lote) => soma + lote.sql_clauses().length + (lote.batch_level_statement() || lote.execute_body_batch() ? 1 : 0), 0);
  return lotes + (arvore.execute_body_batch() ? 1 : 0);
}

// The first query of a select or query expression, where its TOP is written: down the first rule of each query
// expression (a query, or a parenthesised expression) to the node that may carry a TOP clause.
function primeiraConsulta(no) {
  while (no && typeof no.top_clause !== 'function') {
    if (no instanceof P.Select_statementContext) no = no.query_expression();
    else if (no instanceof P.Query_expressionContext) no = no.children?.find((filho) => filho instanceof antlr4ts.ParserRuleContext);
    else return undefined;
  }
  return no;
}

// A select of INSERT ... SELECT (which may be ordered) is the statement's own, not a subquery.
function origemInsert(no) {
  return no instanceof P.SubqueryContext && no.parent instanceof P.Derived_tableContext &&
      no.parent.parent instanceof P.Insert_statement_valueContext;
}

function aninhada(no) {
  for (let acima = no.parent; acima; acima = acima.parent) {
    if (acima instanceof P.SubqueryContext && !origemInsert(acima)) return true;
    if (acima instanceof P.Common_table_expressionContext || acima instanceof P.Create_viewContext ||
        acima instanceof P.Sql_unionContext) return true;
  }
  return false;
}

// Each ORDER BY that SQL Server refuses: one in a nested select that neither limits its rows nor builds XML.
function ordensRecusadas(arvore) {
  const recusadas = [];
  for (const no of nos(arvore)) {
    if (!(no instanceof P.Order_by_clauseContext) || no.OFFSET()) continue;
    // A window's or an aggregate's order belongs to no select.
    const dono = no.parent;
    if (!(dono instanceof P.Select_statementContext || dono instanceof P.Query_expressionContext)) continue;
    if (dono instanceof P.Select_statementContext && dono.for_clause()) continue;
    if (primeiraConsulta(dono)?.top_clause()) continue;
    if (aninhada(dono)) recusadas.push(`${no.start.line}:${no.start.charPositionInLine} ORDER BY in a subquery without TOP or OFFSET`);
  }
  return recusadas;
}

// What is wrong with `texto`, one line each (none: it is sound).
export function problemas(texto, { umComando }) {
  const { arvore, erros } = analisa(texto);
  if (erros.length) return erros;
  const achados = ordensRecusadas(arvore);
  const quantos = comandos(arvore);
  if (umComando && quantos !== 1) achados.unshift(`${quantos} statements where one is sent`);
  return achados;
}

// The distinct statements in the files of `pasta`.
function comandosColetados(pasta) {
  const textos = new Set();
  for (const nome of fs.readdirSync(pasta).sort())
    for (const texto of fs.readFileSync(path.join(pasta, nome), 'utf8').split('\0'))
      if (texto.trim()) textos.add(texto);
  return [...textos];
}

// The batches of the schema scripts, each named by its file and first line.
function lotesEsquema(pasta) {
  const lotes = [];
  for (const nome of fs.readdirSync(pasta).filter((n) => n.endsWith('.sql')).sort()) {
    let linha = 1;
    for (const lote of fs.readFileSync(path.join(pasta, nome), 'utf8').split(/^[ \t]*GO[ \t]*\r?$/im)) {
      if (lote.replace(/--.*$/gm, '').trim()) lotes.push({ onde: `${nome}:${linha}`, texto: lote });
      linha += lote.split('\n').length - 1;
    }
  }
  return lotes;
}

function principal([pastaComandos, pastaEsquema]) {
  if (!pastaComandos || !pastaEsquema) throw new Error('usage: verifica.mjs STATEMENTS_DIR SCHEMA_DIR');
  const coletados = fs.existsSync(pastaComandos) ? comandosColetados(pastaComandos) : [];
  const lotes = lotesEsquema(pastaEsquema);
  const casos = [
    ...coletados.map((texto) => ({ onde: 'statement', texto, umComando: true })),
    ...lotes.map(({ onde, texto }) => ({ onde, texto, umComando: false })),
  ];
  let falhas = 0;
  for (const { onde, texto, umComando } of casos) {
    const achados = problemas(texto, { umComando });
    if (!achados.length) continue;
    ++falhas;
    console.log(`FAILED ${onde}:\n${texto.trim()}\n  ${achados.join('\n  ')}\n`);
  }
  console.log(`${coletados.length} statements and ${lotes.length} schema batches parsed; ${falhas} failed.`);
  if (!coletados.length) console.log(`No statements in ${pastaComandos}: the request tests write them first.`);
  return falhas === 0 && coletados.length > 0 && lotes.length > 0;
}

if (import.meta.url === `file://${process.argv[1]}`) process.exitCode = principal(process.argv.slice(2)) ? 0 : 1;
