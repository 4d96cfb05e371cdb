// The forms road: every form the demo's pages reach, at each level (3, 2, 1) and without a session, with digits typed
// into each of its text fields, runs its scripts without an error. From the first pages (the main menu after
// login; the public pages without a session) it posts each form with the values the page gives (a form with empty
// fields also with them filled with "1" and with "t", as a search that finds rows leads to the forms of its rows)
// and follows the links, to a few steps; forms differ by their path, their field names and the values that choose a
// mode (no digit: not a record's key). It skips the forms that end the session or log in again. Each page is
// watched for uncaught exceptions and console errors (the road fails on any); pages answered by the failure page
// are counted and listed. The levels run at once, each in a browser profile of its own. It prints its pages, forms
// and fields.
import { Roteiro, base, enviaFormulario } from './comum.mjs';

// Steps from the first pages, a menu's button not counted.
const kRodadas = 3;
// What is typed into a text field: digits that every key filter lets through and that make a date mask's date.
const kDigitado = '01022026';
const kFalha = 'Ocorreu um erro na execução do programa.';
const kTiposTexto = new Set(['text', 'password', 'number', 'search', 'email', 'tel', 'url', '']);

class Varredura extends Roteiro {
  constructor() {
    super('forms road');
    this.falhas = [];
  }

  // Each level's pages are watched by `vigiaScripts`.
  vigia() {}
}

// Script errors of the page fail the road, named by the level's step; dialogs are accepted.
function vigiaScripts(page, estado) {
  page.on('pageerror', (e) => r.erros.push(`${estado.etapa}: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error' && !/^Clear-Site-Data header .* insecure origins/.test(m.text()))
      r.erros.push(`${estado.etapa}: console: ${m.text()}`);
  });
  page.on('dialog', (d) => d.accept().catch(() => {}));
}

const r = new Varredura();
const contagem = { paginas: 0, formularios: 0, campos: 0 };
const tempos = [];  // each level's

// The path of the program an address leads to, or null when it leads elsewhere.
function caminhoDe(url) {
  if (!url.startsWith(base)) return null;
  const resto = url.slice(base.length).split('?')[0].split('#')[0];
  return resto === '' ? '/' : resto;
}

// The forms and links of the page: each as the request it makes (method, address, fields) and the names of its
// text fields.
async function formulariosDaPagina(page) {
  return page.evaluate((tipos) => {
    const achados = [];
    for (const f of document.forms) {
      const submits = [...f.elements].filter((e) => (e.type === 'submit' || e.type === 'image'));
      const desabilitado = submits.length > 0 && submits.every((e) => e.disabled);
      const campos = [...new FormData(f)].filter(([, v]) => typeof v === 'string');
      // A menu's button: a form of the session field alone.
      const menu = campos.every(([n]) => n === 'VALIDADOR');
      const botao = submits.find((e) => e.name && !e.disabled && e.type === 'submit');
      if (botao) campos.push([botao.name, botao.value]);
      const texto = [...f.elements].filter((e) => (e.tagName === 'TEXTAREA' || (e.tagName === 'INPUT' &&
        tipos.includes(e.type))) && !e.disabled && !e.readOnly);
      achados.push({ metodo: (f.method || 'get').toUpperCase(), url: f.action, campos, desabilitado, menu,
                     texto: texto.length });
    }
    for (const a of document.querySelectorAll('a[href]')) {
      if (a.target) continue;
      const url = new URL(a.href);
      const campos = [...url.searchParams];
      url.search = '';
      achados.push({ metodo: 'GET', url: url.href, campos, desabilitado: false, menu: false, texto: 0 });
    }
    return achados;
  }, [...kTiposTexto]);
}

// Types into every text field of the page's forms, one after the other; a field that took the page away (its
// change posting the form) stops the typing on that page.
async function digitaCampos(page) {
  const campos = page.locator('form input:not([type]), form input[type=text], form input[type=password], ' +
                              'form input[type=number], form input[type=search], form input[type=email], ' +
                              'form input[type=tel], form textarea');
  const total = await campos.count();
  const url = page.url();
  for (let i = 0; i < total; ++i) {
    // A field in use gets the focus, its text selected (a number field selects nothing).
    const utilizavel = await campos.nth(i).evaluate((e) => {
      if (e.disabled || e.readOnly || e.offsetParent === null) return false;
      e.focus();
      try { e.select(); } catch { /* no selection */ }
      return document.activeElement === e;
    }, null, { timeout: 2000 }).catch(() => false);
    if (!utilizavel) continue;
    ++contagem.campos;
    try {
      await page.keyboard.type(kDigitado);
      await page.keyboard.press('Tab');
    } catch {
      break;
    }
    if (page.url() !== url) break;
  }
}

// Loads a request in the page: a GET by its address, a POST through a form of the page (as the browser posts
// one); returns false when the answer is not an HTML page of the program.
async function carrega(page, pedido, estado) {
  try {
    let resposta;
    if (pedido.metodo === 'GET') {
      const url = new URL(pedido.url);
      for (const [n, v] of pedido.campos) url.searchParams.append(n, v);
      resposta = await page.goto(url.href);
    } else {
      [resposta] = await Promise.all([page.waitForNavigation(), enviaFormulario(page, pedido.url, pedido.campos)]);
    }
    if (!resposta || !(resposta.headers()['content-type'] || '').includes('text/html')) return false;
    const texto = await page.content();
    if (texto.includes(kFalha)) r.falhas.push(estado.etapa);
    return true;
  } catch {
    if (!page.url().startsWith(base)) await page.goto(base).catch(() => {});
    return false;
  }
}

// A form's identity: its path, field names and the values that choose a mode.
function chave(pedido) {
  const nomes = pedido.campos.map(([n, v]) => (n === 'VALIDADOR' || /\d/.test(v) ? n : `${n}=${v}`));
  return `${pedido.metodo} ${caminhoDe(pedido.url)} ${[...new Set(nomes)].sort().join('|')}`;
}

// Why a request is not followed: it leaves the program, ends the session or logs in again.
function foraDaVarredura(pedido) {
  const caminho = caminhoDe(pedido.url);
  if (caminho === null || caminho.toLowerCase() === '/logausuario') return true;
  if (caminho === '/' && pedido.campos.length > 0) return true;
  return pedido.campos.some(([n, v]) => n === 'ORIGEM' && v === 'ENCERRAR');
}

// Walks the pages from `inicio` (requests; null for the page as it stands), `nivel` naming the level in the
// failures.
async function varre(page, nivel, inicio) {
  const estado = { etapa: nivel };
  vigiaScripts(page, estado);
  const vistos = new Set();  // the forms queued
  const contados = new Set();  // the forms counted, their fields typed into
  const fila = inicio.map((p) => [p, 0]);
  while (fila.length) {
    const [pedido, rodada] = fila.shift();
    estado.etapa = pedido === null ? `${nivel}: ${page.url()}`
      : `${nivel}: ${pedido.metodo} ${caminhoDe(pedido.url)} ${pedido.campos.map(([n, v]) => `${n}=${v}`)
        .filter((c) => !c.startsWith('VALIDADOR=')).join('&')}`;
    if (process.env.DEBUG) console.error(`${rodada} ${estado.etapa}`);
    if (pedido !== null && !(await carrega(page, pedido, estado))) continue;
    ++contagem.paginas;
    const achados = (await formulariosDaPagina(page)).filter((f) => !f.desabilitado && !foraDaVarredura(f));
    const novos = achados.filter((f) => !contados.has(chave(f)));
    for (const f of novos) contados.add(chave(f));
    contagem.formularios += novos.filter((f) => f.metodo === 'POST' || f.campos.length > 0).length;
    if (novos.some((f) => f.texto > 0)) await digitaCampos(page);
    for (const f of achados) {
      if (vistos.has(chave(f))) continue;
      const proxima = rodada + (f.menu ? 0 : 1);
      if (proxima >= kRodadas) continue;
      vistos.add(chave(f));
      fila.push([f, proxima]);
      for (const preenchimento of ['1', 't']) {
        if (!f.campos.some(([, v]) => v === '')) continue;
        fila.push([{ ...f, campos: f.campos.map(([n, v]) => [n, v === '' ? preenchimento : v]) }, proxima]);
      }
    }
  }
}

// One level in a browser profile of its own: logged in as `usuario`, or without a session from the public pages.
async function nivel(usuario, senha) {
  const inicio = Date.now();
  const context = await r.browser.newContext();
  context.setDefaultTimeout(20000);
  const page = await context.newPage();
  if (!usuario) {
    await varre(page, 'no session', ['', '/StatusPedido', '/Info'].map((c) => ({ metodo: 'GET', url: base + c,
                                                                              campos: [] })));
  } else {
    await page.goto(base);
    await page.fill('input[name=NOME]', usuario);
    await page.fill('input[name=SAZUN]', senha);
    await Promise.all([page.waitForNavigation(), page.click('input[type=submit][value="Entrar"]')]);
    r.confere((await page.title()).includes('Menu principal'), `${usuario}: main menu after login`);
    await varre(page, usuario, [null]);
  }
  await context.close();
  tempos.push(`${usuario || 'no session'} ${Math.round((Date.now() - inicio) / 1000)} s`);
}

// The levels at once, each a browser profile of its own.
await r.executa(async () => {
  const inicio = Date.now();
  await Promise.all([nivel(), nivel('ADMIN', '123456'), nivel('MARIA', '222222'), nivel('JOAO', '111111')]);
  console.log(`${contagem.paginas} pages, ${contagem.formularios} forms, ${contagem.campos} text fields typed into ` +
              `in ${Math.round((Date.now() - inicio) / 1000)} s (${tempos.join(', ')})`);
  if (r.falhas.length)
    console.log(`${r.falhas.length} answered by the failure page:\n  ${r.falhas.join('\n  ')}`);
});
