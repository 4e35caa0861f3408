/*
 * Tests the shortcut parser on the spellings it accepts, on the exact error for each kind of
 * refused text, and on the portal form built from the same parse.
 */
#include "app/host/system/accelerator.h"

#include <gtest/gtest.h>

namespace vardeko_lib::system {
namespace {

// The cases show that letter case does not matter, that spaces around parts are dropped, that the
// output's modifiers come in a fixed order, and that a repeated modifier counts once.
TEST(GtkAccelerator, TranslatesModifiersAndKeys) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"CommandOrControl+Shift+O", "<Ctrl><Shift>O"},
      {"CmdOrCtrl+Alt+k", "<Ctrl><Alt>K"},
      {"Shift+Control+Space", "<Ctrl><Shift>space"},
      {"command+option+F12", "<Ctrl><Alt>F12"},
      {"Super+Enter", "<Super>Return"},
      {"Ctrl + PageDown", "<Ctrl>Page_Down"},
      {"Alt+Shift+Alt+1", "<Shift><Alt>1"},
      {"Ctrl+Plus", "<Ctrl>plus"},
      {"Ctrl+/", "<Ctrl>slash"},
      {"Meta+Esc", "<Super>Escape"},
  };
  for (const Case& c : cases) EXPECT_EQ(gtk_accelerator(c.text), c.expected) << c.text;
}

// Each error quotes the whole text and the first part that fails. The checks run in order: empty
// parts, then the modifiers, then whether any modifier is present, then the key. "Shift" as the
// last part is read as a key and is unknown. "é" is two bytes in UTF-8, so it is not a
// single-character key.
TEST(GtkAccelerator, RefusesWhatIsNoShortcut) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"Ctrl+Foo", "invalid shortcut \"Ctrl+Foo\": unknown key \"Foo\""},
      {"Hyper+O", "invalid shortcut \"Hyper+O\": unknown modifier \"Hyper\""},
      {"Ctrl+Shift", "invalid shortcut \"Ctrl+Shift\": unknown key \"Shift\""},
      {"O+Ctrl", "invalid shortcut \"O+Ctrl\": unknown modifier \"O\""},
      {"Ctrl++", "invalid shortcut \"Ctrl++\": empty part"},
      {"+O", "invalid shortcut \"+O\": empty part"},
      {"O", "invalid shortcut \"O\": no modifier"},
      {"Ctrl+F0", "invalid shortcut \"Ctrl+F0\": unknown key \"F0\""},
      {"Ctrl+F25", "invalid shortcut \"Ctrl+F25\": unknown key \"F25\""},
      {"Ctrl+F01", "invalid shortcut \"Ctrl+F01\": unknown key \"F01\""},
      {"Ctrl+é", "invalid shortcut \"Ctrl+é\": unknown key \"é\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(gtk_accelerator(c.text), std::unexpected(std::string(c.error))) << c.text;
}

// Letters drop to lower case, and named keys keep their keysym's case. An invalid text returns the
// same error as gtk_accelerator.
TEST(PortalTrigger, ModifiersThenTheKeysymName) {
  const std::pair<const char*, const char*> cases[] = {
      {"CommandOrControl+Shift+O", "CTRL+SHIFT+o"},
      {"Alt+Super+F5", "ALT+LOGO+F5"},
      {"Ctrl+Alt+PageUp", "CTRL+ALT+Page_Up"},
      {"Shift+Cmd+7", "CTRL+SHIFT+7"},
  };
  for (const auto& [text, trigger] : cases) EXPECT_EQ(portal_trigger(text), trigger) << text;
  EXPECT_EQ(portal_trigger("Ctrl+Nope"),
            std::unexpected(std::string("invalid shortcut \"Ctrl+Nope\": unknown key \"Nope\"")));
}

}  // namespace
}  // namespace vardeko_lib::system
