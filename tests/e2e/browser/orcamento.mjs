// The quote road: a quote made for customer 000002, finished, printed, e-mailed through the demo's SMTP server and
// converted into a sale that is paid; then a pending sale saved back as a quote.
import { Roteiro } from './comum.mjs';

const r = new Roteiro('quote road');

// Searches a product on the quote editor and adds the quantity of its first line.
async function incluiProduto(page, texto, quantidade) {
  await page.fill('form[name=PESQPRODUTO] input[name=Produto]', texto);
  await r.botao('Pesquisar');
  await r.digita('form#PRODUTO1 input[name=Quantidade]', quantidade);
  await r.submete('form#PRODUTO1 input[type=image]');
}

// A sale for customer 000002 from the sales menu, its data confirmed.
async function iniciaVenda(page) {
  await r.botao('Vendas');
  await r.botao('Iniciar venda');
  await page.fill('input[name=CODIGOCLIENTE]', '000002');
  await r.botao('Continuar');
  r.confere((await page.title()).includes('Confirmar dados do cliente 000002'), 'customer confirmation');
  await r.botao('Continuar');
  r.confere((await page.title()).includes('Lançar pedido de cliente'), 'start page');
}

await r.executa(async (page) => {
  await r.entra('admin', '123456');

  r.etapa = 'quote made';
  await r.botao('Vendas');
  await r.botao('Novo orçamento');
  await page.fill('input[name=CODIGOCLIENTE]', '000002');
  await r.botao('Continuar');
  r.confere((await page.title()).includes('Confirmar dados do cliente 000002'), 'customer confirmation');
  await r.botao('Continuar');
  await incluiProduto(page, 'martelo', '2');
  await incluiProduto(page, 'lampada', '4');
  await r.botao('Mostrar orçamento');
  await r.contem('Martelo unha 27 mm', 'quote lines');
  await r.contem('Lâmpada LED bulbo 9 W', 'quote lines');

  r.etapa = 'quote finished';
  await r.botao('Finalizar orçamento');
  await r.botao('Finalizar orçamento');
  const numero = (await page.innerText('body')).match(/Orçamento finalizado\.\s*Nº do orçamento: (\d+)/);
  r.confere(numero, 'quote finished with its number');
  const orcamento = numero[1];

  r.etapa = 'quote printed';
  const [impressao] = await Promise.all([page.context().waitForEvent('page'),
                                         page.click('input[type=submit][value=Imprimir]')]);
  await impressao.waitForLoadState();
  const impresso = await impressao.content();
  r.confere(impresso.includes('Martelo unha 27 mm') && impresso.includes('R$ 121,40'), 'printed quote');
  await r.confereImagens(impressao);
  await impressao.close();

  r.etapa = 'quote e-mailed';
  await r.botao('Enviar por email');
  r.confere(await page.inputValue('input[name=DESTINATARIO]') === 'anapaula.oliveira@gmail.com', "customer's address");
  await r.botao('Enviar orçamento');
  await r.contem('O orçamento foi enviado para o e-mail anapaula.oliveira@gmail.com', 'sent');
  const mensagem = r.mensagens().at(-1);
  r.confere(mensagem && mensagem.envelope.includes('anapaula.oliveira@gmail.com') &&
            mensagem.cabecalhos.includes(`Subject: Orçamento ${orcamento}`),
            `the demo's SMTP server keeps the quote's message (${JSON.stringify(mensagem)})`);

  r.etapa = 'quote converted into a sale';
  await r.botao('Menu principal');
  await r.botao('Vendas');
  await r.botao('Orçamentos');
  await r.imagemDoForm('CONTROLE', orcamento);
  await r.contem('O orçamento foi transformado em venda e apagado.', 'converted');
  await r.botao('Concluir venda');
  r.confere((await page.title()).includes('Produtos vendidos'), 'the cart of the sale');
  await r.contem('Nº de itens vendidos: 2', "the quote's lines in the cart");
  await r.botao('Finalizar venda');
  await page.selectOption('select[name=PAGAMENTO]', '2');
  await r.botao('Continuar');
  await r.digita('input[name=FRETE]', '0,00');
  await r.contem('R$ 121,40', "the quote's total");
  await r.finaliza();

  r.etapa = 'pending sale saved as a quote';
  await r.botao('Menu principal');
  await iniciaVenda(page);
  await r.botao('Selecionar produtos');
  await page.fill('form[name=PESQPRODUTO] input[name=Produto]', 'garrafa');
  await r.submete('form[name=PESQPRODUTO] input[type=submit]');
  await r.digita('form#PRODUTO1 input[name=Quantidade]', '3');
  await r.submete('form#PRODUTO1 input[type=image]');
  await r.botao('Menu principal');
  await iniciaVenda(page);
  await r.contem('Existe uma venda efetuada para este cliente não finalizada.', 'pending sale');
  await r.botao('Converter em orçamento');
  await r.contem('A venda não finalizada foi gravada como orçamento e apagada.', 'saved as a quote');
  await r.botao('Menu principal');
  await r.botao('Vendas');
  await r.botao('Orçamentos');
  await r.contem('Ana Paula de Oliveira', 'the new quote listed');
  await r.submete('form[name=VERORCA] input[type=image]');
  await r.contem('Garrafa térmica 1 L', "the pending sale's line in the quote");
});
