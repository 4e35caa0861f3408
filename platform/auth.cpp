#include "platform/auth.h"

#include <gtk/gtk.h>

#include <cstring>
#include <memory>

#include "platform/log.h"
#include "platform/main_thread.h"
#include "platform/pam_check.h"

namespace vardeko_platform {
namespace {

constexpr int kMaxFailures = 3;

struct Prompt {
  std::string reason;
  PasswordCheck check;
  AuthCallback done;
  GtkWidget* dialog = nullptr;
  GtkWidget* entry = nullptr;
  GtkWidget* error = nullptr;
  GtkWidget* spinner = nullptr;
  bool checking = false;
  bool finished = false;
  int failures = 0;
};

using PromptRef = std::shared_ptr<Prompt>;

PromptRef& prompt_of(gpointer data) { return *static_cast<PromptRef*>(data); }
void delete_prompt_ref(gpointer data) { delete static_cast<PromptRef*>(data); }
void delete_prompt_ref_closure(gpointer data, GClosure*) { delete_prompt_ref(data); }

void finish(const PromptRef& prompt, bool success) {
  if (prompt->finished) return;
  prompt->finished = true;
  AuthCallback done = std::move(prompt->done);
  GtkWidget* dialog = std::exchange(prompt->dialog, nullptr);
  if (dialog != nullptr) gtk_widget_destroy(dialog);
  if (done) done(success);
}

void set_busy(const PromptRef& prompt, bool busy) {
  prompt->checking = busy;
  gtk_widget_set_sensitive(prompt->entry, !busy);
  gtk_dialog_set_response_sensitive(GTK_DIALOG(prompt->dialog), GTK_RESPONSE_OK, !busy);
  if (busy) {
    gtk_spinner_start(GTK_SPINNER(prompt->spinner));
  } else {
    gtk_spinner_stop(GTK_SPINNER(prompt->spinner));
  }
}

struct CheckJob {
  PasswordCheck check;
  std::string password;
  ~CheckJob() { explicit_bzero(password.data(), password.size()); }
};

void run_check(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<CheckJob*>(data);
  bool ok = job->check && job->check(job->password);
  g_task_return_boolean(task, ok);
}

void on_checked(GObject*, GAsyncResult* result, gpointer data) {
  PromptRef prompt = prompt_of(data);
  delete_prompt_ref(data);
  bool ok = g_task_propagate_boolean(G_TASK(result), nullptr) != FALSE;
  if (prompt->finished) return;  // cancelled while the check ran
  if (ok) {
    finish(prompt, true);
    return;
  }
  if (++prompt->failures >= kMaxFailures) {
    finish(prompt, false);
    return;
  }
  set_busy(prompt, false);
  gtk_entry_set_text(GTK_ENTRY(prompt->entry), "");
  gtk_widget_show(prompt->error);
  gtk_widget_grab_focus(prompt->entry);
}

void submit(const PromptRef& prompt) {
  if (prompt->checking || prompt->finished) return;
  auto* job = new CheckJob{prompt->check, gtk_entry_get_text(GTK_ENTRY(prompt->entry))};
  set_busy(prompt, true);
  gtk_widget_hide(prompt->error);
  GTask* task = g_task_new(nullptr, nullptr, on_checked, new PromptRef(prompt));
  g_task_set_task_data(task, job, [](gpointer d) { delete static_cast<CheckJob*>(d); });
  g_task_run_in_thread(task, run_check);
  g_object_unref(task);
}

void on_response(GtkDialog*, gint response, gpointer data) {
  PromptRef prompt = prompt_of(data);
  if (response == GTK_RESPONSE_OK) {
    submit(prompt);
  } else {
    finish(prompt, false);
  }
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  PromptRef prompt = prompt_of(data);
  finish(prompt, false);
  return TRUE;
}

void on_destroy(GtkWidget*, gpointer data) {
  PromptRef prompt = prompt_of(data);
  prompt->dialog = nullptr;
  finish(prompt, false);
}

GtkWindow* parent_window() {
  GApplication* app = g_application_get_default();
  if (app != nullptr && GTK_IS_APPLICATION(app)) {
    return gtk_application_get_active_window(GTK_APPLICATION(app));
  }
  return nullptr;
}

void connect(GtkWidget* widget, const char* signal, GCallback handler, const PromptRef& prompt) {
  g_signal_connect_data(widget, signal, handler, new PromptRef(prompt), delete_prompt_ref_closure,
                        GConnectFlags{});
}

void open_prompt(const PromptRef& prompt) {
  if (gdk_display_get_default() == nullptr) {
    log(LogLevel::Warn, "authentication unavailable", {{"error", "no display"}});
    finish(prompt, false);
    return;
  }
  GtkWidget* dialog = gtk_dialog_new();
  prompt->dialog = dialog;
  gtk_widget_set_name(dialog, kAuthPromptName);
  gtk_window_set_title(GTK_WINDOW(dialog), "Vardeko");
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  if (GtkWindow* parent = parent_window()) {
    gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
  } else {
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  }
  gtk_dialog_add_button(GTK_DIALOG(dialog), "Hủy", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), "Mở khóa", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

  GtkWidget* grid = gtk_grid_new();
  gtk_container_set_border_width(GTK_CONTAINER(grid), 12);
  gtk_grid_set_row_spacing(GTK_GRID(grid), 8);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
  GtkWidget* icon = gtk_image_new_from_icon_name("dialog-password", GTK_ICON_SIZE_DIALOG);
  gtk_widget_set_valign(icon, GTK_ALIGN_START);
  gtk_grid_attach(GTK_GRID(grid), icon, 0, 0, 1, 4);

  GtkWidget* heading = gtk_label_new(nullptr);
  gtk_label_set_markup(GTK_LABEL(heading), "<b>Vardeko cần xác thực</b>");
  gtk_widget_set_halign(heading, GTK_ALIGN_START);
  gtk_grid_attach(GTK_GRID(grid), heading, 1, 0, 1, 1);

  // Plain text: the reason and the user name are never read as markup.
  std::string text = "Nhập mật khẩu của người dùng “" + pam::current_user() + "” để " +
                     prompt->reason + ".";
  GtkWidget* explanation = gtk_label_new(text.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(explanation), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(explanation), 40);
  gtk_label_set_xalign(GTK_LABEL(explanation), 0);
  gtk_grid_attach(GTK_GRID(grid), explanation, 1, 1, 1, 1);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  prompt->entry = gtk_entry_new();
  gtk_entry_set_visibility(GTK_ENTRY(prompt->entry), FALSE);
  gtk_entry_set_input_purpose(GTK_ENTRY(prompt->entry), GTK_INPUT_PURPOSE_PASSWORD);
  gtk_entry_set_activates_default(GTK_ENTRY(prompt->entry), TRUE);
  gtk_entry_set_placeholder_text(GTK_ENTRY(prompt->entry), "Mật khẩu");
  gtk_widget_set_hexpand(prompt->entry, TRUE);
  prompt->spinner = gtk_spinner_new();
  gtk_box_pack_start(GTK_BOX(row), prompt->entry, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(row), prompt->spinner, FALSE, FALSE, 0);
  gtk_grid_attach(GTK_GRID(grid), row, 1, 2, 1, 1);

  prompt->error = gtk_label_new("Mật khẩu không đúng. Hãy thử lại.");
  gtk_label_set_xalign(GTK_LABEL(prompt->error), 0);
  gtk_style_context_add_class(gtk_widget_get_style_context(prompt->error), "error");
  gtk_widget_set_no_show_all(prompt->error, TRUE);
  gtk_grid_attach(GTK_GRID(grid), prompt->error, 1, 3, 1, 1);

  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), grid, TRUE, TRUE, 0);
  connect(dialog, "response", G_CALLBACK(on_response), prompt);
  connect(dialog, "delete-event", G_CALLBACK(on_delete), prompt);
  connect(dialog, "destroy", G_CALLBACK(on_destroy), prompt);
  gtk_widget_show_all(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
  gtk_widget_grab_focus(prompt->entry);
}

gboolean open_prompt_on_main(gpointer data) {
  open_prompt(prompt_of(data));
  return G_SOURCE_REMOVE;
}

}  // namespace

void authenticate_with(std::string reason, PasswordCheck check, AuthCallback done) {
  auto prompt = std::make_shared<Prompt>();
  prompt->reason = std::move(reason);
  prompt->check = std::move(check);
  prompt->done = std::move(done);
  if (on_main_thread()) {
    open_prompt(prompt);
    return;
  }
  // GTK belongs to the main thread: the main loop opens the window.
  g_idle_add_full(G_PRIORITY_DEFAULT, open_prompt_on_main, new PromptRef(prompt), delete_prompt_ref);
}

void authenticate(std::string reason, AuthCallback done) {
  std::string user = pam::current_user();
  authenticate_with(
      std::move(reason),
      [user](const std::string& password) { return pam::check_password(pam::kService, user, password); },
      std::move(done));
}

}  // namespace vardeko_platform
