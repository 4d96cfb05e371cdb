// A shared library loaded when first needed, for the few libraries most requests never use.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

namespace tarvex::platform {

class Biblioteca {
 public:
  // Loads the library by its file name ("libcurl.so.4"); throws std::runtime_error with the loader's text.
  explicit Biblioteca(const char* arquivo);

  // Sets `destino` to the library's function `nome`; throws std::runtime_error when it has none.
  template <typename Funcao>
  void Carrega(const char* nome, Funcao& destino) const {
    destino = reinterpret_cast<Funcao>(Simbolo(nome));
  }

 private:
  void* Simbolo(const char* nome) const;
  struct Fecha {
    void operator()(void* biblioteca) const;
  };
  std::string arquivo_;
  std::unique_ptr<void, Fecha> biblioteca_;
};

}  // namespace tarvex::platform
