// What every browser road shares: headless Chromium on the demo, the watch over each page (script errors, console
// errors, failed or refused requests, pages answered by the login form or the failure page, pictures that do not
// load), the steps' names in the failures, the login, the clicks that submit a form and the steps of a sale.
//   node ROAD.mjs BASE WORKDIR     BASE is the program's address, WORKDIR the demo's folder (its mail in mail/)
// With DEBUG set, each click, POST and page title is printed, and the page on a failure.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

export const base = process.argv[2];
export const pastaDemo = process.argv[3];
// The shop's LAN name of the demo's address, in the browser only.
export const kLojaLan = 'loja.lan';

// The login form, or the page a request with no valid session gets.
const kLogin = /ACTION="[^"]*\/LogaUsuario"|Erro de autentica/i;
// The page of an action that failed.
const kFalha = 'Ocorreu um erro na execução do programa.';

// Posts the fields ([name, value] pairs) to `acao` as a form of the page would (a forged form); the page it
// answers follows.
export function enviaFormulario(page, acao, campos) {
  return page.evaluate(([a, c]) => {
    const f = document.createElement('form');
    f.method = 'POST';
    f.action = a;
    for (const [nome, valor] of c) {
      const e = document.createElement('input');
      e.type = 'hidden';
      e.name = nome;
      e.value = valor;
      f.appendChild(e);
    }
    document.body.appendChild(f);
    HTMLFormElement.prototype.submit.call(f);  // whatever a field's name
  }, [acao, campos]);
}

export class Roteiro {
  constructor(nome) {
    this.nome = nome;
    this.etapa = 'start';
    this.erros = [];
    this.alertas = [];
    this.loginEsperado = false;
    this.voltaSemCache = false;  // Back to a posted page the browser did not keep: the browser does not post it again
    this.ausentes = new Set();  // addresses the road expects to answer 404
  }

  // A failed check ends the road; with SEGUE set it is noted and the road goes on, to list every check that fails.
  confere(condicao, mensagem) {
    if (condicao) return;
    if (!process.env.SEGUE) throw new Error(`${this.etapa}: ${mensagem}`);
    this.erros.push(`${this.etapa}: ${mensagem}`);
  }

  // Watches a page of the road: every error it shows is kept with the step it happened in.
  vigia(page) {
    const erro = (texto) => this.erros.push(`${this.etapa}: ${texto}`);
    page.on('pageerror', (e) => erro(e.message));
    page.on('console', (m) => {
      // Plain HTTP on the LAN: the browser ignores the logout's Clear-Site-Data, and says so.
      if (m.type() !== 'error' || /^Clear-Site-Data header .* insecure origins/.test(m.text())) return;
      if (/^Failed to load resource: .* 404/.test(m.text()) && this.ausentes.has(m.location().url)) return;
      erro(`console: ${m.text()}`);
    });
    page.on('requestfailed', (r) => {
      // The browser's own PDF viewer does not run headless, and may abort an embedded PDF's load (the road
      // fetches and checks the PDF itself).
      if (r.url().startsWith('chrome-extension:')) return;
      if (this.voltaSemCache && (r.failure() || {}).errorText === 'net::ERR_CACHE_MISS') return;
      if (/\.pdf$/.test(new URL(r.url()).pathname) && (r.failure() || {}).errorText === 'net::ERR_ABORTED') return;
      erro(`${r.url()} failed`);
    });
    page.on('response', async (r) => {
      if (r.status() >= 400 && !(r.status() === 404 && this.ausentes.has(r.url())))
        erro(`${r.url()} answered ${r.status()}`);
      if (r.request().resourceType() !== 'document' || !(r.headers()['content-type'] || '').includes('text/html'))
        return;
      const esperado = this.loginEsperado;
      const texto = await r.text().catch(() => '');
      // (A page in another tab whose session ended goes to the login page by itself.)
      if (!esperado && page === this.page && kLogin.test(texto)) erro(`${r.url()} answered by the login page`);
      const falha = texto.indexOf(kFalha);
      if (falha >= 0) erro(`${r.url()} failed: ${texto.slice(falha, falha + 300).replace(/<[^>]*>/g, ' ')}`);
    });
    if (process.env.DEBUG)
      page.on('request', (q) => { if (q.method() === 'POST') console.error(`  POST ${q.url()} ${q.postData()}`); });
    page.on('dialog', (d) => { this.alertas.push(d.message()); d.accept(); });
  }

  // The browser as a shop's users have it: its back/forward cache on (Playwright starts Chromium with
  // --disable-back-forward-cache unless told otherwise), and the demo also reachable as http://loja.lan, a LAN
  // address that is not a secure context.
  async abre() {
    this.browser = await chromium.launch({
      executablePath: '/usr/bin/chromium',
      ignoreDefaultArgs: ['--disable-back-forward-cache'],
      args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
             '--disable-component-update', '--disable-sync', `--host-resolver-rules=MAP ${kLojaLan} 127.0.0.1`],
    });
    return this.novoContexto(base);
  }

  // A browser profile of its own (storage, cache, history) browsing the program at `endereco`.
  async novoContexto(endereco) {
    this.base = endereco;
    this.context = await this.browser.newContext();
    this.context.setDefaultTimeout(20000);  // a page of a loaded machine; the card payment waits up to 7 s
    this.context.on('page', (p) => this.vigia(p));
    this.page = await this.context.newPage();
    return this.page;
  }

  // Runs the road; prints its failures (and exits 1) or its name.
  async executa(corpo) {
    try {
      await corpo(await this.abre());
    } catch (erro) {
      const mensagem = erro.message.startsWith(`${this.etapa}: `) ? erro.message : `${this.etapa}: ${erro.message}`;
      this.erros.push(mensagem + (this.alertas.length ? ` (alerts: ${this.alertas.join(' / ')})` : ''));
      if (process.env.DEBUG && this.page) console.error(await this.page.content().catch(() => ''));
    } finally {
      await this.browser?.close();
    }
    if (this.erros.length) {
      console.error(`${this.nome}:\n${this.erros.join('\n')}`);
      process.exit(1);
    }
    console.log(`ok: ${this.nome}`);
  }

  // Every picture of the page (images and image buttons) loads and decodes; returns their paths.
  async confereImagens(page = this.page) {
    const imagens = await page.evaluate(() => Promise.all(
      [...document.querySelectorAll('img, input[type=image]')].map((e) => new Promise((pronto) => {
        const imagem = new Image();
        imagem.onload = () => pronto({ src: e.src, ok: imagem.naturalWidth > 0 });
        imagem.onerror = () => pronto({ src: e.src, ok: false });
        imagem.src = e.src;
      }))));
    for (const imagem of imagens) this.confere(imagem.ok, `picture ${imagem.src} does not load`);
    return imagens.map((imagem) => new URL(imagem.src).pathname);
  }

  // Clicks what submits a form and waits for the next page, whose pictures must load.
  async submete(seletor, page = this.page) {
    if (process.env.DEBUG) console.error(`${(performance.now() / 1000).toFixed(1)} ${this.etapa}: ${seletor}`);
    await Promise.all([page.waitForNavigation(), page.click(seletor)]);
    if (process.env.DEBUG) console.error(`  -> ${await page.title()}`);
    await this.confereImagens(page);
  }

  // Clicks the picture button of the form that carries the hidden field campo=valor (a row's form may hold its
  // button only through the parser's form pointer, when the form opens inside a table).
  async imagemDoForm(campo, valor, page = this.page) {
    const indice = await page.evaluate(([c, v]) => [...document.querySelectorAll('input[type=image]')]
      .findIndex((e) => e.form && e.form.elements[c] && e.form.elements[c].value === v), [campo, valor]);
    this.confere(indice >= 0, `a picture button for ${campo}=${valor}`);
    await this.submete(`input[type=image] >> nth=${indice}`, page);
  }

  // Clicks a submit button by its text.
  async botao(valor, page = this.page) {
    await this.submete(`input[type=submit][value="${valor}"]`, page);
  }

  // The page shows the text (tags aside).
  async contem(trecho, mensagem, page = this.page) {
    const texto = (await page.innerText('body')).replace(/\s+/g, ' ');
    this.confere(texto.includes(trecho), `${mensagem}: "${trecho}" not on the page ${page.url()}` +
      (process.env.DEBUG ? `\n${texto}` : ''));
  }


  // Logs in from the login page and lands on the main menu.
  async entra(usuario, senha, page = this.page) {
    this.etapa = `login as ${usuario}`;
    this.loginEsperado = true;
    await page.goto(this.base);
    this.loginEsperado = false;
    this.confere((await page.title()).includes('TARVEX'), 'login page title');
    await page.fill('input[name=NOME]', usuario);
    await page.fill('input[name=SAZUN]', senha);
    await this.botao('Entrar', page);
    this.confere((await page.title()).includes('Menu principal'), 'main menu after login');
  }

  // Types into a field key by key, through the page's key filters and masks; the field then shows `mostrado`.
  async digita(seletor, texto, page = this.page, mostrado = texto) {
    const campo = page.locator(seletor);
    await campo.fill('');
    await campo.pressSequentially(texto);
    const valor = await campo.inputValue();
    this.confere(valor === mostrado, `${seletor} shows "${valor}" after "${texto}" was typed`);
  }

  // To the card of the demo customer 000008 (Roberto Alves Nogueira), from any page with the main menu's button.
  async fichaCliente() {
    const page = this.page;
    if (!(await page.title()).includes('Menu principal')) await this.botao('Menu principal');
    await this.botao('Cadastro de clientes');
    await this.botao('Pesquisar cliente');
    await page.fill('input[name=CODIGOCLIENTE]', '000008');
    await this.botao('Continuar');
    await this.contem('Roberto Alves Nogueira', 'customer card');
  }

  // Starts a sale from the customer card with the payment method chosen and adds each [search text, quantity].
  async carrinho(pagamento, produtos) {
    const page = this.page;
    await this.fichaCliente();
    await this.botao('Iniciar venda');
    this.confere((await page.title()).includes('Lançar pedido de cliente'), 'start page');
    await page.selectOption('select[name=PAGAMENTO]', pagamento);
    await this.botao('Selecionar produtos');
    for (const [texto, quantidade] of produtos) {
      await page.fill('form[name=PESQPRODUTO] input[name=Produto]', texto);
      await this.submete('form[name=PESQPRODUTO] input[type=submit]');
      await this.digita('form#PRODUTO1 input[name=Quantidade]', quantidade);
      await this.submete('form#PRODUTO1 input[type=image]');
    }
    await this.contem(`Nº de itens vendidos: ${produtos.length}`, 'products in the cart');
  }

  // From the cart's page to the payment form, the freight typed.
  async pagamento() {
    await this.botao('Finalizar venda');
    this.confere((await this.page.title()).includes('Finalizando a venda'), 'payment page');
    await this.digita('input[name=FRETE]', '0,00');
  }

  // A cart made by `carrinho`, taken from its page to the payment form.
  async carrinhoAtePagamento(pagamento, produtos) {
    await this.carrinho(pagamento, produtos);
    await this.botao('Produtos vendidos');
    await this.pagamento();
  }

  // Submits the payment form; returns the order's number.
  async finaliza() {
    await this.botao('Finalizar');
    this.confere((await this.page.title()).includes('Venda finalizada'), 'sale finished');
    const numero = (await this.page.content()).match(/Nº do pedido: (\d+)/);
    this.confere(numero, 'order number shown');
    return numero[1];
  }

  // The order's page, searched by its number from the sales menu.
  async paginaPedido(numero) {
    const page = this.page;
    if (!(await page.title()).includes('Menu principal')) await this.botao('Menu principal');
    await this.botao('Vendas');
    await this.botao('Pesquisar');
    await this.digita('input[name=CONTROLEVENDA]', numero);
    await this.botao('Consultar');
    this.confere((await page.title()).endsWith(`Pedido ${numero}`), 'order page');
  }

  // The first column of the first row a statement gives on the demo's database, as text.
  consulta(sql) {
    return execFileSync('sqlite3', [path.join(pastaDemo, 'root', 'tarvex', 'tarvex.db'), sql], { encoding: 'utf8' })
      .trim();
  }

  // The messages the demo's SMTP server kept, oldest first: each one's envelope and headers.
  mensagens() {
    const pasta = path.join(pastaDemo, 'mail');
    if (!fs.existsSync(pasta)) return [];
    return fs.readdirSync(pasta).sort().map((m) => {
      const le = (arquivo) => {
        const nome = path.join(pasta, m, arquivo);
        return fs.existsSync(nome) ? fs.readFileSync(nome, 'utf8') : '';
      };
      const anexos = path.join(pasta, m, 'anexos');
      return { envelope: le('envelope.txt'), cabecalhos: le('cabecalhos.txt'),
               anexos: fs.existsSync(anexos) ? fs.readdirSync(anexos).sort() : [] };
    });
  }
}
