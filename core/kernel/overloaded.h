#pragma once
// Visits a std::variant with one lambda per alternative.

namespace vardeko_core::kernel {

template <class... F>
struct overloaded : F... {
  using F::operator()...;
};

}  // namespace vardeko_core::kernel
