#pragma once
// Where a service page's download is saved.
#include <filesystem>
#include <optional>
#include <string_view>

namespace vardeko_lib::webview {

// The name a download gets when the page proposes none.
inline constexpr std::string_view kFallbackDownloadName = "tai-ve";

// The file-name part of the proposed name (never "." or "..": a page cannot
// climb out of the folder), or the fallback, in the folder ("." when there is
// none); a taken name gets " (n)" before its extension, n = 1, 2, … until the
// path is free. Anything that exists, file or folder, counts as taken.
std::filesystem::path download_path(const std::optional<std::filesystem::path>& folder,
                                    std::string_view proposed);

}  // namespace vardeko_lib::webview
