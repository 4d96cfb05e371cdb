// The same kind of cart paid a prazo and by bank collection (whose bank charges a fee per slip), 228,30 in 7
// detailed instalments and 100,00 in 3 plain ones, each order's receivables adding up to its total and fees to the
// cent; paid by cheque, by card through the stand-in card program, whose first card is declined (the way back
// brings the form without the card's data), and by PIX, whose entry is in the box listing;
// the cheque's order deleted from its page.
import { Roteiro } from './comum.mjs';

const r = new Roteiro('payments road');
const produtos = [['martelo', '1'], ['lampada', '2']];

const hoje = new Date();
const dataHoje = `${String(hoje.getDate()).padStart(2, '0')}/${String(hoje.getMonth() + 1).padStart(2, '0')}/` +
                 `${hoje.getFullYear()}`;

// The instalments detailed by the page's button: as many value and date fields as asked; their values.
async function parcelas(page, numero) {
  await r.digita('input[name=NUMPARCELAS]', String(numero));
  await page.click('input[name=BTPARC]');
  const valores = await page.locator('input[name^=VALPARCELA]').evaluateAll((l) => l.map((e) => e.value));
  r.confere(valores.length === numero, `${numero} instalments detailed`);
  return valores;
}

// The instalments left plain: the count set without the change that details them, so that the recording splits
// the total itself.
async function parcelasSimples(page, numero) {
  await page.evaluate((n) => {
    const campo = document.GVENDA.NUMPARCELAS;
    campo.value = String(n);
    campo.dispatchEvent(new Event('input'));
  }, numero);
  r.confere(await page.locator('input[name^=VALPARCELA]').count() === 0, 'no instalment detailed');
}

// A cart of the two products with the total typed on the cart page, taken to the payment form.
async function pagamentoDe(pagamento, total) {
  await r.carrinho(pagamento, produtos);
  await r.botao('Produtos vendidos');
  await r.digita('input[name=TOTALATUALIZADO]', total);
  await r.botao('Atualizar total');
  r.confere(await r.page.locator('input[name=TOTALATUALIZADO]').inputValue() === total, `cart total of ${total}`);
  await r.pagamento();
}

// Cents of an amount as the pages show it ("R$ 1.234,56").
const centavos = (texto) => Math.round(Number(texto.replace(/[R$\s.]/g, '').replace(',', '.')) * 100);

// The order page's instalments (value and bank fee of each, in cents) and the order's total: the instalments add
// up to the total and the fees, exactly.
async function confereRecebiveis(numero, esperados) {
  await r.paginaPedido(numero);
  const { valores, tarifas, total } = await r.page.evaluate(() => {
    const texto = (c) => c.innerText.trim();
    const tabelas = [...document.querySelectorAll('table')];
    const parcelas = tabelas.find((t) => t.rows.length > 1 &&
                                         [...t.rows[0].cells].some((c) => texto(c) === 'Nº do documento'));
    const titulos = [...parcelas.rows[0].cells].map(texto);
    const linhas = [...parcelas.rows].slice(1);
    const coluna = (titulo) => linhas.map((l) => (titulos.includes(titulo) ? texto(l.cells[titulos.indexOf(titulo)])
                                                                            : '0'));
    const linhaTotal = [...document.querySelectorAll('tr')]
      .find((l) => l.cells.length > 1 && texto(l.cells[0]) === 'Total');
    return { valores: coluna('Valor'), tarifas: coluna('Tarifa bancária'),
             total: texto(linhaTotal.cells[linhaTotal.cells.length - 1]) };
  });
  r.confere(valores.join(' ') === esperados, `instalments ${valores.join(' ')}, not ${esperados}`);
  const soma = (lista) => lista.reduce((s, v) => s + centavos(v), 0);
  r.confere(soma(valores) === centavos(total) + soma(tarifas),
            `instalments of ${soma(valores)} cents for a total of ${total} and fees of ${soma(tarifas)} cents`);
}

await r.executa(async (page) => {
  await r.entra('admin', '123456');

  r.etapa = 'a prazo, 228,30 in 7 detailed instalments';
  await pagamentoDe('6', '228,30');
  const detalhadas = await parcelas(page, 7);
  r.confere(detalhadas.join(' ') === '32,61 32,61 32,61 32,61 32,61 32,61 32,64',
            `instalments filled: ${detalhadas.join(' ')}`);
  r.confere(!(await page.isVisible('#TARIFA')), 'no bank fee a prazo');
  const aPrazo = await r.finaliza();
  await confereRecebiveis(aPrazo, 'R$ 32,61 R$ 32,61 R$ 32,61 R$ 32,61 R$ 32,61 R$ 32,61 R$ 32,64');
  await r.contem('Forma de pagamento: A prazo', 'payment method');

  r.etapa = 'a prazo, 100,00 in 3 plain instalments';
  await pagamentoDe('6', '100,00');
  await parcelasSimples(page, 3);
  await confereRecebiveis(await r.finaliza(), 'R$ 33,33 R$ 33,33 R$ 33,34');

  r.etapa = 'cheque';
  await r.carrinhoAtePagamento('5', produtos);
  const total = await page.evaluate(() => document.GVENDA.getAttribute('onsubmit').match(/,([\d.]+)\)/)[1]);
  await r.digita('input[name=VALORCHEQUE1]', total.replace('.', ','));
  await r.digita('input[name=DEPOSITAR1]', dataHoje);
  await page.fill('input[name=NCHEQUE1]', '000123');
  await r.digita('input[name=BANCO1]', '001');
  await r.digita('input[name=AGENCIA1]', '1234');
  await page.fill('input[name=EMITENTE1]', 'Roberto Alves Nogueira');
  const cheque = await r.finaliza();
  await r.paginaPedido(cheque);
  await r.contem('Forma de pagamento: Cheque', 'payment method');

  r.etapa = 'order deleted';
  await r.submete('form[name=APAGARVENDA] input[type=submit]');
  r.confere(r.alertas.some((a) => a.startsWith('Deseja realmente apagar esta venda?')), 'deletion asked');
  await r.contem('O registro foi apagado.', 'deletion done');
  await r.botao('Menu principal');
  await r.botao('Vendas');
  await r.botao('Pesquisar');
  await r.digita('input[name=CONTROLEVENDA]', cheque);
  await r.botao('Consultar');
  await r.contem('Registro não localizado no banco de dados.', 'the deleted order is gone');
  await page.goBack();

  r.etapa = 'bank collection, 228,30 in 7 detailed instalments and the fee of the first bank';
  await pagamentoDe('7', '228,30');
  await parcelas(page, 7);
  r.confere(await page.innerText('#TARIFA') === 'R$ 2,50', 'fee per slip shown');
  r.confere(await page.innerText('#TOTALTARIFAS') === 'R$ 245,80', 'total with the fees shown');
  const cobranca = await r.finaliza();
  await confereRecebiveis(cobranca, 'R$ 35,11 R$ 35,11 R$ 35,11 R$ 35,11 R$ 35,11 R$ 35,11 R$ 35,14');
  await r.contem('Forma de pagamento: Cobrança Bancária', 'payment method');

  r.etapa = 'bank collection, 100,00 in 3 plain instalments and the fee of the second bank';
  await pagamentoDe('7', '100,00');
  await page.selectOption('select[name=LKBANCO]', '2');
  await parcelasSimples(page, 3);
  r.confere(await page.innerText('#TARIFA') === 'R$ 3,50', 'fee per slip of the bank chosen');
  r.confere(await page.innerText('#TOTALTARIFAS') === 'R$ 110,50', 'total with the fees of the bank chosen');
  await confereRecebiveis(await r.finaliza(), 'R$ 36,83 R$ 36,83 R$ 36,84');

  r.etapa = 'card declined';
  await r.carrinhoAtePagamento('3', produtos);
  const dadosCartao = async (titular) => {
    await r.digita('input[name=NumCartao]', '4111111111111111');
    await page.fill('input[name=Validade]', '12/2030');
    await r.digita('input[name=CodSeg]', '123');
    await page.fill('input[name=NomeImp]', titular);
  };
  await dadosCartao('ROBERTO RECUSADO');
  await r.botao('Finalizar');
  await r.contem('Pagamento no cartão de crédito não foi autorizado (Transação não autorizada).', "the card's reason");
  await Promise.all([page.waitForNavigation(), page.click('a:text("Voltar")')]);
  const campos = await page.evaluate(() => ['NumCartao', 'Validade', 'CodSeg', 'NomeImp', 'FRETE']
    .map((nome) => document.GVENDA.elements[nome].value));
  r.confere(JSON.stringify(campos) === JSON.stringify(['', '', '', 'ROBERTO RECUSADO', '0,00']),
            `the way back empties the card's number, validity and code only: ${campos}`);

  r.etapa = 'card';
  await dadosCartao('ROBERTO A NOGUEIRA');
  const cartao = await r.finaliza();
  await r.paginaPedido(cartao);
  await r.contem('Forma de pagamento: Cartão de crédito', 'payment method');
  r.confere(await page.isVisible('input[type=submit][value="Cancelar pag. cartão"]'), 'card payment can be cancelled');

  r.etapa = 'PIX';
  await r.carrinhoAtePagamento('1', produtos);
  await r.contem('Lançamento no controle de caixa', 'cash entry announced');
  const valorPix = await page.evaluate(() => [...document.querySelectorAll('td')]
    .find((c) => c.innerText.trim() === 'Valor:').nextElementSibling.innerText.trim());
  const pix = await r.finaliza();

  r.etapa = 'PIX entry in the box listing';
  await r.botao('Menu principal');
  await r.botao('Financeiro');
  await r.botao('Controle de caixa');
  await r.botao('Listagem do caixa');
  const linhas = await page.evaluate(() => [...document.querySelectorAll('tr')]
    .map((l) => [...l.cells].map((c) => c.innerText.trim())));
  r.confere(linhas.some((c) => c.includes('Vendas') && c.includes(valorPix) && c.includes(pix)),
            `entry of ${valorPix} for order ${pix} listed`);
});
