// The bank-slip road: the demo's order 1, sold by bank collection, shows its slips; one opens from the order page
// in its own window, whose PDF arrives; the order's slips go by e-mail through the demo's SMTP server. Order 11's
// slips move to another bank, keeping their due dates.
import { Roteiro } from './comum.mjs';

const r = new Roteiro('bank-slip road');

await r.executa(async (page) => {
  await r.entra('admin', '123456');

  r.etapa = 'order page';
  await r.paginaPedido('1');
  r.confere(await page.locator('form[name=IMPBOLETO]').count() === 2, 'the two slips of the order');

  r.etapa = 'slip opened';
  const [janela] = await Promise.all([
    page.context().waitForEvent('page'),
    page.click('form[name=IMPBOLETO]:has(input[name=CONTROLECR1][value="5"]) input[type=image]'),
  ]);
  await janela.waitForLoadState();
  const endereco = await janela.getAttribute('embed[type="application/pdf"]', 'src');
  r.confere(/\/imagens\/boletos\/\d+\/boleto-000121-[0-9a-f]+\.pdf$/.test(endereco || ''), `slip embedded: ${endereco}`);
  const pdf = await page.context().request.get(endereco);
  r.confere(pdf.ok(), `the slip answers ${pdf.status()}`);
  r.confere(pdf.headers()['content-type'] === 'application/pdf', `slip's type ${pdf.headers()['content-type']}`);
  r.confere((await pdf.body()).subarray(0, 5).toString() === '%PDF-', 'a PDF arrives');
  await janela.close();

  r.etapa = 'slips e-mailed';
  await r.botao('Enviar boletos');
  await r.contem('Foi enviado um e-mail para compras@horizonteconstrutora.com.br contendo Boletos referentes ao pedido 1',
                 'sent');
  const mensagem = r.mensagens().at(-1);
  r.confere(mensagem && mensagem.envelope.includes('compras@horizonteconstrutora.com.br') &&
            mensagem.anexos.join(' ') === 'boleto-000121.pdf boleto-000122.pdf',
            `the demo's SMTP server keeps the slips' message (${JSON.stringify(mensagem)})`);

  r.etapa = 'slips moved to another bank';
  await r.paginaPedido('11');
  await r.botao('Alterar dados');
  await r.botao('Alterar boletos');
  await page.selectOption('select[name=LKBANCO]', { label: 'Itaú' });
  await r.botao('Gravar');
  await r.contem('Total de registros alterados: 2', 'both instalments moved');
});
