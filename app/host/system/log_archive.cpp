/*
 * Writes a folder to a zip archive with libzip. zip_folder first gathers Entry records for the
 * folder itself, its subfolders and its regular files, and sorts them by name. Only then does it
 * open the archive and add each entry with its modification time. Every failure after opening goes
 * through fail, which discards the archive and returns libzip's text.
 */
#include "app/host/system/log_archive.h"

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace vardeko_lib::system {

namespace {

namespace fs = std::filesystem;

// One archive member, gathered before libzip is touched, so a read error in the folder fails
// before any archive is opened.
struct Entry {
  std::string name;  // inside the archive; folders end in "/"
  fs::path file;     // empty for folders
  // Recorded at scan time; it later bounds how much of the file is read.
  std::uintmax_t size = 0;
  time_t mtime = 0;
};

// Converts the filesystem clock to Unix seconds, the form that zip_file_set_mtime takes.
time_t unix_time(fs::file_time_type time) {
  auto system = std::chrono::file_clock::to_sys(time);
  return std::chrono::system_clock::to_time_t(system);
}

std::string libzip_error(zip_t* archive) { return zip_strerror(archive); }

// Turns zip_open's error code into libzip's text, since there is no archive handle to ask at that
// point.
std::string open_error(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace

desktop::Outcome ZipArchiver::zip_folder(const fs::path& folder_in, const fs::path& archive_path) {
  // Example: "…/state/logs/" keeps its trailing separator and so has no filename, so its parent
  // "…/state/logs" is used, and "logs" becomes top.
  fs::path folder = folder_in.lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return std::unexpected("not a folder: " + folder.string());

  const std::string top = folder.filename().string();
  std::vector<Entry> entries{{top + "/", {}, 0, unix_time(fs::last_write_time(folder, ec))}};
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& item = *it;
    // Example: "…/logs/old/note.txt" becomes "logs/old/note.txt", with forward slashes on any
    // platform.
    std::string name = top + "/" + item.path().lexically_relative(folder).generic_string();
    // Per-item errors don't stop the walk; only the iterator's own error does.
    std::error_code item_ec;
    time_t mtime = unix_time(item.last_write_time(item_ec));
    // By the entry itself: a link to a file elsewhere must not take that file along.
    fs::file_status status = item.symlink_status(item_ec);
    if (fs::is_directory(status)) {
      entries.push_back({name + "/", {}, 0, mtime});
    } else if (fs::is_regular_file(status)) {
      entries.push_back({name, item.path(), item.file_size(item_ec), mtime});
    }
    // Anything else (links, sockets) is not a log and stays out.
  }
  if (ec) return std::unexpected("cannot read " + folder.string() + ": " + ec.message());
  // Sorting by name puts each folder before its contents, because a folder's name is a prefix of
  // theirs, and makes the order independent of the directory's listing order.
  std::ranges::sort(entries, {}, &Entry::name);

  if (archive_path.has_parent_path()) fs::create_directories(archive_path.parent_path(), ec);
  int code = 0;
  // ZIP_TRUNCATE replaces an existing archive of that name; libzip writes the file only in
  // zip_close.
  zip_t* archive = zip_open(archive_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (archive == nullptr) return std::unexpected(open_error(code));
  // Every failure after opening ends here, so the handle is freed and the pending changes dropped.
  auto fail = [archive](std::string text) -> desktop::Outcome {
    zip_discard(archive);
    return std::unexpected(std::move(text));
  };
  for (const Entry& entry : entries) {
    zip_int64_t index = -1;
    if (entry.file.empty()) {
      index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // libzip reads a length of 0 as "to the end", so an empty file is given
      // as an empty buffer.
      zip_source_t* source = entry.size == 0
                                 ? zip_source_buffer(archive, nullptr, 0, 0)
                                 : zip_source_file(archive, entry.file.c_str(), 0,
                                                   static_cast<zip_int64_t>(entry.size));
      if (source == nullptr) return fail(libzip_error(archive));
      index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
      // zip_file_add takes ownership of the source only on success, so a failed add frees it here.
      if (index < 0) zip_source_free(source);
    }
    if (index < 0) return fail(libzip_error(archive));
    // Each entry keeps its file's own time rather than the time of archiving.
    zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), entry.mtime, 0);
  }
  // zip_close writes the archive. If it fails, the handle stays open and fail discards it.
  if (zip_close(archive) != 0) return fail(libzip_error(archive));
  return {};
}

}  // namespace vardeko_lib::system
