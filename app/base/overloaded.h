// One visitor made of several lambdas, for std::visit over a variant of value types.
#pragma once

namespace tvn {

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace tvn
