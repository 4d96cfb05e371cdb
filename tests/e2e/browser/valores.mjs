// The figures a clerk reads are the figures recorded: a receivable settled on an earlier date typed into the
// settlement's date field ("Atualizar" comes on and brings the amount of that date, which the settlement records);
// the payment page's cash value with the freight typed, and each detailed instalment of a bank-collection sale with
// its share of the freight (typed after the instalments were detailed) and the bank's fee, read back from the sale's
// cash entry and receivables.
import { Roteiro } from './comum.mjs';

const r = new Roteiro('values road');
const produtos = [['martelo', '1'], ['lampada', '2']];

const doisDigitos = (n) => String(n).padStart(2, '0');
// Cents of an amount as the pages show it ("R$ 1.234,56" or "1234,56").
const centavos = (texto) => Math.round(Number(texto.replace(/[R$\s.]/g, '').replace(',', '.')) * 100);
// Cents of an amount the database gives.
const centavosBanco = (texto) => Math.round(Number(texto) * 100);

await r.executa(async (page) => {
  await r.entra('admin', '123456');

  r.etapa = 'settlement form of receivable 0077';
  await r.botao('Financeiro');
  await r.botao('Contas a receber');
  await page.fill('form[name=PNDCR] input[name=NUMDOC]', '0077');
  await r.submete('form[name=PNDCR] input[type=submit]');
  const chave = r.consulta("select controle from tabcr1 where numdoc='0077'");
  await r.imagemDoForm('CONTROLECR1', chave);
  const valorHoje = await page.inputValue('input[name=VALOR]');
  r.confere(await page.isDisabled('input[name=ATUALIZAR]'), '"Atualizar" off before a date is typed');

  // A day after the due date and before today: less interest than today's amount.
  r.etapa = 'settlement date typed';
  const vencimento = new Date(`${r.consulta(`select vencimento from tabcr1 where controle=${chave}`)}T12:00:00`);
  const dia = new Date(vencimento.getTime() + 5 * 86400000);
  const digitos = `${doisDigitos(dia.getDate())}${doisDigitos(dia.getMonth() + 1)}${dia.getFullYear()}`;
  const data = `${digitos.slice(0, 2)}/${digitos.slice(2, 4)}/${digitos.slice(4)}`;
  await r.digita('input[name=DATAPG]', digitos, page, data);
  r.confere(!(await page.isDisabled('input[name=ATUALIZAR]')), '"Atualizar" on once a date is typed');
  await r.submete('input[name=ATUALIZAR]');
  r.confere(await page.inputValue('input[name=DATAPG]') === data, 'the date typed kept');
  const valorData = await page.inputValue('input[name=VALOR]');
  r.confere(centavos(valorData) < centavos(valorHoje), `amount of ${data} (${valorData}) below today's (${valorHoje})`);

  r.etapa = 'settlement recorded';
  await page.selectOption('select[name=LKCX3]', { index: 1 });
  await r.botao('Quitar');
  await r.contem('A conta foi quitada.', 'settled in full');
  const quitada = r.consulta(`select dataquita || ' ' || lkcx1 from tabcr2 where controle=${chave}`).split(' ');
  const dataIso = `${data.slice(6)}-${data.slice(3, 5)}-${data.slice(0, 2)}`;
  r.confere(quitada[0] === dataIso, `settled on ${quitada[0]}, not ${dataIso}`);
  const recebido = r.consulta(`select valor from tabcx1 where controle=${quitada[1]}`);
  r.confere(centavosBanco(recebido) === centavos(valorData), `cash entry of ${recebido}, not ${valorData}`);

  r.etapa = 'cash sale with freight';
  await r.carrinhoAtePagamento('2', produtos);
  const semFrete = centavos(await page.innerText('#VALORCAIXA'));
  await r.digita('input[name=FRETE]', '8,45');
  const comFrete = await page.innerText('#VALORCAIXA');
  r.confere(centavos(comFrete) === semFrete + 845, `cash value ${comFrete} with the freight of 8,45`);
  const vista = await r.finaliza();
  const caixa = r.consulta(`select valor from tabcx1 where lkest3a=${vista}`);
  r.confere(centavosBanco(caixa) === centavos(comFrete), `cash entry of ${caixa}, not the ${comFrete} shown`);

  r.etapa = 'bank collection in 3 detailed instalments, the freight typed after';
  await r.carrinhoAtePagamento('7', produtos);
  await r.digita('input[name=NUMPARCELAS]', '3');
  await page.click('input[name=BTPARC]');
  await r.digita('input[name=FRETE]', '10,00');
  const mostradas = await page.locator('[id$=TOTAL][id^=PARCELA]').allInnerTexts();
  const totalMostrado = await page.innerText('#TOTALTARIFAS');
  const cobranca = await r.finaliza();
  const gravadas = r.consulta(`select group_concat(valor, ' ') from (select valor from tabcr1 where lkest3a=${cobranca} ` +
                              'order by parcela)').split(' ');
  r.confere(mostradas.length === 3 && mostradas.every((v, i) => centavos(v) === centavosBanco(gravadas[i])),
            `instalments shown ${mostradas.join(' / ')}, recorded ${gravadas.join(' / ')}`);
  const soma = gravadas.reduce((s, v) => s + centavosBanco(v), 0);
  r.confere(soma === centavos(totalMostrado), `total shown ${totalMostrado}, instalments recorded ${soma} cents`);
  const frete = centavosBanco(r.consulta(`select valorfrete from tabest3a where controle=${cobranca}`));
  r.confere(frete === 1000, `freight recorded: ${frete} cents`);
});
