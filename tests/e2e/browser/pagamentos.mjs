// The same kind of cart paid a prazo in 3 instalments, by cheque, by bank collection and by card through the
// stand-in card program, whose first card is declined (the way back brings the form without the card's data);
// the cheque's order deleted from its page.
import { Roteiro } from './comum.mjs';

const r = new Roteiro('payments road');
const produtos = [['martelo', '1'], ['lampada', '2']];

const hoje = new Date();
const dataHoje = `${String(hoje.getDate()).padStart(2, '0')}/${String(hoje.getMonth() + 1).padStart(2, '0')}/` +
                 `${hoje.getFullYear()}`;

// The instalments detailed by the page's button: as many value and date fields as asked.
async function parcelas(page, numero) {
  await r.digita('input[name=NUMPARCELAS]', String(numero));
  await page.click('input[name=BTPARC]');
  r.confere(await page.locator('input[name^=VALPARCELA]').count() === numero, `${numero} instalments detailed`);
}

await r.executa(async (page) => {
  await r.entra('admin', '123456');

  r.etapa = 'a prazo in 3 instalments';
  await r.carrinhoAtePagamento('6', produtos);
  await parcelas(page, 3);
  const aPrazo = await r.finaliza();
  await r.paginaPedido(aPrazo);
  await r.contem('Forma de pagamento: A prazo', 'payment method');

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

  r.etapa = 'bank collection';
  await r.carrinhoAtePagamento('7', produtos);
  await parcelas(page, 2);
  const cobranca = await r.finaliza();
  await r.paginaPedido(cobranca);
  await r.contem('Forma de pagamento: Cobrança Bancária', 'payment method');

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
});
