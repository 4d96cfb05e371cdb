// SOAP 1.1 document-style calls: the envelope built and the answer read with pugixml, the POST by libcurl.
#include "soap/Soap.h"

#include <sstream>
#include <stdexcept>

#include "platform/Curl.h"

namespace tarvex::soap {
namespace {

// Builds a SOAP 1.1 envelope, with the operation element in kNamespace and one child element per
// argument, and posts it with libcurl. The reply is collected into a string and parsed with
// pugixml. Element lookups ignore namespace prefixes, so replies that use any prefix are read the
// same way. A fault in the reply body is reported before the HTTP status is checked.
constexpr const char* kEnvelopeSOAP = "http://schemas.xmlsoap.org/soap/envelope/";

// Drops everything up to the first colon: "soap:Body" gives "Body", and "Body" stays as it is.
std::string_view NomeLocal(const char* nome) {
  std::string_view texto(nome);
  std::size_t doisPontos = texto.find(':');
  return doisPontos == std::string_view::npos ? texto : texto.substr(doisPontos + 1);
}

// First element child with that local name, or an empty node; an empty parent also yields an empty
// node, so lookups chain without checks.
pugi::xml_node Filho(const pugi::xml_node& pai, std::string_view nome) {
  for (pugi::xml_node filho : pai.children())
    if (filho.type() == pugi::node_element && NomeLocal(filho.name()) == nome) return filho;
  return {};
}

std::string Envelope(std::string_view operacao, const Argumentos& argumentos) {
  pugi::xml_document documento;
  pugi::xml_node declaracao = documento.append_child(pugi::node_declaration);
  declaracao.append_attribute("version") = "1.0";
  declaracao.append_attribute("encoding") = "utf-8";
  pugi::xml_node envelope = documento.append_child("soap:Envelope");
  envelope.append_attribute("xmlns:soap") = kEnvelopeSOAP;
  pugi::xml_node chamada = envelope.append_child("soap:Body").append_child(std::string(operacao).c_str());
  chamada.append_attribute("xmlns") = std::string(kNamespace).c_str();
  for (const auto& [nome, valor] : argumentos) chamada.append_child(nome.c_str()).text() = valor.c_str();
  std::ostringstream texto;
  documento.save(texto, "", pugi::format_raw);
  return texto.str();
}

// libcurl write callback: appends each chunk to the std::string given as WRITEDATA and returns the
// full byte count, which libcurl needs in order to go on.
std::size_t Recebe(char* dados, std::size_t tamanho, std::size_t quantidade, void* destino) {
  static_cast<std::string*>(destino)->append(dados, tamanho * quantidade);
  return tamanho * quantidade;
}

}  // namespace

std::string TextoFilho(const pugi::xml_node& pai, std::string_view nome) { return Filho(pai, nome).text().get(); }

pugi::xml_node ChamaOperacao(const std::string& endereco, std::string_view operacao, const Argumentos& argumentos,
                             long tempoLimite, pugi::xml_document& resposta) {
  std::string corpo = Envelope(operacao, argumentos);
  platform::CurlList cabecalhos;
  cabecalhos.Append("Content-Type: text/xml; charset=utf-8");
  cabecalhos.Append("SOAPAction: \"" + std::string(kNamespace) + std::string(operacao) + "\"");
  // An empty Expect header keeps libcurl from sending "Expect: 100-continue" and waiting before
  // the body.
  cabecalhos.Append("Expect:");
  std::string recebido;
  platform::CurlEasy curl = platform::NewCurl();
  platform::SetCurlOption(curl.get(), CURLOPT_URL, endereco.c_str());
  platform::SetCurlOption(curl.get(), CURLOPT_HTTPHEADER, cabecalhos.Get());
  platform::SetCurlOption(curl.get(), CURLOPT_POSTFIELDS, corpo.c_str());
  platform::SetCurlOption(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(corpo.size()));
  platform::SetCurlOption(curl.get(), CURLOPT_TIMEOUT, tempoLimite);
  platform::SetCurlOption(curl.get(), CURLOPT_WRITEFUNCTION, &Recebe);
  platform::SetCurlOption(curl.get(), CURLOPT_WRITEDATA, static_cast<void*>(&recebido));
  platform::PerformCurl(curl.get());
  long status = 0;
  platform::Curl().easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);

  pugi::xml_node corpoResposta;
  // A reply that does not parse leaves corpoResposta empty, which the checks below report as an
  // invalid answer.
  if (resposta.load_buffer(recebido.data(), recebido.size()))
    corpoResposta = Filho(Filho(resposta, "Envelope"), "Body");
  // Checked before the status because SOAP 1.1 servers send faults with HTTP 500.
  if (pugi::xml_node falha = Filho(corpoResposta, "Fault")) {
    std::string texto = TextoFilho(falha, "faultstring");
    throw std::runtime_error(texto.empty() ? "SOAP Fault" : texto);
  }
  if (status != 200) throw std::runtime_error("HTTP " + std::to_string(status) + " em " + endereco);
  if (!corpoResposta) throw std::runtime_error("Resposta inválida do serviço " + endereco);
  // Empty when either the Response or the Result element is missing, since Filho on an empty node
  // returns an empty node.
  return Filho(Filho(corpoResposta, std::string(operacao) + "Response"), std::string(operacao) + "Result");
}

}  // namespace tarvex::soap
