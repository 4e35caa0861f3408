#pragma once
// The scripts the host puts into service pages. Every text from the host that
// goes into one (custom CSS and JS, a notification key, a search query) is
// written as a JSON string literal, never spliced into the source as it is.
#include <optional>
#include <string>
#include <string_view>

namespace vardeko_lib::webview {

// A JavaScript string literal with the text's exact value: JSON's escapes, and
// U+2028 and U+2029 escaped too. Invalid UTF-8 becomes U+FFFD.
std::string script_literal(std::string_view text);

// Runs at document start in every frame of a service page: replaces the page's
// notifications, sends the heartbeat and shows link previews.
std::string_view page_script();

// Adds the CSS to the page in a style element.
std::string custom_css_script(std::string_view css);
// Runs the JS in the page's global scope once its content has loaded.
std::string custom_js_script(std::string_view js);
// The main-frame script of an account: the CSS wrapper, then the JS wrapper,
// each only when its text is not blank. None when both are blank. The texts are
// inserted untrimmed.
std::optional<std::string> main_frame_script(std::string_view css, std::string_view js);

// Selects the next (or previous) match of the query, case-insensitively and
// wrapping around; an empty query clears the selection instead, all but the
// caret of the field that has the focus.
std::string find_script(std::string_view query, bool backwards);

// Hands a system notification's click to the page notification with that key.
std::string notification_click_script(std::string_view tag);

}  // namespace vardeko_lib::webview
