// Shared libraries loaded on first use.
#include "platform/Biblioteca.h"

#include <dlfcn.h>

namespace tarvex::platform {

void Biblioteca::Fecha::operator()(void* biblioteca) const { dlclose(biblioteca); }

// RTLD_NOW resolves every symbol at load time, so a missing dependency fails here, not at a later
// call; RTLD_LOCAL keeps the library's symbols from serving other libraries.
Biblioteca::Biblioteca(const char* arquivo) : arquivo_(arquivo), biblioteca_(dlopen(arquivo, RTLD_NOW | RTLD_LOCAL)) {
  if (!biblioteca_) throw std::runtime_error("Não foi possível carregar " + arquivo_ + ": " + dlerror());
}

// dlsym's null result is taken as the function being absent, and the error names both file and
// function.
void* Biblioteca::Simbolo(const char* nome) const {
  void* simbolo = dlsym(biblioteca_.get(), nome);
  if (!simbolo) throw std::runtime_error(arquivo_ + " sem a função " + nome);
  return simbolo;
}

}  // namespace tarvex::platform
