#include "app/host/shell/tray_icon.h"

#include <libayatana-appindicator/app-indicator.h>

#include "app/host/shell/menu_gtk.h"
#include "app/host/shell/tray_menu.h"

namespace vardeko_lib::shell::tray {

struct TrayIcon::Indicator {
  AppIndicator* indicator = nullptr;
};

std::expected<std::unique_ptr<TrayIcon>, std::string> TrayIcon::create(
    const std::filesystem::path& icon_folder) {
  auto bytes = icon_png();
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  GError* error = nullptr;
  bool decoded = loader != nullptr &&
                 gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error) &&
                 gdk_pixbuf_loader_close(loader, &error);
  GdkPixbuf* image = decoded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  std::string failure = error != nullptr ? error->message : "the tray icon does not decode";
  g_clear_error(&error);
  if (image == nullptr) {
    if (loader != nullptr) g_object_unref(loader);
    return std::unexpected(failure);
  }
  // The indicator's host (another process) reads the icon from a file. It is
  // named by its absolute path: with an icon theme folder instead, the
  // indicator's own fallback (used when no tray host is on the bus) reads past
  // the end of GTK's search path.
  g_mkdir_with_parents(icon_folder.c_str(), 0700);
  const std::string icon_file = (icon_folder / (std::string(kTrayId) + ".png")).string();
  bool saved = gdk_pixbuf_save(image, icon_file.c_str(), "png", &error, nullptr);
  g_object_unref(loader);
  if (!saved) {
    failure = error != nullptr ? error->message : "the tray icon cannot be written";
    g_clear_error(&error);
    return std::unexpected(failure);
  }

  const std::string id(kTrayId);
  AppIndicator* indicator =
      app_indicator_new(id.c_str(), icon_file.c_str(), APP_INDICATOR_CATEGORY_COMMUNICATIONS);
  if (indicator == nullptr) return std::unexpected("the tray indicator cannot be created");
  std::unique_ptr<TrayIcon> tray(new TrayIcon());
  tray->indicator_ = new Indicator{indicator};
  app_indicator_set_title(indicator, std::string(kTooltip).c_str());
  app_indicator_set_icon_full(indicator, icon_file.c_str(), std::string(kTooltip).c_str());
  app_indicator_set_menu(indicator,
                         GTK_MENU(menu::gtk_menu_from(build_menu(vardeko_core::app::TrayView{}),
                                                      nullptr)));
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  return tray;
}

TrayIcon::~TrayIcon() {
  if (indicator_ == nullptr) return;
  app_indicator_set_status(indicator_->indicator, APP_INDICATOR_STATUS_PASSIVE);
  g_object_unref(indicator_->indicator);
  delete indicator_;
}

void TrayIcon::update(const vardeko_core::app::TrayView& view) {
  if (indicator_ == nullptr) return;
  const std::string text = title(view.total);
  // The guide keeps the widest label's room, so the panel does not jump.
  app_indicator_set_label(indicator_->indicator, text.c_str(), "99+");
  // The menu is replaced as a whole, never edited in place.
  app_indicator_set_menu(indicator_->indicator,
                         GTK_MENU(menu::gtk_menu_from(build_menu(view), nullptr)));
}

std::string TrayIcon::label() const {
  if (indicator_ == nullptr) return {};
  const char* text = app_indicator_get_label(indicator_->indicator);
  return text != nullptr ? text : "";
}

}  // namespace vardeko_lib::shell::tray
