#include "core/recipes/rules.h"

namespace vardeko_core::recipes {

std::expected<std::string, kernel::AppError> normalize_url(std::string_view) {
  // Interim: every typed address is refused until the address parser is in.
  return std::unexpected(kernel::AppError(kernel::ErrorCode::InvalidUrl));
}

bool host_matches(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

}  // namespace vardeko_core::recipes
