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

// The search's match goes, but not the caret of the field the person was
// writing in: a page whose focused field has no caret takes the keys and
// writes none of them. A search moved the selection out of the field, so
// its caret comes back at the end of what is written there.
constexpr std::string_view kClearSelection =
    "(function(){var s=window.getSelection();if(!s)return;var e=document.activeElement;"
    "if(e&&(e.tagName==='INPUT'||e.tagName==='TEXTAREA')){try{"
    "var n=s.type==='Caret'?e.selectionEnd:e.value.length;e.setSelectionRange(n,n);return;"
    "}catch(x){}}"
    "if(e&&e.isContentEditable){if(s.rangeCount&&e.contains(s.anchorNode)){s.collapseToEnd();}"
    "else{var r=document.createRange();r.selectNodeContents(e);r.collapse(false);"
    "s.removeAllRanges();s.addRange(r);}return;}"
    "s.removeAllRanges();})();";

std::string find_script(std::string_view query, bool backwards) {
  if (query.empty()) return std::string(kClearSelection);
  return "window.find(" + script_literal(query) + ",false," + (backwards ? "true" : "false") +
         ",true);";
}

std::string notification_click_script(std::string_view tag) {
  return "window.__vardekoNotificationClick&&window.__vardekoNotificationClick(" +
         script_literal(tag) + ");";
}

}  // namespace vardeko_lib::webview
