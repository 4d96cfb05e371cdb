// Logs in as the demo administrator, walks the main menu (button grid and quick menu), builds a purchase order
// (row effects, the pictures of the row actions), starts a sale from a customer card (two products added, one
// line of the cart edited, a new total for the sale) and logs out.
// Fails on any script error or console error of the pages, and on any request that fails or is refused.
import { chromium } from 'playwright-core';

const base = process.argv[2];
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync'],
});
const erros = [];
const alertas = [];
let etapa = 'start';

function confere(condicao, mensagem) {
  if (!condicao) throw new Error(`${etapa}: ${mensagem}`);
}

// Every picture of the page (images and image buttons) loads and decodes; returns their addresses.
async function confereImagens(page) {
  const imagens = await page.evaluate(() => Promise.all(
    [...document.querySelectorAll('img, input[type=image]')].map((e) => new Promise((pronto) => {
      const imagem = new Image();
      imagem.onload = () => pronto({ src: e.src, ok: imagem.naturalWidth > 0 });
      imagem.onerror = () => pronto({ src: e.src, ok: false });
      imagem.src = e.src;
    }))));
  for (const imagem of imagens) confere(imagem.ok, `picture ${imagem.src} does not load`);
  return imagens.map((imagem) => new URL(imagem.src).pathname);
}

async function submete(page, seletor) {
  await Promise.all([page.waitForNavigation(), page.click(seletor)]);
}

try {
  const context = await browser.newContext();
  const page = await context.newPage();
  page.on('pageerror', (e) => erros.push(`${etapa}: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') erros.push(`${etapa}: ${m.text()}`); });
  page.on('requestfailed', (r) => erros.push(`${etapa}: ${r.url()} failed`));
  page.on('response', (r) => { if (r.status() >= 400) erros.push(`${etapa}: ${r.url()} answered ${r.status()}`); });
  page.on('dialog', (d) => { alertas.push(d.message()); d.accept(); });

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

  etapa = 'purchase order';
  await submete(page, 'input[type=submit][value="Menu principal"]');
  await submete(page, 'input[type=submit][value="Controle de estoque"]');
  await submete(page, 'input[type=submit][value="Pedido de compra"]');
  await submete(page, 'input[type=submit][value=Continuar]');
  await submete(page, 'input[type=submit][value="Iniciar pedido"], input[type=submit][value="Incluir produtos"]');
  await page.fill('input[name=Produto]', 'a');
  await page.check('input[name=PESQSUB]');
  await submete(page, 'input[type=submit][value=Pesquisar]');
  const quantidade = page.locator('form#ITEM1 input[name=Quantidade]');
  await quantidade.fill('');
  await quantidade.pressSequentially('2');  // through the page's key filter
  confere(await quantidade.inputValue() === '2', 'quantity typed');
  await submete(page, 'form#ITEM1 input[type=image]');
  await submete(page, 'input[type=submit][value="Mostrar pedido"]');
  const linha = page.locator('tr[onmouseover]').first();
  await linha.hover();
  confere(await linha.getAttribute('class') === 'moduleRowOver', 'row lights up under the mouse');
  await linha.locator('td').nth(1).click();
  confere(await linha.getAttribute('class') === 'moduleRowSelected', 'row is selected by a click');
  const imagens = await confereImagens(page);
  for (const imagem of ['/imagens/ok.gif', '/imagens/lixo.jpg'])
    confere(imagens.includes(imagem), `row action ${imagem} shown`);

  etapa = 'sale from the customer card';
  await submete(page, 'input[type=submit][value="Menu principal"]');
  await submete(page, 'input[type=submit][value="Cadastro de clientes"]');
  await submete(page, 'input[type=submit][value="Pesquisar cliente"]');
  await page.fill('input[name=CODIGOCLIENTE]', '000008');
  await submete(page, 'input[type=submit][value=Continuar]');
  await submete(page, 'input[type=submit][value="Iniciar venda"]');
  confere((await page.title()).includes('Lançar pedido de cliente'), 'start page');
  await submete(page, 'input[type=submit][value="Selecionar produtos"]');
  for (const [texto, quantidade] of [['martelo', '2'], ['lampada', '3']]) {
    await page.fill('form[name=PESQPRODUTO] input[name=Produto]', texto);
    await submete(page, 'form[name=PESQPRODUTO] input[type=submit]');
    const vender = page.locator('form#PRODUTO1 input[name=Quantidade]');
    await vender.fill('');
    await vender.pressSequentially(quantidade);
    await submete(page, 'form#PRODUTO1 input[type=image]');
  }
  confere((await page.content()).includes('Nº de itens vendidos: 2'), 'two products in the cart');
  await submete(page, 'input[type=submit][value="Produtos vendidos"]');
  confere((await page.title()).includes('Produtos vendidos'), 'cart page');
  const editada = page.locator('form#LINHA1 input[name=Quantidade]');
  await editada.fill('');
  await editada.pressSequentially('5');
  const valor = page.locator('input[name=Valor][form=LINHA1]');
  await valor.fill('');
  await valor.pressSequentially('33,00');
  await submete(page, 'input[type=image][form=LINHA1]');
  confere(alertas.includes('As alterações foram gravadas.'), `edit saved (alerts: ${alertas.join(' / ')})`);
  confere(await editada.inputValue() === '5', 'edited quantity shown');
  confere((await confereImagens(page)).includes('/imagens/desconto.gif'), 'discount picture shown');
  const total = page.locator('input[name=TOTALATUALIZADO]');
  await total.fill('');
  await total.pressSequentially('200,00');  // typing enables the button
  await submete(page, 'input[type=submit][value="Atualizar total"]');
  confere(alertas.some((a) => a.startsWith('O valor total foi atualizado (desconto de')), 'new total applied');
  confere(await total.inputValue() === '200,00', 'new total shown');

  etapa = 'quick menu';
  await context.addCookies([{ name: 'MenuRapido', value: '1', url: base }]);
  await submete(page, 'input[type=submit][value="Menu principal"]');
  confere((await page.title()).includes('Menu principal'), 'main menu again');
  if (process.env.DEBUG) console.log(await page.content());
  await page.hover('#menuBar >> text=Cadastros');
  confere(await page.isVisible('#menu1'), 'Cadastros panel opens');
  await page.hover('#menu1 >> text=Clientes');
  confere(await page.isVisible('#menu1_1_m'), 'Clientes sub-panel opens');
  confere((await confereImagens(page)).includes('/imagens/LogoMenuRapidoCfg.jpg'), 'quick menu picture shown');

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
console.log('ok: login, grid sub-menu, purchase order, sale cart, quick menu, logout');
