#pragma once
// Text helpers for what users type and what pages send: white space by the
// Unicode White_Space property, and lengths in Unicode scalar values so that a
// cut never lands inside a UTF-8 sequence.
#include <cstddef>
#include <string>
#include <string_view>

namespace vardeko_core::kernel {

// Leading and trailing White_Space removed.
std::string_view trim(std::string_view text);
std::string trimmed(std::string_view text);

// Number of scalar values (code points) of UTF-8 text.
std::size_t scalar_count(std::string_view text);

// The first n scalar values.
std::string_view first_scalars(std::string_view text, std::size_t n);

// Text longer than `limit` scalars becomes its first limit - 1 scalars and "…".
std::string clip_with_ellipsis(std::string_view text, std::size_t limit);

}  // namespace vardeko_core::kernel
