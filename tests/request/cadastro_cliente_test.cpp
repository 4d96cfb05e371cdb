// Customer registration with the registry look-ups (the stand-in service of tools/ on 127.0.0.1), the
// recording of a new customer and the customer edit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>
#include <algorithm>
#include <atomic>

#include <cstdlib>
#include <memory>

#include "platform/Rede.h"
#include "pages/Formularios.h"
#include "pages/Fragmentos.h"
#include "support/ChavesForjadas.h"
#include "support/Instalacao.h"
#include "support/Javascript.h"
#include "support/Paralelo.h"
#include "support/Processo.h"
#include "support/TempDir.h"

using ::testing::HasSubstr;
using ::testing::Not;

using namespace tarvex;
using test::Contem;
using test::InstalacaoTeste;
using Campos = InstalacaoTeste::Campos;

namespace {

// A std::string copy of the no-access text, so it can be passed to HasSubstr directly.
const std::string kSemAcesso(pages::kSemAcesso);

// ADMIN administrator, SUPER supervisor, VENDE salesperson (salesperson 2), SEMDIR without the rights.
constexpr const char* kBase =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,LkVend,MnCliente,CliAltera) values"
    "(1,'ADMIN','123456',3,NULL,1,1),(2,'SUPER','222222',2,1,1,1),(3,'VENDE','111111',1,2,1,1),"
    "(4,'SEMDIR','444444',1,3,0,0);"
    "insert into TabIBGE(CODIGO,MUNICIPIO,UNIDADE_FE) values('3550308','São Paulo','São Paulo'),"
    "('3509502','Campinas','São Paulo');"
    "insert into TABVEND(Controle,Nome) values(1,'Maria Vendedora'),(2,'João Vendedor');"
    "insert into TABCLIT(Controle,Tipo) values(1,'Consumidor final'),(2,'Revenda');"
    "insert into TABCLIM(Controle,Midia) values(1,'Indicação'),(2,'Google');"
    "insert into TABCLI(Controle,Codigo,Nome,Contato,TagFisica,CGC,Insc,Endereco,EndNumero,Bairro,Cidade,Estado,CEP,"
    "Telefone,Celular,eMail,LkVendedor,LkTipo,LkCliM,OBS,AtendBloq,Data) values"
    "(1,'000001','Construtora <Horizonte> Ltda','Eng. Marcos',0,'12.048.573/0001-74','114.256','Avenida Paulista',"
    "'900','Bela Vista','São Paulo','SP','01310-100','(11) 3214-5566','11991234567','compras@horizonte.com.br',1,1,1,"
    "'Cliente antigo.',1,'2020-01-02'),"
    "(2,'000002','José da Silva','',1,'396.205.817-68',NULL,'Rua Loefgren','','Vila Clementino','São Paulo','SP',"
    "'04040-030','(11) 5083-7721','','jose@example.com',2,2,0,'',0,'2021-05-06'),"
    "(3,'000003','Pedro Sem Documento','',1,'',NULL,'Rua A','','Centro','Campinas','SP','13010-000','1930001000','',"
    "'',NULL,1,2,'',0,NULL);";

// The person registry's fixed-width answer: the name in 50 characters, then the date.
std::string RespostaPessoa(const std::string& nome, const std::string& data) {
  // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so the padding reaches 50
  // characters rather than 50 bytes. For example, "Ação" is 6 bytes but 4 characters, so 46 spaces
  // follow it. Names must stay within 50 characters, or the unsigned subtraction wraps.
  std::size_t caracteres = 0;
  for (unsigned char c : nome) caracteres += (c & 0xC0) != 0x80;
  return nome + std::string(50 - caracteres, ' ') + data;
}

// Returns a copy of the fields. Every entry whose name matches is given the new value, and a name
// not present is appended at the end, so the other fields keep their order. Com(kEdicao,
// {{"nascimento", d}}) appends, because kEdicao has no such field.
Campos Com(Campos campos, const Campos& alteracoes) {
  for (const auto& [nome, valor] : alteracoes) {
    bool trocado = false;
    for (auto& campo : campos)
      if (campo.first == nome) campo.second = valor, trocado = true;
    if (!trocado) campos.emplace_back(nome, valor);
  }
  return campos;
}

// Removes every entry with that name. The edit test uses it to post the form with no VENDEDOR at
// all, which is not the same as posting it empty.
Campos Sem(Campos campos, const std::string& nome) {
  std::erase_if(campos, [&](const auto& campo) { return campo.first == nome; });
  return campos;
}

// The keys of the customer forms and their refusals.
const std::pair<std::string, std::string> kClassificacao[] = {
    {"VENDEDOR", "Vendedor inválido."}, {"LKTIPO", "Tipo de cliente inválido."}, {"LKCLIM", "Mídia inválida."}};

// A person as the registration form posts it; the CPF is typed without its leading zero.
const Campos kPessoa = {
    {"ORIGEM", ""},           {"PESSOA", "FISICA"},        {"CGC", "4719362869"},      {"Nome", "Roberto Alves"},
    {"Inscricao", "12.345"},  {"Endereco", "Rua Tutóia"},  {"EndNumero", "77"},        {"EndComplemento", "apto 3"},
    {"Bairro", "Paraíso"},    {"Cidade", " sao paulo "},   {"Estado", "sp"},           {"CEP", "04007000"},
    {"Telefone", "1138871200"}, {"Celular", "11944556677"}, {"email", "Roberto@Example.COM"}, {"web", "WWW.Rob.com"},
    {"LKTIPO", "2"},          {"LKCLIM", "2"},             {"VENDEDOR", "2"},          {"nascimento", "15/03/1980"},
};

// A company as the registration form posts it, with its own code.
const Campos kEmpresa = {
    {"ORIGEM", ""},          {"PESSOA", "JURIDICA"}, {"CGC", "60.417.295/0001-28"}, {"Codigo", "X-77"},
    {"Empresa", "Padaria Pão Dourado"}, {"Nome", "Sônia"}, {"Inscricao", "147.852"}, {"Endereco", "Rua Afonso Celso"},
    {"Cidade", "Campinas"},  {"Estado", "SP"},       {"CEP", "13010-000"},          {"Telefone", "1955793344"},
};

// Customer 1 as its edit form posts it back.
const Campos kEdicao = {
    {"ACAO", "GRAVAR"},         {"CONTROLECLIENTE", "1"},   {"CODIGOCLIENTE", "000001"}, {"PESSOA", "J"},
    {"NOME", "Construtora Horizonte"}, {"CONTATO", "Eng. Marcos"}, {"ENDERECO", "Avenida Paulista"},
    {"ENDNUMERO", "900"},       {"BAIRRO", "Bela Vista"},   {"CIDADE", "São Paulo"},     {"Estado", "SP"},
    {"CEP", "01310-100"},       {"TELEFONE", "(11) 3214-5566"}, {"CELULAR", "11991234567"},
    {"EMAIL", "Compras@Horizonte.com.br"}, {"WEB", ""},     {"CNPJ_CPF", "12.048.573/0001-74"}, {"INSC_RG", "114.256"},
    {"VENDEDOR", "2"},          {"LKTIPO", "2"},            {"LKCLIM", "2"},             {"LIMITECRED", "1500,50"},
    {"OBS", "Cliente antigo."},
};

// One registry service process serves the whole suite, started in SetUpTestSuite from a data file
// in a shared temporary folder. Each test gets a fresh installation in inst. Each test also gets
// environment variables that point the program's two registry URLs at the service's port.
class CadastroClienteTest : public ::testing::Test {
 protected:
  // The data file drives the service's answers: companies and persons that are found, numbers
  // whose look-up fails, and a number that is answered with a delay. The "pessoas" entry is built
  // with RespostaPessoa so it has the registry's fixed-width layout.
  static void SetUpTestSuite() {
    pasta_ = std::make_unique<test::TempDir>();
    test::WriteFile(*pasta_ / "dados.json", std::string(R"({
      "tokens": {"PesquisaCNPJ": "C8E2F4A6B1D3E5F7A9C0B2D4E6F8A1C3", "PesquisaCPF": "2D4F6B8C0E1A3C5E7B9D1F3A5C7E9B0D"},
      "empresas": {
        "11222333000181": {"RazaoSocial": "Padaria São João & Filhos \"<Ltda>\"", "NomeFantasia": "Pão Quente",
          "Logradouro": "Rua das Flores com um nome bem comprido que passa dos quarenta", "Numero": "120",
          "Complemento": "Sala 2", "Bairro": "Centro", "UF": "SP", "Cidade": "Campinas", "CEP": "13010-000",
          "Telefone": "(19) 3333-4444", "Email": "contato@paoquente.com.br", "Situacao": "ATIVA",
          "InscricaoEstadual": "244.123.456.119.000.000.000.001.2"},
        "23851946000167": {"RazaoSocial": "Oficina Suspensa Ltda", "Situacao": "2"}},
      "pessoas": {"12345678909": ")") + RespostaPessoa("Maria José da Conceição", "15/03/1980") + R"("},
      "falhas": {"41736082000114": "Serviço indisponível", "51274830680": "Serviço indisponível"},
      "demoras": {"11444777000161": 3}
    })");
    // The service is started with the file's path and prints its port as its first line. LeLinha
    // takes that line, so SetUp can build the URLs.
    servico_ = std::make_unique<test::Processo>(std::vector<std::string>{
        test::kPython, std::string(TARVEX_SOURCE_DIR) + "/tools/servico_registro.py", (*pasta_ / "dados.json").string()});
    porta_ = servico_->LeLinha(10);
  }
  static void TearDownTestSuite() {
    // The process is stopped before the folder holding the file it was started with is removed.
    servico_.reset();
    pasta_.reset();
  }

  void SetUp() override {
    // setenv is process-wide and overwrites any earlier value. TearDown unsets both variables so
    // that tests of other suites never reach this service.
    setenv("TARVEX_WS_CADEMPRESAS", ("http://127.0.0.1:" + porta_ + "/ws2/wsCadEmpresas.asmx").c_str(), 1);
    setenv("TARVEX_WS_CADPESSOAS", ("http://127.0.0.1:" + porta_ + "/ws2/wsCadPessoas.asmx").c_str(), 1);
    // Runs after the variables are set and before any login, so the users of kBase exist for
    // Entra.
    test::ExecutaSql(inst.Banco(), kBase);
  }
  void TearDown() override {
    unsetenv("TARVEX_WS_CADEMPRESAS");
    unsetenv("TARVEX_WS_CADPESSOAS");
  }

  // A session token is expected to be 30 characters. A failed login is recorded against the user's
  // name, but the token is still returned, so the test carries on.
  std::string Entra(const std::string& nome, const std::string& senha) {
    std::string token = inst.Entra(nome, senha);
    EXPECT_EQ(token.size(), 30u) << nome;
    return token;
  }
  // The session token is put first, as the VALIDADOR field, ahead of the form's own fields.
  std::string Pagina(const std::string& caminho, const std::string& token, Campos campos = {}) {
    campos.insert(campos.begin(), {"VALIDADOR", token});
    return inst.Executa(caminho, campos).content;
  }
  std::string Valor(const std::string& sql) { return test::ConsultaValor(inst.Banco(), sql); }
  std::string Clientes() { return Valor("select count(*) from TABCLI"); }
  // Rewrites the ini from the default each time, so a second call drops the lines of the first.
  // The given lines must end in \r\n.
  void AcrescentaIni(const std::string& linhas) {
    inst.EscreveIniTarvex(InstalacaoTeste::IniTarvexPadrao() + "[Geral]\r\n" + linhas);
  }

  InstalacaoTeste inst;
  // Static because the service process and its folder outlive each test and are shared by all of
  // them.
  static std::unique_ptr<test::TempDir> pasta_;
  static std::unique_ptr<test::Processo> servico_;
  static std::string porta_;
};

std::unique_ptr<test::TempDir> CadastroClienteTest::pasta_;
std::unique_ptr<test::Processo> CadastroClienteTest::servico_;
std::string CadastroClienteTest::porta_;

// Expands to a bare if statement, so it must be used as a statement followed by a semicolon. It
// skips when TemInternet reports no network, even though the service listens on 127.0.0.1.
#define REQUER_REDE() \
  if (!platform::TemInternet()) GTEST_SKIP() << "the machine reports no network, so no registry look-up is made"

// --- First page --------------------------------------------------------------------------------------------

TEST_F(CadastroClienteTest, FirstPageAsksForTheNumberAsConfigured) {
  // With the default ini a CPF or CNPJ is required. The page then validates a minimum of 11
  // characters in script, marks the field REQUIRED and offers no person/company choice.
  const std::string admin = Entra("ADMIN", "123456");
  // ORIGEM carries a quote and a tag, to show it is echoed into the hidden field with HTML
  // escaping.
  std::string obrigatorio = Pagina("/IniciaCadastroCliente", admin, {{"ORIGEM", "VENDA\"><b>"}});
  EXPECT_THAT(obrigatorio, HasSubstr("Cadastro de novo cliente</FONT></B></P>"));
  EXPECT_THAT(obrigatorio, HasSubstr("if (form.CGC.value.length<11)\r\n{\r\nalert(\"Digite um número de CNPJ ou CPF válido.\");"));
  EXPECT_THAT(obrigatorio, HasSubstr("ACTION=\"/cgi-bin/tarvex/CadastrarNovoCliente\" onSubmit=\"return Validar(this)\">"));
  EXPECT_THAT(obrigatorio, HasSubstr("NAME=\"CGC\" SIZE=\"30\" MAXLENGTH=\"30\" onKeyPress=\"return SomenteNumeros(event,3)\" "
                                  "VALUE=\"\" REQUIRED>"));
  EXPECT_THAT(obrigatorio, HasSubstr("name=\"ORIGEM\" value=\"VENDA&quot;&gt;&lt;b&gt;\""));
  EXPECT_THAT(obrigatorio, Not(HasSubstr("NAME=\"PESSOA\"")));

  // With the number optional, the script check and REQUIRED are gone. The kind must then be chosen
  // on the page, with company checked by default.
  AcrescentaIni("CPFCNPJObrigatorio=0\r\n");
  std::string livre = Pagina("/IniciaCadastroCliente", admin);
  EXPECT_THAT(livre, Not(HasSubstr("function Validar(form)")));
  EXPECT_THAT(livre, Not(HasSubstr("REQUIRED")));
  EXPECT_THAT(livre, HasSubstr("onSubmit=\"return desabilitar(this)\""));
  EXPECT_THAT(livre, HasSubstr("VALUE=\"JURIDICA\" CHECKED>Pessoa jurídica"));
  EXPECT_THAT(livre, HasSubstr("VALUE=\"FISICA\">Pessoa física"));

  EXPECT_THAT(Pagina("/IniciaCadastroCliente", Entra("SEMDIR", "444444")), HasSubstr(kSemAcesso));
}

// --- Second page: checks -----------------------------------------------------------------------------------

TEST_F(CadastroClienteTest, SecondPageRefusesBadNumbersAndAddresses) {
  // The number is made optional first, so these refusals come from the second page's own checks
  // and not from the first page's requirement.
  AcrescentaIni("CPFCNPJObrigatorio=0\r\n");
  const std::string admin = Entra("ADMIN", "123456");
  struct Caso {
    Campos campos;
    std::string mensagem;
  } casos[] = {
      {{{"CGC", "123"}, {"email", "a@b.com"}}, "CNPJ ou CPF inválido."},
      {{{"CGC", ""}, {"email", "a@b.com"}}, "CNPJ ou CPF inválido."},
      {{{"CGC", "11222333000181"}, {"PESSOA", "FISICA"}}, "Você selecionou pessoa física, porém digitou um CNPJ."},
      {{{"CGC", "12345678909"}, {"PESSOA", "JURIDICA"}}, "Você selecionou pessoa jurídica, porém digitou um CPF."},
      {{{"CGC", "123.456.789-00"}, {"PESSOA", "FISICA"}}, "CPF inválido."},
      {{{"CGC", "11222333000180"}}, "CNPJ inválido."},
      {{{"CGC", "11222333000181"}, {"email", "x<y>@gmail"}}, "O endereço de e-mail x&lt;y&gt;@gmail é inválido."},
  };
  // No refused case may reach the registration form, whose marker is the CADASTRO field.
  for (const auto& caso : casos) {
    std::string resposta = Pagina("/CadastrarNovoCliente", admin, caso.campos);
    EXPECT_THAT(resposta, HasSubstr("<FONT FACE=\"VERDANA\" SIZE=\"5\" COLOR=\"RED\">" + caso.mensagem + "</FONT><P>"))
        << caso.mensagem << "\n" << resposta.substr(0, 300);
    EXPECT_THAT(resposta, Not(HasSubstr("NAME=\"CADASTRO\""))) << caso.mensagem;
  }
}

TEST_F(CadastroClienteTest, SecondPageListsCustomersWithTheSameNumberOrAddressUnlessDuplicatesAreAllowed) {
  const std::string admin = Entra("ADMIN", "123456");
  // The number is posted with the same punctuation as customer 1's stored CGC. The listing shows
  // that customer's code and its escaped name.
  std::string numero = Pagina("/CadastrarNovoCliente", admin, {{"CGC", "12.048.573/0001-74"}});
  EXPECT_THAT(numero, HasSubstr("Os seguintes clientes estão cadastrados com estes dados:<P>"));
  EXPECT_THAT(numero, HasSubstr("<TR><TD>000001</td><td>Construtora &lt;Horizonte&gt; Ltda</td></tr>"));
  EXPECT_THAT(numero, Not(HasSubstr("NAME=\"CADASTRO\"")));

  // The address is compared lower-cased and without a trailing point.
  std::string email = Pagina("/CadastrarNovoCliente", admin, {{"CGC", "12345678909"}, {"email", "JOSE@example.com."}});
  EXPECT_THAT(email, HasSubstr("<TR><TD>000002</td><td>José da Silva</td></tr>"));

  // With PCliDup=1 the same number goes on to the form instead of the listing.
  AcrescentaIni("PCliDup=1\r\n");
  EXPECT_THAT(Pagina("/CadastrarNovoCliente", admin, {{"CGC", "12.048.573/0001-74"}}), HasSubstr("NAME=\"CADASTRO\""));
}

// --- Second page: the form and the registries --------------------------------------------------------------

TEST_F(CadastroClienteTest, CompanyFoundInTheRegistryFillsTheFormEscapedAndCut) {
  REQUER_REDE();
  const std::string admin = Entra("ADMIN", "123456");
  // 11222333000181 is a company in the service's data file. Its fields come back escaped, and the
  // long street and state inscription are cut to the form's widths. The inscription's 33
  // characters become its first 30.
  std::string pagina = Pagina("/CadastrarNovoCliente", admin, {{"CGC", "11222333000181"}, {"email", "meu@exemplo.com"}});
  EXPECT_THAT(pagina, HasSubstr("ACTION=\"/cgi-bin/tarvex/GravarCadastroNovoCliente\" onSubmit=\"return Validar(this)\">"));
  EXPECT_THAT(pagina, HasSubstr("name=\"PESSOA\" value=\"JURIDICA\""));
  EXPECT_THAT(pagina, HasSubstr("Razão social</FONT></TD><TD><FONT FACE=\"VERDANA\" SIZE=\"2\"><INPUT TYPE=TEXT NAME=\"Empresa\" "
                             "SIZE=\"50\" MAXLENGTH=\"50\" VALUE=\"Padaria São João &amp; Filhos &quot;&lt;Ltda&gt;&quot;\">"));
  EXPECT_THAT(pagina, HasSubstr("Contato</FONT></TD><TD><FONT FACE=\"VERDANA\" SIZE=\"2\"><INPUT TYPE=TEXT NAME=\"Nome\" SIZE=\"50\" "
                             "MAXLENGTH=\"50\" VALUE=\"\">"));
  EXPECT_THAT(pagina, HasSubstr("VALUE=\"Rua das Flores com um nome bem comprido \">"));  // 40 characters
  EXPECT_THAT(pagina, HasSubstr("NAME=\"Cidade\" SIZE=\"30\" MAXLENGTH=\"30\" VALUE=\"Campinas\">"));
  EXPECT_THAT(pagina, HasSubstr("NAME=\"email\" SIZE=\"40\" MAXLENGTH=\"50\" VALUE=\"contato@paoquente.com.br\">"));
  EXPECT_THAT(pagina, HasSubstr("NAME=\"Inscricao\" SIZE=\"30\" MAXLENGTH=\"30\" onKeyPress=\"return SomenteNumeros(event,3)\" "
                             "VALUE=\"244.123.456.119.000.000.000.00\">"));  // 30 characters
  // The registry's UF "SP" selects the matching state option.
  EXPECT_THAT(pagina, HasSubstr("<OPTION VALUE=\"SP\" SELECTED>São Paulo</option>"));
  EXPECT_THAT(pagina, HasSubstr("if (!form.Empresa.value){alert(\"Informe a razão social da empresa.\");"));
  EXPECT_THAT(pagina, HasSubstr("else if (!form.CGC.value){alert(\"Informe o CNPJ.\");"));
  EXPECT_THAT(pagina, Not(HasSubstr("NAME=\"nascimento\"")));
  // The company's Situacao in the data file is "ATIVA".
  EXPECT_THAT(pagina, Not(HasSubstr("Situação cadastral")));  // "ATIVA" is no status code
  EXPECT_THAT(pagina, HasSubstr("VALUE=\"Gravar\""));
}

TEST_F(CadastroClienteTest, SuspendedCompanyIsAlertedAndShown) {
  REQUER_REDE();
  // This company's Situacao in the data file is "2", shown as SUSPENSA both on the page and in an
  // alert.
  std::string pagina = Pagina("/CadastrarNovoCliente", Entra("ADMIN", "123456"), {{"CGC", "23851946000167"}});
  EXPECT_THAT(pagina, HasSubstr("<B>ATENÇÃO! Situação cadastral desta empresa: SUSPENSA</B>"));
  EXPECT_THAT(pagina, HasSubstr("alert(\"ATENÇÃO! Situação cadastral desta empresa: SUSPENSA\");"));
  EXPECT_THAT(pagina, HasSubstr("VALUE=\"Oficina Suspensa Ltda\""));
}

TEST_F(CadastroClienteTest, PersonFoundInTheRegistryFillsNameAndBirthDate) {
  REQUER_REDE();
  // The CPF is posted with punctuation but is found under its digits in the data file. The name
  // and date come from the fixed-width answer. ORIGEM VENDA labels the name field "Comprador". The
  // CGC field keeps the number as it was typed.
  std::string pagina =
      Pagina("/CadastrarNovoCliente", Entra("ADMIN", "123456"), {{"CGC", "123.456.789-09"}, {"ORIGEM", "VENDA"}});
  EXPECT_THAT(pagina, HasSubstr("name=\"PESSOA\" value=\"FISICA\""));
  EXPECT_THAT(pagina, HasSubstr("Comprador</FONT></TD><TD><FONT FACE=\"VERDANA\" SIZE=\"2\"><INPUT TYPE=TEXT NAME=\"Nome\" "
                             "SIZE=\"50\" MAXLENGTH=\"50\" VALUE=\"Maria José da Conceição\">"));
  EXPECT_THAT(pagina, HasSubstr("NAME=\"nascimento\" SIZE=\"10\" MAXLENGTH=\"10\" VALUE=\"15/03/1980\" id=date1"));
  EXPECT_THAT(pagina, HasSubstr("function addDashes1("));
  EXPECT_THAT(pagina, HasSubstr("NAME=\"CGC\" SIZE=\"30\" MAXLENGTH=\"30\" onKeyPress=\"return SomenteNumeros(event,3)\" "
                             "VALUE=\"123.456.789-09\">"));
  EXPECT_THAT(pagina, Not(HasSubstr("NAME=\"Empresa\"")));
  EXPECT_THAT(pagina, HasSubstr("VALUE=\"Continuar\""));
}

// Two numbers are absent from the data file and two are listed under "falhas". In all four cases
// the form comes back with the name field empty and the posted e-mail kept. Only the failures
// leave a line in erros_tarvex.txt, naming the service and its method.
TEST_F(CadastroClienteTest, NumbersNotFoundOrFailingLeaveTheFormEmptyAndLogTheFailure) {
  REQUER_REDE();
  const std::string admin = Entra("ADMIN", "123456");
  struct Caso {
    std::string cgc, nomeCampo, erro;
  } casos[] = {
      {"05194738000150", "Empresa", ""},
      {"28461957300", "Nome", ""},
      {"41736082000114", "Empresa", "Erro em wsCadEmpresas (PesquisaCNPJ): Serviço indisponível"},
      {"51274830680", "Nome", "Erro em wsCadPessoas (PesquisaCPF): Serviço indisponível"},
  };
  for (const auto& caso : casos) {
    std::string pagina = Pagina("/CadastrarNovoCliente", admin, {{"CGC", caso.cgc}, {"email", "novo@exemplo.com"}});
    EXPECT_THAT(pagina, HasSubstr("NAME=\"" + caso.nomeCampo + "\" SIZE=\"50\" MAXLENGTH=\"50\" VALUE=\"\">")) << caso.cgc;
    EXPECT_THAT(pagina, HasSubstr("NAME=\"email\" SIZE=\"40\" MAXLENGTH=\"50\" VALUE=\"novo@exemplo.com\">")) << caso.cgc;
    EXPECT_THAT(pagina, Not(HasSubstr("Ocorreu um erro"))) << caso.cgc;
    if (!caso.erro.empty()) {
      EXPECT_THAT(test::ReadFile(inst.Programa() / "erros_tarvex.txt"), HasSubstr(caso.erro));
    }
  }
}

// With the number optional and CodCli set to 0, only the kind is posted. The form offers a code
// field filled with 000004, the next after the codes 000001 to 000003 in kBase. The code is
// required in script, and the CNPJ check is left out.
TEST_F(CadastroClienteTest, BlankFieldsSkipTheChecksAndFollowTheChosenKind) {
  AcrescentaIni("CPFCNPJObrigatorio=0\r\n");
  test::ExecutaSql(inst.Banco(), "insert into TABZUNINI(Secao,Ident,Valor) values('Geral','CodCli','0');");
  std::string pagina = Pagina("/CadastrarNovoCliente", Entra("ADMIN", "123456"), {{"PESSOA", "FISICA"}});
  EXPECT_THAT(pagina, HasSubstr("name=\"PESSOA\" value=\"FISICA\""));
  EXPECT_THAT(pagina, HasSubstr("NAME=\"Codigo\" SIZE=\"10\" MAXLENGTH=\"8\" onKeyPress=\"return SomenteNumeros(event,3)\" "
                             "VALUE=\"000004\">"));
  EXPECT_THAT(pagina, HasSubstr("else if (!form.Codigo.value){alert(\"Informe o código.\");"));
  EXPECT_THAT(pagina, Not(HasSubstr("if (!form.CGC.value)")));
  EXPECT_THAT(pagina, Not(HasSubstr("NAME=\"Empresa\"")));
}

// --- Recording ---------------------------------------------------------------------------------------------

TEST_F(CadastroClienteTest, RecordsAPersonNormalisedAndOffersTheNextStepOfItsOrigin) {
  // Each case deletes the customers above 3, so every recording gets code 000004. Each case also
  // checks which next-step form the page offers for that ORIGEM.
  const std::string admin = Entra("ADMIN", "123456");
  struct Caso {
    std::string origem, acao, legenda, extra;
  } casos[] = {
      {"", "/PesquisarCliente", "Ver cadastro", ""},
      {"VENDA", "/IniciarVenda", "Iniciar venda", ""},
      {"ORCAMENTO", "/IncluirOrcamento", "Iniciar orçamento", "<input type=\"HIDDEN\" name=\"CONTROLEORCA\" value=\"0\">"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.origem);
    test::ExecutaSql(inst.Banco(), "delete from TABCLI where Controle>3");
    std::string pagina = Pagina("/GravarCadastroNovoCliente", admin, Com(kPessoa, {{"ORIGEM", caso.origem}}));
    const std::string controle = Valor("select max(Controle) from TABCLI");
    EXPECT_THAT(pagina, HasSubstr("O cadastro do cliente foi gravado. Código do cliente: 000004"));
    EXPECT_THAT(pagina, HasSubstr("ACTION=\"/cgi-bin/tarvex" + caso.acao + "\""));
    EXPECT_THAT(pagina, HasSubstr("<input type=\"HIDDEN\" name=\"CONTROLECLIENTE\" value=\"" + controle + "\">" + caso.extra +
                                   "<INPUT TYPE=\"submit\" VALUE=\"" + caso.legenda + "\""));
  }
  // Reads the row left by the last case, whose fields are the same kPessoa fields in every case.
  const std::string linha = Valor(
      "select CGC||'|'||TagFisica||'|'||CGI||'|'||Nome||'|'||Identidade||'|'||ifnull(Insc,'-')||'|'||Cidade||'|'||Estado"
      "||'|'||Cep||'|'||eMail||'|'||web||'|'||LkVendedor||'|'||LkTipo||'|'||LkCliM||'|'||Nascimento||'|'||LkUserInc"
      "||'|'||Celular||'|'||ifnull(Contato,'-')||'|'||ifnull(Data,'-') from TABCLI where Controle=(select max(Controle) from TABCLI)");
  // Shows the normalising. The CPF typed as 4719362869 gets its leading zero back and is stored
  // punctuated, as 047.193.628-69. The city " sao paulo " is trimmed but keeps its case, and "sp"
  // becomes SP. The CEP gains a hyphen, the e-mail and web are lower-cased, and the birth date is
  // stored in ISO form. The person's "12.345" goes to Identidade, leaving Insc null. LkUserInc is
  // ADMIN's Controle 1.
  EXPECT_EQ(linha,
            "047.193.628-69|1|1|Roberto Alves|12.345|-|sao paulo|SP|04007-000|roberto@example.com|www.rob.com|2|2|2|"
            "1980-03-15|1|11944556677|-|" + Date::Today().ToIso());
}

// The form leaves the registration date to the database, which dates the customer today: the card shows it and
// the report of totals per medium counts the customer.
TEST_F(CadastroClienteTest, ARegisteredCustomerIsDatedTodayAndCountedForItsMedium) {
  // ADMIN gets SW_REL=1 before logging in; the totals report below is requested with that session.
  test::ExecutaSql(inst.Banco(), "update TABUSER set SW_REL=1 where Nome='ADMIN'");
  const std::string admin = Entra("ADMIN", "123456");
  ASSERT_THAT(Pagina("/GravarCadastroNovoCliente", admin, kPessoa), HasSubstr("O cadastro do cliente foi gravado."));
  const std::string controle = Valor("select Controle from TABCLI where Nome='Roberto Alves'");
  const std::string hoje = Date::Today().ToBrazilian();
  EXPECT_EQ(Valor("select Data from TABCLI where Controle=" + controle), Date::Today().ToIso());
  EXPECT_THAT(Pagina("/PesquisarCliente", admin, {{"CONTROLECLIENTE", controle}}),
              HasSubstr(pages::LinhaRotulo("Data do cadastro", hoje)));
  // Report 10 over today's range counts one customer for medium row 2, the LKCLIM that kPessoa
  // posts.
  const std::string totais =
      Pagina("/Consulta", admin, {{"CODRELAT", "10"}, {"DATAINICIAL", hoje}, {"DATAFINAL", hoje}});
  EXPECT_THAT(totais, HasSubstr("Google</FONT></TD><TD><FONT FACE=\"VERDANA\" SIZE=\"2\">1</FONT>"));
}

// The session history refuses the request's line (as SQL Server refuses a varchar(n) it outgrew): the customer stays
// recorded, as the page says, and the refusal goes to the error file.
TEST_F(CadastroClienteTest, AHistoryLineThatCannotBeWrittenKeepsTheCustomer) {
  const std::string admin = Entra("ADMIN", "123456");
  // The trigger aborts any update of Historico in TabTARVEX, so only the history write fails. The
  // customer's insert is not touched by it.
  test::ExecutaSql(inst.Banco(), "create trigger historico_cheio before update of Historico on TabTARVEX begin "
                                 "select raise(abort, 'String or binary data would be truncated.'); end;");
  EXPECT_THAT(Pagina("/GravarCadastroNovoCliente", admin, kPessoa), HasSubstr("O cadastro do cliente foi gravado."));
  EXPECT_EQ(Valor("select count(*) from TABCLI where Nome='Roberto Alves'"), "1");
  EXPECT_THAT(test::ReadFile(inst.Programa() / "erros_tarvex.txt"),
              HasSubstr("String or binary data would be truncated. (GravaLog)"));
}

TEST_F(CadastroClienteTest, RecordsACompanyWithItsTypedCodeAndNoSalesperson) {
  // kEmpresa posts no VENDEDOR, Celular or nascimento, so those columns stay null. The company
  // name goes to Nome and the contact to Contato, and the CNPJ is kept with its punctuation.
  std::string pagina = Pagina("/GravarCadastroNovoCliente", Entra("ADMIN", "123456"), kEmpresa);
  EXPECT_THAT(pagina, HasSubstr("O cadastro do cliente foi gravado.</FONT>"));  // a typed code is not shown
  // Controle 4 is the first after the three rows of kBase.
  EXPECT_EQ(Valor("select Codigo||'|'||Nome||'|'||Contato||'|'||Insc||'|'||TagFisica||'|'||CGC||'|'||"
                  "ifnull(LkVendedor,'null')||'|'||ifnull(Celular,'null')||'|'||ifnull(Nascimento,'null') "
                  "from TABCLI where Controle=4"),
            "X-77|Padaria Pão Dourado|Sônia|147.852|0|60.417.295/0001-28|null|null|null");
}

// In vendor mode the form fixes the type and offers no salesperson: what is posted for them is not stored.
TEST_F(CadastroClienteTest, VendorModeKeepsTheFixedTypeAndNoSalesperson) {
  // Replaces the 10 characters of "Loja Teste" in the ini with another store name. The store's
  // CNPJ is set and type row 38 added, which the recording then uses in place of the posted LKTIPO
  // 2. The posted VENDEDOR 2 is dropped as well.
  std::string ini = InstalacaoTeste::IniTarvexPadrao();
  ini.replace(ini.find("Loja Teste"), 10, "QUORIN Teste");
  inst.EscreveIniTarvex(ini);
  test::ExecutaSql(inst.Banco(), "insert into TABZUNINI(Secao,Ident,Valor) values('Geral','CNPJ','11222333000181');"
                                 "insert into TABCLIT(Controle,Tipo) values(38,'Cliente do fabricante');");
  const std::string pagina = Pagina("/GravarCadastroNovoCliente", Entra("ADMIN", "123456"), kPessoa);
  EXPECT_THAT(pagina, HasSubstr("O cadastro do cliente foi gravado."));
  EXPECT_EQ(Valor("select LkTipo||'|'||ifnull(LkVendedor,'null') from TABCLI where Nome='Roberto Alves'"), "38|null");
}

TEST_F(CadastroClienteTest, NotesTellRegistrationsFromOutsideTheLocalNetwork) {
  const std::string admin = Entra("ADMIN", "123456");
  for (const char* ip : {"192.168.0.5", "10.1.2.3", "189.44.120.7"}) {
    test::ExecutaSql(inst.Banco(), "delete from TABCLI where Controle>3");
    Campos campos = kPessoa;
    // The request is built directly, because Pagina cannot set remoteAddr. The token is put first,
    // as Pagina would put it.
    campos.insert(campos.begin(), {"VALIDADOR", admin});
    web::Request request = InstalacaoTeste::Requisicao("/GravarCadastroNovoCliente", campos);
    request.remoteAddr = ip;
    inst.Executa(request);
    const std::string obs = Valor("select OBS from TABCLI where Controle>3");
    // 192.168.x.x and 10.x.x.x count as the local network and leave OBS empty. The public address
    // adds a note that starts with a carriage return.
    const bool interna = std::string(ip) != "189.44.120.7";
    EXPECT_EQ(Contem(obs, "\rCadastro efetuado pela Internet - IP: 189.44.120.7"), !interna) << ip;
    EXPECT_EQ(obs.empty(), interna) << ip;
  }
}

// The combined cases show the order of the checks. With both a bad CPF and an unknown city, the
// city message wins. A repeated name is reported even with the invalid CPF 12345678900. So the
// city and the repeated-name checks both come before the CPF check.
TEST_F(CadastroClienteTest, RecordingRefusesInItsOrderAndStoresNothing) {
  const std::string admin = Entra("ADMIN", "123456");
  const std::string cidade = "A cidade digitada \"Gotham\" não existe no estado \"SP\". Verifique se digitou corretamente.";
  struct Caso {
    std::string descricao;
    Campos campos;
    std::string mensagem;
  } casos[] = {
      {"invalid CPF", Com(kPessoa, {{"CGC", "12345678900"}}), "CPF inválido."},
      {"company number without 14 digits", Com(kEmpresa, {{"CGC", "60.417.295/0001-2"}}), "CNPJ inválido."},
      {"unknown city", Com(kPessoa, {{"Cidade", "Gotham"}}), cidade},
      {"city of another state", Com(kPessoa, {{"Estado", "RJ"}}), "não existe no estado \"RJ\""},
      {"state that does not exist", Com(kPessoa, {{"Estado", "ZZ"}}), "não existe no estado \"ZZ\""},
      {"invalid CPF and unknown city", Com(kPessoa, {{"CGC", "12345678900"}, {"Cidade", "Gotham"}}), cidade},
      {"same name", Com(kPessoa, {{"Nome", "José da Silva"}, {"CGC", "12345678900"}}),
       "Já existe um cliente cadastrado com este  nome: José da Silva."},
      {"same name in other case and without accents", Com(kPessoa, {{"Nome", "jose DA silva"}, {"CGC", "12345678900"}}),
       "Já existe um cliente cadastrado com este  nome: jose DA silva."},
      {"same code", Com(kEmpresa, {{"Codigo", "000002"}}), "Já existe um cliente cadastrado com este  codigo: 000002."},
      {"same number", Com(kPessoa, {{"CGC", "39620581768"}}),
       "Já existe um cliente cadastrado com este  CNPJ/CPF: 396.205.817-68."},
      {"number in the name field", Com(kPessoa, {{"Nome", "4719362869"}}),
       "O CNPJ ou CPF devem ser digitados somente no campo correspondente."},
      {"number in the registration field", Com(kEmpresa, {{"Inscricao", "60.417.295/0001-28"}}),
       "O CNPJ ou CPF devem ser digitados somente no campo correspondente."},
      {"date of birth that is no date", Com(kPessoa, {{"nascimento", "31/02/2000"}}), "A data digitada"},
      {"date of birth a database column cannot hold", Com(kPessoa, {{"nascimento", "01/01/0001"}}),
       "A data deve ser digitada no formato DD/MM/AAAA (DD=Dia, MM=Mes, AAAA=Ano), de 01/01/1753 a 31/12/9999."},
      {"code that is no number", Com(kPessoa, {{"LKTIPO", "1 or 1=1"}}), "Tipo de cliente inválido."},
  };
  // The salesperson, type and media name rows of their tables.
  std::vector<Caso> chaves;
  // One case for each forged key in each classification field, each expecting that field's
  // refusal. They run before the other cases, and each must leave the table at its 3 rows.
  for (const auto& [campo, mensagem] : kClassificacao)
    for (const char* forjada : test::kChavesForjadas)
      chaves.push_back({campo + "=" + forjada, Com(kPessoa, {{campo, forjada}}), mensagem});
  for (const auto& caso : chaves) {
    EXPECT_THAT(Pagina("/GravarCadastroNovoCliente", admin, caso.campos), HasSubstr(caso.mensagem)) << caso.descricao;
    EXPECT_EQ(Clientes(), "3") << caso.descricao;
  }
  for (const auto& caso : casos) {
    EXPECT_THAT(Pagina("/GravarCadastroNovoCliente", admin, caso.campos), HasSubstr(caso.mensagem)) << caso.descricao;
    EXPECT_EQ(Clientes(), "3") << caso.descricao;
  }
  // SEMDIR has no MnCliente right, so even a valid form is refused and nothing is added.
  EXPECT_THAT(Pagina("/GravarCadastroNovoCliente", Entra("SEMDIR", "444444"), kPessoa), HasSubstr(kSemAcesso));
  EXPECT_EQ(Clientes(), "3");
}

// A birth date typed on the new-customer and edit forms is read by its parts, never in the future; what cannot
// be read is refused quoting what was typed, and nothing is written.
TEST_F(CadastroClienteTest, BirthDatesAreReadByTheirPartsOrRefusedWithNothingWritten) {
  const std::string admin = Entra("ADMIN", "123456");
  const struct {
    std::string digitada, gravada;  // gravada empty: refused
  } casos[] = {
      {"1/10/85", "1985-10-01"}, {"01/10/85", "1985-10-01"}, {"5/3/1990", "1990-03-05"},
      {"15031990", "1990-03-15"}, {" 7-11-1960 ", "1960-11-07"},
      {"01/10/2085", ""},        {"5/3/199", ""},             {"53/19/90", ""},  {"1/10/", ""},
  };
  // Two-digit years fall in the 1900s ("85" becomes 1985). Eight digits are read as DDMMYYYY, and
  // hyphens and surrounding spaces are accepted. "01/10/2085" is refused as a future date.
  // Three-digit years, day 53 or month 19, and a missing year are refused too.
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.digitada);
    const std::string recusa = "A data digitada '" + caso.digitada + "'";
    // Resets before each case: an accepted case adds Roberto Alves and renames customer 1 through
    // kEdicao's NOME, so a later refused case could not otherwise show that nothing was written.
    test::ExecutaSql(inst.Banco(), "delete from TABCLI where Controle>3;"
                                   "update TABCLI set Nome='Construtora <Horizonte> Ltda', Nascimento=NULL where Controle=1");

    // The same typed date goes to both the new customer and the edit of customer 1. Both must
    // agree on accepting it and on the stored value.
    const std::string novo = Pagina("/GravarCadastroNovoCliente", admin, Com(kPessoa, {{"nascimento", caso.digitada}}));
    const std::string edicao = Pagina("/AlteraDadosCli", admin, Com(kEdicao, {{"nascimento", caso.digitada}}));
    if (caso.gravada.empty()) {
      EXPECT_THAT(novo, HasSubstr(recusa));
      EXPECT_THAT(edicao, HasSubstr(recusa));
      EXPECT_EQ(Clientes(), "3");
      EXPECT_EQ(Valor("select Nome||'|'||ifnull(Nascimento,'null') from TABCLI where Controle=1"),
                "Construtora <Horizonte> Ltda|null");
    } else {
      EXPECT_THAT(novo, HasSubstr("O cadastro do cliente foi gravado."));
      EXPECT_THAT(edicao, HasSubstr("Os dados foram gravados."));
      EXPECT_EQ(Valor("select Nascimento from TABCLI where Nome='Roberto Alves'"), caso.gravada);
      EXPECT_EQ(Valor("select Nascimento from TABCLI where Controle=1"), caso.gravada);
    }
  }
}

TEST_F(CadastroClienteTest, RecordingRefusesACityFoundTwiceOrALookUpThatFailed) {
  const std::string admin = Entra("ADMIN", "123456");
  // A second Campinas in São Paulo makes the look-up for kEmpresa's city find 2 rows.
  test::ExecutaSql(inst.Banco(), "insert into TabIBGE(CODIGO,MUNICIPIO,UNIDADE_FE) values('9999999','Campinas','São Paulo')");
  EXPECT_THAT(Pagina("/GravarCadastroNovoCliente", admin, kEmpresa),
              testing::HasSubstr("COLOR=\"RED\">Foram encontradas 2 cidades com o nome \"Campinas\"."));
  // With TabIBGE dropped, the look-up itself fails. The message quotes the city trimmed, "sao
  // paulo", and the state upper-cased, "SP".
  test::ExecutaSql(inst.Banco(), "drop table TabIBGE");
  EXPECT_THAT(Pagina("/GravarCadastroNovoCliente", admin, kPessoa),
              testing::HasSubstr("Não foi possível pesquisar a cidade digitada \"sao paulo\" no estado \"SP\"."));
  EXPECT_EQ(Clientes(), "3");
}

TEST_F(CadastroClienteTest, AllowedDuplicateNumbersStillRefuseTheSameName) {
  // With PCliDup=1, customer 2's number can be used again, so the count of customers with it
  // becomes 2.
  AcrescentaIni("PCliDup=1\r\n");
  const std::string admin = Entra("ADMIN", "123456");
  EXPECT_THAT(Pagina("/GravarCadastroNovoCliente", admin, Com(kPessoa, {{"CGC", "396.205.817-68"}})), HasSubstr("O cadastro do cliente foi gravado."));
  EXPECT_EQ(Valor("select count(*) from TABCLI where CGC='396.205.817-68'"), "2");
  // The second recording has a new valid number but the same name as the first, and is still
  // refused for the name.
  EXPECT_THAT(Pagina("/GravarCadastroNovoCliente", admin, Com(kPessoa, {{"CGC", "123.456.789-09"}})), HasSubstr("com este  nome: Roberto Alves."));
}

// --- Edit --------------------------------------------------------------------------------------------------

TEST_F(CadastroClienteTest, EditFormOffersSupervisorFieldsAndTheNumberByLevel) {
  // Customer 1's edit form as each level sees it. ADMIN sees the supervisor fields and an editable
  // number. SUPER sees the supervisor fields, with the number as text plus a hidden field. VENDE
  // sees neither.
  struct Caso {
    std::string nome, senha;
    bool supervisor, numeroEditavel;
  } casos[] = {
      {"ADMIN", "123456", true, true},
      {"SUPER", "222222", true, false},
      {"VENDE", "111111", false, false},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    std::string pagina = Pagina("/AlteraDadosCli", Entra(caso.nome, caso.senha), {{"CONTROLECLIENTE", "1"}});
    EXPECT_THAT(pagina, HasSubstr("Alterar dados do cliente</FONT></B></P>"));
    // Customer 1 has AtendBloq=1, so every level sees the blocked notice.
    EXPECT_THAT(pagina, HasSubstr("<B>Pessoa jurídica</B></FONT></TD><TD><FONT FACE=\"VERDANA\" SIZE=\"2\"><FONT COLOR=\"RED\">"
                               "<B>(Atendimento bloqueado)</B>"));
    EXPECT_THAT(pagina, HasSubstr("NAME=\"NOME\" SIZE=\"50\" MAXLENGTH=\"50\" VALUE=\"Construtora &lt;Horizonte&gt; Ltda\">"));
    EXPECT_THAT(pagina, HasSubstr("Logradouro</FONT>"));
    EXPECT_THAT(pagina, HasSubstr("name=\"PESSOA\" value=\"J\"><input type=\"HIDDEN\" name=\"ACAO\" value=\"GRAVAR\">"));
    EXPECT_THAT(pagina, HasSubstr("NAME=\"LIMITECRED\""));
    // Customer 1 has a Data, so no registration-date field is offered.
    EXPECT_THAT(pagina, Not(HasSubstr("NAME=\"datacadastro\"")));  // it has a registration date
    EXPECT_THAT(pagina, HasSubstr("<OPTION SELECTED VALUE=\"1\">Indicação</option>"));
    EXPECT_EQ(Contem(pagina, "NAME=\"VENDEDOR\""), caso.supervisor);
    EXPECT_EQ(Contem(pagina, "NAME=\"ATENDBLOQ\" CHECKED"), caso.supervisor);
    EXPECT_EQ(Contem(pagina, "NAME=\"CNPJ_CPF\" SIZE=\"20\" MAXLENGTH=\"18\""), caso.numeroEditavel);
    EXPECT_EQ(Contem(pagina, "12.048.573/0001-74<input type=\"HIDDEN\" name=\"CNPJ_CPF\""), !caso.numeroEditavel);
  }

  // A person without a number, salesperson or registration date.
  std::string pessoa = Pagina("/AlteraDadosCli", Entra("SUPER", "222222"), {{"CONTROLECLIENTE", "3"}});
  // Customer 3 is a person with no number, so the number is editable even for SUPER, with the
  // 14-character limit of a CPF. A company gets 18. A person also gets no number or contact field
  // for the address.
  EXPECT_THAT(pessoa, HasSubstr("NAME=\"CNPJ_CPF\" SIZE=\"20\" MAXLENGTH=\"14\""));
  EXPECT_THAT(pessoa, HasSubstr("Endereço</FONT>"));
  EXPECT_THAT(pessoa, Not(HasSubstr("NAME=\"ENDNUMERO\"")));
  EXPECT_THAT(pessoa, Not(HasSubstr("NAME=\"CONTATO\"")));
  // Customer 3 has no salesperson, so SEMVEND is checked and a script disables the VENDEDOR list.
  // Its null Data brings the registration-date field and its date script.
  EXPECT_THAT(pessoa, HasSubstr("NAME=\"SEMVEND\" CHECKED"));
  EXPECT_THAT(pessoa, HasSubstr("<SCRIPT>document.forms[0].VENDEDOR.disabled=true</SCRIPT>"));
  EXPECT_THAT(pessoa, HasSubstr("NAME=\"datacadastro\" SIZE=\"10\" MAXLENGTH=\"10\" VALUE=\"\" id=date2"));
  EXPECT_THAT(pessoa, HasSubstr("function addDashes2("));
  EXPECT_THAT(pessoa, HasSubstr("NAME=\"nascimento\""));
}

TEST_F(CadastroClienteTest, EditNeedsItsRightAndAnExistingCustomer) {
  // The refused edit posts the whole form, yet customer 1's name stays as it was.
  EXPECT_THAT(Pagina("/AlteraDadosCli", Entra("SEMDIR", "444444"), kEdicao), HasSubstr(kSemAcesso));
  EXPECT_EQ(Valor("select Nome from TABCLI where Controle=1"), "Construtora <Horizonte> Ltda");
  const std::string admin = Entra("ADMIN", "123456");
  // Opening the form for a missing customer and posting a full form for one give two different
  // messages.
  EXPECT_THAT(Pagina("/AlteraDadosCli", admin, {{"CONTROLECLIENTE", "99"}}), HasSubstr("Erro interno no banco de dados, o cliente não foi localizado."));
  EXPECT_THAT(Pagina("/AlteraDadosCli", admin, Com(kEdicao, {{"CONTROLECLIENTE", "99"}})), HasSubstr("Os dados não foram gravados, o cadastro deste cliente pode ter sido apagado."));
}

TEST_F(CadastroClienteTest, EditRecordsTheFormAndKeepsWhatOnlySupervisorsChange) {
  const auto linha = [&] {
    return Valor("select Nome||'|'||ifnull(LkVendedor,'null')||'|'||AtendBloq||'|'||LkTipo||'|'||LkCliM||'|'||eMail||'|'"
                 "||LimiteCred||'|'||Insc from TABCLI where Controle=1");
  };
  // VENDE posts ATENDBLOQ empty and VENDEDOR 2. The row keeps salesperson 1 and the block, so
  // fields only supervisors see are not taken from a salesperson's post. The rest is taken: the
  // e-mail lower-cased, and "1500,50" read as 1500.5.
  std::string pagina = Pagina("/AlteraDadosCli", Entra("VENDE", "111111"), Com(kEdicao, {{"ATENDBLOQ", ""}}));
  EXPECT_THAT(pagina, HasSubstr("Os dados foram gravados."));
  EXPECT_THAT(pagina, HasSubstr("ACTION=\"/cgi-bin/tarvex/PesquisarCliente\""));
  EXPECT_EQ(linha(), "Construtora Horizonte|1|1|2|2|compras@horizonte.com.br|1500.5|114.256");
  // The edit writes a line to the session history naming the customer's code.
  EXPECT_THAT(Valor("select Historico from TabTARVEX where Historico like '%Alterou%'"), HasSubstr("Alterou dados do cliente 000001"));

  // Without a VENDEDOR field, the salesperson becomes null. kEdicao has no ATENDBLOQ, so the block
  // is cleared to 0.
  Pagina("/AlteraDadosCli", Entra("SUPER", "222222"), Sem(kEdicao, "VENDEDOR"));
  EXPECT_EQ(linha(), "Construtora Horizonte|null|0|2|2|compras@horizonte.com.br|1500.5|114.256");
  // ATENDBLOQ "on" sets the block again, and the VENDEDOR 2 of kEdicao is now stored.
  Pagina("/AlteraDadosCli", Entra("SUPER", "222222"), Com(kEdicao, {{"ATENDBLOQ", "on"}}));
  EXPECT_EQ(linha(), "Construtora Horizonte|2|1|2|2|compras@horizonte.com.br|1500.5|114.256");
}

TEST_F(CadastroClienteTest, EditLeavesClearedOptionalColumnsButEmptiesPhones) {
  // Contact and district posted empty keep their old values. Telephone and mobile posted empty are
  // stored empty.
  Pagina("/AlteraDadosCli", Entra("ADMIN", "123456"),
         Com(kEdicao, {{"CONTATO", ""}, {"BAIRRO", ""}, {"TELEFONE", ""}, {"CELULAR", ""}}));
  EXPECT_EQ(Valor("select Contato||'|'||Bairro||'|'||Telefone||'|'||Celular from TABCLI where Controle=1"),
            "Eng. Marcos|Bela Vista||");
}

// None chosen (empty or 0) stores none; a key of no row is refused on the edit as on the registration.
TEST_F(CadastroClienteTest, ClassificationKeysNameRowsOrNone) {
  const std::string admin = Entra("ADMIN", "123456");
  // "0" and the empty string both mean none chosen, and each is stored as null.
  const Campos nenhuma = Com(kPessoa, {{"VENDEDOR", "0"}, {"LKTIPO", ""}, {"LKCLIM", "0"}});
  EXPECT_THAT(Pagina("/GravarCadastroNovoCliente", admin, nenhuma), HasSubstr("O cadastro do cliente foi gravado."));
  EXPECT_EQ(Valor("select ifnull(LkVendedor,'null')||'|'||ifnull(LkTipo,'null')||'|'||ifnull(LkCliM,'null') "
                  "from TABCLI where Nome='Roberto Alves'"),
            "null|null|null");
  // On the edit, a forged key gets its field's message as an alert, and customer 1's name and its
  // three keys, all 1, stay as they were.
  for (const auto& [campo, mensagem] : kClassificacao) {
    for (const char* forjada : test::kChavesForjadas) {
      SCOPED_TRACE(campo + "=" + forjada);
      const std::string pagina = Pagina("/AlteraDadosCli", admin, Com(kEdicao, {{campo, forjada}}));
      EXPECT_THAT(pagina, HasSubstr("alert(\"" + mensagem + "\");"));
      EXPECT_EQ(Valor("select Nome||'|'||LkVendedor||'|'||LkTipo||'|'||LkCliM from TABCLI where Controle=1"),
                "Construtora <Horizonte> Ltda|1|1|1");
    }
  }
}

TEST_F(CadastroClienteTest, EditRefusesAnInvalidLimit) {
  // "abc" is no number. In "1.5" the point alone is not taken as a decimal separator. Both bring
  // an alert and a step back, and nothing is written.
  for (const char* limite : {"abc", "1.5"}) {
    SCOPED_TRACE(limite);
    // Calls Executa directly, so the token is appended after the form's fields by Com rather than
    // put first as Pagina does.
    web::Response resposta = inst.Executa("/AlteraDadosCli", Com(Com(kEdicao, {{"LIMITECRED", limite}}),
                                                                 {{"VALIDADOR", Entra("ADMIN", "123456")}}));
    EXPECT_THAT(resposta.content, HasSubstr("alert(\"Limite de crédito inválido!\");"));
    EXPECT_THAT(resposta.content, HasSubstr("history.back(-1);"));
    EXPECT_EQ(Valor("select Nome from TABCLI where Controle=1"), "Construtora <Horizonte> Ltda");
  }
}

TEST_F(CadastroClienteTest, EditTakesTheLimitAsThePagesShowIt) {
  // The point separates thousands and the comma decimals, so "1.250,00" is stored as 1250.
  EXPECT_THAT(Pagina("/AlteraDadosCli", Entra("ADMIN", "123456"), Com(kEdicao, {{"LIMITECRED", "1.250,00"}})), HasSubstr("Os dados foram gravados."));
  EXPECT_EQ(Valor("select LimiteCred from TABCLI where Controle=1"), "1250");
}

TEST_F(CadastroClienteTest, EditNumberRulesFollowTheLevel) {
  // An administrator is warned and records a number that another customer has.
  std::string admin = Pagina("/AlteraDadosCli", Entra("ADMIN", "123456"),
                             Com(kEdicao, {{"CNPJ_CPF", "396.205.817-68"}, {"PESSOA", "F"}, {"INSC_RG", "RG 1"}}));
  EXPECT_THAT(admin, HasSubstr("alert(\"Este CNPJ consta em outros cadastros.\");"));
  EXPECT_EQ(Valor("select CGC||'|'||Identidade from TABCLI where Controle=1"), "396.205.817-68|RG 1");

  // A supervisor may type a number for a customer without one, but not one that another customer has.
  const std::string super = Entra("SUPER", "222222");
  // Customer 3 has no number, so SUPER may type one. Each call below overrides this CNPJ_CPF.
  Campos pedro = Com(kEdicao, {{"CONTROLECLIENTE", "3"}, {"PESSOA", "F"}, {"NOME", "Pedro"}, {"CNPJ_CPF", "12.048.573/0001-74"}});
  // Customer 1 has held this number since ADMIN's edit above, so the refusal lists both 000001 and
  // 000002.
  std::string repetido = Pagina("/AlteraDadosCli", super, Com(pedro, {{"CNPJ_CPF", "39620581768"}}));
  EXPECT_THAT(repetido, HasSubstr("ERRO: O CPF 396.205.817-68 já consta no(s) seguinte(s) cadastro(s):"));
  EXPECT_THAT(repetido, HasSubstr("000001<BR>\r\n000002<BR>"));
  EXPECT_EQ(Valor("select Nome from TABCLI where Controle=3"), "Pedro Sem Documento");

  // An invalid number does not stop the edit: the name is saved, the CGC stays empty, and a
  // warning says why.
  std::string invalido = Pagina("/AlteraDadosCli", super, Com(pedro, {{"CNPJ_CPF", "123"}}));
  EXPECT_THAT(invalido, HasSubstr("<B>ATENÇÃO: O campo CPF não foi gravado porque recebeu um valor inválido."));
  EXPECT_EQ(Valor("select Nome||'|'||CGC from TABCLI where Controle=3"), "Pedro|");

  // A valid CPF typed as digits is stored punctuated.
  Pagina("/AlteraDadosCli", super, Com(pedro, {{"CNPJ_CPF", "12345678909"}}));
  EXPECT_EQ(Valor("select CGC from TABCLI where Controle=3"), "123.456.789-09");

  // Once the customer has a whole number, a supervisor's posted number is not taken.
  Pagina("/AlteraDadosCli", super, Com(pedro, {{"CNPJ_CPF", "284.619.573-00"}}));
  EXPECT_EQ(Valor("select CGC from TABCLI where Controle=3"), "123.456.789-09");
}

// Quotes, an ampersand, tags and an apostrophe are stored exactly as typed. On the form they come
// back as entities, the apostrophe as &#39;, and the OBS text inside the TEXTAREA is escaped too.
TEST_F(CadastroClienteTest, HostileValuesRoundTripEscaped) {
  const std::string admin = Entra("ADMIN", "123456");
  const std::string nome = "Irmãos \"Rocha\" & <b>Filhos</b> O'Neil";
  const std::string obs = "</TEXTAREA><script>alert(1)</script>";
  // In kEmpresa, Empresa carries the name and Nome the contact. So here the contact gets the
  // closing-textarea text, which the edit form then shows in a VALUE.
  Pagina("/GravarCadastroNovoCliente", admin, Com(kEmpresa, {{"Empresa", nome}, {"Nome", obs}}));
  const std::string controle = Valor("select Controle from TABCLI where Codigo='X-77'");
  ASSERT_FALSE(controle.empty());
  EXPECT_EQ(Valor("select Nome from TABCLI where Controle=" + controle), nome);

  std::string formulario = Pagina("/AlteraDadosCli", admin, {{"CONTROLECLIENTE", controle}});
  EXPECT_THAT(formulario, HasSubstr("VALUE=\"Irmãos &quot;Rocha&quot; &amp; &lt;b&gt;Filhos&lt;/b&gt; O&#39;Neil\""));
  EXPECT_THAT(formulario, HasSubstr("VALUE=\"&lt;/TEXTAREA&gt;&lt;script&gt;alert(1)&lt;/script&gt;\""));
  EXPECT_THAT(formulario, Not(HasSubstr("<script>alert(1)")));

  // The edit posts the company's number as digits, since the customer was recorded with
  // 60.417.295/0001-28.
  Pagina("/AlteraDadosCli", admin,
         Com(kEdicao, {{"CONTROLECLIENTE", controle}, {"NOME", nome}, {"OBS", obs}, {"CNPJ_CPF", "60417295000128"}}));
  EXPECT_EQ(Valor("select Nome||'|'||OBS from TABCLI where Controle=" + controle), nome + "|" + obs);
  formulario = Pagina("/AlteraDadosCli", admin, {{"CONTROLECLIENTE", controle}});
  EXPECT_THAT(formulario, HasSubstr("<TEXTAREA NAME=\"OBS\" ROWS=\"6\" COLS=\"80\">&lt;/TEXTAREA&gt;&lt;script&gt;"));
}

TEST_F(CadastroClienteTest, EveryScriptOfThePagesParses) {
  // The syntax of every script is checked with node, so the test is skipped where node is missing.
  if (!test::NodeDisponivel()) GTEST_SKIP() << "node is not installed";
  // The number is made required so that the first page carries its Validar script.
  AcrescentaIni("CPFCNPJObrigatorio=1\r\n");
  const std::string admin = Entra("ADMIN", "123456");
  const std::string paginas[] = {
      Pagina("/IniciaCadastroCliente", admin),
      Pagina("/CadastrarNovoCliente", admin, {{"CGC", "123.456.789-09"}}),
      Pagina("/CadastrarNovoCliente", admin, {{"CGC", "23851946000167"}}),
      Pagina("/AlteraDadosCli", admin, {{"CONTROLECLIENTE", "1"}}),
      Pagina("/AlteraDadosCli", admin, {{"CONTROLECLIENTE", "3"}}),
  };
  // Collects the scripts of all five pages before checking them, so any failure lists every syntax
  // error at once.
  std::vector<test::ScriptPagina> scripts;
  for (const std::string& pagina : paginas) std::ranges::copy(test::ScriptsDaPagina(pagina), std::back_inserter(scripts));
  EXPECT_THAT(test::ErrosSintaxe(scripts), ::testing::IsEmpty());
}

// A slow registry is awaited with no lock held: another user's main menu is served meanwhile, not the busy page.
TEST_F(CadastroClienteTest, ASlowRegistryDoesNotHoldOtherUsersBack) {
  REQUER_REDE();
  const std::string admin = Entra("ADMIN", "123456"), super = Entra("SUPER", "222222");
  // Atomic because the worker thread sets it while the main thread reads it.
  std::atomic<bool> cadastroTerminado = false;
  std::string cadastro;
  test::Paralelo lenta([&] {
    // The service answers this number only after a delay, taken from the "demoras" entry of its
    // data file.
    cadastro = Pagina("/CadastrarNovoCliente", admin, {{"CGC", "11.444.777/0001-61"}});
    cadastroTerminado = true;
  });
  // Waits half a second so that the registry look-up is under way before the menu is asked for.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the look-up is under way
  const web::Response menu = inst.Executa("/MenuPrincipal", {{"VALIDADOR", super}});
  // Read right after the menu returns and before Espera. If the look-up had held the menu back,
  // the flag would already be set.
  const bool menuAntes = !cadastroTerminado;
  lenta.Espera();
  EXPECT_TRUE(menuAntes) << "the main menu waited for the registry look-up";
  EXPECT_EQ(menu.status, 200);
  EXPECT_THAT(menu.content, ::testing::HasSubstr("Menu principal</FONT></B></P>"));
  // The slow look-up still ends in the registration form.
  EXPECT_THAT(cadastro, ::testing::HasSubstr("NAME=\"CADASTRO\""));
}

}  // namespace
