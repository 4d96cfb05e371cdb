// A level-1 salesperson's day (the demo's JOAO): every button the main menu shows and every button of the
// sub-menus they open work, with no refusal; a sale to his own customer, its order page offering him only the
// notes he may add; the actions of the higher levels, posted directly with his session, are refused.
import { Roteiro, enviaFormulario } from './comum.mjs';

const r = new Roteiro('level-1 salesperson road');
const kRecusa = 'Você não pode acessar esta opção do sistema.';

// The submit buttons of the page's one-button forms, as [form action, button text, disabled].
async function botoesDoMenu(page) {
  return page.evaluate(() => [...document.querySelectorAll('form input[type=submit]')]
    .filter((b) => b.form.name !== 'MENUPRINCIPAL')
    .map((b) => [b.form.getAttribute('action'), b.value, b.disabled]));
}

await r.executa(async (page) => {
  await r.entra('JOAO', '111111');
  const validador = await page.inputValue('input[name=VALIDADOR] >> nth=0');

  // Posts an action with the session, as a forged form would, and waits for its page.
  const envia = (acao, campos) => enviaFormulario(page, acao, Object.entries({ VALIDADOR: validador, ...campos }));
  const posta = async (acao, campos = {}) => {
    await Promise.all([page.waitForNavigation(), envia(acao, campos)]);
    await r.confereImagens();
  };

  r.etapa = 'main menu';
  const principais = await botoesDoMenu(page);
  r.confere(principais.length >= 3, `the main menu shows buttons (${principais.map((b) => b[1]).join(', ')})`);
  let paginas = 0;
  const desabilitados = [];
  for (const [acao, texto, desabilitado] of principais) {
    if (desabilitado) {
      desabilitados.push(acao);
      continue;
    }
    if (texto === 'Trocar usuário') continue;  // the logout ends the day
    r.etapa = `menu "${texto}"`;
    await posta('/cgi-bin/tarvex/MenuPrincipal');
    await r.botao(texto);
    paginas++;
    r.confere(!(await page.innerText('body')).includes(kRecusa), 'offered, so allowed');
    const secundarios = (await botoesDoMenu(page)).filter(([a]) => a !== acao);
    // A sub-menu is a page of one-button forms; any other page (a form to fill) ends here.
    if (!(await page.title()).includes(texto)) continue;
    for (const [acaoSub, sub, desabilitado] of secundarios) {
      if (desabilitado) {
        desabilitados.push(acaoSub);
        continue;
      }
      r.etapa = `menu "${texto}" > "${sub}"`;
      await posta(acao);
      await r.botao(sub);
      paginas++;
      r.confere(!(await page.innerText('body')).includes(kRecusa), 'offered, so allowed');
    }
  }
  r.confere(paginas > principais.length, `sub-menus opened (${paginas} pages)`);

  r.etapa = 'sale to his customer';
  await posta('/cgi-bin/tarvex/MenuPrincipal');
  await r.carrinhoAtePagamento('2', [['martelo', '1']]);
  const pedido = await r.finaliza();
  await r.paginaPedido(pedido);
  for (const botao of ['Alterar dados', 'Apagar', 'Cancelar pag. cartão'])
    r.confere(!(await page.isVisible(`input[type=submit][value="${botao}"]`)), `no "${botao}" for level 1`);
  await r.botao('Incluir OBS');
  await page.fill('textarea[name=OBS]', 'Cliente retira amanhã');
  await r.botao('Gravar');
  await r.contem('Cliente retira amanhã', 'note added');

  r.etapa = 'actions of the higher levels refused';
  r.confere(desabilitados.length > 0, 'the menus show the buttons he may not use disabled');
  for (const acao of desabilitados) {
    r.etapa = `refused: ${acao}`;
    await posta(acao);
    // Refused, or a sub-menu that offers nothing.
    if ((await page.innerText('body')).includes(kRecusa)) continue;
    const oferecidos = (await botoesDoMenu(page)).filter(([, , desabilitado]) => !desabilitado);
    r.confere(oferecidos.length === 0, `refused, or nothing offered (${oferecidos.map((b) => b[1]).join(', ')})`);
  }
  const recusadas = [
    ['/cgi-bin/tarvex/CaixaLanc', {}],
    ['/cgi-bin/tarvex/Contasp', {}],
    ['/cgi-bin/tarvex/CadastroVendedores', {}],
    ['/cgi-bin/tarvex/Funcionarios', {}],
    ['/cgi-bin/tarvex/Cheques', {}],
  ];
  for (const [acao, campos] of recusadas) {
    r.etapa = `refused: ${acao}`;
    await posta(acao, campos);
    await r.contem(kRecusa, 'refused');
  }

  // The order's data: refused by an alert that leads back to the page before.
  r.etapa = 'refused: the order data';
  await posta('/cgi-bin/tarvex/MenuPrincipal');
  const recusa = page.waitForEvent('dialog', { predicate: (d) => d.message() === kRecusa });
  await envia('/cgi-bin/tarvex/MostraSaidaEstoque', { CONTROLEVENDA: pedido, ORIGEM: 'ALTERARDADOS' });
  await recusa;
  await page.waitForFunction(() => document.title.includes('Menu principal') && document.readyState === 'complete');

  r.etapa = 'logout';
  await posta('/cgi-bin/tarvex/MenuPrincipal');
  r.loginEsperado = true;
  await r.botao('Trocar usuário');
  r.confere(await page.isVisible('input[name=SAZUN]'), 'back on the login page');
});
