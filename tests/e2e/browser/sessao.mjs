// Logs in as the demo administrator, walks the main menu (button grid and quick menu) and logs out.
// Fails on any script error or console error of the pages.
import { chromium } from 'playwright-core';

const base = process.argv[2];
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync'],
});
const erros = [];
let etapa = 'start';

function confere(condicao, mensagem) {
  if (!condicao) throw new Error(`${etapa}: ${mensagem}`);
}

async function submete(page, seletor) {
  await Promise.all([page.waitForNavigation(), page.click(seletor)]);
}

try {
  const context = await browser.newContext();
  const page = await context.newPage();
  page.on('pageerror', (e) => erros.push(`${etapa}: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error' && !/favicon|\.jpg|404/.test(m.text())) erros.push(`${etapa}: ${m.text()}`); });
  page.on('dialog', (d) => d.accept());

  etapa = 'login page';
  await page.goto(base);
  confere((await page.title()).includes('TARVEX'), 'login page title');
  confere(await page.evaluate(() => document.activeElement && document.activeElement.name) === 'NOME', 'focus on NOME');

  etapa = 'login';
  await page.fill('input[name=NOME]', 'admin');
  await page.fill('input[name=SAZUN]', '123456');
  await submete(page, 'input[type=submit][value=Entrar]');
  confere((await page.title()).includes('Menu principal'), 'main menu after login');

  etapa = 'grid sub-menu';
  await submete(page, 'input[type=submit][value=Financeiro]');
  confere((await page.title()).includes('Financeiro'), 'finance sub-menu');
  confere(await page.isVisible('input[value="Contas a receber"]'), 'finance buttons');

  etapa = 'quick menu';
  await context.addCookies([{ name: 'MenuRapido', value: '1', url: base }]);
  await submete(page, 'input[type=submit][value="Menu principal"]');
  confere((await page.title()).includes('Menu principal'), 'main menu again');
  if (process.env.DEBUG) console.log(await page.content());
  await page.hover('#menuBar >> text=Cadastros');
  confere(await page.isVisible('#menu1'), 'Cadastros panel opens');
  await page.hover('#menu1 >> text=Clientes');
  confere(await page.isVisible('#menu1_1_m'), 'Clientes sub-panel opens');

  etapa = 'logout';
  await page.hover('#menuBar >> text=Utilitários');
  await Promise.all([page.waitForNavigation(), page.click('text=Trocar usuário')]);
  confere(await page.isVisible('input[name=SAZUN]'), 'back on the login page');
} catch (erro) {
  erros.push(erro.message);
} finally {
  await browser.close();
}

if (erros.length) {
  console.error(erros.join('\n'));
  process.exit(1);
}
console.log('ok: login, grid sub-menu, quick menu, logout');
