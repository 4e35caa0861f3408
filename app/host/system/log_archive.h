#pragma once
// Zip archives of a folder on libzip, with the folder itself as the archive's
// top entry: the log folder "…/logs" becomes "logs/" and "logs/<file>".
#include "app/host/desktop/services.h"

namespace vardeko_lib::system {

class ZipArchiver final : public desktop::Archiver {
 public:
  // Replaces an archive of the same name. The archive is written beside its
  // final name and moved there when complete, so a failure leaves nothing
  // half-written. A missing destination folder is created first. Errors are
  // libzip's texts. Files are taken at the size they have when the archive
  // starts, so a log file that grows meanwhile does not spoil it.
  desktop::Outcome zip_folder(const std::filesystem::path& folder,
                              const std::filesystem::path& archive) override;
};

}  // namespace vardeko_lib::system
