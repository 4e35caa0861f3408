#pragma once
// Where a service page's download is saved.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vardeko_lib::webview {

// The name a download gets when the page proposes none.
inline constexpr std::string_view kFallbackDownloadName = "tai-ve";
// How many numbered names are tried before the download is given up.
inline constexpr unsigned kMaxNumberedNames = 9999;

// The longest file name, in bytes, that the folder's file system takes (255
// when it does not say).
std::size_t file_name_limit(const std::filesystem::path& folder);

// The file-name part of the proposed name (never "." or "..": a page cannot
// climb out of the folder), or the fallback, in the folder ("." when there is
// none). A name longer than `name_limit` bytes is cut to fit, on a character
// boundary, keeping its extension. A taken name gets " (n)" before its
// extension, n = 1, 2, … kMaxNumberedNames, cut again where the number makes it
// too long. Anything that exists, file or folder, counts as taken; a path that
// cannot be looked up (other than by not existing) is an error, as is a name
// with every number taken.
std::expected<std::filesystem::path, std::string> download_path(
    const std::optional<std::filesystem::path>& folder, std::string_view proposed,
    std::size_t name_limit = 255);

}  // namespace vardeko_lib::webview
