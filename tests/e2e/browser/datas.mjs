// The dates road: the day and the month of a date corrected in place, by typing over the selected digits and by
// Backspace twice and retyping, on the customer edit, the cash entry and the new payable; each date is read back
// from the database as corrected.
import { Roteiro } from './comum.mjs';

const r = new Roteiro('dates road');

const kDia = 0;  // where the day and the month start in "dd/mm/yyyy"
const kMes = 3;

// Puts the caret on the two digits of the part that starts at `inicio` and retypes them as `digitos`: over the
// two digits selected, or after two Backspaces from the part's end. The field then shows `mostrado`.
async function corrige(seletor, inicio, digitos, apagando, mostrado) {
  const campo = r.page.locator(seletor);
  await campo.focus();
  await campo.evaluate((e, [a, b]) => e.setSelectionRange(a, b), [apagando ? inicio + 2 : inicio, inicio + 2]);
  if (apagando) for (let i = 0; i < 2; ++i) await r.page.keyboard.press('Backspace');
  await r.page.keyboard.type(digitos);
  const valor = await campo.inputValue();
  const como = apagando ? 'Backspace twice and' : 'selected and';
  r.confere(valor === mostrado, `${seletor} shows "${valor}" after ${como} "${digitos}" typed at ${inicio}`);
}

const doisDigitos = (n) => String(n).padStart(2, '0');
const hoje = new Date();
const ano = hoje.getFullYear();
const mes = doisDigitos(hoje.getMonth() + 1);

await r.executa(async (page) => {
  await r.entra('admin', '123456');

  r.etapa = "customer's birth date";
  await r.fichaCliente();
  await r.botao('Alterar dados');
  await r.digita('input[name=nascimento]', '01101985', page, '01/10/1985');
  await corrige('input[name=nascimento]', kDia, '31', true, '31/10/1985');
  await corrige('input[name=nascimento]', kMes, '12', false, '31/12/1985');
  await r.botao('Gravar');
  await r.contem('Os dados foram gravados.', 'customer saved');
  const nascimento = r.consulta("select Nascimento from TABCLI where Codigo='000008'");
  r.confere(nascimento === '1985-12-31', `birth date stored as ${nascimento}`);

  // Today's date is shown; the day goes to the 10th (the 11th on the 10th) and the month is retyped as it was.
  r.etapa = 'cash entry';
  await r.botao('Menu principal');
  await r.botao('Financeiro');
  await r.botao('Controle de caixa');
  await r.botao('Lançamento no caixa');
  const dia = hoje.getDate() === 10 ? '11' : '10';
  await corrige('input[name=DATA]', kDia, dia, false, `${dia}/${mes}/${ano}`);
  await corrige('input[name=DATA]', kMes, mes, true, `${dia}/${mes}/${ano}`);
  await page.fill('input[name=HISTORICO]', 'Data corrigida');
  await page.fill('input[name=VALOR]', '1,00');
  await page.selectOption('select[name=LKCX2]', { index: 1 });
  await page.selectOption('select[name=LKCX3]', { index: 1 });
  await r.botao('Gravar');
  await r.contem('O lançamento foi gravado.', 'cash entry saved');
  const data = r.consulta("select data from tabcx1 where historico='Data corrigida'");
  r.confere(data === `${ano}-${mes}-${dia}`, `cash entry dated ${data}`);

  r.etapa = 'new payable';
  await r.botao('Menu principal');
  await r.botao('Financeiro');
  await r.botao('Contas a pagar');
  await r.botao('Incluir contas');
  await r.digita('input[name=VENCIMENTO]', `0103${ano + 1}`, page, `01/03/${ano + 1}`);
  await corrige('input[name=VENCIMENTO]', kDia, '25', true, `25/03/${ano + 1}`);
  await corrige('input[name=VENCIMENTO]', kMes, '11', false, `25/11/${ano + 1}`);
  await page.fill('input[name=ORIGEM]', 'Data corrigida');
  await page.fill('input[name=VALOR]', '1,00');
  await page.selectOption('select[name=LKCX2]', { index: 1 });
  await r.botao('Gravar');
  await r.contem('O lançamento foi gravado.', 'payable saved');
  const vencimento = r.consulta("select vencimento from tabcp1 where origem='Data corrigida'");
  r.confere(vencimento === `${ano + 1}-11-25`, `payable due on ${vencimento}`);
});
