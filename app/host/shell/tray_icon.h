#pragma once
// The tray: an ayatana app indicator with the application's icon, the unread
// total as its label and the tray menu. Main thread only.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "app/host/desktop/shell.h"

namespace vardeko_lib::shell::tray {

// The embedded 36 x 36 PNG.
std::span<const std::uint8_t> icon_png();

class TrayIcon final : public desktop::Tray {
 public:
  // Decodes the icon, writes it where the indicator's host can read it
  // (`icon_folder`), and shows the indicator with the menu of an empty view.
  static std::expected<std::unique_ptr<TrayIcon>, std::string> create(
      const std::filesystem::path& icon_folder);
  ~TrayIcon() override;
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  void update(const vardeko_core::app::TrayView& view) override;

  // What the indicator shows now, for tests.
  std::string label() const;

 private:
  TrayIcon() = default;
  struct Indicator;
  Indicator* indicator_ = nullptr;
};

}  // namespace vardeko_lib::shell::tray
