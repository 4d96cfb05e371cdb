// The lists road: the public order status (the page the sale's e-mail links to), the sales listing and an order
// opened from it, the unfinished sales, and the card-payment pages: a card sale through the stand-in card program
// cancelled from its order page, the card sales listed, and the cancel of a payment by its "OrderID".
import { Roteiro, base } from './comum.mjs';

const r = new Roteiro('lists road');

await r.executa(async (page) => {
  r.etapa = 'public order status';
  r.loginEsperado = true;
  await page.goto(base);
  r.loginEsperado = false;
  await page.goto(`${base}/StatusPedido`);
  await r.digita('input[name=Pedido]', '1');
  await r.botao('Consultar');
  r.confere((await page.title()).endsWith('Pedido 1'), 'status of order 1');
  await r.contem('Pedido incluído no sistema em', 'order dates');
  await page.goBack({ waitUntil: 'commit' });  // restored from the page cache: no load event, its button back
  await r.digita('input[name=Pedido]', '99999');
  await r.botao('Consultar');
  await r.contem('Pedido não localizado.', 'unknown order');

  await r.entra('admin', '123456');

  r.etapa = 'card sale';
  await r.carrinhoAtePagamento('3', [['lampada', '2']]);
  await r.digita('input[name=NumCartao]', '4012888888881881');
  await page.fill('input[name=Validade]', '11/2031');
  await r.digita('input[name=CodSeg]', '321');
  await page.fill('input[name=NomeImp]', 'ROBERTO A NOGUEIRA');
  const pedido = await r.finaliza();

  r.etapa = 'card payment cancelled from the order page';
  await r.paginaPedido(pedido);
  await r.botao('Cancelar pag. cartão');
  await r.contem(`Confirma o cancelamento do pagamento no cartão de crédito referente ao pedido ${pedido} ?`, 'asked');
  await r.botao('Cancelar pagamento');
  await r.contem('cancelado', 'cancel answered');
  await r.paginaPedido(pedido);
  r.confere(!(await page.isVisible('input[type=submit][value="Cancelar pag. cartão"]')), 'nothing left to cancel');

  r.etapa = 'sales listing';
  await r.botao('Menu principal');
  await r.botao('Vendas');
  await r.botao('Listagem de vendas');
  await page.click('button:text("Hoje")');
  await r.botao('Continuar');
  await r.contem('Roberto Alves Nogueira', 'the sales of the day');
  await r.imagemDoForm('CONTROLEVENDA', pedido);
  r.confere((await page.title()).endsWith(`Pedido ${pedido}`), 'order opened from the listing');

  r.etapa = 'unfinished sales';
  await r.botao('Menu principal');
  await r.botao('Vendas');
  await r.botao('Vendas não finalizadas');
  await r.contem('Escola Pequeno Príncipe Ltda', "the demo's open carts");

  r.etapa = 'card payment cancel by its OrderID';
  await r.botao('Menu principal');
  await r.botao('Vendas');
  await r.botao('Listagem de vendas');
  await r.botao('Cancelar pagamento');
  await r.digita('input[name=ORDERID]', '987654');
  await r.botao('Cancelar pagamento');
  await r.contem('Este "OrderID" não consta no sistema.', 'unknown transaction');
  await page.goBack();
  await page.goBack();  // the listing, whose buttons were not disabled by the way out

  r.etapa = 'card sales';
  await r.botao('Vendas com cartão');
  await page.click('button:text("Hoje")');
  await r.botao('Continuar');
  await r.contem('**** 1881', 'the card sale listed, its number masked');
});
