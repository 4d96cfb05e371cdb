// Form and table builders: lists, the page selector, re-posted fields, the period form, record rows, links.
#include "pages/Construtores.h"

#include <algorithm>
#include <array>
#include <limits>

#include "core/Sigilo.h"
#include "core/TwMain.h"
#include "db/Dialeto.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "pages/Scripts.h"
#include "platform/Text.h"
#include "web/Fields.h"
#include "web/Campos.h"

namespace tarvex {
namespace pages {

// Returns a blank, the given number of &nbsp; entities, then another blank. For example,
// Espacos(2) is " &nbsp;&nbsp; ". Zero or a negative count gives just the two blanks.
std::string Espacos(int quantidade) {
  std::string texto = " ";
  for (int i = 0; i < quantidade; ++i) texto += "&nbsp;";
  return texto + " ";
}

std::string TextoCelula(std::string_view texto) {
  std::string html;
  AnexaTextoCelula(html, texto);
  return html;
}

// Text that is empty or only blank after AparaVista is written as a non-breaking space, so the
// cell never comes out empty. Any other text is escaped as HTML.
void AnexaTextoCelula(std::string& html, std::string_view texto) {
  const std::string_view aparado = AparaVista(texto);
  if (aparado.empty())
    html += Espacos(1);
  else
    AnexaEscapaHTML(html, aparado);
}

std::string MontaLink(std::string_view endereco, int tipo) {
  auto comeca = [&](std::string_view esquema) {
    return web::EqualsNoCase(endereco.substr(0, esquema.size()), esquema);
  };
  std::string prefixo;
  if (tipo == kLinkEmail) {
    if (!comeca("mailto:")) prefixo = "mailto:";
  } else if (!comeca("http://") && !comeca("https://")) {
    prefixo = "http://";
  }
  return "<A HREF=\"" + EscapaAtributo(prefixo + std::string(endereco)) + "\">";
}

// This is a ceiling division. With L rows per page, 0 records give 0 pages, L records give 1 page
// and L + 1 records give 2 pages.
std::int64_t NumeroPaginas(std::int64_t registros) { return (registros + kLinhasPorPagina - 1) / kLinhasPorPagina; }

// Gives the zero-based offset of a page's first row: page 1 gives 0 and page n gives (n - 1) × L.
// Page 0 or a negative page is clamped to 0.
std::int64_t PrimeiraLinha(int pagina) { return std::max<std::int64_t>(0, (std::int64_t{pagina} - 1) * kLinhasPorPagina); }

std::string Celula(std::string_view html) {
  std::string celula;
  AnexaCelula(celula, html);
  return celula;
}

void AnexaCelula(std::string& html, std::string_view conteudo) {
  // The content is inserted unescaped between the cell-with-font opening and its closing.
  html.append(kCelulaFonte2).append(conteudo).append(kFimFonteCelula);
}

// The content is not escaped.
std::string CelulaSimples(std::string_view html) { return "<TD>" + std::string(html) + "</TD>"; }

std::string Negrito(std::string_view html) { return "<B>" + std::string(html) + "</B>"; }

// Both the name and the value are escaped as attribute text.
std::string CampoOculto(std::string_view nome, std::string_view valor) {
  return "<input type=\"HIDDEN\" name=\"" + EscapaAtributo(nome) + "\" value=\"" + EscapaAtributo(valor) + "\">";
}

// Packs lines into blocks of 64 KiB, separating them with CRLF, so the page holds a few large
// strings instead of many small ones. A line is added to the last block only when that block has
// at least 64 KiB of capacity and still has room for it. Lines pushed directly by other builders
// have small capacity, so they always start a new block. A line longer than 64 KiB gets a block of
// its own size.
void AnexaLinha(std::vector<std::string>& pagina, std::string_view linha) {
  constexpr std::size_t kBloco = 64 * 1024;  // below the allocator's own mapping size: a block given up is reused
  if (!pagina.empty() && pagina.back().capacity() >= kBloco &&
      pagina.back().size() + 2 + linha.size() <= pagina.back().capacity()) {
    pagina.back().append("\r\n").append(linha);
    return;
  }
  std::string& bloco = pagina.emplace_back();
  bloco.reserve(std::max(kBloco, linha.size()));
  bloco.append(linha);
}

void IrParaPagina(db::Query& consulta, int pagina) {
  // This is the one-based row number of the page's first record: (pagina - 1) × L + 1. The walk
  // goes record by record from the first one and stops at the end of the data if there are fewer
  // rows.
  std::int64_t linha = std::int64_t{pagina} * kLinhasPorPagina - (kLinhasPorPagina - 1);
  consulta.First();
  while (consulta.RecNo() < linha && !consulta.Eof()) consulta.Next();
}

// Returns the page to show, with 0 meaning unpaged, and the total record count. When all records
// are asked for, the whole result is opened with the given order. Otherwise one row more than a
// page is fetched, and that extra row shows whether more data exists. Page 1 with at most L rows
// is therefore complete without running the count.
PaginaLida LePagina(db::Query& consulta, std::string_view ordem, bool todas, int pedida,
                    const std::function<void(const std::string& sufixo)>& prepara,
                    const std::function<std::int64_t()>& conta) {
  if (todas) {
    prepara(ordem.empty() ? std::string() : " ORDER BY " + std::string(ordem));
    consulta.Open();
    return {0, consulta.RecordCount()};
  }
  auto abre = [&](int pagina) {
    prepara(db::Pagina(consulta.GetDialect(), ordem, std::int64_t{pagina - 1} * kLinhasPorPagina, kLinhasPorPagina + 1));
    consulta.Open();
    return consulta.RecordCount();
  };
  // A requested page of 0 or below is treated as page 1.
  const int pagina = std::max(pedida, 1);
  const int lidas = abre(pagina);
  if (pagina == 1 && lidas <= kLinhasPorPagina) return {0, lidas};
  // A count above one page means paging is needed, and the requested page is kept. Otherwise
  // everything fits on one page; if another page was asked for, page 1 is reopened and 0 is
  // returned.
  const std::int64_t registros = conta();
  if (registros > kLinhasPorPagina) return {pagina, registros};
  if (pagina != 1) abre(1);
  return {0, registros};
}

// Window functions give each row of the filtered table its previous and next controle in the given
// order, its position and the total count. The outer filter keeps the requested record and the
// first row. The table and order are inserted into the statement as given. The condition callback
// runs before the statement is completed, so it can bind its own parameters on the same query.
// With no rows at all, the default PosicaoPesquisa is returned.
PosicaoPesquisa PosicaoNaPesquisa(db::Query& consulta, std::string_view tabela, std::string_view ordem,
                                  std::string_view mostrar, const std::function<std::string(db::Query&)>& condicao) {
  const std::string janela = "over (order by " + std::string(ordem) + ")";
  consulta.SetSQL("select controle, anterior, proximo, posicao, total from (select controle, lag(controle) " +
                  janela + " as anterior, lead(controle) " + janela + " as proximo, row_number() " + janela +
                  " as posicao, count(*) over () as total from " + std::string(tabela));
  consulta.AddSQL("where " + condicao(consulta));
  consulta.AddSQL(") janela where controle=:pMostrar or posicao=1");
  // The requested key is read as an integer and bound as pMostrar.
  consulta.Param("pMostrar", db::ChaveInteira(web::LeInteiro(mostrar)));
  PosicaoPesquisa posicao;
  for (consulta.Open(); !consulta.Eof(); consulta.Next()) {
    // Whichever order the two rows arrive in, the requested record replaces or outranks the first
    // row. The first row is used only when the requested record is not found.
    if (!posicao.atual.empty() && consulta.FieldByName("posicao").AsInt64() == 1) continue;  // the asked one wins
    posicao = {consulta.FieldByName("controle").AsString(), consulta.FieldByName("anterior").AsString(),
               consulta.FieldByName("proximo").AsString(), consulta.FieldByName("total").AsInt64()};
  }
  return posicao;
}

}  // namespace pages

namespace {

// The value is escaped as an attribute and the caption as HTML.
std::string Opcao(std::string_view valor, std::string_view legenda, bool selecionada) {
  return std::string(selecionada ? "<OPTION SELECTED VALUE=\"" : "<OPTION VALUE=\"") + pages::EscapaAtributo(valor) +
         "\">" + pages::EscapaHTML(legenda) + "</option>";
}

// "Não existem clientes cadastrados." and the like, by the first known table the statement names.
std::string SemRegistros(const std::string& sql) {
  // The tables are tested in this array order, not in the order they appear in the statement.
  // "tabclit" must come before "tabcli", because "tabcli" also matches inside "tabclit". The
  // ending "as" is used whenever the statement mentions tabcx2 at all. For example, a query on
  // tabcx2 gives "Não existem contas cadastradas.", while a query on tabcli gives "…clientes
  // cadastrados.".
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> nomes = {{
      {"tabclit", "tipos de cliente"},
      {"tabcli", "clientes"},
      {"tabfor", "fornecedores"},
      {"tabest1", "produtos"},
      {"tabest8", "setores"},
      {"tabvend", "vendedores"},
      {"tabcx2", "contas"},
      {"tabcx3", "caixas"},
  }};
  std::string minusculo = platform::LowerCase(sql);
  for (const auto& [tabela, nome] : nomes)
    if (minusculo.find(tabela) != std::string::npos)
      return std::string(pages::kFonte2) + "Não existem " + std::string(nome) + " cadastrad" +
             (minusculo.find("tabcx2") != std::string::npos ? "a" : "o") + "s.";
  // Used when none of the listed tables appears in the statement.
  return std::string(pages::kFonte2) + "Sem registros.";
}

// A label cell and the opening of the control's cell, as the period form writes them.
std::string RotuloPeriodo(std::string_view rotulo) {
  // The control's cell is left open; each caller closes it after writing the control.
  return "<tr><td>" + std::string(pages::kFonte2) + std::string(rotulo) + pages::Espacos(1) + "</font></td><td>";
}

// The row of the period form that picks the filter: a list, or a text input for any other kind.
void FiltroPeriodo(TwMain& m, const std::string& tipo, const std::string& condicao, const std::string& campo) {
  auto& p = m.PaginaHTML;
  // The extra condition is added to the first four lists only; the Cidade, Bairro and SFF lists
  // ignore it.
  const std::string onde = condicao.empty() ? "" : " where " + condicao;
  auto lista = [&](const std::string& sql, const std::string& valor, const std::string& legenda,
                   const std::string& nome, const std::string& selecionado = {},
                   const TwMain::ParametrosSQL& parametros = {}) {
    return m.MontaSelect(sql, valor, legenda, nome, selecionado, false, false, parametros);
  };
  // SFF writes its own three labelled rows, so it gets no label here.
  if (tipo != "SFF") p.push_back(RotuloPeriodo(tipo + ":"));
  if (tipo == "Vendedor") {
    p.push_back(lista("select controle, nome from tabvend" + onde + " order by nome", "Controle", "Nome", campo) +
                "</td>");
  } else if (tipo == "Fornecedor") {
    p.push_back(
        lista("select controle, empresa from tabfor" + onde + " order by empresa", "Controle", "Empresa", campo) +
        "</td>");
  } else if (tipo == "Tipo de cliente") {
    p.push_back(lista("select controle, tipo from tabclit" + onde + " order by tipo", "Controle", "Tipo", campo) +
                "</td>");
  } else if (tipo == "Recebimento") {
    p.push_back(lista("select controle, recebimento from tabest7" + onde + " order by recebimento", "Controle",
                      "Recebimento", campo) +
                "</td>");
  } else if (tipo == "Cidade") {
    // The list always uses the field name CIDADE, whatever name was given for the field.
    p.push_back(lista("select distinct cidade from tabcli order by cidade", "Cidade", "Cidade", "CIDADE") +
                "</td></tr>");
  } else if (tipo == "Bairro") {
    // The city chosen on the previous post filters the districts as a bound parameter. It is then
    // sent on again as a hidden field.
    const std::string cidade = m.CamposEnviados.Value("CIDADE");
    p.push_back(lista("select distinct bairro from tabcli where cidade=:pCidade order by bairro", "Bairro", "Bairro",
                      "BAIRRO", {}, {{"pCidade", cidade}}) +
                "</td></tr>");
    p.push_back(RotuloPeriodo("Tipo de cliente:") +
                lista("select * from tabclit order by tipo", "Controle", "Tipo", "TIPO") + "</td></tr>");
    p.push_back(pages::CampoOculto("CIDADE", cidade));
  } else if (tipo == "SFF") {
    // The selection "*" adds a selected first option with an empty value and an empty caption, so
    // nothing is pre-chosen.
    p.push_back(RotuloPeriodo("Setor:") +
                lista("select controle, setor from tabest8 order by setor", "Controle", "Setor", "SETOR", "*") +
                "</td></tr>");
    p.push_back(RotuloPeriodo("Fornecedor:") +
                lista("select controle, empresa from tabfor order by empresa", "Controle", "Empresa", "FORNEC", "*") +
                "</td></tr>");
    p.push_back(RotuloPeriodo("Fabricante") + m.InputTexto + "size=\"20\" maxlength=\"20\" name=\"FABRIC\"></td></tr>");
  } else if (condicao.empty()) {
    // An unknown kind without a condition gets a free-text field. With a condition it gets no
    // control, only the row closing.
    p.push_back(m.InputTexto + "NAME=\"PARAMETRO\" MAXLENGTH=\"40\" SIZE=\"40\">");
  }
  p.push_back("</tr>");
}

}  // namespace

// Runs the query with the bound parameters. When there are no rows, it returns the "no records"
// message instead of a control. Read-only mode writes a hidden input and the caption of the
// matching row. The list mode marks rows that match without regard to case; with no selection
// given, the first row is selected.
std::string TwMain::MontaSelect(const std::string& sql, const std::string& colunaValor,
                                const std::string& colunaLegenda, const std::string& nomeCampo,
                                const std::string& valorSelecionado, bool somenteLeitura, bool comTodos,
                                const ParametrosSQL& parametros) {
  db::Query consulta(Conexao, "qryMontaSelect");
  consulta.SetSQL(sql);
  for (const auto& [nome, valor] : parametros) consulta.Param(nome, valor);
  consulta.Open();
  if (consulta.IsEmpty()) return SemRegistros(sql);
  auto valor = [&] { return consulta.FieldByName(colunaValor).AsString(); };
  auto legenda = [&] { return consulta.FieldByName(colunaLegenda).AsString(); };

  // With an empty selection, the first row is shown. If no row matches, the loop stops at the end
  // of the data and the last row's values are used.
  if (somenteLeitura) {
    if (!valorSelecionado.empty()) {
      while (!pages::IguaisSemCaixa(valor(), valorSelecionado)) {
        consulta.Next();
        if (consulta.Eof()) break;  // the last row stays current
      }
    }
    return "<INPUT TYPE=\"HIDDEN\" NAME=\"" + pages::EscapaAtributo(nomeCampo) + "\" VALUE=\"" +
           pages::EscapaAtributo(valor()) + "\">" + std::string(pages::kFonte2) + pages::EscapaHTML(legenda());
  }

  std::string lista = "<SELECT SIZE=\"1\" " + std::string(pages::kEnterComoTab) + " NAME=\"" +
                      pages::EscapaAtributo(nomeCampo) + "\">\r\n";
  if (comTodos) lista += "<OPTION VALUE=\"T\">Todos</option>\r\n";
  // A selection starting with '*' adds a selected option with an empty value, captioned by the
  // rest of the text. Data rows are then compared with the full string including the '*'.
  if (!valorSelecionado.empty() && valorSelecionado.front() == '*')
    lista += "<OPTION SELECTED VALUE=\"\">" + pages::EscapaHTML(valorSelecionado.substr(1)) + "</option>\r\n";
  for (bool primeira = true; !consulta.Eof(); consulta.Next(), primeira = false) {
    std::string v = valor();
    bool selecionada = valorSelecionado.empty() ? primeira : pages::IguaisSemCaixa(v, valorSelecionado);
    lista += Opcao(v, legenda(), selecionada) + "\r\n";
  }
  return lista + "</SELECT>";
}

// Unlike MontaSelect, this comparison is exact and case-sensitive.
void TwMain::MontaOpcao(const std::string& valor, const std::string& legenda, const std::string& valorSelecionado) {
  std::string opcao = "<OPTION VALUE=\"" + pages::EscapaAtributo(valor) + "\"";
  if (valor == valorSelecionado) opcao += " SELECTED";
  PaginaHTML.push_back(opcao + ">" + pages::EscapaHTML(legenda) + "</option>");
}

// The given state is upper-cased. When it is empty, the "Estado" entry of the "Geral" section is
// read if a configuration is loaded; that value is not upper-cased. "SP" is the last fallback.
void TwMain::SelectUF(const std::string& uf) {
  std::string escolhido = platform::UpperCase(uf);
  if (escolhido.empty() && ConfigBanco) escolhido = ConfigBanco->ReadString("Geral", "Estado", "");
  if (escolhido.empty()) escolhido = "SP";
  for (const pages::Estado& estado : pages::Estados())
    PaginaHTML.push_back("<OPTION VALUE=\"" + std::string(estado.uf) + "\"" +
                         (estado.uf == escolhido ? " SELECTED" : "") + ">" + std::string(estado.nome) + "</option>");
}

void TwMain::SeletorPagina(db::Query& consulta, int paginaAtual) { SeletorPagina(consulta.RecordCount(), paginaAtual); }

// Changing the selection disables the form's buttons and submits it at once. Options run from 1 to
// NumeroPaginas, so zero records give an empty list. NAOPAGINAR is re-posted here as a hidden
// field, even when it is empty.
void TwMain::SeletorPagina(std::int64_t registros, int paginaAtual, std::string_view campo,
                           std::string_view formulario) {
  auto& p = PaginaHTML;
  const std::string form = "document." + std::string(formulario);
  p.push_back(std::string(pages::kFonte2) + "Página <SELECT SIZE=\"1\" NAME=\"" + std::string(campo) +
              "\" onchange=\"desabilitar(" + form + ");" + form + ".submit();\">");
  for (std::int64_t i = 1, paginas = pages::NumeroPaginas(registros); i <= paginas; ++i)
    p.push_back("<OPTION VALUE=\"" + std::to_string(i) + "\" " + (i == paginaAtual ? "SELECTED" : "") + ">" +
                std::to_string(i) + "</option>");
  p.push_back("</SELECT>");
  p.push_back(pages::CampoOculto("NAOPAGINAR", CamposEnviados.Value("NAOPAGINAR")));
}

void TwMain::FormSeletorPagina(const std::string& acao, std::int64_t registros, int paginaAtual) {
  PaginaHTML.push_back(AbreFormulario("GOPAGE", acao, ""));
  // PAGINA, which PaginaAtual reads, and NAOPAGINAR, which SeletorPagina writes, are left out so
  // they are not posted twice.
  RepassaCampos("PAGINA", "NAOPAGINAR");
  SeletorPagina(registros, paginaAtual);
  // The closing FONT matches the kFonte2 opened by SeletorPagina.
  PaginaHTML.push_back("</FONT></FORM>");
}

// Paging applies only when there is more than one page of rows and the request did not post
// NAOPAGINAR.
bool TwMain::Paginar(int registros) const {
  return registros > pages::kLinhasPorPagina && CamposEnviados.Value("NAOPAGINAR").empty();
}

void TwMain::BotoesNavegacao(const NavegacaoCartao& n, const std::string& anterior, const std::string& proximo,
                             std::int64_t total) {
  auto& p = PaginaHTML;
  auto mostrar = [&](const std::string& chave) { return n.pesquisa + pages::CampoOculto(n.campoMostrar, chave); };
  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  p.push_back(FormBotao({.nome = n.nomeAnterior,
                         .acao = n.acao,
                         .ocultos = mostrar(anterior),
                         .legenda = n.legendaAnterior,
                         .tecla = n.teclaAnterior,
                         .desabilitado = anterior.empty()}));
  p.push_back(FormBotao({.nome = n.nomeProximo,
                         .acao = n.acao,
                         .ocultos = mostrar(proximo),
                         .legenda = n.legendaProximo,
                         .tecla = n.teclaProximo,
                         .desabilitado = proximo.empty()}));
  p.push_back(FormBotao(
      {.nome = "TODOS", .acao = n.acao, .ocultos = mostrar("TODOS"), .legenda = "Todos", .tecla = n.teclaTodos}));
  p.push_back("<td>" + std::string(pages::kFonte2) + n.contagem + std::to_string(total) + "</FONT></td>");
  p.push_back("</TR></table>");
}

int TwMain::PaginaAtual() const { return PaginaPedida("PAGINA"); }

// A missing field means page 1. Otherwise the parsed number is clamped to between 1 and the
// largest int. For example, "0" or "-5" gives 1, and a huge number gives the int maximum.
int TwMain::PaginaPedida(std::string_view campo) const {
  const std::string pagina = CamposEnviados.Value(campo);
  if (pagina.empty()) return 1;
  return static_cast<int>(
      std::clamp<std::int64_t>(pages::LeInteiro(pagina), 1, std::numeric_limits<int>::max()));
}

// Passwords and card data are never written back into a page; the session field travels on.
void TwMain::RepassaCampos(const std::string& excluido1, const std::string& excluido2) {
  for (const auto& campo : CamposEnviados.Items()) {
    // The fields named x and y are skipped, together with the two names the caller excludes.
    if (campo.name == "x" || campo.name == "y" || campo.name == excluido1 || campo.name == excluido2) continue;
    if (CampoSigiloso(campo.name) && !web::EqualsNoCase(campo.name, "VALIDADOR")) continue;
    PaginaHTML.push_back(pages::CampoOculto(campo.name, campo.value));
  }
}

// Starts a page with the number filter when nothing has been built yet, because the date fields
// use SomenteNumeros. When a fixed value is given, it replaces the filter row and is posted as a
// hidden field under the chosen name, which defaults to PARAMETRO.
void TwMain::FormPeriodo(const std::string& tipoFiltro, const std::string& acao, bool comValidacao,
                         const std::string& condicaoExtra, const std::string& nomeCampo, const std::string& valorFixo) {
  auto& p = PaginaHTML;
  if (p.empty()) MontaCabecalho("Informe o período", true, false);
  const std::string campo = nomeCampo.empty() ? "PARAMETRO" : nomeCampo;
  std::string validacao = "return desabilitar(this)";
  if (comValidacao) {
    JSValidaPeriodo();
    // The date-mask script is added after the period validation, and then the script block is
    // closed.
    p.push_back(pages::ScriptMascaraData(2, NavegadorIE));
    p.push_back(std::string(pages::kFechaScript));
    validacao = "return ValidarPeriodo(this)";
  }
  p.push_back(AbreFormulario("ENVIAR", "/" + acao, validacao));
  p.push_back(std::string(pages::kTabelaJusta));

  if (!tipoFiltro.empty() && valorFixo.empty()) FiltroPeriodo(*this, tipoFiltro, condicaoExtra, campo);
  if (comValidacao) CamposData();
  p.push_back(std::string(pages::kFimTabela));
  p.push_back("<BR>" + std::string(pages::kTabelaJusta) + "<tr>");
  p.push_back("<td>" + CampoValidador);
  // These report-selection fields are carried on only when they were posted with a value.
  for (const char* repetido : {"CODRELAT", "VENDASLV", "VENDASPS"})
    if (std::string valor = CamposEnviados.Value(repetido); !valor.empty()) p.push_back(pages::CampoOculto(repetido, valor));
  if (!valorFixo.empty()) p.push_back(pages::CampoOculto(campo, valorFixo));
  p.push_back("<INPUT TYPE=\"submit\" VALUE=\"Continuar\" CLASS=btPadrao></td></FORM>");
  if (comValidacao) BotoesPeriodo();
  BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</tr></table>");
  p.push_back(std::string(pages::kAbreScript) + "document.forms[0].elements[0].focus();" +
              std::string(pages::kFechaScript));
}

// Builds two date inputs with the ids date1 and date2. On key up each calls its own mask function
// with 0, and the key filter is kind 2, which allows dates.
void TwMain::CamposData() {
  auto linha = [&](const std::string& rotulo, const std::string& nome, const std::string& id,
                   const std::string& mascara) {
    PaginaHTML.push_back("<TR>" + std::string(pages::kCelulaFonte2) + rotulo + pages::Espacos(1) + "</FONT></TD>" +
                         std::string(pages::kCelulaFonte2) + InputTexto + "NAME=\"" + nome +
                         "\" MAXLENGTH=\"10\" SIZE=\"12\" VALUE=\"\" id=" + id + " onkeyUp=\"" + mascara +
                         "(0,event)\" onKeyPress=\"return SomenteNumeros(event,2)\">" + "</FONT></TD>" + "</TR>");
  };
  linha("Data inicial:", "DATAINICIAL", "date1", "addDashes1");
  linha("Data final:", "DATAFINAL", "date2", "addDashes2");
}

// The dates are calculated on the server when the page is built and written into each button's
// onclick handler. Each button sets the final date to today and the start date to today, or to 7
// or 30 days back. On a mobile browser the row is broken after "Hoje" and after "30 dias".
void TwMain::BotoesPeriodo() {
  const Date hoje = Date::Today();
  auto botao = [&](int dias, const std::string& final) {
    PaginaHTML.push_back("<td><BUTTON type=\"button\" onclick=\"document.forms[0].DATAINICIAL.value='" +
                         hoje.AddDays(-dias).ToBrazilian() + "';document.forms[0].DATAFINAL.value='" +
                         hoje.ToBrazilian() + "'\" CLASS=btPadrao" + final);
  };
  botao(0, " title=\"Preenche os campos data inicial e data final com a data de hoje\">Hoje</BUTTON></td>");
  if (NavegadorMovel) PaginaHTML.push_back("</TR><TR>");
  botao(7, ">7 dias</BUTTON></td>");
  botao(30, ">30 dias</BUTTON></td>");
  if (NavegadorMovel) PaginaHTML.push_back("</TR><TR>");
}

void TwMain::LinhaTabela(const std::string& rotulo, const db::Field& campo) {
  std::string texto = campo.AsString();
  // An empty field gives no row at all.
  if (texto.empty()) return;
  auto& p = PaginaHTML;
  p.push_back("<tr>");
  p.push_back("<td>" + std::string(pages::kFonte2) + rotulo + "</font></td><td>" + std::string(pages::kFonte2));
  std::vector<std::string> linhas = pages::DivideLinhas(texto);
  // Leading empty lines are dropped; later empty lines still produce a <BR>. Each line is escaped.
  auto primeira = std::find_if(linhas.begin(), linhas.end(), [](const std::string& l) { return !l.empty(); });
  for (auto linha = primeira; linha != linhas.end(); ++linha) p.push_back(pages::EscapaHTML(*linha) + "<BR>");
  p.push_back("</font></td></tr>");
}

std::string TwMain::CelulaImagem(const std::string& nome, const std::string& acao, const std::string& aoEnviar,
                                 const std::string& ocultos, const std::string& imagem, const std::string& dica,
                                 bool novaJanela) const {
  // The hidden fields are placed between the form's opening, with the validator, and the image
  // button.
  const MolduraCelula moldura = MolduraCelulaImagem(nome, acao, aoEnviar, imagem, dica, novaJanela);
  return moldura.antes + ocultos + moldura.depois;
}

// Returns the cell in two halves, so callers can put their own hidden fields between them.
TwMain::MolduraCelula TwMain::MolduraCelulaImagem(const std::string& nome, const std::string& acao,
                                                  const std::string& aoEnviar, const std::string& imagem,
                                                  const std::string& dica, bool novaJanela) const {
  return {"<TD ALIGN=\"CENTER\">" + AbreFormulario(nome, acao, aoEnviar, novaJanela) + CampoValidador,
          BotaoImagem(imagem, dica) + "</FORM></TD>"};
}

std::string TwMain::BotaoImagem(const std::string& imagem, const std::string& dica) const {
  // The tooltip uses the attribute stored in AtributoDica, which MontaCabecalho sets. An empty tip
  // writes no attribute.
  return "<INPUT TYPE=\"IMAGE\" SRC=\"" + pages::EscapaAtributo(imagem) + "\" BORDER=\"0\"" +
         (dica.empty() ? std::string() : " " + AtributoDica + "\"" + pages::EscapaAtributo(dica) + "\"") + ">";
}

std::string TwMain::CelulaBotaoImagem(const std::string& imagem, const std::string& dica) const {
  // The image input is written without a form of its own, so it posts whichever form encloses the
  // cell.
  return "<TD ALIGN=\"CENTER\">" + BotaoImagem(imagem, dica) + "</TD>";
}

}  // namespace tarvex
