// Registration of a new customer: the number and e-mail page ("/IniciaCadastroCliente"), their checks with the
// registry look-ups and the full form ("/CadastrarNovoCliente"), and the recording ("/GravarCadastroNovoCliente").
#include <optional>
#include <vector>

#include "core/TwMain.h"
#include "customers/FormularioCliente.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "pages/RotinasBanco.h"
#include "pages/Validacao.h"
#include "platform/IniFile.h"
#include "platform/Rede.h"
#include "platform/Text.h"
#include "soap/wsCadEmpresas.h"
#include "soap/wsCadPessoa.h"

namespace tarvex {
namespace {

using clientes::Entrada;
using pages::CampoOculto;

// Title of the pages of all three registration actions.
const std::string kTitulo = "Cadastro de novo cliente";
// Hint shown next to the number field on both the first and the second page.
constexpr std::string_view kZerosEsquerda = " (incluindo zeros a esquerda, se houver)";
constexpr std::string_view kTabelaFormulario = R"~(<table border="0" cellpadding="3" cellspacing="0">)~";
constexpr int kTipoClienteFabricante = 38;  // vendor mode: the one type a new customer takes

// Every refusal of these pages is built in the same red font.
std::string RecusaVermelha(std::string_view mensagemHTML) { return pages::TextoRecusa(pages::kFonteVermelha5, mensagemHTML); }

// The text cut to `largura` characters.
std::string Corta(std::string_view texto, int largura) { return pages::CompletaTexto(texto, largura, ' ', ""); }

// --- First page ------------------------------------------------------------------------------------------

void ScriptNumeroObrigatorio(TwMain& m) {
  // Added only when a number is mandatory. The script refuses field values shorter than 11
  // characters, the digit count of a CPF, and otherwise disables the form before it is sent.
  m.PaginaHTML.insert(m.PaginaHTML.end(),
                      {std::string(pages::kAbreScript), "function Validar(form)", "{",
                       "if (form.CGC.value.length<11)", "{", "alert(\"Digite um número de CNPJ ou CPF válido.\");",
                       "form.CGC.focus();", "return false;", "}", "else", "{", "desabilitar(form);", "return true;",
                       "}", "}", std::string(pages::kFechaScript)});
}

// --- Second page -----------------------------------------------------------------------------------------

// The form's starting values: what was typed and what the registries returned.
struct DadosCadastro {
  // True for an individual (CPF), false for a company (CNPJ).
  bool pessoa = false;
  std::string digitos, numero, email;  // the typed number's digits and mask, the checked address
  // Filled by the registry look-ups in PesquisaRegistro; they stay empty when no look-up answered.
  std::string nome, endereco, endNumero, complemento, bairro, cidade, uf, cep, telefone, inscricao, nascimento;
  int situacao = 0;  // registry status code; 0 when none came
};

// The duplicate check of the typed number and address: the page listing the customers that have them.
std::optional<std::string> ClientesComOsDados(TwMain& m, const DadosCadastro& d) {
  // AcaoAtual names the current step, which the caller adds to the message if an exception
  // escapes.
  m.AcaoAtual = "Consultando dados fornecidos.";
  // Matches the masked number as stored in CGC, or the e-mail when one was given.
  m.qryTmp.SetSQL("select codigo, nome, lktipo from tabcli where (CGC=:pCGC) ");
  m.qryTmp.Param("pCGC", d.numero);
  if (!d.email.empty()) {
    m.qryTmp.AddSQL("or(email=:pEmail)");
    m.qryTmp.Param("pEmail", d.email);
  }
  m.qryTmp.AddSQL(" order by Codigo");
  m.qryTmp.Open();
  // No match lets the registration go on.
  if (m.qryTmp.IsEmpty()) return std::nullopt;
  m.AcaoAtual = "Exibindo registros encontrados.";
  auto& p = m.PaginaHTML;
  p.push_back(std::string(pages::kFonteVermelha5) + "Os seguintes clientes estão cadastrados com estes dados:<P>");
  p.push_back(std::string(pages::kTabela));
  for (; !m.qryTmp.Eof(); m.qryTmp.Next())
    p.push_back("<TR><TD>" + pages::EscapaHTML(m.qryTmp.FieldByName("codigo").AsString()) + "</td><td>" +
                pages::EscapaHTML(m.qryTmp.FieldByName("nome").AsString()) + "</td></tr>");
  p.push_back("</TABLE><P>" + std::string(pages::kVoltar));
  m.AcaoAtual = "Fechando query.";
  // The query is closed before the page text is returned.
  m.qryTmp.Close();
  return m.TextoPagina();
}

// The checks of the first page's number and address; the answer that refuses them, if any. `d` gets the
// kind of customer, the number's digits and mask and the cleaned address.
std::optional<std::string> ConfereDados(TwMain& m, DadosCadastro& d) {
  const std::string cgc = m.CamposEnviados.Value("CGC");
  // Only the digits are counted: a masked number with 14 digits is a CNPJ, and one with 11 digits
  // is a CPF.
  d.digitos = pages::SoNumeros(cgc);
  const bool cnpj = d.digitos.size() == 14, cpf = d.digitos.size() == 11;
  // When a number is mandatory, the digit count alone decides the kind. Otherwise the posted radio
  // button decides, and a number of the other kind is refused.
  if (m.CPFCNPJObrigatorio) {
    d.pessoa = cpf;
  } else {
    d.pessoa = m.CamposEnviados.Value("PESSOA") == "FISICA";
    if (d.pessoa && cnpj) return RecusaVermelha("Você selecionou pessoa física, porém digitou um CNPJ.");
    if (!d.pessoa && cpf) return RecusaVermelha("Você selecionou pessoa jurídica, porém digitou um CPF.");
  }
  // Any digit count other than 11 or 14 is refused.
  if (!cnpj && !cpf) return RecusaVermelha("CNPJ ou CPF inválido.");
  const clientes::Documento documento = clientes::MascaraDocumento(cgc, d.pessoa);
  // A document that MascaraDocumento marks invalid is refused with its kind named.
  if (!documento.valido) return RecusaVermelha(d.pessoa ? "CPF inválido." : "CNPJ inválido.");
  d.numero = documento.mascara;

  const std::string digitado = m.CamposEnviados.Value("email");
  // The address is lower-cased and trimmed, and one trailing dot is dropped before validation. An
  // empty address is allowed.
  d.email = pages::Apara(platform::LowerCase(digitado));
  if (!d.email.empty() && d.email.back() == '.') d.email.pop_back();
  if (!d.email.empty() && !pages::ValidaEmail(d.email))
    return RecusaVermelha("O endereço de e-mail " + pages::EscapaHTML(d.email) + " é inválido.");

  // When PCliDup is set in the INI file, duplicates are allowed and no search is made.
  if (m.ArquivoIni.ReadBool("Geral", "PCliDup", false)) return std::nullopt;
  return ClientesComOsDados(m, d);
}

// The company registry's record copied into the form's values, each cut to the width of its column. A
// record without an address keeps the one typed on the first page.
void CopiaDadosRFB(const soap::Dados& Dados, DadosCadastro& d, int larguraComplemento) {
  // Widths: name 50, street 40, number 20, district 20, city 30, state 2, postal code 9, phone and
  // state registration 30. The complement's width comes from the caller.
  d.nome = Corta(Dados.RazaoSocial, 50);
  d.endereco = Corta(Dados.Logradouro, 40);
  d.endNumero = Corta(Dados.Numero, 20);
  d.complemento = Corta(Dados.Complemento, larguraComplemento);
  d.bairro = Corta(Dados.Bairro, 20);
  d.cidade = Corta(Dados.Cidade, 30);
  d.uf = Corta(Dados.UF, 2);
  d.cep = Corta(Dados.CEP, 9);
  // The registry's e-mail replaces the typed one only when the registry has one.
  if (!Dados.Email.empty()) d.email = Corta(Dados.Email, 50);
  d.telefone = Corta(Dados.Telefone, 30);
  d.inscricao = Corta(Dados.InscricaoEstadual, 30);
  long long codigo = 0;
  // Situacao is trimmed and parsed. A non-numeric value leaves the code at 0, which shows no
  // alert.
  if (!Dados.Situacao.empty() && platform::ParseInteger(pages::Apara(Dados.Situacao), codigo))
    d.situacao = static_cast<int>(codigo);
}

// The person registry's answer: characters 1 to 50 the name, 51 to 60 the date of birth.
void CopiaDadosPessoa(const std::string& resposta, DadosCadastro& d) {
  // Corta keeps the first 50 characters for the name. The date is read from what follows that
  // part, cut to 10 characters and trimmed.
  const std::string nome = Corta(resposta, 50);
  d.nome = pages::Apara(nome);
  d.nascimento = pages::Apara(Corta(std::string_view(resposta).substr(nome.size()), 10));
}

// Fills the form's values from the registry of the typed number. A failing service is only logged.
void PesquisaRegistro(TwMain& m, DadosCadastro& d) {
  // Without internet access, the form keeps only the typed data.
  if (!platform::TemInternet()) return;
  if (d.digitos.size() == 14) {
    try {
      soap::Dados dados;
      // The service call runs inside Conexao.ForaDaTransacao.
      m.Conexao.ForaDaTransacao(
          [&] { dados = soap::ObtemServicoEmpresas().PesquisaCNPJ(soap::TokenPesquisaCNPJ(), d.digitos); });
      // A company record without a name is treated as not found.
      if (!dados.RazaoSocial.empty()) CopiaDadosRFB(dados, d, clientes::LarguraComplemento(m));
    } catch (const std::exception& erro) {
      // Failures are logged, and the page goes on with the typed data.
      m.GravaErro("Erro em wsCadEmpresas (PesquisaCNPJ): " + pages::Apara(erro.what()), false, false);
    }
  } else if (d.digitos.size() == 11) {
    try {
      std::string resposta;
      m.Conexao.ForaDaTransacao(
          [&] { resposta = pages::Apara(soap::ObtemServicoPessoas().PesquisaCPF(soap::TokenPesquisaCPF(), d.digitos)); });
      if (!resposta.empty()) CopiaDadosPessoa(resposta, d);
    } catch (const std::exception& erro) {
      m.GravaErro("Erro em wsCadPessoas (PesquisaCPF): " + pages::Apara(erro.what()), false, false);
    }
  }
}

// The closing lines pushed below finish Validar with the e-mail check and, when every check
// passes, disable the form and let it be sent.
void ScriptCadastro(TwMain& m, bool pessoa, bool codigoAutomatico) {
  auto& p = m.PaginaHTML;
  p.emplace_back(pages::kAbreScript);
  m.JSEmailCheck(false, false);
  p.insert(p.end(), {"function Validar(form)", "{"});
  if (pessoa) m.JSCampoObrigatorio("Nome", "Informe o nome completo.", true);
  else m.JSCampoObrigatorio("Empresa", "Informe a razão social da empresa.", true);
  // The code is required only when it is typed by hand.
  if (!codigoAutomatico) m.JSCampoObrigatorio("Codigo", "Informe o código.", false);
  m.JSCampoObrigatorio("Endereco", "Informe o endereço.", false);
  m.JSCampoObrigatorio("Cidade", "Informe a cidade.", false);
  if (m.CPFCNPJObrigatorio)
    m.JSCampoObrigatorio("CGC", std::string("Informe o ") + (pessoa ? "CPF" : "CNPJ") + ".", false);
  m.JSCampoObrigatorio("Telefone", "Informe o telefone, incluindo o código de área (DDD).", false);
  p.insert(p.end(), {"else if (!emailCheck(form)) return false", "else", "{", "desabilitar(form);", "return true;",
                     "}", "}", std::string(pages::kFechaScript)});
  // Individuals also get the date script that the birth date row uses.
  if (pessoa) clientes::ScriptDatas(m, false);
}

// The optional rows below the contact data: type, salesperson and medium, each when its table has rows.
void LinhasClassificacao(TwMain& m) {
  m.AcaoAtual = "Adicionando código html.";
  // Each row depends on its table having rows. In vendor mode the type is preset to
  // kTipoClienteFabricante and the salesperson row is left out.
  if (pages::ContaRegistros("TABCLIT", m.qryTmp) > 0)
    clientes::LinhaTipo(m, m.ModoFabricante ? std::to_string(kTipoClienteFabricante) : "", m.ModoFabricante);
  if (!m.ModoFabricante && pages::ContaRegistros("TABVEND", m.qryTmp) > 0)
    clientes::LinhaVendedor(m, m.LkVendedorUsuario > 0 ? std::to_string(m.LkVendedorUsuario) : "", false);
  if (pages::ContaRegistros("TABCLIM", m.qryTmp) > 0) clientes::LinhaMidia(m, "Como nos conheceu?", "");
}

void FormularioCadastro(TwMain& m, const DadosCadastro& d, bool codigoAutomatico) {
  auto& p = m.PaginaHTML;
  const std::string origem = m.CamposEnviados.Value("ORIGEM");
  ScriptCadastro(m, d.pessoa, codigoAutomatico);
  // ORIGEM and the chosen kind travel to /GravarCadastroNovoCliente, which reads PESSOA to pick
  // the name field.
  p.push_back(m.AbreFormulario("CADASTRO", "/GravarCadastroNovoCliente", "return Validar(this)") + m.CampoValidador +
              CampoOculto("ORIGEM", origem) + CampoOculto("PESSOA", d.pessoa ? "FISICA" : "JURIDICA"));
  // A registry status code above 1 raises an alert, both in MensagemAlerta and on the page.
  if (d.situacao > 1) {
    m.MensagemAlerta = "ATENÇÃO! Situação cadastral desta empresa: " + clientes::SituacaoCadastral(d.situacao);
    p.push_back("<P>" + std::string(pages::kFonteVermelha4) + "<B>" + pages::EscapaHTML(m.MensagemAlerta) +
                "</B></FONT></P>");
  }
  p.emplace_back(kTabelaFormulario);
  std::string codigo;
  // When codes are typed by hand, the next free code is offered in the field.
  if (!codigoAutomatico) {
    m.AcaoAtual = "Pesquisando código livre.";
    codigo = pages::ProximoCodigo(m.qryTmp, "TABCLI");
    clientes::LinhaTexto(m, "Código", {"Codigo", 10, 8, codigo, true});
  }
  m.AcaoAtual = "Adicionando código html.";
  if (!d.pessoa) clientes::LinhaTexto(m, "Razão social", {"Empresa", 50, 50, d.nome});
  // For a company, the registry's name fills Razão social and the Nome field becomes the contact,
  // left empty. A sale's origin labels that field Comprador.
  const char* rotuloNome = origem == "VENDA" ? "Comprador" : d.pessoa ? "Nome" : "Contato";
  clientes::LinhaTexto(m, rotuloNome, {"Nome", 50, 50, d.pessoa ? d.nome : ""});
  clientes::LinhaTexto(m, "Endereço", {"Endereco", 50, 40, d.endereco});
  clientes::LinhaTexto(m, "Número", {"ENDNUMERO", 10, 20, d.endNumero});
  clientes::LinhaTexto(m, "Complemento", {"ENDCOMPLEMENTO", 40, clientes::LarguraComplemento(m), d.complemento});
  clientes::LinhaTexto(m, "Bairro", {"Bairro", 30, 20, d.bairro});
  clientes::LinhaTexto(m, "Cidade", {"Cidade", 30, 30, d.cidade});
  clientes::LinhaEstado(m, d.uf);
  clientes::LinhaTexto(m, "CEP", {"CEP", 10, 9, d.cep, true});
  // The number field is refilled with the text typed on the first page.
  clientes::LinhaTexto(m, d.pessoa ? "CPF" : "CNPJ", {"CGC", 30, 30, m.CamposEnviados.Value("CGC"), true},
                       std::string(pages::kFonte1) + std::string(kZerosEsquerda) + "</FONT>");
  clientes::LinhaTexto(m, d.pessoa ? "Identidade" : "Inscrição estadual", {"Inscricao", 30, 30, d.inscricao, true});
  clientes::LinhaTexto(m, "Telefones", {"Telefone", 30, 30, d.telefone, true});
  clientes::LinhaTexto(m, "Celular", {"Celular", 20, 14, "", true});
  clientes::LinhaEmail(m, "email", d.email);
  clientes::LinhaTexto(m, "Site na Internet", {"web", 40, 80});
  if (d.pessoa) clientes::LinhaNascimento(m, d.nascimento);
  LinhasClassificacao(m);
  p.emplace_back(pages::kFimTabela);
  clientes::BotoesFormulario(m, origem == "VENDA" ? "Continuar" : "Gravar");
  // Focus goes to the code field when a code must be typed and none was offered; otherwise it goes
  // to the name or company field.
  const char* foco = !codigoAutomatico && codigo.empty() ? "Codigo" : d.pessoa ? "Nome" : "Empresa";
  m.JSFocar("0", foco, true, true, false);
}

// --- Recording -------------------------------------------------------------------------------------------

// The posted fields of the new customer, normalised as they are stored.
struct NovoCliente {
  bool pessoa = false;
  std::string cgc;  // as typed
  clientes::Documento documento;
  // All are trimmed. uf is upper-cased, cep goes through FormataCEP, and nome is taken from Nome
  // or Empresa by kind.
  std::string uf, cep, cidade, codigo, nome;
  // Set when the code was generated at recording, so the success page shows it.
  bool codigoGerado = false;
};

NovoCliente LeNovoCliente(const TwMain& m) {
  const web::FieldList& campos = m.CamposEnviados;
  NovoCliente c;
  // Anything but JURIDICA, including a missing field, counts as an individual.
  c.pessoa = campos.Value("PESSOA") != "JURIDICA";
  c.cgc = campos.Value("CGC");
  if (!c.cgc.empty()) {
    std::string digitos = pages::SoNumeros(c.cgc);
    if (c.pessoa && digitos.size() == 10) digitos.insert(0, "0");  // the leading zero lost by a spreadsheet
    // Example: an individual's 10 digits become 11 with the leading zero before masking and
    // validation.
    c.documento = clientes::MascaraDocumento(digitos, c.pessoa);
  }
  c.uf = platform::UpperCase(pages::Apara(campos.Value("Estado")));
  c.cep = pages::FormataCEP(campos.Value("CEP"));
  c.cidade = pages::Apara(campos.Value("Cidade"));
  c.codigo = pages::Apara(campos.Value("Codigo"));
  c.nome = pages::Apara(campos.Value(c.pessoa ? "Nome" : "Empresa"));
  return c;
}

// The refusal of a customer that has the new one's name, typed code or (unless duplicates are allowed) number.
// The city must be the one city of that name in the state. Several of them are named by the look-up's own
// text; a look-up that failed proves nothing, so it refuses too.
std::optional<std::string> RecusaCidade(TwMain& m, const NovoCliente& c) {
  // The look-up gives the city's code, kErro when it failed, or an empty text, which leads to the
  // refusals below.
  const std::string codigo = m.PesquisaCidadeIBGE(c.cidade, c.uf);
  const std::string cidade = pages::EscapaHTML(pages::EntreAspas(c.cidade)),
                    estado = pages::EscapaHTML(pages::EntreAspas(c.uf));
  if (codigo == pages::kErro)
    return RecusaVermelha("Não foi possível pesquisar a cidade digitada " + cidade + " no estado " + estado +
                          ". Tente novamente.");
  if (!codigo.empty()) return std::nullopt;
  // An initialisation error, when set, replaces the not-found message.
  if (!m.ErroInicializacao.empty()) return RecusaVermelha(pages::EscapaHTML(m.ErroInicializacao));
  return RecusaVermelha("A cidade digitada " + cidade + " não existe no estado " + estado +
                        ". Verifique se digitou corretamente.");
}

// Names compare as the database's collation does, without regard to accents and case.
std::optional<std::string> RecusaDuplicado(TwMain& m, const NovoCliente& c) {
  // The number is compared only when one was typed and PCliDup does not allow duplicates.
  const bool comNumero = !c.cgc.empty() && !m.ArquivoIni.ReadBool("Geral", "PCliDup", false);
  db::Query& q = m.qryTmp;
  // The collation makes the name match ignore accents and case; the code and the number match
  // exactly.
  q.SetSQL("select nome, codigo, cgc from tabcli where ( nome=:pNome collate LATIN1_GENERAL_CI_AI )");
  q.Param("pNome", c.nome);
  if (!c.codigo.empty()) {
    q.AddSQL("or ( codigo=:pCodigo )");
    q.Param("pCodigo", c.codigo);
  }
  if (comNumero) {
    q.AddSQL("or ( cgc=:pCGC )");
    q.Param("pCGC", c.documento.mascara);
  }
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  std::string detalhe;
  // The first row found names the cause, checked in the order name, code, number. The name is
  // compared with accents and case folded, as in the query.
  if (platform::FoldAccentsAndCase(q.FieldByName("nome").AsString()) == platform::FoldAccentsAndCase(c.nome))
    detalhe = " nome: " + c.nome;
  else if (!c.codigo.empty() && q.FieldByName("codigo").AsString() == c.codigo) detalhe = " codigo: " + c.codigo;
  else if (comNumero && q.FieldByName("cgc").AsString() == c.documento.mascara)
    detalhe = " CNPJ/CPF: " + c.documento.mascara;
  return RecusaVermelha("Já existe um cliente cadastrado com este " + pages::EscapaHTML(detalhe) + ".");
}

// A query that returns no rows still carries the table's columns, which HasField checks.
bool TemColuna(db::Conexao& conexao, std::string_view tabela, std::string_view coluna) {
  db::Query consulta(conexao, "qryColunas");
  consulta.SetSQL("select * from " + std::string(tabela) + " where 1=0");
  consulta.Open();
  return consulta.HasField(coluna);
}

// Inserts the row (table and column names are constants of this file) and returns its new key.
std::int64_t Insere(db::Query& consulta, std::string_view tabela, const std::vector<db::ColumnValue>& colunas) {
  // For the columns Codigo and Nome this builds "insert into TABCLI (Codigo, Nome) values
  // (:pCodigo, :pNome)", with each parameter named p plus its column.
  std::string nomes, parametros;
  for (const auto& coluna : colunas) {
    nomes += (nomes.empty() ? "" : ", ") + coluna.column;
    parametros += (parametros.empty() ? ":p" : ", :p") + coluna.column;
  }
  consulta.SetSQL("insert into " + std::string(tabela) + " (" + nomes + ") values (" + parametros + ")");
  for (const auto& coluna : colunas) consulta.Param("p" + coluna.column, coluna.value);
  // ExecInsert returns the new row's key, which the caller passes on to ProximoPasso.
  return consulta.ExecInsert();
}

std::int64_t GravaNovoCliente(TwMain& m, const NovoCliente& c, const clientes::Classificacao& k) {
  const web::FieldList& campos = m.CamposEnviados;
  auto texto = [&](const char* campo) { return pages::Apara(campos.Value(campo)); };
  // Columns written on every insert. The state registration goes to Identidade for individuals and
  // to Insc for companies.
  std::vector<db::ColumnValue> colunas = {
      {"Codigo", c.codigo},
      {"CGI", true},
      {"Nome", c.nome},
      {"TagFisica", c.pessoa},
      {c.pessoa ? "Identidade" : "Insc", texto("Inscricao")},
      {"Endereco", texto("Endereco")},
      {"EndNumero", texto("EndNumero")},
      {"EndComplemento", texto("EndComplemento")},
      {"Bairro", texto("Bairro")},
      {"Cidade", c.cidade},
      {"Estado", c.uf},
      {"Cep", c.cep},
      {"Telefone", texto("Telefone")},
      {"CGC", c.cgc.empty() ? std::string() : c.documento.mascara},
      {"eMail", platform::LowerCase(campos.Value("email"))},
      {"web", platform::LowerCase(campos.Value("web"))},
      {"OBS", m.IPInternet() ? DateTime::Now().ToBrazilian() + "\rCadastro efetuado pela Internet - IP: " + m.IPCliente
                             : std::string()},
      {"LkUserInc", pages::LeInteiro(m.LkUsuario)},
  };
  // A company keeps the Nome field as its contact.
  if (!c.pessoa) colunas.push_back({"Contato", texto("Nome")});
  // A classification key is written only when one was read.
  auto chave = [&](const web::Lido<std::int64_t>& lida, const char* coluna) {
    if (lida) colunas.push_back({coluna, *lida});
  };
  // In vendor mode the form fixes the type and offers no salesperson: posted values do not change that.
  if (m.ModoFabricante) {
    // A posted LKTIPO only turns the fixed type on; its value is not used.
    if (!campos.Value("LKTIPO").empty()) colunas.push_back({"LkTipo", std::int64_t{kTipoClienteFabricante}});
  } else {
    chave(k.vendedor, "LkVendedor");
    chave(k.tipo, "LkTipo");
  }
  // The media key is written only when TABCLI has the LkCliM column.
  if (TemColuna(m.Conexao, "TABCLI", "LkCliM")) chave(k.midia, "LkCliM");
  // Mobile and birth date are written only when given.
  if (!texto("Celular").empty()) colunas.push_back({"Celular", texto("Celular")});
  if (const std::optional<Date> nascimento = clientes::NascimentoPostado(campos))
    colunas.push_back({"Nascimento", *nascimento});
  return Insere(m.qryInsert, "TABCLI", colunas);
}

// The next step of the purpose the registration started from: the sale, the quote or the customer's card.
void ProximoPasso(TwMain& m, std::int64_t controle) {
  const std::string origem = m.CamposEnviados.Value("ORIGEM");
  const std::string chave = std::to_string(controle);
  // Any origin other than a sale or a quote ends on the customer's card buttons.
  if (origem != "VENDA" && origem != "ORCAMENTO") {
    clientes::BotoesVerCadastro(m, chave);
    return;
  }
  const bool venda = origem == "VENDA";
  m.PaginaHTML.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  // A quote starts with CONTROLEORCA 0.
  m.PaginaHTML.push_back(m.FormBotao(
      {.nome = "VENDA",
       .acao = venda ? "/IniciarVenda" : "/IncluirOrcamento",
       .ocultos = CampoOculto("CONTROLECLIENTE", chave) + (venda ? "" : CampoOculto("CONTROLEORCA", "0")),
       .legenda = std::string("Iniciar ") + (venda ? "venda" : "orçamento")}));
  m.BotaoMenuPrincipal(true, true, true, "");
  m.PaginaHTML.push_back("</TR></table>");
}

}  // namespace

void TwMain::wMainactIniciaCadastroClienteAction() {
  auto& p = PaginaHTML;
  MontaCabecalho(kTitulo, true);
  // The script is added only when the number is mandatory, and the form then validates through it.
  if (CPFCNPJObrigatorio) ScriptNumeroObrigatorio(*this);
  p.push_back(AbreFormulario("NOVOCLIENTE", "/CadastrarNovoCliente",
                             CPFCNPJObrigatorio ? "return Validar(this)" : "return desabilitar(this)") +
              CampoValidador + CampoOculto("ORIGEM", CamposEnviados.Value("ORIGEM")));
  p.emplace_back(pages::kTabelaJusta);
  clientes::LinhaTexto(*this, "CNPJ ou CPF", {"CGC", 30, 30, "", true, CPFCNPJObrigatorio},
                       std::string(pages::kFonte1) + std::string(kZerosEsquerda) + "</FONT>");
  clientes::LinhaEmail(*this, "EMAIL", "");
  // When the number is not mandatory, the user chooses the kind; company is checked by default.
  if (!CPFCNPJObrigatorio)
    clientes::Linha(*this, "Tipo de cliente",
                    "<INPUT TYPE=\"radio\" NAME=\"PESSOA\" VALUE=\"JURIDICA\" CHECKED>Pessoa jurídica "
                    "<INPUT TYPE=\"radio\" NAME=\"PESSOA\" VALUE=\"FISICA\">Pessoa física");
  p.emplace_back(pages::kFimTabela);
  clientes::BotoesFormulario(*this, "Continuar");
  JSFocar("0", "CGC", true, true, false);
  EnviaPagina();
}

void TwMain::wMainactCadastrarNovoClienteAction() {
  MontaCabecalho(kTitulo, true);
  // CodCli defaults to true, meaning an automatic code, and then the form has no code field.
  const bool codigoAutomatico = ConfigBanco->ReadBool("Geral", "CodCli", true);
  DadosCadastro dados;
  // With neither a number nor an e-mail, the checks are skipped and only the kind is taken.
  if (CamposEnviados.Value("CGC").empty() && CamposEnviados.Value("email").empty()) {
    dados.pessoa = CamposEnviados.Value("PESSOA") == "FISICA";
  } else {
    try {
      if (auto recusa = ConfereDados(*this, dados)) {
        Response.content = *recusa;
        return;
      }
    } catch (const std::exception& erro) {
      // An exception in the checks is shown together with the step held in AcaoAtual at that
      // moment.
      Response.content = pages::TextoRecusa(pages::kFonteVermelha3,
                                "Erro na conferência dos dados fornecidos. Mensagem de erro: " +
                                    pages::EscapaHTML(erro.what()) +
                                    (AcaoAtual.empty() ? "" : " (" + pages::EscapaHTML(AcaoAtual) + ")"));
      return;
    }
  }
  // The look-up also runs when both fields were empty; digitos is then empty, so it does nothing.
  PesquisaRegistro(*this, dados);
  FormularioCadastro(*this, dados, codigoAutomatico);
  AcaoAtual.clear();
  EnviaPagina();
}

void TwMain::wMainactGravarCadastroNovoClienteAction() {
  NovoCliente cliente = LeNovoCliente(*this);
  std::optional<std::string> recusaNumero;
  // An invalid number is remembered but refused only after the city, duplicate and field checks.
  if (!cliente.cgc.empty() && !cliente.documento.valido)
    recusaNumero = RecusaVermelha(cliente.pessoa ? "CPF inválido." : "CNPJ inválido.");

  if (auto recusa = RecusaCidade(*this, cliente)) {
    Response.content = *recusa;
    return;
  }
  if (auto recusa = RecusaDuplicado(*this, cliente)) {
    Response.content = *recusa;
    return;
  }
  // The code is generated after the duplicate check, which therefore compared no code.
  // codigoGerado makes the success page show it.
  if (cliente.codigo.empty()) {
    cliente.codigo = pages::ProximoCodigo(qryTmp, "TABCLI");
    cliente.codigoGerado = true;
  }
  if (!cliente.cgc.empty()) {
    // Refuses a number typed into the company, name or identity field, compared with the raw text
    // of CGC.
    for (const char* campo : {"Empresa", "Nome", "Inscricao"}) {
      if (CamposEnviados.Value(campo) == cliente.cgc) {
        Response.content = RecusaVermelha("O CNPJ ou CPF devem ser digitados somente no campo correspondente.");
        return;
      }
    }
  }
  if (recusaNumero) {
    Response.content = *recusaNumero;
    return;
  }
  // A non-empty Recusa text from the classification refuses the request.
  const clientes::Classificacao classificacao = clientes::LeClassificacao(*this);
  if (const std::string recusa = classificacao.Recusa(); !recusa.empty()) {
    Response.content = RecusaVermelha(recusa);
    return;
  }

  // The header is built only after every check has passed, so each refusal answers with its own
  // text alone.
  MontaCabecalho(kTitulo);
  // The new key is what ProximoPasso posts on to the sale, the quote or the card.
  const std::int64_t controle = GravaNovoCliente(*this, cliente, classificacao);
  PaginaHTML.push_back("<P>" + std::string(pages::kFonte3) + "O cadastro do cliente foi gravado." +
                       (cliente.codigoGerado ? " Código do cliente: " + pages::EscapaHTML(cliente.codigo) : "") +
                       "</FONT></P>");
  // The log names the code, whether typed or generated.
  GravaLog(Validador, "Incluiu cliente " + cliente.codigo);
  ProximoPasso(*this, controle);
  EnviaPagina();
}

}  // namespace tarvex
