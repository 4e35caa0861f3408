#include "app/host/webview/find_bar.h"

#include <memory>
#include <string>

#include "app/host/webview/page_scripts.h"
#include "app/host/webview/screen_style.h"
#include "core/kernel/text.h"

namespace vardeko_lib::webview {
namespace {

// As long a query as the main window's search takes.
constexpr std::size_t kQueryScalars = 200;

// The front end's find bar: 48 px high, a bottom border, the background
// colour, 16 px at the sides, 8 px gaps; the field 32 px high and 320 px wide.
constexpr const char* kStyle =
    ".vardeko-find-bar { background-color: @theme_base_color;"
    " border-bottom: 1px solid @borders; padding: 0 16px; min-height: 48px; }"
    ".vardeko-find-bar entry { min-height: 32px; }";

constexpr const char* kBarKey = "vardeko-find-bar";

// Lives as long as the bar's box, which holds it.
struct Bar {
  WebKitWebView* page = nullptr;  // beside the bar in the same window, which outlives neither
  GtkWidget* box = nullptr;
  GtkWidget* field = nullptr;
  bool closing = false;
};

std::string query_of(const Bar* bar) {
  return std::string(vardeko_core::kernel::first_scalars(gtk_entry_get_text(GTK_ENTRY(bar->field)),
                                                         kQueryScalars));
}

// Takes the page's selection off the match, back to the caret of the field
// the person writes in: the main window's search ends the same way.
void clear_match(const Bar* bar) {
  webkit_find_controller_search_finish(webkit_web_view_get_find_controller(bar->page));
  const std::string script = find_script("", false);
  webkit_web_view_evaluate_javascript(bar->page, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The next (or previous) match of the field's text; a new text is searched
// from where the page's selection is.
void search(const Bar* bar, bool backwards) {
  const std::string query = query_of(bar);
  if (query.empty()) {
    clear_match(bar);
    return;
  }
  WebKitFindController* find = webkit_web_view_get_find_controller(bar->page);
  const char* current = webkit_find_controller_get_search_text(find);
  if (current != nullptr && query == current) {
    if (backwards) {
      webkit_find_controller_search_previous(find);
    } else {
      webkit_find_controller_search_next(find);
    }
    return;
  }
  guint32 options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
  if (backwards) options |= WEBKIT_FIND_OPTIONS_BACKWARDS;
  webkit_find_controller_search(find, query.c_str(), options, G_MAXUINT);
}

void close(Bar* bar) {
  if (!gtk_widget_get_visible(bar->box)) return;
  // Each opening starts with an empty field.
  bar->closing = true;
  gtk_entry_set_text(GTK_ENTRY(bar->field), "");
  bar->closing = false;
  gtk_widget_hide(bar->box);
  clear_match(bar);
  gtk_widget_grab_focus(GTK_WIDGET(bar->page));
}

void open(Bar* bar) {
  gtk_widget_show(bar->box);
  // A field that has the keyboard already keeps its text, selected.
  gtk_widget_grab_focus(bar->field);
}

void on_changed(GtkEditable*, gpointer data) {
  auto* bar = static_cast<Bar*>(data);
  if (!bar->closing) search(bar, false);
}

gboolean on_field_key(GtkWidget* field, GdkEventKey* event, gpointer data) {
  auto* bar = static_cast<Bar*>(data);
  switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      // An input method that is composing takes its Enter itself.
      if (gtk_entry_im_context_filter_keypress(GTK_ENTRY(field), event)) return TRUE;
      search(bar, (event->state & GDK_SHIFT_MASK) != 0);
      return TRUE;
    case GDK_KEY_Escape:
      // Used up here: the page that gets the keyboard back never sees it.
      close(bar);
      return TRUE;
    default:
      return FALSE;
  }
}

void on_previous(GtkButton*, gpointer data) { search(static_cast<Bar*>(data), true); }
void on_next(GtkButton*, gpointer data) { search(static_cast<Bar*>(data), false); }
void on_close(GtkButton*, gpointer data) { close(static_cast<Bar*>(data)); }

// A flat icon button, named for assistive technology as its tooltip says; a
// click leaves the keyboard in the field.
GtkWidget* bar_button(const char* icon, const char* label, GCallback clicked, Bar* bar) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
  gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
  gtk_widget_set_focus_on_click(button, FALSE);
  gtk_widget_set_tooltip_text(button, label);
  atk_object_set_name(gtk_widget_get_accessible(button), label);
  gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
  g_signal_connect(button, "clicked", clicked, bar);
  return button;
}

}  // namespace

std::function<void()> add_find_bar(WebKitWebView* page) {
  GtkWidget* column = gtk_widget_get_parent(GTK_WIDGET(page));
  if (!GTK_IS_BOX(column)) return {};
  add_screen_style(kStyle);
  auto* bar = new Bar{.page = page};
  bar->box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  g_object_set_data_full(G_OBJECT(bar->box), kBarKey, bar,
                         [](gpointer data) { delete static_cast<Bar*>(data); });
  gtk_style_context_add_class(gtk_widget_get_style_context(bar->box), "vardeko-find-bar");

  const char* placeholder = "Tìm trong trang";
  bar->field = gtk_search_entry_new();
  gtk_entry_set_placeholder_text(GTK_ENTRY(bar->field), placeholder);
  atk_object_set_name(gtk_widget_get_accessible(bar->field), placeholder);
  gtk_widget_set_size_request(bar->field, 320, -1);
  gtk_widget_set_valign(bar->field, GTK_ALIGN_CENTER);
  g_signal_connect(bar->field, "changed", G_CALLBACK(on_changed), bar);
  g_signal_connect(bar->field, "key-press-event", G_CALLBACK(on_field_key), bar);

  GtkWidget* spacer = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  for (GtkWidget* part :
       {bar->field, bar_button("go-up-symbolic", "Kết quả trước", G_CALLBACK(on_previous), bar),
        bar_button("go-down-symbolic", "Kết quả sau", G_CALLBACK(on_next), bar), spacer,
        bar_button("window-close-symbolic", "Đóng thanh tìm", G_CALLBACK(on_close), bar)}) {
    gtk_box_pack_start(GTK_BOX(bar->box), part, part == spacer, part == spacer, 0);
    gtk_widget_show(part);
  }
  // Hidden until it is opened, whatever shows the window.
  gtk_widget_set_no_show_all(bar->box, TRUE);

  // Right above the page.
  int position = 0;
  gtk_container_child_get(GTK_CONTAINER(column), GTK_WIDGET(page), "position", &position, nullptr);
  gtk_box_pack_start(GTK_BOX(column), bar->box, FALSE, FALSE, 0);
  gtk_box_reorder_child(GTK_BOX(column), bar->box, position);

  std::shared_ptr<GWeakRef> weak(new GWeakRef, [](GWeakRef* ref) {
    g_weak_ref_clear(ref);
    delete ref;
  });
  g_weak_ref_init(weak.get(), bar->box);
  return [weak] {
    auto* box = static_cast<GObject*>(g_weak_ref_get(weak.get()));
    if (box == nullptr) return;
    open(static_cast<Bar*>(g_object_get_data(box, kBarKey)));
    g_object_unref(box);
  };
}

}  // namespace vardeko_lib::webview
