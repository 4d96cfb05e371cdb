// The overload set idiom for std::visit over database values.
#pragma once

namespace tarvex::db {

template <typename... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace tarvex::db
