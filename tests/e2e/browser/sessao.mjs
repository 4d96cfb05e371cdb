// The administrator's session: the login page's focus, the main menu (button grid and quick menu), a purchase
// order (row effects, the pictures of the row actions) and the logout, after which Back shows nothing of the session.
import { Roteiro, base } from './comum.mjs';

const r = new Roteiro('session road');

await r.executa(async (page) => {
  r.etapa = 'login page';
  r.loginEsperado = true;
  await page.goto(base);
  r.loginEsperado = false;
  r.confere(await page.evaluate(() => document.activeElement && document.activeElement.name) === 'NOME', 'focus on NOME');
  await r.entra('admin', '123456');

  r.etapa = 'grid sub-menu';
  await r.botao('Financeiro');
  r.confere((await page.title()).includes('Financeiro'), 'finance sub-menu');
  r.confere(await page.isVisible('input[value="Contas a receber"]'), 'finance buttons');

  r.etapa = 'purchase order';
  await r.botao('Menu principal');
  await r.botao('Controle de estoque');
  await r.botao('Pedido de compra');
  await r.botao('Continuar');
  await r.submete('input[type=submit][value="Iniciar pedido"], input[type=submit][value="Incluir produtos"]');
  await page.fill('input[name=Produto]', 'a');
  await page.check('input[name=PESQSUB]');
  await r.botao('Pesquisar');
  await r.digita('form#ITEM1 input[name=Quantidade]', '2');  // through the page's key filter
  await r.submete('form#ITEM1 input[type=image]');
  await r.botao('Mostrar pedido');
  const linha = page.locator('tr[onmouseover]').first();
  await linha.hover();
  r.confere(await linha.getAttribute('class') === 'moduleRowOver', 'row lights up under the mouse');
  await linha.locator('td').nth(1).click();
  r.confere(await linha.getAttribute('class') === 'moduleRowSelected', 'row is selected by a click');
  const imagens = await r.confereImagens();
  for (const imagem of ['/imagens/ok.gif', '/imagens/lixo.jpg'])
    r.confere(imagens.includes(imagem), `row action ${imagem} shown`);

  r.etapa = 'customer card';  // a page of the session to go back to after the logout
  await r.fichaCliente();
  const fichaGuardada = await page.content();

  r.etapa = 'quick menu';
  await r.context.addCookies([{ name: 'MenuRapido', value: '1', url: base }]);
  await r.botao('Menu principal');
  r.confere((await page.title()).includes('Menu principal'), 'main menu again');
  await page.hover('#menuBar >> text=Cadastros');
  r.confere(await page.isVisible('#menu1'), 'Cadastros panel opens');
  await page.hover('#menu1 >> text=Clientes');
  r.confere(await page.isVisible('#menu1_1_m'), 'Clientes sub-panel opens');
  r.confere((await r.confereImagens()).includes('/imagens/LogoMenuRapidoCfg.jpg'), 'quick menu picture shown');

  r.etapa = 'logout';
  await page.hover('#menuBar >> text=Utilitários');
  r.loginEsperado = true;
  await Promise.all([page.waitForNavigation(), page.click('text=Trocar usuário')]);
  r.confere(await page.isVisible('input[name=SAZUN]'), 'back on the login page');

  // The logout clears what the browser kept of the session: Back to the main menu and on to the customer's card
  // shows neither, nor anything of the customer.
  r.etapa = 'back after logout';
  r.voltaSemCache = true;
  for (const pagina of ['main menu', 'customer card']) {
    await page.goBack().catch(() => null);
    const texto = await page.innerText('body').catch(() => '');
    r.confere(!texto.includes('Roberto Alves Nogueira') && !texto.includes('Menu principal'),
              `Back shows the ${pagina} of the ended session: ${texto.slice(0, 200)}`);
  }

  // A copy of a session's page that a browser kept anyway (its cache is cleared only on a secure address): shown
  // again after the logout, it hides itself and goes to the login page.
  r.etapa = 'kept copy after logout';
  await page.goto(base);
  await page.setContent(fichaGuardada).catch(() => null);
  await page.waitForSelector('input[name=SAZUN]', { timeout: 10000 }).catch(() => null);
  const texto = await page.innerText('body').catch(() => '');
  r.confere(!texto.includes('Roberto Alves Nogueira') && await page.isVisible('input[name=SAZUN]'),
            `a kept copy of the customer card is shown: ${texto.slice(0, 200)}`);
});
