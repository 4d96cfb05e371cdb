// The rules a shop's data keeps, as SQL over the database: every test that forges requests checks them after each.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarvex::test {

// The rules the database at `arquivo` breaks, each as its name and the number of rows that break it.
std::vector<std::string> RegrasQuebradas(const std::filesystem::path& arquivo);

}  // namespace tarvex::test
