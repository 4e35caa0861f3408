#include "app/host/shell/ipc_script.h"

namespace vardeko_lib::shell {

namespace {

// Installs `window.__vardeko` over `post`, a function that takes a call's
// JSON text and gives a promise of the answer's JSON text (null: no way to
// the host). The page's own scripts run after this one and may replace
// globals; what the transport needs is taken before they run.
constexpr std::string_view kInstall = R"JS(function (post) {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "__vardeko")) return;
  var parse = JSON.parse, stringify = JSON.stringify, PromiseCtor = Promise;
  var hasOwn = Function.prototype.call.bind(Object.prototype.hasOwnProperty);
  var callbacks = new Map();
  var mapGet = Map.prototype.get.bind(callbacks);
  var mapSet = Map.prototype.set.bind(callbacks);
  var mapDelete = Map.prototype.delete.bind(callbacks);
  var next = 1;
  var api = {
    invoke: function (cmd, args) {
      var message;
      try {
        message = stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
      } catch (e) {
        return PromiseCtor.reject(e);
      }
      if (post === null) return PromiseCtor.reject("host unavailable");
      return post(message).then(function (text) {
        var answer = parse(text);
        if (answer !== null && typeof answer === "object" && hasOwn(answer, "ok")) return answer.ok;
        throw answer !== null && typeof answer === "object" ? answer.err : answer;
      });
    },
    callback: function (fn) {
      var id = next++;
      mapSet(id, fn);
      return id;
    },
    drop: function (id) {
      mapDelete(id);
    },
    fire: function (id, payload) {
      var fn = mapGet(id);
      if (typeof fn === "function") fn(payload);
    },
  };
  Object.freeze(api);
  Object.defineProperty(window, "__vardeko", {
    value: api,
    writable: false,
    configurable: false,
    enumerable: false,
  });
})JS";

// The front end: the script message handler of its own web view.
const std::string kBootstrap = "(" + std::string(kInstall) + R"JS()((function () {
  try {
    var handler = window.webkit.messageHandlers.vardeko;
    return handler.postMessage.bind(handler);
  } catch (e) {
    return null;
  }
})());
)JS";

// A service page's frame: the send function its web process extension gives
// it, which calls back with the answer.
const std::string kFrameBootstrap = R"JS((function (send) {
  "use strict";
  var PromiseCtor = Promise;
  ()JS" + std::string(kInstall) + R"JS()(function (message) {
    return new PromiseCtor(function (resolve) {
      send(message, resolve);
    });
  });
}))JS";

}  // namespace

std::string_view ipc_bootstrap() { return kBootstrap; }

std::string_view ipc_frame_bootstrap() { return kFrameBootstrap; }

std::string ipc_answer(bool ok, const vardeko_core::kernel::Json& value) {
  vardeko_core::kernel::Json answer = vardeko_core::kernel::Json::object();
  answer[ok ? "ok" : "err"] = value;
  return vardeko_core::kernel::dump(answer);
}

}  // namespace vardeko_lib::shell
