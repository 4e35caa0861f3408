/*
 * Builds a window whose content is a column with a hidden warning bar above the page. The bar
 * shows the crash text when the page's web process ends for any reason other than the API; the two
 * show_ functions show it with their own texts. Each later committed load hides it again, whatever
 * its text. The bar's button runs the reload callback, which the click connection owns.
 */
#include "app/host/webview/crash_notice.h"

#include "app/host/webview/screen_style.h"

namespace vardeko_lib::webview {
namespace {

// The front end's warning banners: 40 px high, amber at 15 % behind and at
// 30 % below, 16 px at the sides, 14 px text, the sign in a darker amber.
constexpr const char* kStyle =
    ".vardeko-crash-notice { background-color: rgba(254, 154, 0, 0.15);"
    " border-bottom: 1px solid rgba(254, 154, 0, 0.3); padding: 0 16px; min-height: 40px;"
    " font-size: 14px; }"
    ".vardeko-crash-notice .vardeko-sign { color: rgb(225, 113, 0); }"
    ".vardeko-crash-notice button image { margin-right: 6px; }";

// Keys under which the bar keeps its label and button, so say() can rewrite both from the bar
// alone.
constexpr const char* kText = "vardeko-notice-text";
constexpr const char* kButton = "vardeko-notice-button";

void say(GtkWidget* bar, const char* text, const char* button) {
  gtk_label_set_text(GTK_LABEL(g_object_get_data(G_OBJECT(bar), kText)), text);
  gtk_button_set_label(GTK_BUTTON(g_object_get_data(G_OBJECT(bar), kButton)), button);
  gtk_widget_show(bar);
}

void on_reload_clicked(GtkButton*, gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
}

void on_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer bar) {
  // The host's own restart of a hung page loads it anew at once: no crash.
  if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
    say(GTK_WIDGET(bar), "Trang bị dừng, bấm Tải lại.", "Tải lại");
  }
}

// A committed load means a new page is showing, so the notice is hidden whichever text it had.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer bar) {
  if (event == WEBKIT_LOAD_COMMITTED) gtk_widget_hide(GTK_WIDGET(bar));
}

}  // namespace

GtkWidget* hold_under_crash_notice(GtkWindow* window, WebKitWebView* page,
                                   std::function<void()> reload) {
  add_screen_style(kStyle);
  GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_style_context_add_class(gtk_widget_get_style_context(bar), "vardeko-crash-notice");
  // Told as the banner is, as soon as it shows.
  atk_object_set_role(gtk_widget_get_accessible(bar), ATK_ROLE_ALERT);
  GtkWidget* sign = gtk_image_new_from_icon_name("dialog-warning-symbolic", GTK_ICON_SIZE_MENU);
  gtk_style_context_add_class(gtk_widget_get_style_context(sign), "vardeko-sign");
  GtkWidget* text = gtk_label_new("Trang bị dừng, bấm Tải lại.");
  gtk_label_set_xalign(GTK_LABEL(text), 0);
  gtk_label_set_ellipsize(GTK_LABEL(text), PANGO_ELLIPSIZE_END);
  gtk_widget_set_hexpand(text, TRUE);
  GtkWidget* button = gtk_button_new_with_label("Tải lại");
  gtk_button_set_image(GTK_BUTTON(button),
                       gtk_image_new_from_icon_name("view-refresh-symbolic", GTK_ICON_SIZE_MENU));
  gtk_button_set_always_show_image(GTK_BUTTON(button), TRUE);
  gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
  // The callback is copied to the heap for the connection's life; the destroy notify deletes it
  // when the button's handler goes.
  g_signal_connect_data(
      button, "clicked", G_CALLBACK(on_reload_clicked),
      new std::function<void()>(std::move(reload)),
      [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); },
      GConnectFlags{});
  // Stored without a free function: the label and button belong to the bar's box, not to this
  // data.
  g_object_set_data(G_OBJECT(bar), kText, text);
  g_object_set_data(G_OBJECT(bar), kButton, button);
  for (GtkWidget* part : {sign, text, button}) {
    // Only the text expands and fills, so the sign and the button keep their natural widths at the
    // sides.
    gtk_box_pack_start(GTK_BOX(bar), part, part == text, part == text, 0);
    gtk_widget_show(part);
  }
  // Hidden until the page ends, whatever shows the window.
  gtk_widget_set_no_show_all(bar, TRUE);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(column), bar, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), GTK_WIDGET(page), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), column);
  // Until the notice goes with its window.
  g_signal_connect_object(page, "web-process-terminated", G_CALLBACK(on_process_ended), bar,
                          GConnectFlags{});
  g_signal_connect_object(page, "load-changed", G_CALLBACK(on_load_changed), bar, GConnectFlags{});
  return bar;
}

// The notice stays until the next committed load hides it.
void show_not_opened_notice(GtkWidget* notice) {
  say(notice, "Không mở được trang. Kiểm tra kết nối mạng rồi thử lại.", "Thử lại");
}

// Same rule: shown now, hidden by the next committed load.
void show_not_reloaded_notice(GtkWidget* notice) {
  say(notice, "Không tải lại được trang. Trang đang hiện là bản trước đó.", "Thử lại");
}

}  // namespace vardeko_lib::webview
