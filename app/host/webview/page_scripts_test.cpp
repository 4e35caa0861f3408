/*
 * Tests the page script builders. A table checks script_literal's escapes, other tests check which
 * texts main_frame_script includes and the exact find and notification-click sources. When Node is
 * installed, two tests run the custom texts and the embedded page script. run_node writes the
 * program to a per-process temporary folder, runs node on it, gathers everything printed and
 * removes the folder.
 */
#include "app/host/webview/page_scripts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "core/kernel/json.h"

namespace vardeko_lib::webview {
namespace {

TEST(ScriptLiteral, WritesJsonEscapesAndTheTwoSeparators) {
  struct Case {
    std::string text, literal;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
      {std::string("nul\0", 4), R"("nul\u0000")"},
      {"xin chào </script>", R"("xin chào </script>")"},
      {"a\u2028b\u2029c", R"("a\u2028b\u2029c")"},
      {"bad \xE2\x80", "\"bad \xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) EXPECT_EQ(script_literal(c.text), c.literal) << c.literal;
}

TEST(MainFrameScript, AddsOnlyTheTextsThatAreNotBlank) {
  EXPECT_EQ(main_frame_script("", ""), std::nullopt);
  // Blank includes tabs, newlines and the ideographic space U+3000, so none of these alone yields
  // a script.
  EXPECT_EQ(main_frame_script(" \n\t ", "\u3000\n"), std::nullopt);

  const std::string css = "  body { color: red }\n";
  auto only_css = main_frame_script(css, "  ");
  ASSERT_TRUE(only_css);
  EXPECT_EQ(*only_css, custom_css_script(css));
  // The CSS goes in untrimmed: its leading spaces and trailing newline stay inside the literal.
  EXPECT_NE(only_css->find(script_literal(css)), std::string::npos);

  auto both = main_frame_script(css, "alert(1)");
  ASSERT_TRUE(both);
  // The CSS wrapper comes first, then the JS wrapper.
  EXPECT_EQ(*both, custom_css_script(css) + custom_js_script("alert(1)"));
  EXPECT_EQ(*main_frame_script("", "x()"), custom_js_script("x()"));
}

TEST(FindScript, SearchesForTheQueryAsALiteralOrClearsTheSelection) {
  // backwards fills the third argument of window.find, and the query's quotes are escaped inside
  // the literal.
  EXPECT_EQ(find_script("say \"hi\"", true), R"(window.find("say \"hi\"",false,true,true);)");
  EXPECT_EQ(find_script("a", false), R"(window.find("a",false,false,true);)");
  // The quote and call in the tag stay inside the string literal, so nothing of the tag runs as
  // code.
  EXPECT_EQ(notification_click_script("n1\");evil(\""),
            R"(window.__vardekoNotificationClick&&window.__vardekoNotificationClick("n1\");evil(\"");)");
}

// Runs JavaScript in Node and returns what it printed; skips the test without Node.
std::string run_node(const std::string& program) {
  // The folder is named by the process id, so test processes running at once do not share a file.
  auto dir = std::filesystem::temp_directory_path() / ("vardeko-scripts-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto file = dir / "program.js";
  std::ofstream(file, std::ios::binary) << program;
  std::string out;
  // 2>&1 merges Node's errors into the output, so a script error shows in the failed comparison.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("node " + file.string() + " 2>&1").c_str(), "r"),
                                            pclose);
  // If popen fails, the output stays empty and the comparison fails.
  if (pipe) {
    std::array<char, 4096> buffer;
    while (auto n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) out.append(buffer.data(), n);
  }
  std::filesystem::remove_all(dir);
  return out;
}

bool have_node() { return std::system("command -v node >/dev/null 2>&1") == 0; }

// The hostile texts must arrive in the page exactly as the account holds them.
TEST(MainFrameScript, CustomTextsArriveIntactInThePage) {
  if (!have_node()) GTEST_SKIP() << "node is not installed";
  // The CSS holds backslashes, quotes, a raw U+2028 and "</style>", each of which must survive the
  // literal.
  const std::string css = "  a::after { content: \"\\\\\" }\n\u2028</style>";
  const std::string js = "window.seen = 'it\\'s \"quoted\" \\\\ \\n';\nwindow.ran = (window.ran||0)+1;";
  // The fake document has no head, so the CSS wrapper waits for DOMContentLoaded and then appends
  // to documentElement. Running the listeners once fires both wrappers, and window.ran shows the
  // JS ran exactly once.
  const std::string program =
      "const listeners = {}; const head = { children: [], appendChild(c) { this.children.push(c); } };\n"
      "globalThis.window = globalThis;\n"
      "globalThis.document = { head: null, documentElement: head,\n"
      "  createElement: () => ({}),\n"
      "  addEventListener: (t, f) => { (listeners[t] = listeners[t] || []).push(f); } };\n" +
      *main_frame_script(css, js) +
      "\nfor (const f of listeners.DOMContentLoaded) f();\n"
      "process.stdout.write(JSON.stringify([head.children.map(c => c.textContent), window.seen, "
      "window.ran]));\n";
  auto out = run_node(program);
  // Expected: one style text equal to the CSS, seen with the JS escapes resolved, and ran equal to
  // 1.
  auto expected = vardeko_core::kernel::Json::array(
      {vardeko_core::kernel::Json::array({css}), "it's \"quoted\" \\ \n", 1});
  EXPECT_EQ(out, vardeko_core::kernel::dump(expected));
}

// The embedded page script is the real one: it beats at once in a top frame.
TEST(PageScript, EmbeddedTextRunsAndBeats) {
  if (!have_node()) GTEST_SKIP() << "node is not installed";
  // window.top is window, so the script acts as a top frame. setInterval is stubbed, so only the
  // immediate beat is sent, and invoke records every call.
  const std::string program =
      "const sent = []; globalThis.window = globalThis; window.top = window;\n"
      "window.document = { addEventListener() {} }; window.addEventListener = () => {};\n"
      "window.setInterval = () => 1;\n"
      "window.__vardeko = { invoke: (c, a) => { sent.push([c, a]); return Promise.resolve(); } };\n" +
      std::string(page_script()) + "\nprocess.stdout.write(JSON.stringify(sent));\n";
  // Exactly one call, a heartbeat page_message, must be recorded.
  EXPECT_EQ(run_node(program), R"([["page_message",{"message":{"type":"heartbeat"}}]])");
}

}  // namespace
}  // namespace vardeko_lib::webview
