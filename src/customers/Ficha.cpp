// The customer card of "/PesquisarCliente": one customer of the search with previous, next and all, its
// pending issues, its data and the next steps, each gated by the user's rights and the debt rule.
#include <optional>

#include "core/TwMain.h"
#include "customers/Pesquisa.h"
#include "pages/Construtores.h"
#include "pages/Criptografa.h"
#include "pages/Escapa.h"
#include "pages/Formularios.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

using pages::CampoOculto;

// Hidden copies of the search fields as received, so that a navigation form repeats the same search.
std::string CamposPesquisaCliente(const TwMain& m) {
  // The five search fields are copied even when empty, so every navigation form posts the same
  // set; NOME is added only when it holds text.
  std::string campos;
  for (const char* nome : {"CNPJ_CPF", "PESQSUB", "CODIGOCLIENTE", "CAMPO", "CAMPO_TXT"})
    campos += CampoOculto(nome, m.CamposEnviados.Value(nome));
  if (std::string nome = m.CamposEnviados.Value("NOME"); !nome.empty()) campos += CampoOculto("NOME", nome);
  return campos;
}

// The shown customer and the searched column, for the forms of the customer's other pages.
std::string CamposCliente(const TwMain& m) {
  // Reads Controle, Codigo and Nome from qryTmp, so qryTmp must already be open on the shown
  // customer's row; CAMPO and CAMPO_TXT come from the post instead.
  const db::Query& q = m.qryTmp;
  return CampoOculto("CONTROLECLIENTE", q.FieldByName("Controle").AsString()) +
         CampoOculto("CODIGOCLIENTE", q.FieldByName("Codigo").AsString()) +
         CampoOculto("NOMECLIENTE", q.FieldByName("Nome").AsString()) +
         CampoOculto("CAMPO", m.CamposEnviados.Value("CAMPO")) +
         CampoOculto("CAMPO_TXT", m.CamposEnviados.Value("CAMPO_TXT"));
}

// Builds the header, the red message, a paragraph and the back and menu buttons; the caller still
// has to send the page.
void NaoEncontrado(TwMain& m) {
  m.MontaCabecalho("Pesquisar cliente");
  m.PaginaHTML.push_back(std::string(pages::kFonteVermelha5) + "Cliente não encontrado." +
                         std::string(pages::kFimFonte));
  m.PaginaHTML.push_back(std::string(pages::kP));
  m.BotoesVoltarMenu();
}

// The customer the card shows among the search's matches, with its neighbours.
pages::PosicaoPesquisa PosicaoNaPesquisa(TwMain& m) {
  // The position is found with a separate query, and its search conditions bind their parameters
  // on that same query, so the condition text and its values always travel together.
  db::Query q(m.Conexao, "qryPosicaoCliente");
  return pages::PosicaoNaPesquisa(q, "tabcli", clientes::kOrdemClientes, m.CamposEnviados.Value("MOSTRARCLIENTE"),
                                  [&](db::Query& consulta) {
                                    // Only the condition text is used here; true also takes the
                                    // CAMPO/CAMPO_TXT pair into the search, as PreparaSQLPesqCli
                                    // does.
                                    return clientes::CondicoesPesquisa(m.CamposEnviados, consulta, true).texto;
                                  });
}

// Called only when the search matched more than one customer; the hidden search fields make the
// previous, next and all buttons re-run the same search with another MOSTRARCLIENTE.
void Navegacao(TwMain& m, const pages::PosicaoPesquisa& posicao) {
  m.BotoesNavegacao({.acao = "/PesquisarCliente",
                     .campoMostrar = "MOSTRARCLIENTE",
                     .pesquisa = CamposPesquisaCliente(m),
                     .nomeAnterior = "CLI_ANTE",
                     .nomeProximo = "CLI_PROX",
                     .legendaAnterior = "<  Anterior",
                     .legendaProximo = "Próximo  >",
                     .teclaAnterior = "1",
                     .teclaProximo = "2",
                     .teclaTodos = "T",
                     .contagem = "Nº de clientes encontrados: "},
                    posicao.anterior, posicao.proximo, posicao.total);
}

// Extrato, Vendas and Atendimentos post the customer's key, code, name and searched column, while
// Orçamentos posts only the key.
void PrimeiraLinhaBotoes(TwMain& m) {
  auto& p = m.PaginaHTML;
  const std::string cliente = CamposCliente(m);
  const std::string chave = CampoOculto("CONTROLECLIENTE", m.qryTmp.FieldByName("Controle").AsString());
  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  p.push_back(m.FormBotao(
      {.nome = "EXTRATO", .acao = "/ExtratoCliente", .ocultos = cliente, .legenda = "Extrato", .tecla = "X"}));
  p.push_back(
      m.FormBotao({.nome = "VENDAS", .acao = "/VendasCliente", .ocultos = cliente, .legenda = "Vendas", .tecla = "V"}));
  p.push_back(m.FormBotao(
      {.nome = "ATEND", .acao = "/AtendimentosCliente", .ocultos = cliente, .legenda = "Atendimentos", .tecla = "M"}));
  p.push_back(
      m.FormBotao({.nome = "ORCA", .acao = "/Orcamentos", .ocultos = chave, .legenda = "Orçamentos", .tecla = "R"}));
  // Reached with ACAO=DADOS, the row ends with a back button; otherwise it ends with a button that
  // opens the search form for ORIGEM PESQ_CLI.
  if (m.CamposEnviados.Value("ACAO") == "DADOS") {
    m.BotaoVoltar(true);
  } else {
    // A posted CONTROLECLIENTE means the card was opened for one customer by its key, as the pick
    // list's rows do, so there is no earlier search to repeat and the button reads "Pesquisar
    // cliente".
    const bool porChave = !m.CamposEnviados.Value("CONTROLECLIENTE").empty();
    p.push_back(m.FormBotao({.nome = "NOVAPESQ",
                             .acao = "/PedeCodigo",
                             .ocultos = CampoOculto("ORIGEM", "PESQ_CLI"),
                             .legenda = porChave ? "Pesquisar cliente" : "Nova pesquisa",
                             .tecla = "N"}));
  }
  // Closes the row and the table opened before the first button.
  p.push_back("</TR></table>");
}

void Linha(TwMain& m, const std::string& rotulo, const std::string& html) {
  m.PaginaHTML.push_back(pages::LinhaRotulo(rotulo, html));
}

// The name in a lookup table of the key in `chave`, when the key is above 0 and found.
std::optional<std::string> NomeRelacionado(TwMain& m, const char* sql, const db::Field& chave) {
  // Zero or a negative key skips the query, so an unlinked lookup costs nothing and shows no row.
  if (chave.AsInt64() <= 0) return std::nullopt;
  db::Query consulta(m.Conexao, "qryRelacionado");
  consulta.SetSQL(sql);
  consulta.Param("pChave", chave.AsInt64());
  consulta.Open();
  if (consulta.IsEmpty()) return std::nullopt;
  // The first column of the first row is the name; any further rows are ignored.
  return consulta.Fields(0).AsString();
}

// A link to the site that opens per AlvoLink.
std::string LinkSite(const std::string& site, const std::string& alvo) {
  // The target attribute belongs inside the opening tag, so it is inserted one character before
  // the tag's end; the site text itself is escaped as the link's label.
  std::string abertura = pages::MontaLink(site, pages::kLinkWeb);
  abertura.insert(abertura.size() - 1, alvo);  // before the closing ">"
  return abertura + pages::EscapaHTML(site) + "</A>";
}

// Writes the data table of qryTmp's current row; `devedor` comes from the caller, so the card and
// the second button row judge debt the same way.
void DadosCliente(TwMain& m, bool devedor) {
  auto& p = m.PaginaHTML;
  const db::Query& q = m.qryTmp;
  // texto trims a column's value, and celula also prepares it for a table cell; values that are
  // built up, such as the address, are trimmed first and prepared only once.
  auto texto = [&](const char* coluna) { return pages::Apara(q.FieldByName(coluna).AsString()); };
  auto celula = [&](const char* coluna) { return pages::TextoCelula(texto(coluna)); };
  // TagFisica chooses the rows: a person gets CPF, Identidade and birth date, and a company gets
  // Contato, Fax, the CNPJ look-up link, state registration and activity.
  const bool pessoa = q.FieldByName("TagFisica").AsBoolean(), atendBloq = q.FieldByName("AtendBloq").AsBoolean();

  p.push_back(std::string(pages::kTabelaDados));
  Linha(m, pessoa ? "Pessoa física" : "Pessoa jurídica", "Código: <B>" + celula("Codigo") + "</B>");
  if (devedor || atendBloq) {
    // With both pending issues this is "CLIENTE DEVEDOR<BR>Atendimento bloqueado"; with only the
    // block, it is just "Atendimento bloqueado".
    std::string pendencias = std::string(devedor ? "CLIENTE DEVEDOR" : "") + (devedor && atendBloq ? "<BR>" : "") +
                             (atendBloq ? "Atendimento bloqueado" : "");
    p.push_back(
        "<TR><TD><FONT COLOR=\"RED\"><B>PENDÊNCIAS</B></FONT></TD><TD VALIGN=\"MIDDLE\"><FONT COLOR=\"RED\"><B>" +
        pendencias + "</B></FONT></TD></TR>");
  }
  Linha(m, "Nome", "<B>" + celula("Nome") + "</B>");
  if (!pessoa) Linha(m, "Contato", celula("Contato"));
  // Only non-empty parts add their separator. For example, "Rua A", "10", an empty complement and
  // "Centro" give "Rua A, 10 - Centro". The street itself is always shown.
  std::string endereco = texto("Endereco");
  if (!texto("EndNumero").empty()) endereco += ", " + texto("EndNumero");
  if (!texto("EndComplemento").empty()) endereco += " - " + texto("EndComplemento");
  if (!texto("Bairro").empty()) endereco += " - " + texto("Bairro");
  Linha(m, "Endereço", pages::TextoCelula(endereco));
  // This row is always shown; with every part empty it reads "/ - CEP ".
  Linha(m, "Cidade/Estado/CEP",
        pages::TextoCelula(texto("Cidade") + "/" + texto("Estado") + " - " + "CEP " + texto("CEP")));
  // The phone row always appears, even when empty; the mobile row appears only when there is a
  // value.
  Linha(m, "Telefones", m.LinkWhatsApp(texto("Telefone"), "", false));
  if (!texto("Celular").empty()) Linha(m, "Celular (WhatsApp)", m.LinkWhatsApp(texto("Celular"), "", false));
  if (std::string email = texto("eMail"); !email.empty())
    Linha(m, "E-mail", pages::MontaLink(email, pages::kLinkEmail) + pages::EscapaHTML(email) + "</A>");
  if (std::string site = texto("web"); !site.empty()) Linha(m, "Site na internet", LinkSite(site, m.AlvoLink));
  if (!pessoa && !texto("Fax").empty()) Linha(m, "Fax", celula("Fax"));
  if (pessoa) Linha(m, "CPF", celula("CGC"));
  else Linha(m, "CNPJ", m.LinkConsultaCNPJ(texto("CGC")));
  if (pessoa) Linha(m, "Identidade", celula("Identidade"));
  else Linha(m, "Inscrição estadual", celula("Insc"));
  if (!pessoa && !texto("Atividade").empty()) Linha(m, "Atividade principal", celula("Atividade"));
  if (pessoa && !q.FieldByName("Nascimento").IsNull()) Linha(m, "Data de nascimento", celula("Nascimento"));
  // Each of the three lookups runs its own query, and only when its key is above 0 and names a
  // row.
  if (auto tipo = NomeRelacionado(m, "select Tipo from TABCLIT where Controle=:pChave", q.FieldByName("LkTipo")))
    Linha(m, "Tipo de cliente", pages::TextoCelula(*tipo));
  if (auto vendedor =
          NomeRelacionado(m, "select Nome from TABVEND where Controle=:pChave", q.FieldByName("LkVendedor")))
    Linha(m, "Vendedor deste cliente", "<FONT COLOR=\"GREEN\"><B>" + pages::TextoCelula(*vendedor) + "</B></FONT>");
  if (auto midia = NomeRelacionado(m, "select Midia from TABCLIM where Controle=:pChave", q.FieldByName("LkCliM")))
    Linha(m, "Como conheceu (mídia)", pages::TextoCelula(*midia));
  // A zero or negative limit shows no row.
  if (Currency limite = q.FieldByName("LimiteCred").AsCurrency(); limite > Currency())
    Linha(m, "Limite de crédito", "<B>" + pages::FormataMoeda(limite, m.Decimais) + "</B>");
  Linha(m, "Data do cadastro", celula("Data"));
  m.LinhaTabela("Observações", q.FieldByName("OBS"));
  p.push_back(std::string(pages::kFimTabela));
}

// The next steps, each only when its gate holds; every one counts among the row's buttons.
void SegundaLinhaBotoes(TwMain& m, bool devedor) {
  auto& p = m.PaginaHTML;
  const db::Query& q = m.qryTmp;
  const std::string controle = q.FieldByName("Controle").AsString(), codigo = q.FieldByName("Codigo").AsString();
  const std::string chave = CampoOculto("CONTROLECLIENTE", controle);
  auto botao = [&](bool mostra, const TwMain::FormularioBotao& form) {
    if (!mostra) return;
    p.push_back(m.FormBotao(form));
    ++m.ContadorBotoes;
  };
  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  botao(
      m.TemDireito("CliAltera"),
      {.nome = "ALTERARDADOS", .acao = "/AlteraDadosCli", .ocultos = chave, .legenda = "Alterar dados", .tecla = "D"});
  // Deleting needs a user level above 1 and a customer without debt; the confirmation script is
  // added only together with the button whose submit calls pergunta(this.btapagar).
  const bool apaga = m.NivelUsuario > 1 && !devedor;
  if (apaga)
    m.JSPergunta("Deseja realmente apagar? O cadastro deste cliente será DEFINITIVAMENTE APAGADO, tem certeza?", "",
                 true);
  // The key and the table name are sent through pages::Criptografa, while the customer code goes
  // in plain text.
  botao(apaga, {.nome = "APAGARCLI",
                .acao = "/ApagarRegistro",
                .ocultos = CampoOculto("CONTROLE", pages::Criptografa(controle, true)) +
                           CampoOculto("TABELA", pages::Criptografa("TABCLI", true)) + CampoOculto("CODCLI", codigo),
                .legenda = "Apagar",
                .nomeBotao = "btapagar",
                .aoEnviar = "return pergunta(this.btapagar);"});
  botao(m.TemDireito("MnPv") && !devedor, {.nome = "VENDA",
                                           .acao = "/IniciarVenda",
                                           .ocultos = CampoOculto("ORIGEM", "VENDA") + chave +
                                                      CampoOculto("NOMECLIENTE", q.FieldByName("Nome").AsString()),
                                           .legenda = "Iniciar venda",
                                           .tecla = "I"});
  botao(m.TemDireito("MnOrcamento"), {.nome = "INCORCA",
                                      .acao = "/ConfirmaDadosCli",
                                      .ocultos = chave + CampoOculto("ORIGEM", "ORCAMENTO"),
                                      .legenda = "Novo orçamento",
                                      .tecla = "O"});
  // A customer without debt always passes. A debtor passes only when Atendimento/AtendBDev is set
  // false, because the default of true keeps debtors from being attended.
  const bool atendeDevedor = !devedor || !m.ConfigBanco->ReadBool("Atendimento", "AtendBDev", true);
  botao(!q.FieldByName("AtendBloq").AsBoolean() && m.TemDireito("MnAtendIniciar") && atendeDevedor,
        {.nome = "INICIAR",
         .acao = "/IniciarAtendimento",
         .ocultos = chave,
         .legenda = "Iniciar atendimento",
         .tecla = "A"});
  // With more than four counted buttons, the row is broken, so the buttons that follow start a new
  // row.
  if (m.ContadorBotoes > 4) p.push_back("</TR><TR>");
}

// The credit-sale block: the customer's own setting, or the settings table's default when it has none.
void BotaoBloqueioVendaCR(TwMain& m) {
  // The button appears only when the ini file's Geral/BloqCliVendaCR is on.
  if (!m.ArquivoIni.ReadBool("Geral", "BloqCliVendaCR", false)) return;
  const db::Field proprio = m.qryTmp.FieldByName("BloqVendaCR");
  // A NULL customer setting falls back to the database's PDV/BloqVendaCR, which defaults to false.
  const bool bloqueado = proprio.IsNull() ? m.ConfigBanco->ReadBool("PDV", "BloqVendaCR", false) : proprio.AsBoolean();
  // The form posts the opposite state: a blocked customer posts an empty BloqVendaCR under
  // "Desbloquear", and an unblocked one posts "ON" under "Bloquear", then returns to
  // PesquisarCliente.
  m.PaginaHTML.push_back(
      m.FormBotao({.nome = "BVCR",
                   .acao = "/GravarCampo",
                   .ocultos = CampoOculto("TABELA", "TABCLI") + CampoOculto("CAMPO1", "BloqVendaCR") +
                              CampoOculto("BloqVendaCR", bloqueado ? "" : "ON") +
                              CampoOculto("CONTROLE", m.qryTmp.FieldByName("Controle").AsString()) +
                              CampoOculto("RETORNO", "PesquisarCliente"),
                   .legenda = bloqueado ? "Desbloquear" : "Bloquear"}));
}

}  // namespace

void TwMain::wMainactPesquisarClienteAction() {
  // On failure, PreparaSQLPesqCli has already set Response.content, so nothing else is built or
  // sent.
  if (!PreparaSQLPesqCli()) return;
  if (CamposEnviados.Value("MOSTRARCLIENTE") == "TODOS") {
    ListaSelecaoCliente("", "/PesquisarCliente", true);
    EnviaPagina();
    return;
  }
  const pages::PosicaoPesquisa posicao = PosicaoNaPesquisa(*this);
  if (posicao.total == 0) {
    NaoEncontrado(*this);
  } else {
    // qryTmp's search SQL is replaced by a one-row query on the position's key; every helper below
    // reads this row.
    qryTmp.SetSQL("select * from tabcli where controle=:pControle");
    qryTmp.Param("pControle", db::ChaveInteira(web::LeInteiro(posicao.atual)));
    qryTmp.Open();
    MontaCabecalho("Listagem de clientes");
    if (posicao.total > 1) Navegacao(*this, posicao);
    PrimeiraLinhaBotoes(*this);
    // Debt is checked once and shared by the data table and the second row of buttons.
    const bool devedor = ClienteTemDebito(qryTmp.FieldByName("Controle").AsString());
    DadosCliente(*this, devedor);
    SegundaLinhaBotoes(*this, devedor);
    BotaoBloqueioVendaCR(*this);
    // The main-menu button joins the row that SegundaLinhaBotoes opened, which is closed by the
    // next two lines.
    BotaoMenuPrincipal(true, true, true, "");
    PaginaHTML.push_back("</TR>");
    PaginaHTML.push_back(std::string(pages::kFimTabela));
  }
  EnviaPagina();
}

}  // namespace tarvex
