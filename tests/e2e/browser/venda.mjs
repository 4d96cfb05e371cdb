// The sale road: from the customer card a cart is built (products searched and added, a line deleted, a line
// edited, a new total) and paid in cash; the sale's receipt, the order's page, its printed receipt and its changes
// (invoice number, order data); the customer's birth date typed key by key with the day and month of one digit.
import { Roteiro } from './comum.mjs';

const r = new Roteiro('sale road');

await r.executa(async (page) => {
  await r.entra('admin', '123456');

  r.etapa = 'cart';
  await r.carrinho('2', [['martelo', '2'], ['lampada', '3'], ['garrafa', '1']]);
  await r.botao('Produtos vendidos');
  r.confere((await page.title()).includes('Produtos vendidos'), 'cart page');
  await r.digita('form#LINHA3 input[name=Quantidade]', '0');
  await r.submete('input[type=image][form=LINHA3]');
  r.confere(r.alertas.includes('O item foi apagado da venda.'), 'line deleted');
  await r.contem('Nº de itens vendidos: 2', 'two products left');
  await r.digita('form#LINHA1 input[name=Quantidade]', '5');
  await r.digita('input[name=Valor][form=LINHA1]', '33,00');
  await r.submete('input[type=image][form=LINHA1]');
  r.confere(r.alertas.includes('As alterações foram gravadas.'), 'line edited');
  r.confere(await page.locator('form#LINHA1 input[name=Quantidade]').inputValue() === '5', 'edited quantity shown');
  r.confere((await r.confereImagens()).includes('/imagens/desconto.gif'), 'discount picture shown');
  await r.digita('input[name=TOTALATUALIZADO]', '200,00');  // typing enables the button
  await r.botao('Atualizar total');
  r.confere(r.alertas.some((a) => a.startsWith('O valor total foi atualizado (desconto de')), 'new total applied');

  r.etapa = 'paid in cash';
  await r.pagamento();
  await r.contem('R$ 200,00', 'cash entry of the new total');
  const pedido = await r.finaliza();

  r.etapa = 'sale receipt';
  await r.botao('Comprovante');
  await r.contem('Martelo unha 27 mm', 'receipt lines');
  await page.goBack();

  r.etapa = 'order page';
  await r.paginaPedido(pedido);
  await r.contem('Martelo unha 27 mm', 'order lines');
  await r.contem('Forma de pagamento: Dinheiro', 'payment method');

  r.etapa = 'order receipt';
  const [recibo] = await Promise.all([
    page.context().waitForEvent('page'),
    page.click('form[name=COMPROVANTE] input[type=submit][value=Imprimir]'),
  ]);
  await recibo.waitForLoadState();
  const textoRecibo = await recibo.content();
  r.confere(textoRecibo.includes('Martelo unha 27 mm') && textoRecibo.includes('R$ 200,00'),
            'receipt of the order in its own window');
  await r.confereImagens(recibo);
  await recibo.close();

  r.etapa = 'order invoice number';
  await r.botao('Incluir nº da nota');
  await r.digita('input[name=NOTA]', '4711');
  await page.fill('input[name=SERIE]', '1');
  await r.botao('Gravar');
  r.confere(r.alertas.includes(`Alterações gravadas no pedido ${pedido}`), 'invoice number saved');
  r.confere((await page.title()).endsWith(`Pedido ${pedido}`), 'back on the order page');
  await r.contem('4711', 'invoice number shown');
  r.confere(await page.isVisible('input[type=submit][value="Alterar nº da nota"]'), 'invoice number can be changed');

  r.etapa = 'order data';
  await r.botao('Alterar dados');
  await r.digita('input[name=VALORFRETE]', '15,00');
  await page.fill('textarea[name=OBS]', 'Entregar pela manhã');
  await r.botao('Gravar');
  await r.contem('Entregar pela manhã', 'notes shown');
  await r.contem('R$ 15,00', 'freight shown');

  r.etapa = "customer's data from the order";
  await r.botao('Dados do cliente');
  await r.contem('Roberto Alves Nogueira', 'customer page');

  r.etapa = "customer's birth date";
  await r.botao('Alterar dados');
  await r.digita('input[name=nascimento]', '1/10/85', page, '01/10/85');
  await r.botao('Gravar');
  await r.contem('Os dados foram gravados.', 'customer saved');
  const nascimento = r.consulta("select Nascimento from TABCLI where Codigo='000008'");
  r.confere(nascimento === '1985-10-01', `birth date stored as ${nascimento}`);
});
