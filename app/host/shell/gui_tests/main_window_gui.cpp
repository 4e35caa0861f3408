// The main window with the real front end under Xvfb (run by tests/session/run.sh): the
// page comes from the embedded assets under the policy, reaches the host only
// through the bootstrap, waits for the actor during start-up, receives events
// and actions, and never leaves the application's origin.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/host/actor/actor.h"
#include "app/host/context/app_context.h"
#include "app/host/desktop/thread_runtime.h"
#include "app/host/fakes/fake_desktop.h"
#include "app/host/ipc/ipc.h"
#include "app/host/shell/ipc_router.h"
#include "app/host/shell/main_window.h"
#include "app/host/shell/menu_gtk.h"
#include "app/host/shell/tray_icon.h"
#include "core/app/core.h"
#include "core/infra/json_store.h"
#include "core/recipes/recipe.h"

// Last: Xlib's macros (None, Status, True…) would reach the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vardeko_lib::shell {
namespace {

namespace kernel = vardeko_core::kernel;
using namespace std::chrono_literals;

GtkApplication* g_app = nullptr;

// Runs the main loop until `done` holds or the time is up.
bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
  // The deadline is fixed once, before the first check, so a condition that already holds returns
  // true without turning the loop at all.
  auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    // FALSE keeps the iteration from blocking, so the clock is checked again even when no source
    // is ready; the 2 ms sleep keeps this from spinning the CPU.
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(2000);
  }
  return true;
}

// The predicate never holds, so this runs the main loop for the whole of `time`, and the false it
// ends with is dropped.
void spin_for(std::chrono::milliseconds time) {
  spin_until([] { return false; }, time);
}

// Any read failure gives an empty string, so callers that search the text just find nothing and go
// on polling.
std::string read_file(const std::filesystem::path& path) {
  gchar* text = nullptr;
  if (!g_file_get_contents(path.c_str(), &text, nullptr, nullptr)) return {};
  std::string out = text;
  g_free(text);
  return out;
}

// Each test gets a fresh context, Ipc and window, and waits until the page has fully loaded; the
// actor is started only by tests that call start_actor, so the page runs without one until then.
class MainWindowGui : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed build stops the test here through ASSERT, before anything below uses the context.
    auto built = run::inner();
    ASSERT_TRUE(built.has_value());
    context_.emplace(std::move(*built));
    // The Ipc takes its permission table from the context; that table is what refuses page_message
    // in the calls test.
    ipc_ = std::make_unique<ipc::Ipc>(context_->permissions);
    auto window = MainWindow::create(WindowSetup{
        .app = g_app,
        .main = &main_,
        .assets = &assets_,
        .router = &router_,
        .events = &ipc_->events(),
        .icon = context_->window_icon,
        .app_id = "vn.vardeko.guitest",
        .visible = true,
    });
    ASSERT_TRUE(window.has_value()) << window.error();
    window_ = std::move(*window);
    // loaded() needs the page's script, so it is polled through the main loop for up to 15 s.
    ASSERT_TRUE(spin_until([this] { return loaded(); })) << "the front end did not load";
  }

  // The actor is stopped before the runtime and window that start_actor handed to it are
  // destroyed, and the main queue is closed last.
  void TearDown() override {
    if (actor_) actor_->stop();
    runtime_.reset();
    window_.reset();
    main_.close();
  }

  // js() returns JSON, so the ready state compares with its quotes included.
  bool loaded() {
    return !webkit_web_view_is_loading(window_->shell_view()) &&
           js("return document.readyState") == R"("complete")";
  }

  // Starts the actor over a state file and lets the page's calls through.
  void start_actor() {
    // The fake desktop app is built over this test's main queue and runtime, and its windows are
    // pointed at the window under test.
    desktop::App app = fake_.app(main_, *runtime_);
    app.windows = window_.get();
    auto catalog = std::make_shared<const vardeko_core::recipes::Catalog>(
        vardeko_core::recipes::Catalog::builtin());
    // The store writes under data_, so the folder must exist before the actor can persist
    // anything.
    std::filesystem::create_directories(data_);
    vardeko_core::app::Core core(vardeko_core::app::Persisted::make_default(), catalog);
    actor_ = actor::Actor::start(app, std::move(core), store_);
    ipc_->set_actor(*actor_);
    // The router is opened only after the Ipc knows the actor. The calls test checks that page
    // calls made before this point wait rather than fail, and that they are answered once it runs.
    router_.open([this](ipc::Call call, ipc::Respond respond) {
      ipc_->invoke(std::move(call), std::move(respond));
    });
  }

  // Runs an async function body in the page and gives its value as JSON, or
  // "error: " and the message when it throws.
  std::string js(const std::string& body) {
    // The callback writes into this stack object; the spin below keeps the function from returning
    // until `done` is set.
    struct Result {
      bool done = false;
      std::string text;
    } result;
    // The text runs as the body of an async function, so it may use `await` and must `return` its
    // value; no arguments, world, source URI or cancellable are passed.
    webkit_web_view_call_async_javascript_function(
        window_->shell_view(), body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr,
        nullptr, nullptr,
        [](GObject* view, GAsyncResult* res, gpointer data) {
          auto* out = static_cast<Result*>(data);
          GError* error = nullptr;
          JSCValue* value =
              webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), res, &error);
          // A null value means the body threw or the call failed; "?" stands in when no GError
          // came with it.
          if (value == nullptr) {
            out->text = std::string("error: ") + (error != nullptr ? error->message : "?");
            g_clear_error(&error);
          } else {
            // An indent of 0 gives compact JSON, so a string comes back quoted and an array
            // without spaces, e.g. [true,"script-src-elem"]; a value with no JSON form, such as
            // undefined, gives "undefined".
            char* json = jsc_value_to_json(value, 0);
            out->text = json != nullptr ? json : "undefined";
            g_free(json);
            g_object_unref(value);
          }
          out->done = true;
        },
        &result);
    // A body that does not finish within spin_until's default 15 s gives "timeout".
    if (!spin_until([&] { return result.done; })) return "timeout";
    return result.text;
  }

  std::optional<AppContext> context_;
  MainQueue main_;
  assets::AssetProvider assets_{assets::embedded_bundle()};
  IpcRouter router_;
  std::unique_ptr<ipc::Ipc> ipc_;
  std::unique_ptr<MainWindow> window_;
  fakes::FakeDesktop fake_;
  // Each test's state lives in a folder named after the test under the user data dir, so tests
  // never read each other's files.
  std::filesystem::path data_ = std::filesystem::path(g_get_user_data_dir()) /
                                ::testing::UnitTest::GetInstance()->current_test_info()->name();
  // store_ is built from data_, so data_ must stay declared above it for its value to be set
  // first.
  std::shared_ptr<vardeko_core::infra::JsonStore> store_ =
      std::make_shared<vardeko_core::infra::JsonStore>(data_);
  // Held by pointer so TearDown can destroy it at a chosen point, after the actor and before the
  // window.
  std::unique_ptr<desktop::ThreadRuntime> runtime_ = std::make_unique<desktop::ThreadRuntime>();
  // Empty until start_actor; TearDown stops it only when it was started.
  std::optional<actor::Actor> actor_;
};

TEST_F(MainWindowGui, ServesTheFrontEndUnderItsPolicy) {
  EXPECT_STREQ(webkit_web_view_get_uri(window_->shell_view()), "vardeko://localhost/index.html");
  // The front end's module ran and drew into its root.
  EXPECT_EQ(js("return document.getElementById('root').childElementCount > 0"), "true");
  // An inline script is refused by the policy.
  EXPECT_EQ(js(R"(
    let violation = null;
    document.addEventListener('securitypolicyviolation', e => { violation = e.violatedDirective; });
    const s = document.createElement('script');
    s.textContent = 'window.__inlineRan = true';
    document.head.appendChild(s);
    await new Promise(r => setTimeout(r, 100));
    return [window.__inlineRan === undefined, violation];)"),
            R"([true,"script-src-elem"])");
  // The brand images come as SVG from the same origin.
  EXPECT_EQ(js("const r = await fetch('/brand/vardeko-mark.svg'); "
               "return [r.status, r.headers.get('content-type')]"),
            R"([200,"image/svg+xml"])");
}

// Each attempt sits in its own try, because a strict-mode assignment or delete on a locked
// property throws; the descriptor then has to show the property is neither writable nor
// configurable and that invoke is still a function.
TEST_F(MainWindowGui, TheBootstrapCannotBeReplaced) {
  EXPECT_EQ(js(R"(
    try { window.__vardeko = null; } catch (e) {}
    try { delete window.__vardeko; } catch (e) {}
    try { window.__vardeko.invoke = null; } catch (e) {}
    const d = Object.getOwnPropertyDescriptor(window, '__vardeko');
    return [d.writable, d.configurable, typeof window.__vardeko.invoke];)"),
            R"([false,false,"function"])");
}

TEST_F(MainWindowGui, CallsWaitForTheActorThenGetAnswersAndEvents) {
  // The front end asked for its snapshot while there was no actor yet; that
  // call and this one wait instead of failing.
  EXPECT_EQ(js("window.__snap = window.__vardeko.invoke('snapshot', {}).then("
               "  s => 'rev ' + typeof s.rev, e => 'failed ' + JSON.stringify(e)); return 1"),
            "1");
  // Gives the pending call time to fail, if it were going to, before its state is checked.
  spin_for(300ms);
  // The 50 ms timer wins the race only while the snapshot call is still pending, so "waiting"
  // shows it was neither answered nor refused.
  EXPECT_EQ(js("return await Promise.race([window.__snap, "
               "new Promise(r => setTimeout(() => r('waiting'), 50))])"),
            R"("waiting")");
  start_actor();
  EXPECT_EQ(js("return await window.__snap"), R"("rev number")");

  // A command of the front end changes the state on disk; a refused one
  // answers with its error.
  EXPECT_EQ(js("return await window.__vardeko.invoke('dispatch', "
               "{command: {type: 'setSidebar', mode: 'full'}})"),
            "null");
  // The command's change is written to disk some time after the call returns, so the file is
  // polled rather than read once.
  EXPECT_TRUE(spin_until([this] {
    return read_file(store_->path()).find(R"("sidebar": "full")") != std::string::npos;
  })) << read_file(store_->path());
  EXPECT_EQ(js("try { await window.__vardeko.invoke('dispatch', "
               "{command: {type: 'renameAccount', id: 'nobody', name: 'x'}}); return 'ok'; }"
               " catch (e) { return e.code; }"),
            R"("account_not_found")");

  // The permission table refuses what the front end may not call.
  EXPECT_EQ(js("try { await window.__vardeko.invoke('page_message', {message: {}}); return 'ran'; }"
               " catch (e) { return e; }"),
            R"("page_message not allowed on this page")");

  // Actions and view messages reach the page's subscriptions.
  EXPECT_EQ(js(R"(
    window.__got = [];
    const cb = window.__vardeko.callback(m => window.__got.push(m));
    await window.__vardeko.invoke('plugin:event|listen', {event: 'vardeko://action', handler: cb});
    return cb > 0;)"),
            "true");
  window_->send_action(UiAction::Palette);
  // The payload has to be valid JSON: the next call's malformed text fails and delivers nothing.
  ASSERT_TRUE(window_->emit("shell", "vardeko://action", R"({"action":"find"})").has_value());
  EXPECT_FALSE(window_->emit("shell", "vardeko://action", "{not json").has_value());
  // An emit addressed to a label other than "shell" fails here and delivers nothing either.
  EXPECT_FALSE(window_->emit("acct-x_1", "vardeko://action", "{}").has_value());
  // Both failed emits added nothing, so exactly two messages are awaited, and in the order they
  // were sent.
  spin_until([this] { return js("return window.__got.length") == "2"; }, 5s);
  EXPECT_EQ(js("return window.__got.map(m => [m.event, m.payload.action])"),
            R"([["vardeko://action","palette"],["vardeko://action","find"]])");
}

// The state file is read right after shutdown_blocking returns, with no spinning, so the pending
// change must already be on disk by then.
TEST_F(MainWindowGui, StoppingWritesAChangeThatWasStillPending) {
  start_actor();
  EXPECT_EQ(js("return await window.__vardeko.invoke('dispatch', "
               "{command: {type: 'setSidebar', mode: 'full'}})"),
            "null");
  // At once, well inside the persister's 300 ms: the stop writes it itself.
  actor_->shutdown_blocking();
  EXPECT_NE(read_file(store_->path()).find(R"("sidebar": "full")"), std::string::npos);
}

TEST_F(MainWindowGui, NeverLeavesTheApplicationsOrigin) {
  // Neither the navigation nor the popup is allowed to complete; after the spins the URI, the
  // bootstrap and the single window of g_app must all be unchanged.
  js("location.href = 'https://example.com/'; return 0");
  spin_for(500ms);
  js("window.open('https://example.com/popup'); return 0");
  spin_for(300ms);
  EXPECT_STREQ(webkit_web_view_get_uri(window_->shell_view()), "vardeko://localhost/index.html");
  EXPECT_EQ(js("return typeof window.__vardeko.invoke"), R"("function")");
  GList* windows = gtk_application_get_windows(g_app);
  EXPECT_EQ(g_list_length(windows), 1u);
}

// Closing must hide the window rather than destroy it: reveal shows the same window, and js()
// still reaches the already loaded page.
TEST_F(MainWindowGui, ClosingHidesAndRevealShowsAgain) {
  GtkWindow* window = window_->window();
  ASSERT_TRUE(spin_until([&] { return gtk_widget_get_visible(GTK_WIDGET(window)); }));
  gtk_window_close(window);
  ASSERT_TRUE(spin_until([&] { return !gtk_widget_get_visible(GTK_WIDGET(window)); }));
  window_->reveal();
  EXPECT_TRUE(spin_until([&] { return gtk_widget_get_visible(GTK_WIDGET(window)) != 0; }));
  // The same page, not a new one.
  EXPECT_EQ(js("return document.readyState"), R"("complete")");
}

TEST_F(MainWindowGui, TheBadgeIsTheLauncherEntrySignal) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(bus, nullptr);
  std::vector<std::string> seen;
  // Any sender and object path match, so the window's Update signals are caught wherever they are
  // sent from; the handler runs only while the main loop is spun.
  guint id = g_dbus_connection_signal_subscribe(
      bus, nullptr, "com.canonical.Unity.LauncherEntry", "Update", nullptr, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
         GVariant* parameters, gpointer data) {
        gchar* text = g_variant_print(parameters, FALSE);
        static_cast<std::vector<std::string>*>(data)->push_back(text);
        g_free(text);
      },
      &seen, nullptr);
  window_->set_badge(12);
  // A count of 0 is still sent, with count-visible false, so two signals are expected.
  window_->set_badge(0);
  EXPECT_TRUE(spin_until([&] { return seen.size() == 2; }, 5s));
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "('application://vn.vardeko.guitest.desktop', {'count': <int64 12>, "
                      "'count-visible': <true>})",
                      "('application://vn.vardeko.guitest.desktop', {'count': <int64 0>, "
                      "'count-visible': <false>})"}));
  // Unsubscribed before `seen` goes out of scope, so no late signal writes into it.
  g_dbus_connection_signal_unsubscribe(bus, id);
  g_object_unref(bus);
}

// The colours the X server shows at points of the screen: what the user sees.
std::vector<unsigned long> on_screen_colours(const std::vector<GdkPoint>& points) {
  // A connection of its own reads the root window, i.e. what is actually on screen; when the
  // display cannot be opened the result is empty.
  std::vector<unsigned long> colours;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return colours;
  for (const GdkPoint& point : points) {
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), point.x, point.y, 1, 1, AllPlanes, ZPixmap);
    // Masked to 24-bit RGB so it compares with the cover's 0xffff00; a failed read counts as 0.
    colours.push_back(image != nullptr ? XGetPixel(image, 0, 0) & 0xffffff : 0);
    if (image != nullptr) XDestroyImage(image);
  }
  XCloseDisplay(display);
  return colours;
}

// Another program's window comes over the main window and is moved away, on
// a display without a compositing manager: where it was, the front end is on
// screen again at once, as it was before. With the engine's accelerated
// compositing, as users run it (its own ctest entry).
TEST_F(MainWindowGui, WhatAnotherWindowUncoversIsDrawnAgainAtOnce) {
  GtkWidget* window = GTK_WIDGET(window_->window());
  GtkWidget* view = GTK_WIDGET(window_->shell_view());
  ASSERT_TRUE(spin_until([&] { return gtk_widget_get_mapped(window); }));
  int origin_x = 0, origin_y = 0, view_x = 0, view_y = 0;
  gdk_window_get_origin(gtk_widget_get_window(window), &origin_x, &origin_y);
  ASSERT_TRUE(gtk_widget_translate_coordinates(view, window, 0, 0, &view_x, &view_y));
  std::vector<GdkPoint> points;
  // Points inside the view become root coordinates: window origin plus view offset plus point,
  // e.g. origin (100,50), view at (0,30) and point (40,100) give (140,180).
  for (const GdkPoint& in_view : {GdkPoint{40, 100}, GdkPoint{200, 300}, GdkPoint{450, 50}}) {
    points.push_back({origin_x + view_x + in_view.x, origin_y + view_y + in_view.y});
  }
  // The front end as it stays.
  std::vector<unsigned long> drawn;
  // Stable means two reads 300 ms apart that also equal the previous poll's read; std::exchange
  // keeps that previous read in `before`.
  ASSERT_TRUE(spin_until([&] {
    const auto before = std::exchange(drawn, on_screen_colours(points));
    spin_for(300ms);
    return drawn == before && drawn == on_screen_colours(points);
  }));

  // A second client connection behaves like another program's window, unknown to GTK.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = 0xffff00;
  const Window cover =
      XCreateWindow(other, DefaultRootWindow(other), origin_x, origin_y, 500, 400, 0,
                    CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &attributes);
  XMapWindow(other, cover);
  XSync(other, False);
  // The cover's background is the yellow in 505, so every covered point should read it.
  const std::vector<unsigned long> covered(points.size(), 0xffff00);
  EXPECT_TRUE(spin_until([&] { return on_screen_colours(points) == covered; }));
  // Moved to begin at the window's far corner, so it no longer overlaps the window.
  XMoveWindow(other, cover, origin_x + gtk_widget_get_allocated_width(window),
              origin_y + gtk_widget_get_allocated_height(window));
  XSync(other, False);
  // A part not drawn again at once stays grey until something draws the
  // whole window, which nothing here does.
  EXPECT_TRUE(spin_until([&] { return on_screen_colours(points) == drawn; }, 3s));
  // Closing the connection also removes the cover window, since X frees a client's resources when
  // it disconnects.
  XCloseDisplay(other);
}

// Records every menu activation in order: item ids as they are, and standard entries as "standard
// " followed by their number.
struct ClickRecorder final : menu::ClickSink {
  std::vector<std::string> clicks;
  void clicked(std::string_view id) override { clicks.emplace_back(id); }
  void standard(menu::Standard which) override {
    clicks.push_back("standard " + std::to_string(static_cast<int>(which)));
  }
};

TEST_F(MainWindowGui, ShortcutsReachTheClickHandlerOnce) {
  ClickRecorder recorder;
  menu::set_click_sink(&recorder);
  // Seven keys, of which Ctrl+J is bound to nothing, so six clicks are expected, one for each
  // bound key and none twice.
  const std::pair<guint, GdkModifierType> keys[] = {
      {GDK_KEY_3, GDK_CONTROL_MASK},
      {GDK_KEY_l, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK)},
      {GDK_KEY_equal, GDK_CONTROL_MASK},
      {GDK_KEY_backslash, GDK_CONTROL_MASK},
      {GDK_KEY_comma, GDK_CONTROL_MASK},
      {GDK_KEY_q, GDK_CONTROL_MASK},
      {GDK_KEY_j, GDK_CONTROL_MASK},  // bound to nothing
  };
  for (auto [key, mods] : keys) {
    gtk_accel_groups_activate(G_OBJECT(window_->window()), key, mods);
  }
  // The sink is cleared before `recorder` goes out of scope.
  menu::set_click_sink(nullptr);
  EXPECT_EQ(recorder.clicks,
            (std::vector<std::string>{
                "index-3", "lock", "zoom-in", "sidebar", "settings",
                "standard " + std::to_string(static_cast<int>(menu::Standard::Quit))}));
}

// A key as the X server would deliver it to the window: pressed, then released.
void press(GtkWindow* window, guint keyval, GdkModifierType state) {
  GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(window));
  GdkDisplay* display = gdk_window_get_display(target);
  GdkKeymapKey* entries = nullptr;
  gint count = 0;
  // The keymap gives the hardware keycode and group that the X server would send for this keyval;
  // with no entry, 0 is used.
  gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &entries, &count);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    // Referenced because freeing the event releases its window.
    event->key.window = GDK_WINDOW(g_object_ref(target));
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = state;
    event->key.keyval = keyval;
    event->key.hardware_keycode = count > 0 ? static_cast<guint16>(entries[0].keycode) : 0;
    event->key.group = count > 0 ? static_cast<guint8>(entries[0].group) : 0;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    // Dispatched at once through GTK's own event handling, as a key from the X server would be.
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  g_free(entries);
}

TEST_F(MainWindowGui, TheFrontEndTakesAKeyBeforeTheMenu) {
  ClickRecorder recorder;
  menu::set_click_sink(&recorder);
  // The web view has to hold the focus for the key to reach the page before the window's
  // accelerators.
  gtk_widget_grab_focus(GTK_WIDGET(window_->shell_view()));
  // The page takes every key, as the shortcut recorder does, until told to let them pass.
  ASSERT_EQ(js("window.__keys = []; window.__take = true;"
               "addEventListener('keydown', (e) => {"
               "  if (e.key === 'Control') return;"
               "  __keys.push(e.key); if (__take) e.preventDefault();"
               "}, true);"
               "return true"),
            "true");
  press(window_->window(), GDK_KEY_k, GDK_CONTROL_MASK);
  ASSERT_TRUE(spin_until([&] { return js("return __keys.length") == "1"; }));
  // Leaves time for a click that would come late; none may come while the page takes the key.
  spin_for(300ms);
  EXPECT_EQ(recorder.clicks, std::vector<std::string>{});

  // A key the page leaves alone comes back and reaches the menu, once.
  ASSERT_EQ(js("__take = false; return true"), "true");
  press(window_->window(), GDK_KEY_k, GDK_CONTROL_MASK);
  ASSERT_TRUE(spin_until([&] { return !recorder.clicks.empty(); }));
  // A key that neither the page nor the menu takes reaches the page once, not again and again.
  press(window_->window(), GDK_KEY_j, GDK_CONTROL_MASK);
  // Long enough for a key passed back and forth to show up more than once in __keys.
  spin_for(500ms);
  menu::set_click_sink(nullptr);
  EXPECT_EQ(recorder.clicks, std::vector<std::string>{"palette"});
  EXPECT_EQ(js("return __keys"), R"(["k","k","j"])");
}

// A status notifier watcher of its own on the session bus, on a thread of its
// own (the indicator calls it from the main thread): it takes the items that
// register, as a panel's tray would.
class FakeWatcher {
 public:
  // The constructor returns only after the watcher object is registered and its name requested, so
  // an indicator created afterwards finds it.
  FakeWatcher() {
    thread_ = std::thread([this] { serve(); });
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return started_; });
  }
  // g_main_loop_quit may be called from this thread while serve() runs the loop on its own.
  ~FakeWatcher() {
    g_main_loop_quit(loop_);
    thread_.join();
  }
  // "sender path" of the registered item, or empty.
  std::string item() {
    std::lock_guard lock(mutex_);
    return item_;
  }

 private:
  static constexpr const char* kXml =
      "<node><interface name='org.kde.StatusNotifierWatcher'>"
      "<method name='RegisterStatusNotifierItem'><arg name='service' type='s' direction='in'/></method>"
      "<method name='RegisterStatusNotifierHost'><arg name='service' type='s' direction='in'/></method>"
      "<property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
      "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
      "<property name='ProtocolVersion' type='i' access='read'/>"
      "</interface></node>";

  // Everything is served on its own context and thread, because the indicator makes its calls from
  // the main thread.
  void serve() {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    loop_ = g_main_loop_new(context, FALSE);
    // A connection of its own to the session bus, apart from the shared one used on the main
    // thread.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        g_getenv("DBUS_SESSION_BUS_ADDRESS"),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
    // Every method is answered with an empty reply; only RegisterStatusNotifierItem is recorded,
    // as the caller's unique name and the service it gave.
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
          auto* self = static_cast<FakeWatcher*>(data);
          if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
            const gchar* service = nullptr;
            g_variant_get(parameters, "(&s)", &service);
            std::lock_guard lock(self->mutex_);
            self->item_ = std::string(sender) + " " + service;
          }
          g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
           GError**, gpointer) -> GVariant* {
          // A host is reported as present and the version as 0; any other property, i.e. the item
          // list, reads as an empty string array.
          if (g_strcmp0(property, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
          if (g_strcmp0(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
          return g_variant_new_strv(nullptr, 0);
        },
        nullptr, {}};
    g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", node->interfaces[0], &vtable,
                                      this, nullptr, nullptr);
    // The reply to RequestName is dropped unchecked.
    GVariant* owned = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 0u), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (owned != nullptr) g_variant_unref(owned);
    {
      // started_ is set under the lock before the notify, so the constructor's wait cannot miss
      // it.
      std::lock_guard lock(mutex_);
      started_ = true;
    }
    ready_.notify_all();
    // Runs until the destructor quits it, then frees what it made, in the reverse order.
    g_main_loop_run(loop_);
    g_dbus_node_info_unref(node);
    g_object_unref(bus);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable ready_;
  bool started_ = false;
  GMainLoop* loop_ = nullptr;
  std::string item_;
};

// The item's properties as the tray host reads them.
std::map<std::string, std::string> item_properties(const std::string& item) {
  // "sender service" is split at the space; a service that is not an object path, such as a bus
  // name, means the item sits at /StatusNotifierItem.
  auto space = item.find(' ');
  std::string sender = item.substr(0, space), path = item.substr(space + 1);
  if (!path.starts_with('/')) path = "/StatusNotifierItem";
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // An empty optional means no reply yet, while a held null means the call failed.
  std::optional<GVariant*> answer;
  g_dbus_connection_call(
      bus, sender.c_str(), path.c_str(), "org.freedesktop.DBus.Properties", "GetAll",
      g_variant_new("(s)", "org.kde.StatusNotifierItem"), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
      nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        *static_cast<std::optional<GVariant*>*>(data) =
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
      },
      &answer);
  // Spun a little longer than the call's own 5000 ms timeout, so a reply or failure normally
  // arrives first.
  spin_until([&] { return answer.has_value(); }, 6s);
  std::map<std::string, std::string> out;
  if (answer && *answer != nullptr) {
    GVariantIter* iter = nullptr;
    g_variant_get(*answer, "(a{sv})", &iter);
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    while (g_variant_iter_loop(iter, "{&sv}", &key, &value)) {
      // Non-string properties map to an empty string, so only string values can be compared.
      out[key] = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)
                     ? g_variant_get_string(value, nullptr)
                     : "";
    }
    g_variant_iter_free(iter);
    g_variant_unref(*answer);
  }
  g_object_unref(bus);
  return out;
}

TEST(TrayIconGui, RegistersWithTheTrayHostAndShowsTheTotal) {
  FakeWatcher watcher;
  auto folder = std::filesystem::path(g_get_user_runtime_dir()) / "tray-test";
  // The icon file is written into `folder`, and IconName then carries its full path.
  auto tray = tray::TrayIcon::create(folder);
  ASSERT_TRUE(tray.has_value()) << tray.error();
  EXPECT_TRUE(std::filesystem::exists(folder / "vardeko-tray.png"));
  ASSERT_TRUE(spin_until([&] { return !watcher.item().empty(); }, 10s))
      << "the indicator never registered";

  vardeko_core::app::TrayView view;
  view.total = 7;
  (*tray)->update(view);
  spin_for(200ms);
  auto shown = item_properties(watcher.item());
  EXPECT_EQ(shown["Id"], "vardeko-tray");
  EXPECT_EQ(shown["Title"], "Vardeko");
  EXPECT_EQ(shown["IconName"], (folder / "vardeko-tray.png").string());
  EXPECT_EQ(shown["XAyatanaLabel"], "7");

  // Totals above 99 are shown as "99+", and 0 clears the label.
  for (auto [total, label] : {std::pair<std::uint32_t, const char*>{100, "99+"}, {0, ""}}) {
    view.total = total;
    (*tray)->update(view);
    EXPECT_EQ((*tray)->label(), label);
  }
  spin_for(200ms);
  EXPECT_EQ(item_properties(watcher.item())["XAyatanaLabel"], "");
}

}  // namespace
}  // namespace vardeko_lib::shell

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // A single GtkApplication shared by every test; NON_UNIQUE skips the check for another running
  // instance.
  vardeko_lib::shell::g_app =
      gtk_application_new("vn.vardeko.guitest", G_APPLICATION_NON_UNIQUE);
  GError* error = nullptr;
  // It must be registered before any test can create windows for it.
  if (!g_application_register(G_APPLICATION(vardeko_lib::shell::g_app), nullptr, &error)) {
    std::fprintf(stderr, "cannot register the application: %s\n", error->message);
    return 1;
  }
  int status = RUN_ALL_TESTS();
  g_object_unref(vardeko_lib::shell::g_app);
  return status;
}
