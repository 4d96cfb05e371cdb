// HTML to plain text for an e-mail's text part, read by libxml2's HTML parser.
#include "mail/TextoHTML.h"

#include <libxml/HTMLparser.h>

#include <climits>
#include <memory>
#include <set>
#include <stdexcept>

#include "platform/Biblioteca.h"
#include "platform/Text.h"

namespace tarvex::mail {
namespace {

// libxml2, loaded on first use: only the requests that send an HTML message need it.
struct LibXml {
  decltype(&::htmlReadMemory) readMemory;
  decltype(&::xmlFreeDoc) freeDoc;
};

const LibXml& Xml() {
  static const platform::Biblioteca biblioteca("libxml2.so.2");
  static const LibXml api = [] {
    LibXml carregada{};
    biblioteca.Carrega("htmlReadMemory", carregada.readMemory);
    biblioteca.Carrega("xmlFreeDoc", carregada.freeDoc);
    return carregada;
  }();
  return api;
}

struct LiberaDocumento {
  void operator()(xmlDoc* documento) const { Xml().freeDoc(documento); }
};

std::string_view Nome(const xmlNode* no) { return reinterpret_cast<const char*>(no->name); }

// The value of the element's attribute `nome` (lower case, as the parser keeps it); empty when it has none.
std::string Atributo(const xmlNode* no, std::string_view nome) {
  for (const xmlAttr* atributo = no->properties; atributo != nullptr; atributo = atributo->next) {
    if (reinterpret_cast<const char*>(atributo->name) != nome) continue;
    std::string valor;
    for (const xmlNode* parte = atributo->children; parte != nullptr; parte = parte->next)
      if (parte->content != nullptr) valor += reinterpret_cast<const char*>(parte->content);
    return valor;
  }
  return {};
}

// The text being written, line by line.
class Escrita {
 public:
  // Text as a browser shows it: each run of blanks one space, none at the start of a line.
  void Texto(std::string_view texto) {
    for (char c : texto) {
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
        espaco_ = true;
        continue;
      }
      if (espaco_ && !LinhaVazia()) texto_ += ' ';
      espaco_ = false;
      texto_ += c;
    }
  }
  void Quebra() {
    texto_ += '\n';
    espaco_ = false;
  }
  // A block starts or ends on a line of its own; a paragraph after an empty line.
  void Bloco(bool paragrafo) {
    if (!LinhaVazia()) Quebra();
    if (paragrafo && !texto_.empty() && !texto_.ends_with("\n\n")) Quebra();
    espaco_ = false;
  }
  void Celula() {
    if (!LinhaVazia()) texto_ += '\t';
    espaco_ = false;
  }
  // The lines without blanks at their ends, one empty line at most between them, ended by "\r\n".
  std::string Final() const {
    std::string saida;
    bool vazia = false;
    for (std::size_t inicio = 0; inicio < texto_.size();) {
      std::size_t fim = texto_.find('\n', inicio);
      if (fim == std::string::npos) fim = texto_.size();
      const std::string_view linha = platform::Trim(std::string_view(texto_).substr(inicio, fim - inicio), " \t");
      inicio = fim + 1;
      if (linha.empty()) {
        vazia = !saida.empty();
        continue;
      }
      if (vazia) saida += "\r\n";
      vazia = false;
      saida += std::string(linha) + "\r\n";
    }
    return saida;
  }

 private:
  bool LinhaVazia() const { return texto_.empty() || texto_.back() == '\n'; }
  std::string texto_;
  bool espaco_ = false;
};

const std::set<std::string_view, std::less<>> kOmitidos = {"head", "script", "style", "title", "noscript"};
const std::set<std::string_view, std::less<>> kParagrafos = {"p", "h1", "h2", "h3", "h4", "h5", "h6", "table", "hr",
                                                              "ul", "ol", "blockquote", "pre", "form", "dl"};
const std::set<std::string_view, std::less<>> kLinhas = {"div", "tr", "li", "dt", "dd", "center", "address",
                                                          "caption", "body"};

void Escreve(const xmlNode* no, Escrita& escrita) {
  for (; no != nullptr; no = no->next) {
    if (no->type == XML_TEXT_NODE || no->type == XML_CDATA_SECTION_NODE) {
      if (no->content != nullptr) escrita.Texto(reinterpret_cast<const char*>(no->content));
      continue;
    }
    if (no->type != XML_ELEMENT_NODE) continue;
    const std::string_view nome = Nome(no);
    if (kOmitidos.contains(nome)) continue;
    if (nome == "br") {
      escrita.Quebra();
      continue;
    }
    if (nome == "img") {
      escrita.Texto(" " + Atributo(no, "alt") + " ");
      continue;
    }
    const bool paragrafo = kParagrafos.contains(nome), bloco = paragrafo || kLinhas.contains(nome);
    if (bloco) escrita.Bloco(paragrafo);
    if (nome == "td" || nome == "th") escrita.Celula();
    Escreve(no->children, escrita);
    if (nome == "a") {
      const std::string endereco = Atributo(no, "href");
      if (endereco.starts_with("http://") || endereco.starts_with("https://")) escrita.Texto(" <" + endereco + ">");
    }
    if (bloco) escrita.Bloco(paragrafo);
  }
}

}  // namespace

std::string TextoDoHTML(std::string_view html) {
  if (html.size() > static_cast<std::size_t>(INT_MAX)) throw std::runtime_error("HTML grande demais");
  const std::unique_ptr<xmlDoc, LiberaDocumento> documento(
      Xml().readMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
  if (!documento) return {};
  Escrita escrita;
  Escreve(documento->children, escrita);
  return escrita.Final();
}

}  // namespace tarvex::mail
