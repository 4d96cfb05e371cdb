// The fixed places of the installation, as Windows paths mapped under TARVEX_ROOT.
#pragma once

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/Folders.h"

namespace tarvex::caminhos {

inline constexpr std::string_view kPastaPrograma = "c:\\tarvex";
inline constexpr std::string_view kPastaQuorin = "c:\\quorin";
inline constexpr std::string_view kRaizWeb = "c:\\inetpub\\wwwroot\\";

inline std::filesystem::path PastaPrograma() { return platform::MapPath(kPastaPrograma); }
inline std::filesystem::path ArquivoIni() { return PastaPrograma() / "tarvex.ini"; }
inline std::filesystem::path LogExecucao() { return platform::MapPath("c:\\quorin\\tarvex.log"); }
inline std::filesystem::path ErrosTexto() { return PastaPrograma() / "erros_tarvex.txt"; }
inline std::filesystem::path ErrosHTML() { return PastaPrograma() / "TARVEX.Erros.html"; }
inline std::filesystem::path Logins() { return PastaPrograma() / "Logins.dat"; }
// The day's count of refused session tokens per address (TwMain::AnotaTokenRecusado).
inline std::filesystem::path TokensRecusados() { return PastaPrograma() / "tokens_recusados.dat"; }
// Bank slips, served under URLBase at "/imagens/boletos/", in a folder of the session that made them
// (TwMain::PastaBoletosSessao).
inline constexpr std::string_view kPastaBoletos = "c:\\inetpub\\wwwroot\\imagens\\boletos";
inline std::filesystem::path PastaBoletos() { return platform::MapPath(kPastaBoletos); }

// The sizes of the text columns of a server's database, read from its catalogue at a login; a character of the
// names that a file name may not hold is written as "_".
inline std::filesystem::path ArquivoTamanhos(std::string_view servidor, std::string_view banco) {
  std::string nome = "tamanhos_" + std::string(servidor) + "_" + std::string(banco);
  for (char& c : nome)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') c = '_';
  return PastaPrograma() / (nome + ".txt");
}

// Line limits of the shared files.
inline constexpr std::size_t kLimiteLogExecucao = 1'000'000;
inline constexpr std::size_t kLimiteErrosHTML = 1'000'000;
inline constexpr std::size_t kLimiteErrosTexto = 100'000;  // the newest half kept when reached
inline constexpr std::size_t kLimiteLogins = 100'000;

}  // namespace tarvex::caminhos
