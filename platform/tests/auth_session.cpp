// The password window under Xvfb, with the password check replaced.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "platform/auth.h"
#include "platform/main_thread.h"
#include "session_support.h"

namespace vardeko_platform {
namespace {

using testing::run_until;

// Of several matching visible dialogs, the last in the list wins; only the list is freed, not the
// windows.
GtkDialog* find_prompt() {
  GtkDialog* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w != nullptr; w = w->next) {
    auto* widget = GTK_WIDGET(w->data);
    if (g_strcmp0(gtk_widget_get_name(widget), "vardeko-authenticate") == 0 &&
        gtk_widget_get_visible(widget)) {
      found = GTK_DIALOG(widget);
    }
  }
  g_list_free(windows);
  return found;
}

// gtk_container_forall also visits internal children, so the entry and labels inside the dialog's
// areas are reached.
void collect(GtkWidget* widget, gpointer data) {
  auto* found = static_cast<std::vector<GtkWidget*>*>(data);
  found->push_back(widget);
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), collect, data);
}

// Every widget is collected before the predicate runs; the first match in depth-first order is
// returned.
template <typename Match>
GtkWidget* find_child(GtkDialog* dialog, Match match) {
  std::vector<GtkWidget*> all;
  gtk_container_forall(GTK_CONTAINER(dialog), collect, &all);
  for (GtkWidget* widget : all) {
    if (match(widget)) return widget;
  }
  return nullptr;
}

GtkEntry* entry_of(GtkDialog* dialog) {
  return GTK_ENTRY(find_child(dialog, [](GtkWidget* w) { return GTK_IS_ENTRY(w); }));
}

// The label must both exist and be visible; a hidden error label counts as not shown.
bool error_shown(GtkDialog* dialog) {
  GtkWidget* error = find_child(dialog, [](GtkWidget* w) {
    return GTK_IS_LABEL(w) &&
           g_strcmp0(gtk_label_get_text(GTK_LABEL(w)), "Mật khẩu không đúng. Hãy thử lại.") == 0;
  });
  return error != nullptr && gtk_widget_get_visible(error);
}

class AuthPrompt : public ::testing::Test {
 protected:
  void SetUp() override {
    // gtk_init_check in main leaves no default display when none is available.
    if (gdk_display_get_default() == nullptr) GTEST_SKIP() << "no display: run through tests/session/run.sh";
  }
  void TearDown() override {
    // Waits for the prompt to close so that the next test's find_prompt cannot pick up this one.
    run_until([] { return find_prompt() == nullptr; }, std::chrono::seconds(5));
  }

  // Opens the window with a check that accepts "đúng" and records what it saw.
  void open() {
    authenticate_with(
        "mở khóa Vardeko",
        [this](const std::string& password) {
          // Stays true only while every check ran off the main thread; one check on it turns it
          // false for good.
          checked_off_main = checked_off_main && !on_main_thread();
          tried.fetch_add(1);
          return password == "đúng";
        },
        [this](bool success) {
          answers.push_back(success);
          answered_on_main = on_main_thread();
        });
    // dialog is assigned inside the predicate, on the pass that finds it.
    ASSERT_TRUE(run_until([&] { return (dialog = find_prompt()) != nullptr; }));
  }

  void type_and_unlock(const char* password) {
    gtk_entry_set_text(entry_of(dialog), password);
    // Sends OK as the dialog's button would.
    gtk_dialog_response(dialog, GTK_RESPONSE_OK);
  }

  GtkDialog* dialog = nullptr;
  std::atomic<int> tried{0};
  std::atomic<bool> checked_off_main{true};
  std::vector<bool> answers;
  bool answered_on_main = false;
};

// A wrong password keeps the dialog, shows the error and empties the entry without answering; the
// right one answers true once and closes it after two checks.
TEST_F(AuthPrompt, WrongPasswordAsksAgainAndTheRightOneSucceedsOnce) {
  open();
  std::string text;
  // The predicate always returns false, so this only visits every widget, gathering all label
  // texts.
  find_child(dialog, [&](GtkWidget* w) {
    if (GTK_IS_LABEL(w)) text += std::string(gtk_label_get_text(GTK_LABEL(w))) + "\n";
    return false;
  });
  // The reason passed to authenticate_with appears in the prompt text.
  EXPECT_NE(text.find("để mở khóa Vardeko."), std::string::npos) << text;

  type_and_unlock("sai");
  ASSERT_TRUE(run_until([&] { return error_shown(dialog); }));
  EXPECT_TRUE(answers.empty());
  EXPECT_STREQ(gtk_entry_get_text(entry_of(dialog)), "");

  type_and_unlock("đúng");
  ASSERT_TRUE(run_until([&] { return !answers.empty(); }));
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_TRUE(answered_on_main);
  EXPECT_TRUE(checked_off_main);
  EXPECT_EQ(tried.load(), 2);
  EXPECT_EQ(find_prompt(), nullptr);
}

// Cancel, closing the window and a third wrong password each answer false; each open() starts a
// new prompt.
TEST_F(AuthPrompt, CancelCloseAndThreeFailuresAnswerFalse) {
  open();
  gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(run_until([&] { return answers.size() == 1; }));

  open();
  gtk_window_close(GTK_WINDOW(dialog));
  ASSERT_TRUE(run_until([&] { return answers.size() == 2; }));

  open();
  for (int i = 0; i < 3; ++i) {
    type_and_unlock("sai");
    // The third failure closes the dialog, so only the first two wait for the error label.
    ASSERT_TRUE(run_until([&] { return tried.load() == i + 1 && (i == 2 || error_shown(dialog)); }));
  }
  ASSERT_TRUE(run_until([&] { return answers.size() == 3; }));
  EXPECT_EQ(answers, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(find_prompt(), nullptr);
}

// The check blocks until release; cancelling meanwhile must answer false at once, and the true
// result that arrives later must not answer again.
TEST_F(AuthPrompt, CancelDuringACheckAnswersOnceAndIgnoresTheLateResult) {
  std::atomic<bool> release{false};
  std::optional<bool> answer;
  int calls = 0;
  authenticate_with(
      "mở khóa Vardeko",
      [&](const std::string&) {
        while (!release.load()) g_usleep(1000);
        return true;
      },
      [&](bool success) {
        answer = success;
        ++calls;
      });
  ASSERT_TRUE(run_until([&] { return (dialog = find_prompt()) != nullptr; }));
  type_and_unlock("đúng");
  gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(run_until([&] { return answer.has_value(); }));
  release = true;
  // Gives the released check time to finish and try to answer.
  testing::run_for(std::chrono::milliseconds(300));
  EXPECT_EQ(answer, false);
  EXPECT_EQ(calls, 1);
}

TEST_F(AuthPrompt, OpensOnTheMainThreadWhenAskedFromAnother) {
  // The thread is joined before any main-loop iteration, so the prompt can appear only through
  // work queued to the main thread.
  std::thread([&] {
    authenticate_with(
        "mở khóa Vardeko", [](const std::string& p) { return p == "đúng"; },
        [this](bool success) {
          answers.push_back(success);
          answered_on_main = on_main_thread();
        });
  }).join();
  ASSERT_TRUE(run_until([&] { return (dialog = find_prompt()) != nullptr; }));
  type_and_unlock("đúng");
  ASSERT_TRUE(run_until([&] { return !answers.empty(); }));
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_TRUE(answered_on_main);
}

}  // namespace
}  // namespace vardeko_platform
