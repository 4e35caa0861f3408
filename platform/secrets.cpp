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
#include "platform/log.h"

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

// Overwrites a password before its memory is given back.
void wipe(std::string& secret) {
  explicit_bzero(secret.data(), secret.size());
  secret.clear();
  secret.shrink_to_fit();
}

// Everything an operation uses lives here until its answer arrives, so an
// answer that comes after the time limit touches nothing freed. Keychain
// thread only.
struct Call {
  std::string key;
  std::string schema_name;
  SecretSchema schema{};
  GHashTable* attributes = nullptr;
  GCancellable* cancellable = g_cancellable_new();
  std::chrono::milliseconds hold_limit{0};
  GSource* timer = nullptr;
  GSource* hold = nullptr;  // set when it is cancelled while running
  bool finished = false;
  std::string secret;                         // a store's password, until the store has started
  Start start;                                // starts the libsecret call
  std::function<void(GAsyncResult*)> answer;  // reads the result, answers the caller
  std::function<void()> expire;               // answers the caller with the time-out
  bool running = false;                       // started and the queue still waits for its end

  Call(std::string name, std::string_view account) : key(account), schema_name(std::move(name)) {
    schema.name = schema_name.c_str();
    schema.flags = SECRET_SCHEMA_NONE;
    schema.attributes[0] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    attributes = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(attributes, g_strdup("account"), g_strndup(key.data(), key.size()));
  }
  ~Call() {
    wipe(secret);
    g_hash_table_unref(attributes);
    g_object_unref(cancellable);
    if (timer != nullptr) g_source_unref(timer);
    if (hold != nullptr) g_source_unref(hold);
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  // Once the caller has its answer, neither the start nor the answers are
  // needed any more: a call that libsecret never answers keeps no copy of
  // the password and nothing of its caller.
  void drop_work() {
    wipe(secret);
    start = nullptr;
    answer = nullptr;
    expire = nullptr;
  }
};

using Holder = std::shared_ptr<Call>;

void delete_holder(gpointer data) { delete static_cast<Holder*>(data); }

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

guint timer_ms(std::chrono::milliseconds span) {
  return static_cast<guint>(std::clamp<std::int64_t>(span.count(), 0, G_MAXUINT));
}

void on_ready(GObject*, GAsyncResult* result, gpointer data);

void run_next() {
  Queue& calls = queue();
  while (!calls.busy && !calls.waiting.empty()) {
    Holder call = std::move(calls.waiting.front());
    calls.waiting.pop_front();
    calls.busy = true;
    call->running = true;
    Start start = std::move(call->start);
    start(*call, on_ready, new Holder(call));
    // libsecret holds its own copy of a password from here on.
    wipe(call->secret);
  }
}

// The queue no longer waits for this call: the next one may start.
void let_next_run(Call& call) {
  call.running = false;
  queue().busy = false;
  run_next();
}

// The call's own answer has come: the next one may start. Not before, even
// when its time ran out: a call cancelled at its time limit may still have
// reached the store, and a later call on the key must come after it, or a
// write reported as failed could still land behind the call that followed.
void finished_running(Call& call) {
  if (!call.running) return;  // the queue has already given up on it
  if (call.hold != nullptr) g_source_destroy(call.hold);
  let_next_run(call);
}

void on_ready(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Holder> holder(static_cast<Holder*>(data));
  Call& call = **holder;
  if (!call.finished) {
    call.finished = true;
    g_source_destroy(call.timer);
    auto answer = std::move(call.answer);
    call.drop_work();
    answer(result);
  }
  // One that the time limit answered still holds up the calls after it
  // until now; those keep their own time limits meanwhile.
  finished_running(call);
}

// A cancelled call should end at once, but libsecret may still wait for the
// store (a prompt that was dismissed and never reports so): the queue would
// then wait for good. Past its hold limit the queue goes on without it. It
// was cancelled at its time limit; if the store still carries out its write,
// that write may land after the calls that follow, hence the warning.
gboolean on_held_too_long(gpointer data) {
  Call& call = **static_cast<Holder*>(data);
  if (!call.running) return G_SOURCE_REMOVE;
  log(LogLevel::Warn, "keychain queue released from a cancelled call that did not end",
      {{"key", call.key},
       {"schema", call.schema_name},
       {"hold_ms", std::to_string(call.hold_limit.count())}});
  let_next_run(call);
  return G_SOURCE_REMOVE;
}

gboolean on_expired(gpointer data) {
  Holder call = *static_cast<Holder*>(data);
  if (call->finished) return G_SOURCE_REMOVE;
  call->finished = true;
  auto expire = std::move(call->expire);
  call->drop_work();
  if (call->running) {
    // Its end may come at once, from within the cancellation.
    g_cancellable_cancel(call->cancellable);
    if (call->running) {
      call->hold = g_timeout_source_new(timer_ms(call->hold_limit));
      g_source_set_callback(call->hold, on_held_too_long, new Holder(call), delete_holder);
      g_source_attach(call->hold, worker().context());
    }
  } else {
    // It never reached the store and never will: it leaves the queue now.
    std::erase(queue().waiting, call);
  }
  expire();
  return G_SOURCE_REMOVE;
}

std::string timeout_text(const Keychain& keychain) {
  return "keychain did not answer within " + std::to_string(keychain.timeout.count()) + " ms";
}

// Queues the call on the keychain thread, answered by `answer` or, when the
// time limit has passed since it was asked for, by `expire`; exactly one of
// the two runs. `secret`: a store's password, which `start` reads from the
// call.
void start_call(const Keychain& keychain, std::string_view key, Start start,
                std::function<void(GAsyncResult*)> answer, std::function<void()> expire,
                std::string_view secret = {}) {
  auto call = std::make_shared<Call>(keychain.schema, key);
  call->secret = secret;
  call->start = std::move(start);
  call->answer = std::move(answer);
  call->expire = std::move(expire);
  call->hold_limit = keychain.hold_limit;
  worker().post([call, ms = timer_ms(keychain.timeout), context = worker().context()] {
    call->timer = g_timeout_source_new(ms);
    g_source_set_callback(call->timer, on_expired, new Holder(call), delete_holder);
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

std::size_t waiting_calls() {
  auto count = std::make_shared<std::promise<std::size_t>>();
  std::future<std::size_t> answer = count->get_future();
  worker().post([count] { count->set_value(queue().waiting.size()); });
  return answer.get();
}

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
  auto start = [label = "Vardeko proxy password (" + std::string(key) + ")"](
                   Call& call, GAsyncReadyCallback cb, gpointer d) {
    SecretValue* value =
        secret_value_new(call.secret.data(), static_cast<gssize>(call.secret.size()), "text/plain");
    secret_password_storev_binary(&call.schema, call.attributes, SECRET_COLLECTION_DEFAULT,
                                  label.c_str(), value, call.cancellable, cb, d);
    secret_value_unref(value);
  };
  auto answer = [done](GAsyncResult* result) {
    GError* error = nullptr;
    bool stored = secret_password_store_finish(result, &error) == TRUE;
    done(store_outcome(stored, error ? std::optional(take_error(error)) : std::nullopt));
  };
  start_call(
      keychain, key, std::move(start), std::move(answer),
      [done, text = timeout_text(keychain)] { done(std::unexpected(text)); }, password);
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
