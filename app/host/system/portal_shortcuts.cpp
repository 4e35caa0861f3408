/*
 * Registers one global shortcut with the desktop portal over D-Bus and forwards its presses. A
 * registration is a shared Flow passed through chained asynchronous steps: a Get of the
 * interface's version, then CreateSession, then BindShortcuts, each awaited as a Response signal
 * on a path built from a fresh token, and last a check that our id was bound before State takes
 * the session and callback and subscribes to Activated. Flows hold State weakly and carry their
 * starting generation; unregister_all bumps it, so older flows end without answering.
 */
#include "app/host/system/portal_shortcuts.h"

#include <algorithm>

#include "app/host/system/accelerator.h"

namespace vardeko_lib::system {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
// The id the shortcut is bound under: bound() requires it among the portal's results, and
// on_activated forwards only presses that carry it.
constexpr const char* kShortcutId = "toggle";
constexpr const char* kDescription = "Hiện hoặc ẩn Vardeko";

}  // namespace

struct PortalShortcuts::State {
  GDBusConnection* bus = nullptr;
  unsigned generation = 0;  // unregister_all starts a new one: older flows end silently
  // Counter behind next_token; every request and session takes a new token, so concurrent requests
  // never wait on the same Response path.
  unsigned tokens = 0;
  std::string session;  // the bound session's handle, while one is bound
  guint activated = 0;  // the subscription to the presses
  std::function<void()> on_press;

  std::string next_token() { return "vardeko" + std::to_string(++tokens); }
  // Where the portal answers a request or keeps a session made with this
  // token: the caller's unique name without ':' and with '.' as '_'.
  std::string handle(const char* kind, const std::string& token) const {
    // Needs a non-null bus, which register_shortcut checks. For unique name :1.42 and token
    // vardeko3 this gives /org/freedesktop/portal/desktop/request/1_42/vardeko3.
    std::string sender = g_dbus_connection_get_unique_name(bus);
    sender.erase(0, 1);
    std::ranges::replace(sender, '.', '_');
    return std::string(kPortalPath) + "/" + kind + "/" + sender + "/" + token;
  }
  void close_session(const std::string& handle) const {
    // Fire and forget: there is no reply callback, so a failed Close goes unnoticed.
    g_dbus_connection_call(bus, kPortal, handle.c_str(), "org.freedesktop.portal.Session", "Close",
                           nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  }
};

namespace {

using State = PortalShortcuts::State;
using Done = std::function<void(desktop::Outcome)>;

// One registration, from the portal's version to the bound shortcut.
struct Flow {
  std::weak_ptr<State> state;
  unsigned generation = 0;
  std::string trigger;
  std::function<void()> on_press;
  Done done;
  std::string session;  // once the portal has made one

  // The state, while this flow is still the one asked for.
  std::shared_ptr<State> current() const {
    auto shared = state.lock();
    if (!shared || shared->generation != generation) return nullptr;
    return shared;
  }
  // A stale flow closes any session it made but never calls done; callers pass an empty text only
  // after current() returned null, and generations never go back, so that text never reaches done.
  void fail(const std::string& why) {
    auto shared = current();
    if (!shared) {
      if (auto any = state.lock(); any && !session.empty()) any->close_session(session);
      return;
    }
    if (!session.empty()) shared->close_session(session);
    done(std::unexpected(why));
  }
};
using FlowPtr = std::shared_ptr<Flow>;

// A method call to the portal; `then` gets the reply, or the error's text.
void call(GDBusConnection* bus, const char* interface, const char* method, GVariant* args,
          std::function<void(GVariant* reply, const char* error)> then) {
  using Then = std::function<void(GVariant*, const char*)>;
  // The continuation is boxed on the heap and adopted by the unique_ptr in the reply callback, so
  // it is freed after its single call; the error text lives only while then runs.
  g_dbus_connection_call(
      bus, kPortal, kPortalPath, interface, method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
      nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Then> then(static_cast<Then*>(data));
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        (*then)(reply, error != nullptr ? error->message : nullptr);
        if (reply != nullptr) g_variant_unref(reply);
        g_clear_error(&error);
      },
      new Then(std::move(then)));
}

// Waits for the portal's Response to the request made with `token`: its
// code (0 success, 1 cancelled by the user, 2 other) and results.
struct Awaited {
  GDBusConnection* bus;
  guint id = 0;
  std::function<void(guint32 code, GVariant* results)> then;
};

// The subscription's id, for a request that failed before the portal took it.
guint await_response(const State& state, const std::string& token,
                     std::function<void(guint32, GVariant*)> then) {
  // Subscribed before the caller sends the request, so a Response cannot arrive unheard.
  auto* awaited = new Awaited{state.bus, 0, std::move(then)};
  std::string path = state.handle("request", token);
  awaited->id = g_dbus_connection_signal_subscribe(
      state.bus, nullptr, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
         GVariant* args, gpointer data) {
        auto* awaited = static_cast<Awaited*>(data);
        if (!g_variant_is_of_type(args, G_VARIANT_TYPE("(ua{sv})"))) return;
        guint32 code = 2;
        GVariant* results = nullptr;
        g_variant_get(args, "(u@a{sv})", &code, &results);
        // Moved to a local first, so it outlives awaited once unsubscribing frees it.
        auto then = std::move(awaited->then);
        // Once: the subscription goes, and with it `awaited`.
        g_dbus_connection_signal_unsubscribe(awaited->bus, awaited->id);
        then(code, results);
        // results is released after then returns, so a continuation must copy what it keeps, as
        // create_session does with the session handle.
        g_variant_unref(results);
      },
      awaited, [](gpointer data) { delete static_cast<Awaited*>(data); });
  return awaited->id;
}

// The request's reply: an error means no Response will come.
std::function<void(GVariant*, const char*)> unless_refused(const FlowPtr& flow,
                                                           GDBusConnection* bus, guint waiting) {
  // A successful reply is ignored, since the outcome comes by the Response signal; on error no
  // Response follows, so the wait is dropped and the flow fails with the error's text.
  return [flow, bus, waiting](GVariant*, const char* error) {
    if (error == nullptr) return;
    g_dbus_connection_signal_unsubscribe(bus, waiting);
    flow->fail(error);
  };
}

// Code 1 gives the declined text; code 2, for example, gives the refused text ending in (response
// 2).
std::string response_text(guint32 code) {
  return code == 1 ? "the shortcut was declined in the desktop's dialog"
                   : "the desktop portal refused the shortcut (response " + std::to_string(code) + ")";
}

void on_activated(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                  GVariant* args, gpointer data) {
  // The box is the one bound() attached to the subscription; it fails to lock once State is gone.
  auto state = static_cast<std::weak_ptr<State>*>(data)->lock();
  if (!state || !g_variant_is_of_type(args, G_VARIANT_TYPE("(osta{sv})"))) return;
  const gchar* session = nullptr;
  const gchar* id = nullptr;
  // Activated carries session handle, shortcut id, timestamp and options; the subscription hears
  // every Activated on the portal path, so only presses for the stored session and our id reach
  // on_press.
  g_variant_get(args, "(&o&st@a{sv})", &session, &id, nullptr, nullptr);
  if (state->session == session && g_strcmp0(id, kShortcutId) == 0 && state->on_press)
    state->on_press();
}

void bound(const FlowPtr& flow, GVariant* results) {
  auto state = flow->current();
  // A flow cancelled while the portal was binding closes its session through fail.
  if (!state) return flow->fail("");
  // The portal names the shortcuts it bound; ours must be among them.
  bool ours = false;
  if (GVariant* shortcuts = g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"))) {
    GVariantIter iter;
    g_variant_iter_init(&iter, shortcuts);
    const gchar* id = nullptr;
    while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, nullptr))
      if (g_strcmp0(id, kShortcutId) == 0) ours = true;
    g_variant_unref(shortcuts);
  }
  // Code 0 without our id, or with no shortcuts entry at all, also fails and closes the session.
  if (!ours) return flow->fail("the desktop portal did not bind the shortcut");
  // State takes the session and callback only now, so an unfinished flow never receives presses.
  state->session = flow->session;
  state->on_press = flow->on_press;
  state->activated = g_dbus_connection_signal_subscribe(
      state->bus, nullptr, kShortcutsInterface, "Activated", kPortalPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, on_activated, new std::weak_ptr<State>(state),
      [](gpointer data) { delete static_cast<std::weak_ptr<State>*>(data); });
  flow->done({});
}

void bind(const FlowPtr& flow) {
  auto state = flow->current();
  if (!state) return flow->fail("");
  std::string token = state->next_token();
  // A nonzero code, such as 1 when the user declines in the dialog, fails the flow and closes its
  // session.
  guint waiting = await_response(*state, token, [flow](guint32 code, GVariant* results) {
    if (code != 0) return flow->fail(response_text(code));
    bound(flow, results);
  });
  GVariantBuilder shortcuts;
  g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "description", g_variant_new_string(kDescription));
  g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                        g_variant_new_string(flow->trigger.c_str()));
  g_variant_builder_add(&shortcuts, "(sa{sv})", kShortcutId, &properties);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  // The empty string is the parent window; none is given.
  call(state->bus, kShortcutsInterface, "BindShortcuts",
       g_variant_new("(oa(sa{sv})sa{sv})", flow->session.c_str(), &shortcuts, "", &options),
       unless_refused(flow, state->bus, waiting));
}

void create_session(const FlowPtr& flow) {
  auto state = flow->current();
  if (!state) return flow->fail("");
  // Request and session tokens differ: on a State's first registration they are vardeko1 and
  // vardeko2, and bind later takes vardeko3.
  std::string token = state->next_token();
  std::string session_token = state->next_token();
  guint waiting = await_response(*state, token, [flow](guint32 code, GVariant* results) {
    const gchar* session = nullptr;
    // The handle is read only for code 0; code 0 without a session_handle still fails, with the
    // text ending in (response 0).
    if (code == 0) g_variant_lookup(results, "session_handle", "&s", &session);
    if (session == nullptr) return flow->fail(response_text(code));
    flow->session = session;
    bind(flow);
  });
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "session_handle_token",
                        g_variant_new_string(session_token.c_str()));
  call(state->bus, kShortcutsInterface, "CreateSession", g_variant_new("(a{sv})", &options),
       unless_refused(flow, state->bus, waiting));
}

}  // namespace

PortalShortcuts::PortalShortcuts(GDBusConnection* bus) : state_(std::make_shared<State>()) {
  state_->bus = bus != nullptr ? G_DBUS_CONNECTION(g_object_ref(bus)) : nullptr;
}

PortalShortcuts::~PortalShortcuts() {
  (void)unregister_all();
  if (state_->bus != nullptr) g_object_unref(state_->bus);
}

desktop::Outcome PortalShortcuts::unregister_all() {
  // Flows started earlier now see current() fail and end without calling done.
  ++state_->generation;
  if (state_->activated != 0) g_dbus_connection_signal_unsubscribe(state_->bus, state_->activated);
  state_->activated = 0;
  if (!state_->session.empty()) state_->close_session(state_->session);
  state_->session.clear();
  state_->on_press = nullptr;
  return {};
}

// Does not drop an earlier shortcut; Services::set_global_shortcut calls unregister_all before
// each registration. done may run before this returns, on a bad accelerator or a missing bus.
void PortalShortcuts::register_shortcut(const std::string& accelerator,
                                        std::function<void()> on_press, Done done) {
  auto trigger = portal_trigger(accelerator);
  if (!trigger) return done(std::unexpected(trigger.error()));
  if (state_->bus == nullptr)
    return done(std::unexpected(
        "global shortcuts need the desktop portal, and there is no session bus"));
  // The flow records the current generation; the empty last field is the session, filled once
  // CreateSession answers.
  auto flow = std::make_shared<Flow>(Flow{state_, state_->generation, *trigger,
                                          std::move(on_press), std::move(done), {}});
  // First whether the portal offers global shortcuts at all.
  call(state_->bus, "org.freedesktop.DBus.Properties", "Get",
       g_variant_new("(ss)", kShortcutsInterface, "version"),
       [flow](GVariant*, const char* error) {
         // Reading the interface's version only tests that the portal offers it; the value is not
         // used.
         if (error != nullptr)
           return flow->fail(
               std::string("global shortcuts are not available: the desktop portal does not "
                           "offer them (") +
               error + ")");
         create_session(flow);
       });
}

}  // namespace vardeko_lib::system
