// The administrator's session: the login page's focus, the main menu (button grid and quick menu), a purchase
// order (row effects, the pictures of the row actions) and the logout, after which Back shows nothing of the session.
// Then a shop's shared computer, on 127.0.0.1 and on the LAN name loja.lan (not a secure context, where the browser
// ignores Clear-Site-Data): one browser holds one session, and nothing of a session that ended shows again, its
// bank slip opened in a tab of its own included.
import { Roteiro, base, enviaFormulario, kLojaLan } from './comum.mjs';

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

  for (const endereco of [base, base.replace('127.0.0.1', kLojaLan)]) await computadorCompartilhado(endereco);
});

// Waits for the login form (where a page of an ended session goes once it hid itself); returns the page's text,
// empty when the login form did not come.
async function naLogin(page) {
  await page.waitForSelector('input[name=SAZUN]', { state: 'visible', timeout: 10000 }).catch(() => null);
  return (await page.isVisible('input[name=SAZUN]')) ? page.innerText('body') : '';
}

// A copy of a page that the browser kept (its cache, a restored tab), shown again.
async function mostraCopia(page, endereco, html) {
  await page.goto(endereco);
  await page.setContent(html).catch(() => null);
}

// The address answers 404 (lighttpd may serve a file it just had open for a moment after it is deleted).
async function ausente(endereco) {
  for (let tentativa = 0; tentativa < 20; ++tentativa) {
    if ((await r.context.request.get(endereco)).status() === 404) return true;
    await new Promise((pronto) => setTimeout(pronto, 250));
  }
  return false;
}

// Requests from the test itself, outside the browser (its storage untouched), at the demo's own address.
async function posta(caminho, campos) {
  return (await r.context.request.post(`${base}${caminho}`, { form: campos })).text();
}

async function computadorCompartilhado(endereco) {
  const onde = new URL(endereco).hostname;
  const page = await r.novoContexto(endereco);
  const token = (p) => p.inputValue('input[name=VALIDADOR] >> nth=0');

  r.etapa = `${onde}: back/forward cache on`;
  r.loginEsperado = true;
  await page.goto(endereco);
  await page.evaluate(() => { window.mantida = true; });
  await page.goto(`${endereco}/Info`);
  await page.goBack({ waitUntil: 'commit' });  // a page restored from the page cache fires no load event
  await page.waitForSelector('input[name=SAZUN]');
  r.confere(await page.evaluate(() => window.mantida === true), 'Back restores the login page from the page cache');
  r.loginEsperado = false;

  // The first user's customer card, printed quote and bank slip.
  r.etapa = `${onde}: first user`;
  await r.entra('admin', '123456');
  await r.fichaCliente();
  const primeiro = await token(page);
  const impresso = await posta('/ImprimirOrcamentoZUN', { VALIDADOR: primeiro, CONTROLEORCAMENTO: '3' });
  r.confere(impresso.includes('Antônio Ferreira Lima'), 'printed quote');
  const boleto = await posta('/Boleto', { VALIDADOR: primeiro, CONTROLECR1: '5' });
  const pdf = (boleto.match(/<embed src="([^"]+)"/) || [])[1] || '';
  const pdfDireto = pdf.replace(`//${onde}:`, '//127.0.0.1:');
  r.confere((await r.context.request.get(pdfDireto)).ok(), `the slip ${pdf} answers its session`);
  // The slip opened in a tab of its own, which then goes on to the login page.
  const abaBoleto = await r.context.newPage();
  r.confere((await abaBoleto.goto(pdf)).ok(), 'the slip opens in a tab of its own');
  r.loginEsperado = true;
  await abaBoleto.goto(endereco);
  r.loginEsperado = false;

  // The next person logs in in another tab without logging the first one out: the first session ends, its tab
  // hides, its token is refused and its slip is gone.
  const aba = await r.context.newPage();
  r.page = aba;
  await r.entra('maria', '222222');
  r.etapa = `${onde}: login in another tab`;
  const segundo = await token(aba), menuSegundo = await aba.content();
  r.loginEsperado = true;
  r.confere((await naLogin(page)).includes('Digite seu nome'), "the first user's tab still shows the card");
  r.confere((await posta('/MenuPrincipal', { VALIDADOR: primeiro })).includes('Erro de autenticação'),
            "the first user's session still valid");
  for (const slip of [pdfDireto, pdfDireto.replace(/\/boletos\/.*/, '/boletos/boleto-000121.pdf')])
    r.confere(await ausente(slip), `the slip ${slip} is still served`);
  // Back in the slip's tab: the browser kept no copy of the slip, and the server has none.
  r.ausentes.add(pdf);
  const deVolta = await abaBoleto.goBack();
  r.confere(deVolta && deVolta.status() === 404,
            `Back shows the slip of the ended session (${deVolta && deVolta.status()} ${abaBoleto.url()})`);
  await abaBoleto.close();

  // The first user's logout, sent from a page of the ended session, ends that session only.
  r.etapa = `${onde}: logout of the ended session`;
  await Promise.all([page.waitForNavigation(),
                     enviaFormulario(page, endereco, [['ORIGEM', 'ENCERRAR'], ['VALIDADOR', primeiro]])]);
  const copia = await r.context.newPage();
  await mostraCopia(copia, endereco, menuSegundo);
  await copia.waitForTimeout(500);  // time for a guard to hide it
  r.confere(await copia.isVisible('input[value="Cadastro de clientes"]'), "another session's logout hid the live menu");
  await copia.close();
  r.confere(!(await posta('/MenuPrincipal', { VALIDADOR: segundo })).includes('Erro de autenticação'),
            "another session's logout ended the live session");
  r.loginEsperado = false;

  // At the counter: the next person logs in in the same tab, and Back goes over the earlier session's pages.
  r.etapa = `${onde}: next person in the same tab`;
  await r.fichaCliente();
  await r.entra('joao', '111111', aba);
  r.etapa = `${onde}: Back after the next person's login`;
  r.loginEsperado = true;
  for (const pagina of ['login page', 'customer card']) {
    await aba.goBack({ waitUntil: 'commit' }).catch(() => null);
    const texto = pagina === 'login page' ? await aba.innerText('body').catch(() => '') : await naLogin(aba);
    r.confere(texto.includes('Digite seu nome'), `Back shows the ${pagina} of the earlier session`);
    // The login page comes back from the page cache as it was left, its button disabled by the login's submit.
    r.confere(await aba.isEnabled('input[type=submit][value="Entrar"]'), `the ${pagina} has no button to log in`);
  }

  // A session refused by the server (ended behind the browser's back): Back from the refusal shows nothing of it.
  await r.entra('joao', '111111', aba);
  r.etapa = `${onde}: refused session`;
  r.loginEsperado = false;
  await r.fichaCliente();
  await posta('/', { ORIGEM: 'ENCERRAR', VALIDADOR: await token(aba) });
  r.loginEsperado = true;
  await r.botao('Menu principal', aba);
  await r.contem('Erro de autenticação', 'refusal', aba);
  // (On 127.0.0.1 the refusal emptied the browser's cache, and Back finds no page.)
  await aba.goBack({ waitUntil: 'commit' }).catch(() => null);
  await naLogin(aba);
  r.confere(!(await aba.innerText('body').catch(() => '')).includes('Roberto Alves Nogueira'),
            'Back after the refusal shows the card');

  // Print pages and the slip kept by the browser (a tab restored after a restart) hide once their session ended.
  r.etapa = `${onde}: kept print pages`;
  for (const [nome, html] of [['printed quote', impresso], ['slip', boleto]]) {
    await mostraCopia(aba, endereco, html);
    r.confere((await naLogin(aba)).includes('Digite seu nome'), `the ${nome} of an ended session shows`);
  }
  r.loginEsperado = false;
  await r.context.close();
}
