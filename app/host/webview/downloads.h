#pragma once
// Where a service page's download is saved.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <mutex>
#include <set>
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

// The names of the downloads in progress. A name is reserved by creating its
// file, empty, exclusively: two downloads of one name, at once, in this
// process or beside another program, never get the same file. Any thread.
class DownloadNames {
 public:
  // The file-name part of the proposed name (never "." or "..": a page cannot
  // climb out of the folder), or the fallback, in the folder. A name longer
  // than `name_limit` bytes is cut to fit, on a character boundary, keeping
  // its extension. A taken name gets " (n)" before its extension, n = 1, 2, …
  // kMaxNumberedNames, cut again where the number makes it too long. Anything
  // that exists, file, folder or link, counts as taken, and so does the name
  // of a download not yet released here. On success the file exists, empty.
  // A name that cannot be created for another reason (no such folder, no
  // permission, a name the file system refuses) is an error, as is a name
  // with every number taken.
  std::expected<std::filesystem::path, std::string> reserve(const std::filesystem::path& folder,
                                                            std::string_view proposed,
                                                            std::size_t name_limit = 255);

  // The download of that reserved path has ended and its name is free again.
  // One that was not saved leaves no empty file behind; anything else found
  // there (the engine's or another program's file) is left alone.
  void release(const std::filesystem::path& path, bool saved);

 private:
  std::mutex mutex_;
  std::set<std::filesystem::path> held_;
};

}  // namespace vardeko_lib::webview
