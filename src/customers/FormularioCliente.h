// The rows of the customer forms that registration and edit share, and their small page pieces.
#pragma once

#include <string>
#include <string_view>

#include "core/TwMain.h"
#include "web/Campos.h"

namespace tarvex::clientes {

// A single-line text input of a customer form; `numeros` lets only digits be typed (with `separadores`, also
// blanks and the separators , - . /), `obrigatorio` makes the browser ask for a value.
struct Entrada {
  std::string nome;
  int tamanho = 0, maximo = 0;
  std::string valor = {};
  bool numeros = false, obrigatorio = false, separadores = false;
};

// A row of a label and its value (HTML, escaped by the caller).
void Linha(TwMain& m, std::string_view rotulo, std::string_view html);
// The input, opened with the page's InputTexto, its value escaped.
std::string CampoTexto(const TwMain& m, const Entrada& entrada);
// A label and a text input, followed by `depois` (HTML) in the same cell.
void LinhaTexto(TwMain& m, std::string_view rotulo, const Entrada& entrada, std::string_view depois = {});
// A label and an e-mail input (size 40, at most 50 characters).
void LinhaEmail(TwMain& m, std::string_view nome, const std::string& valor);
// "Estado": the select `Estado` with the 27 states, `uf` chosen.
void LinhaEstado(TwMain& m, const std::string& uf);
// "Data de nascimento": the input `nascimento` with the date mask of the field date1.
void LinhaNascimento(TwMain& m, const std::string& valor);
// The date masks of the fields date1 (birth) and, with `comDataCadastro`, date2 (registration date).
void ScriptDatas(TwMain& m, bool comDataCadastro);
// "Vendedor": the select `VENDEDOR` of every salesperson and the box `SEMVEND` that disables it.
void LinhaVendedor(TwMain& m, const std::string& selecionado, bool semVendedor);
// "Tipo de cliente": the select `LKTIPO` of the customer types (read-only when asked).
void LinhaTipo(TwMain& m, const std::string& selecionado, bool somenteLeitura);
// The select `LKCLIM` of the media; an empty `selecionado` chooses an empty option.
void LinhaMidia(TwMain& m, std::string_view rotulo, const std::string& selecionado);
// The salesperson, type and media a customer form posts (VENDEDOR, LKTIPO, LKCLIM), each as pages::LeRegistro
// reads its table's key: absent when none was chosen.
struct Classificacao {
  web::Lido<std::int64_t> vendedor, tipo, midia;
  // The refusal when one of them names no row of its table; empty when they may be stored.
  std::string Recusa() const;
};
Classificacao LeClassificacao(TwMain& m);
// The posted date of birth (`nascimento`), nothing when empty; one that is no date of birth is refused
// (web::ValorRecusado) naming the field.
std::optional<Date> NascimentoPostado(const web::FieldList& campos);
// The button "Consultar CNPJ" that opens the federal revenue's look-up of `digitos`, or of the digits
// typed in the form's field `campo` when `digitos` is empty.
std::string BotaoConsultaCNPJ(std::string_view digitos, std::string_view campo);
// Closes the form with its submit button `legenda` and adds "Menu principal", in a tight table.
void BotoesFormulario(TwMain& m, const std::string& legenda);

// The widest address complement: 60 characters, 30 in vendor mode.
int LarguraComplemento(const TwMain& m);

// A tax number as stored: the CPF (person) or CNPJ (company) mask of the text's digits, and whether its
// check digits hold.
struct Documento {
  std::string mascara;
  bool valido = false;
};
Documento MascaraDocumento(std::string_view texto, bool pessoa);

// In a tight table: "Ver cadastro", which opens the customer's card, and "Menu principal".
void BotoesVerCadastro(TwMain& m, const std::string& controle);

// The registry's status code as text: 1 "ATIVA", 2 "SUSPENSA", 3 "INAPTA", 4 "BAIXADA", else "Desconhecida".
std::string SituacaoCadastral(int codigoSituacao);

}  // namespace tarvex::clientes
