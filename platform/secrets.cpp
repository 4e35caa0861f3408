#include "platform/secrets.h"

#include <libsecret/secret.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/identity.h"

namespace vardeko_platform::secrets {
namespace {

// After the time limit the call is cancelled; this long more is given for the
// cancelled call to come back before it is left behind.
constexpr guint kCancelGraceMs = 2000;

// Everything an operation uses lives here until its answer arrives, so an
// answer that comes after the caller gave up touches nothing freed.
struct Call {
  std::string schema_name;
  SecretSchema schema{};
  GHashTable* attributes = nullptr;
  GAsyncResult* result = nullptr;
  bool done = false;

  Call(std::string name, std::string_view key) : schema_name(std::move(name)) {
    schema.name = schema_name.c_str();
    schema.flags = SECRET_SCHEMA_NONE;
    schema.attributes[0] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    attributes = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(attributes, g_strdup("account"), g_strndup(key.data(), key.size()));
  }
  ~Call() {
    g_hash_table_unref(attributes);
    if (result) g_object_unref(result);
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
};

void on_ready(GObject*, GAsyncResult* result, gpointer data) {
  auto* holder = static_cast<std::shared_ptr<Call>*>(data);
  (*holder)->result = G_ASYNC_RESULT(g_object_ref(result));
  (*holder)->done = true;
  delete holder;
}

gboolean set_flag(gpointer data) {
  *static_cast<bool*>(data) = true;
  return G_SOURCE_REMOVE;
}

// Iterates the context until the call is done or the time has passed.
bool iterate_until_done(GMainContext* context, const Call& call, guint ms) {
  bool expired = false;
  GSource* timer = g_timeout_source_new(ms);
  g_source_set_callback(timer, set_flag, &expired, nullptr);
  g_source_attach(timer, context);
  while (!call.done && !expired) g_main_context_iteration(context, TRUE);
  g_source_destroy(timer);
  g_source_unref(timer);
  return call.done;
}

using Start = std::function<void(Call&, GCancellable*, GAsyncReadyCallback, gpointer)>;

struct Outcome {
  std::shared_ptr<Call> call;  // its result is set when the call came back
  bool timed_out = false;
};

// Starts the call with its answer directed to a private context and waits
// for it there, at most the keychain's time limit.
Outcome run(const Keychain& keychain, std::string_view key, const Start& start) {
  auto call = std::make_shared<Call>(keychain.schema, key);
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GCancellable* cancellable = g_cancellable_new();
  start(*call, cancellable, on_ready, new std::shared_ptr<Call>(call));
  auto ms = static_cast<guint>(std::max<std::int64_t>(keychain.timeout.count(), 0));
  bool timed_out = !iterate_until_done(context, *call, ms);
  if (timed_out) {
    g_cancellable_cancel(cancellable);
    iterate_until_done(context, *call, kCancelGraceMs);
  }
  g_object_unref(cancellable);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return {call, timed_out};
}

std::string timeout_text(const Keychain& keychain) {
  return "keychain did not answer within " + std::to_string(keychain.timeout.count()) + " ms";
}

// The error text of a finished call, or none when it succeeded.
std::optional<std::string> take_error(GError* error, const Outcome& outcome,
                                      const Keychain& keychain) {
  if (error == nullptr) return std::nullopt;
  std::string text = outcome.timed_out && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)
                         ? timeout_text(keychain)
                         : std::string(error->message);
  g_error_free(error);
  return text;
}

// The key becomes a D-Bus string: it must be UTF-8 without NUL.
std::optional<std::string> check_key(std::string_view key) {
  if (key.find('\0') != std::string_view::npos) return "keychain key contains NUL";
  if (!g_utf8_validate(key.data(), static_cast<gssize>(key.size()), nullptr)) {
    return "keychain key is not valid UTF-8";
  }
  return std::nullopt;
}

// Where the text stops being UTF-8, or none. NUL is a character like any
// other here, where GLib's validation would stop at it.
std::optional<std::size_t> utf8_error_at(std::string_view text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t nul = text.find('\0', start);
    std::size_t end = nul == std::string_view::npos ? text.size() : nul;
    const gchar* stop = nullptr;
    if (!g_utf8_validate(text.data() + start, static_cast<gssize>(end - start), &stop)) {
      return static_cast<std::size_t>(stop - text.data());
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

Keychain app_keychain() { return {std::string(kApplicationId) + ".proxy"}; }

std::expected<std::optional<std::string>, std::string> get(std::string_view key,
                                                           const Keychain& keychain) {
  if (auto bad = check_key(key)) return std::unexpected(*bad);
  Outcome outcome = run(keychain, key, [](Call& call, GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
    secret_password_lookupv(&call.schema, call.attributes, c, cb, d);
  });
  if (!outcome.call->done) return std::unexpected(timeout_text(keychain));
  GError* error = nullptr;
  SecretValue* value = secret_password_lookup_binary_finish(outcome.call->result, &error);
  if (auto text = take_error(error, outcome, keychain)) return std::unexpected(*text);
  if (value == nullptr) return std::optional<std::string>{};
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  std::string password(bytes, length);
  secret_value_unref(value);
  if (auto at = utf8_error_at(password)) {
    explicit_bzero(password.data(), password.size());
    return std::unexpected("stored password is not valid UTF-8 at byte " + std::to_string(*at));
  }
  return std::optional<std::string>(std::move(password));
}

std::expected<void, std::string> set(std::string_view key, std::string_view password,
                                     const Keychain& keychain) {
  if (auto bad = check_key(key)) return std::unexpected(*bad);
  std::string label = "Vardeko proxy password (" + std::string(key) + ")";
  Outcome outcome = run(keychain, key, [&](Call& call, GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
    SecretValue* value = secret_value_new(password.data(), static_cast<gssize>(password.size()),
                                          "text/plain");
    secret_password_storev_binary(&call.schema, call.attributes, SECRET_COLLECTION_DEFAULT,
                                  label.c_str(), value, c, cb, d);
    secret_value_unref(value);
  });
  if (!outcome.call->done) return std::unexpected(timeout_text(keychain));
  GError* error = nullptr;
  secret_password_store_finish(outcome.call->result, &error);
  if (auto text = take_error(error, outcome, keychain)) return std::unexpected(*text);
  return {};
}

std::expected<void, std::string> remove(std::string_view key, const Keychain& keychain) {
  if (auto bad = check_key(key)) return std::unexpected(*bad);
  Outcome outcome = run(keychain, key, [](Call& call, GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
    secret_password_clearv(&call.schema, call.attributes, c, cb, d);
  });
  if (!outcome.call->done) return std::unexpected(timeout_text(keychain));
  GError* error = nullptr;
  // FALSE without an error: there was no item, which is no failure.
  secret_password_clear_finish(outcome.call->result, &error);
  if (auto text = take_error(error, outcome, keychain)) return std::unexpected(*text);
  return {};
}

}  // namespace vardeko_platform::secrets
