#include "app/host/webview/page_scripts.h"

#include "core/kernel/json.h"
#include "core/kernel/text.h"

namespace vardeko_lib::webview {

namespace embedded {
extern const unsigned char kPageScript[];
extern const std::size_t kPageScript_size;
}  // namespace embedded

std::string script_literal(std::string_view text) {
  std::string json = vardeko_core::kernel::dump(vardeko_core::kernel::Json(std::string(text)));
  // JSON allows the line and paragraph separators raw; older script engines end
  // a string literal there, so they are written as escapes.
  std::string out;
  out.reserve(json.size());
  for (std::size_t i = 0; i < json.size(); ++i) {
    if (json[i] == '\xE2' && i + 2 < json.size() && json[i + 1] == '\x80' &&
        (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
      out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += json[i];
    }
  }
  return out;
}

std::string_view page_script() {
  return {reinterpret_cast<const char*>(embedded::kPageScript), embedded::kPageScript_size};
}

std::string custom_css_script(std::string_view css) {
  return "(function(){var add=function(){var s=document.createElement('style');s.textContent=" +
         script_literal(css) +
         ";(document.head||document.documentElement).appendChild(s);};if(document.head){add();}"
         "else{document.addEventListener('DOMContentLoaded',add);}})();";
}

std::string custom_js_script(std::string_view js) {
  return "document.addEventListener('DOMContentLoaded',function(){try{(0,eval)(" +
         script_literal(js) + ");}catch(e){console.error('Vardeko custom JS',e);}});";
}

std::optional<std::string> main_frame_script(std::string_view css, std::string_view js) {
  std::string script;
  if (!vardeko_core::kernel::trim(css).empty()) script += custom_css_script(css);
  if (!vardeko_core::kernel::trim(js).empty()) script += custom_js_script(js);
  if (script.empty()) return std::nullopt;
  return script;
}

std::string find_script(std::string_view query, bool backwards) {
  if (query.empty()) return "window.getSelection()&&window.getSelection().removeAllRanges();";
  return "window.find(" + script_literal(query) + ",false," + (backwards ? "true" : "false") +
         ",true);";
}

std::string notification_click_script(std::string_view tag) {
  return "window.__vardekoNotificationClick&&window.__vardekoNotificationClick(" +
         script_literal(tag) + ");";
}

}  // namespace vardeko_lib::webview
