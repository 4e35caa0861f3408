#include "platform/secrets.h"

#include <libsecret/secret.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <memory>

#include "platform/context_thread.h"
#include "platform/identity.h"

namespace vardeko_platform::secrets {
namespace {

// Every call starts and answers on the keychain's own thread, which lives as
// long as the process: an answer that comes at exit still finds it there.
ContextThread& worker() {
  static auto* thread = new ContextThread("vardeko-keychain");
  return *thread;
}

struct Call;
using Start = std::function<void(Call&, GAsyncReadyCallback, gpointer)>;

// Everything an operation uses lives here until its answer arrives, so an
// answer that comes after the time limit touches nothing freed. Keychain
// thread only.
struct Call {
  std::string schema_name;
  SecretSchema schema{};
  GHashTable* attributes = nullptr;
  GCancellable* cancellable = g_cancellable_new();
  GSource* timer = nullptr;
  bool finished = false;
  Start start;                                // starts the libsecret call
  std::function<void(GAsyncResult*)> answer;  // reads the result, answers the caller
  std::function<void()> expire;               // answers the caller with the time-out
  bool running = false;                       // started and not yet finished

  Call(std::string name, std::string_view key) : schema_name(std::move(name)) {
    schema.name = schema_name.c_str();
    schema.flags = SECRET_SCHEMA_NONE;
    schema.attributes[0] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    attributes = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(attributes, g_strdup("account"), g_strndup(key.data(), key.size()));
  }
  ~Call() {
    g_hash_table_unref(attributes);
    g_object_unref(cancellable);
    if (timer != nullptr) g_source_unref(timer);
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
};

using Holder = std::shared_ptr<Call>;

// The calls run one after the other, in the order they were asked for: a
// read asked for after a write sees what was written. Keychain thread only.
struct Queue {
  std::deque<Holder> waiting;
  bool busy = false;
};

Queue& queue() {
  static auto* calls = new Queue;
  return *calls;
}

void on_ready(GObject*, GAsyncResult* result, gpointer data);

void run_next() {
  Queue& calls = queue();
  while (!calls.busy && !calls.waiting.empty()) {
    Holder call = std::move(calls.waiting.front());
    calls.waiting.pop_front();
    if (call->finished) continue;  // its time ran out while it waited
    calls.busy = true;
    call->running = true;
    call->start(*call, on_ready, new Holder(call));
  }
}

// The call's own answer has come: the next one may start. Not before, even
// when its time ran out: a call cancelled at its time limit may still have
// reached the store, and a later call on the key must come after it, or a
// write reported as failed could still land behind the call that followed.
void finished_running(Call& call) {
  if (!call.running) return;
  call.running = false;
  queue().busy = false;
  run_next();
}

void on_ready(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Holder> holder(static_cast<Holder*>(data));
  Call& call = **holder;
  if (!call.finished) {
    call.finished = true;
    g_source_destroy(call.timer);
    call.answer(result);
  }
  // One that the time limit answered still holds up the calls after it
  // until now; those keep their own time limits meanwhile.
  finished_running(call);
}

gboolean on_expired(gpointer data) {
  Call& call = **static_cast<Holder*>(data);
  if (!call.finished) {
    call.finished = true;
    g_cancellable_cancel(call.cancellable);
    call.expire();
  }
  return G_SOURCE_REMOVE;
}

std::string timeout_text(const Keychain& keychain) {
  return "keychain did not answer within " + std::to_string(keychain.timeout.count()) + " ms";
}

// Queues the call on the keychain thread, answered by `answer` or, when the
// time limit has passed since it was asked for, by `expire`; exactly one of
// the two runs.
void start_call(const Keychain& keychain, std::string_view key, Start start,
                std::function<void(GAsyncResult*)> answer, std::function<void()> expire) {
  auto call = std::make_shared<Call>(keychain.schema, key);
  call->start = std::move(start);
  call->answer = std::move(answer);
  call->expire = std::move(expire);
  auto ms = static_cast<guint>(std::max<std::int64_t>(keychain.timeout.count(), 0));
  worker().post([call, ms, context = worker().context()] {
    call->timer = g_timeout_source_new(ms);
    g_source_set_callback(call->timer, on_expired, new Holder(call),
                          [](gpointer data) { delete static_cast<Holder*>(data); });
    g_source_attach(call->timer, context);
    queue().waiting.push_back(call);
    run_next();
  });
}

std::string take_error(GError* error) {
  std::string text = error->message;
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

Written store_outcome(bool stored, std::optional<std::string> error) {
  if (error) return std::unexpected(std::move(*error));
  if (!stored) return std::unexpected("the keychain did not store the password");
  return {};
}

namespace {

void lookup(std::string_view key, const Keychain& keychain, std::function<void(Read)> done) {
  if (auto bad = check_key(key)) return done(std::unexpected(*bad));
  auto answer = [done](GAsyncResult* result) {
    GError* error = nullptr;
    SecretValue* value = secret_password_lookup_binary_finish(result, &error);
    if (error != nullptr) return done(std::unexpected(take_error(error)));
    if (value == nullptr) return done(std::optional<std::string>{});
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    std::string password(bytes, length);
    secret_value_unref(value);
    if (auto at = utf8_error_at(password)) {
      explicit_bzero(password.data(), password.size());
      return done(std::unexpected("stored password is not valid UTF-8 at byte " +
                                  std::to_string(*at)));
    }
    done(std::optional<std::string>(std::move(password)));
  };
  start_call(
      keychain, key,
      [](Call& call, GAsyncReadyCallback cb, gpointer d) {
        secret_password_lookupv(&call.schema, call.attributes, call.cancellable, cb, d);
      },
      std::move(answer), [done, text = timeout_text(keychain)] { done(std::unexpected(text)); });
}

void store(std::string_view key, std::string_view password, const Keychain& keychain,
           std::function<void(Written)> done) {
  if (auto bad = check_key(key)) return done(std::unexpected(*bad));
  auto start = [label = "Vardeko proxy password (" + std::string(key) + ")",
                secret = std::string(password)](Call& call, GAsyncReadyCallback cb, gpointer d) {
    SecretValue* value =
        secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    secret_password_storev_binary(&call.schema, call.attributes, SECRET_COLLECTION_DEFAULT,
                                  label.c_str(), value, call.cancellable, cb, d);
    secret_value_unref(value);
  };
  auto answer = [done](GAsyncResult* result) {
    GError* error = nullptr;
    bool stored = secret_password_store_finish(result, &error) == TRUE;
    done(store_outcome(stored, error ? std::optional(take_error(error)) : std::nullopt));
  };
  start_call(keychain, key, std::move(start), std::move(answer),
             [done, text = timeout_text(keychain)] { done(std::unexpected(text)); });
}

void clear(std::string_view key, const Keychain& keychain, std::function<void(Written)> done) {
  if (auto bad = check_key(key)) return done(std::unexpected(*bad));
  auto answer = [done](GAsyncResult* result) {
    GError* error = nullptr;
    // FALSE without an error: there was no item, which is no failure.
    secret_password_clear_finish(result, &error);
    if (error != nullptr) return done(std::unexpected(take_error(error)));
    done({});
  };
  start_call(
      keychain, key,
      [](Call& call, GAsyncReadyCallback cb, gpointer d) {
        secret_password_clearv(&call.schema, call.attributes, call.cancellable, cb, d);
      },
      std::move(answer), [done, text = timeout_text(keychain)] { done(std::unexpected(text)); });
}

// The caller's answer, unless the program has begun to end.
template <typename T>
std::function<void(T)> through_gate(std::function<void(T)> done) {
  return [done = std::move(done)](T value) {
    answer_gate().pass([&] { done(std::move(value)); });
  };
}

// The answer of an asynchronous call, waited for: it only wakes the waiting
// thread, and so never needs the gate.
template <typename T, typename Call>
T wait_for(Call&& call) {
  auto answer = std::make_shared<std::promise<T>>();
  std::future<T> future = answer->get_future();
  call([answer](T value) { answer->set_value(std::move(value)); });
  return future.get();
}

}  // namespace

void get_async(std::string_view key, const Keychain& keychain, std::function<void(Read)> done) {
  lookup(key, keychain, through_gate(std::move(done)));
}

void set_async(std::string_view key, std::string_view password, const Keychain& keychain,
               std::function<void(Written)> done) {
  store(key, password, keychain, through_gate(std::move(done)));
}

void remove_async(std::string_view key, const Keychain& keychain,
                  std::function<void(Written)> done) {
  clear(key, keychain, through_gate(std::move(done)));
}

Read get(std::string_view key, const Keychain& keychain) {
  return wait_for<Read>([&](auto done) { lookup(key, keychain, std::move(done)); });
}

Written set(std::string_view key, std::string_view password, const Keychain& keychain) {
  return wait_for<Written>([&](auto done) { store(key, password, keychain, std::move(done)); });
}

Written remove(std::string_view key, const Keychain& keychain) {
  return wait_for<Written>([&](auto done) { clear(key, keychain, std::move(done)); });
}

}  // namespace vardeko_platform::secrets
