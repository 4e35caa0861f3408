/*
 * Tests that UiCommand::from_command reads every front-end command in two forms and that
 * into_command turns each into the matching core Command. The object form has a "type" key plus
 * named fields, and the array form has the tag first and then the fields by position. A second
 * table fixes the exact error text for malformed input. A third test shows which error wins when
 * several are present. Reading and converting are chained in convert, which stops at the first
 * read error. Only the conversion step receives the new account and profile identity.
 */
#include "core/app/ui_command.h"

#include <gtest/gtest.h>

namespace vardeko_core::app {
namespace {

using kernel::Json;

// Parses the text and unwraps it with value(), so every case must be valid JSON and any failure
// seen later comes from UiCommand rather than from parsing.
Json j(std::string_view text) { return kernel::parse(text).value(); }

// kNewId and kNewProfile are passed to every conversion, but the table expects them only in
// createAccount's result, so any other tag that picked them up would fail the comparison.
const AccountId kNewId("0123456789abcdef0123456789abcdef");
const ProfileId kNewProfile = *ProfileId::parse("6f1c2d3e-4b5a-4978-8695-a4b3c2d1e0f9");
// The id "a", shared by most cases.
const AccountId kA("a");

// Reads, then converts; a read error is passed through unchanged so the assertions below can print
// it.
kernel::Read<Command> convert(const Json& value) {
  auto c = UiCommand::from_command(value);
  if (!c) return std::unexpected(c.error());
  // into_command is called on an rvalue, so the read command is consumed by the conversion.
  return std::move(*c).into_command(kNewId, kNewProfile);
}

// The object form with its fields, the same values by position in the array
// form, and the command both become. Only createAccount takes the new identity.
struct Case {
  std::string_view object;
  std::string_view array;
  Command command;
};

TEST(UiCommand, EveryTagInBothFormsBecomesItsCommand) {
  // Built to equal the patch in updateAccount's JSON; the fields it names are set and the rest
  // keep their defaults.
  accounts::AccountPatch patch;
  patch.name = "Z";
  patch.zoom = 110;
  // Matches {"maxAwake":0}: the camelCase key must land on max_awake, and the zero must survive
  // reading for the patches to compare equal.
  settings::SettingsPatch settings_patch;
  settings_patch.max_awake = 0;
  // Object keys may come in any order (the second createAccount puts "type" last), and unknown
  // keys are ignored ("x" in emptyTrash, "note" in lock, "z" in the rect). A field left out of the
  // object form reads like the explicit null the array form spells out. A nested struct such as
  // the rect becomes a bare array, here [x, y, width, height]. A zoom step may be a string or a
  // single-key map with a null value. 4294967295 is the largest minutes value accepted.
  const Case cases[] = {
      {R"({"type":"createAccount","recipe":"zalo","name":"Zalo"})", R"(["createAccount","zalo","Zalo",null])",
       accounts::cmd::Create{{kNewId, kNewProfile, "zalo", "Zalo", std::nullopt}}},
      {R"({"url":"https://x.org","name":"","recipe":"custom","type":"createAccount"})",
       R"(["createAccount","custom","","https://x.org"])",
       accounts::cmd::Create{{kNewId, kNewProfile, "custom", "", "https://x.org"}}},
      {R"({"type":"renameAccount","id":"a","name":" B "})", R"(["renameAccount","a"," B "])",
       accounts::cmd::Rename{kA, " B "}},
      {R"({"type":"updateAccount","id":"a","patch":{"name":"Z","zoom":110}})",
       R"(["updateAccount","a",{"name":"Z","zoom":110}])", accounts::cmd::Update{kA, patch}},
      {R"({"type":"setProxy","id":"a"})", R"(["setProxy","a",null])",
       accounts::cmd::SetProxy{kA, std::nullopt}},
      {R"({"type":"setProxy","id":"a","proxy":{"kind":"socks5","host":"h","port":1080}})",
       R"(["setProxy","a",{"kind":"socks5","host":"h","port":1080}])",
       accounts::cmd::SetProxy{kA, accounts::ProxyInput{accounts::ProxyKind::Socks5, "h", 1080, {}, {}}}},
      {R"({"type":"testProxy","id":"a"})", R"(["testProxy","a"])", network::cmd::Test{kA}},
      {R"({"type":"reorderAccounts","ids":["b","a"]})", R"(["reorderAccounts",["b","a"]])",
       accounts::cmd::Reorder{{AccountId("b"), kA}}},
      {R"({"type":"trashAccount","id":"a"})", R"(["trashAccount","a"])", accounts::cmd::Trash{kA}},
      {R"({"type":"restoreAccount","id":"a"})", R"(["restoreAccount","a"])", accounts::cmd::Restore{kA}},
      {R"({"type":"purgeAccount","id":"a"})", R"(["purgeAccount","a"])", accounts::cmd::Purge{kA}},
      {R"({"type":"emptyTrash","id":"a","x":[1]})", R"(["emptyTrash"])", accounts::cmd::EmptyTrash{}},
      {R"({"type":"activate","id":"a"})", R"(["activate","a"])", sessions::cmd::Activate{kA}},
      {R"({"type":"showHome"})", R"(["showHome"])", sessions::cmd::ShowHome{}},
      {R"({"type":"reload","id":"a"})", R"(["reload","a"])", sessions::cmd::Reload{kA}},
      {R"({"type":"setViewport","rect":{"x":0,"y":1.5,"width":800,"height":600,"z":0}})",
       R"(["setViewport",[0,1.5,800,600]])", sessions::cmd::SetViewport{{0, 1.5, 800, 600}}},
      {R"({"type":"cover","covered":true})", R"(["cover",true])", sessions::cmd::Cover{true}},
      {R"({"type":"find","id":"a","query":"x","backwards":true})", R"(["find","a","x",true])",
       sessions::cmd::Find{kA, "x", true}},
      {R"({"type":"zoom","step":"in"})", R"(["zoom","in"])", command::Menu{menu::Zoom{ZoomStep::In}}},
      {R"({"type":"zoom","step":{"reset":null}})", R"(["zoom","reset"])",
       command::Menu{menu::Zoom{ZoomStep::Reset}}},
      {R"({"type":"detach","id":"a"})", R"(["detach","a"])", sessions::cmd::Detach{kA}},
      {R"({"type":"attach","id":"a"})", R"(["attach","a"])", sessions::cmd::Attach{kA}},
      {R"({"type":"setMuted","id":"a","muted":true})", R"(["setMuted","a",true])",
       notifications::cmd::SetMuted{kA, true}},
      {R"({"type":"pauseNotifications"})", R"(["pauseNotifications",null])",
       notifications::cmd::Pause{std::nullopt}},
      {R"({"type":"pauseNotifications","minutes":4294967295})", R"(["pauseNotifications",4294967295])",
       notifications::cmd::Pause{4294967295u}},
      {R"({"type":"setQuietHours","quiet":null})", R"(["setQuietHours",null])",
       notifications::cmd::SetQuietHours{std::nullopt}},
      {R"({"type":"setQuietHours","quiet":{"start":1320,"end":420}})",
       R"(["setQuietHours",{"start":1320,"end":420}])",
       notifications::cmd::SetQuietHours{notifications::QuietHours{1320, 420}}},
      {R"({"type":"setHideContent","hide":false})", R"(["setHideContent",false])",
       notifications::cmd::SetHideContent{false}},
      {R"({"type":"setSidebar","mode":"full"})", R"(["setSidebar","full"])",
       settings::cmd::SetSidebar{settings::SidebarMode::Full}},
      {R"({"type":"updateSettings","patch":{"maxAwake":0}})", R"(["updateSettings",{"maxAwake":0}])",
       settings::cmd::Update{settings_patch}},
      {R"({"type":"setLock","lock":{"enabled":true,"idleMinutes":null,"onScreenLock":false}})",
       R"(["setLock",{"enabled":true,"idleMinutes":null,"onScreenLock":false}])",
       security::cmd::SetSettings{{true, std::nullopt, false}}},
      {R"({"type":"lock","note":1})", R"(["lock"])", security::cmd::Lock{}},
      {R"({"type":"unlock"})", R"(["unlock"])", security::cmd::Unlock{}},
      {R"({"type":"openLogFolder"})", R"(["openLogFolder"])", settings::cmd::OpenLogFolder{}},
      {R"({"type":"exportLogs"})", R"(["exportLogs"])", settings::cmd::ExportLogs{}},
  };
  // Gathers the distinct type names, because the table has more rows than tags: five tags appear
  // twice to cover optional or alternative values.
  std::set<std::string> tags;
  for (const Case& c : cases) {
    // Labels any failure with the object text of the current case.
    SCOPED_TRACE(c.object);
    auto from_object = convert(j(c.object));
    // ASSERT ends the whole test at the first unreadable case, before the result is dereferenced.
    ASSERT_TRUE(from_object) << from_object.error();
    EXPECT_EQ(*from_object, c.command);
    auto from_array = convert(j(c.array));
    ASSERT_TRUE(from_array) << from_array.error();
    EXPECT_EQ(*from_array, c.command);
    // Re-parses the object text only to take its tag.
    tags.insert(j(c.object)["type"].get<std::string>());
  }
  // 30 is the number of distinct tags in the table, the same as the number of names in all_tags in
  // the next test; adding a tag means updating both.
  EXPECT_EQ(tags.size(), 30u);
}

TEST(UiCommand, ReadingFailures) {
  // Lists every tag in the order the unknown-variant message prints them.
  const std::string all_tags =
      "`createAccount`, `renameAccount`, `updateAccount`, `setProxy`, `testProxy`, "
      "`reorderAccounts`, `trashAccount`, `restoreAccount`, `purgeAccount`, `emptyTrash`, "
      "`activate`, `showHome`, `reload`, `setViewport`, `cover`, `find`, `zoom`, `detach`, "
      "`attach`, `setMuted`, `pauseNotifications`, `setQuietHours`, `setHideContent`, "
      "`setSidebar`, `updateSettings`, `setLock`, `lock`, `unlock`, `openLogFolder`, `exportLogs`";
  // Tag matching is case-sensitive, so "Lock", "LOCK" and "" are all unknown. A bare string, null
  // or number is refused before any tag lookup, and an empty array reports a missing type just as
  // an object without one does. In the array form, lengths count only the elements after the tag.
  // Too few elements names the struct variant and its field count, while too many gives "N
  // elements in sequence": ["activate","a","b"] has 2 where 1 is expected. -1 and 4294967296 are
  // integers outside u32, so they are invalid values, while 1.5 is an invalid type.
  const std::pair<std::string_view, std::string> cases[] = {
      {"null", "invalid type: null, expected internally tagged enum UiCommand"},
      {R"("lock")", "invalid type: string \"lock\", expected internally tagged enum UiCommand"},
      {"1.5", "invalid type: floating point `1.5`, expected internally tagged enum UiCommand"},
      {R"({"id":"a"})", "missing field `type`"},
      {R"({"Type":"lock"})", "missing field `type`"},
      {"[]", "missing field `type`"},
      {R"({"type":7})", "invalid type: integer `7`, expected variant identifier"},
      {R"({"type":null})", "invalid type: null, expected variant identifier"},
      {R"([true])", "invalid type: boolean `true`, expected variant identifier"},
      {R"({"type":"Lock"})", "unknown variant `Lock`, expected one of " + all_tags},
      {R"({"type":"LOCK"})", "unknown variant `LOCK`, expected one of " + all_tags},
      {R"({"type":""})", "unknown variant ``, expected one of " + all_tags},
      {R"({"type":"find","id":"a","query":"x"})", "missing field `backwards`"},
      {R"({"type":"activate","id":null})", "invalid type: null, expected a string"},
      {R"({"type":"activate","id":5})", "invalid type: integer `5`, expected a string"},
      {R"({"type":"cover","covered":"yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"type":"pauseNotifications","minutes":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"type":"pauseNotifications","minutes":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"type":"pauseNotifications","minutes":1.5})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"type":"reorderAccounts","ids":"a"})", "invalid type: string \"a\", expected a sequence"},
      {R"({"type":"reorderAccounts","ids":["a",1]})", "invalid type: integer `1`, expected a string"},
      {R"({"type":"setViewport","rect":{"x":0,"y":0,"width":800}})", "missing field `height`"},
      {R"({"type":"setViewport","rect":{"x":"0","y":0,"width":800,"height":1}})",
       "invalid type: string \"0\", expected f64"},
      {R"({"type":"setViewport","rect":true})", "invalid type: boolean `true`, expected struct Rect"},
      {R"({"type":"zoom","step":"In"})", "unknown variant `In`, expected one of `in`, `out`, `reset`"},
      {R"({"type":"zoom","step":3})", "invalid type: integer `3`, expected string or map"},
      {R"({"type":"zoom","step":null})", "invalid type: null, expected string or map"},
      {R"({"type":"zoom","step":{}})", "invalid value: map, expected map with a single key"},
      {R"({"type":"zoom","step":{"in":null,"out":null}})", "invalid value: map, expected map with a single key"},
      {R"({"type":"zoom","step":{"up":null}})", "unknown variant `up`, expected one of `in`, `out`, `reset`"},
      {R"({"type":"zoom","step":{"in":1}})", "invalid type: integer `1`, expected unit"},
      {R"({"type":"setLock","lock":{"enabled":true}})", "missing field `onScreenLock`"},
      {R"({"type":"setLock"})", "missing field `lock`"},
      {R"({"type":"setLock","lock":[]})", "invalid length 0, expected struct LockSettings with 3 elements"},
      {R"(["lock",1])", "invalid length 1, expected 0 elements in sequence"},
      {R"(["activate"])", "invalid length 0, expected struct variant UiCommand::Activate with 1 element"},
      {R"(["activate","a","b"])", "invalid length 2, expected 1 element in sequence"},
      {R"(["find","a","x"])", "invalid length 2, expected struct variant UiCommand::Find with 3 elements"},
      {R"(["find","a","x",true,1])", "invalid length 4, expected 3 elements in sequence"},
      {R"(["pauseNotifications"])",
       "invalid length 0, expected struct variant UiCommand::PauseNotifications with 1 element"},
      {R"(["createAccount","zalo","Zalo"])",
       "invalid length 2, expected struct variant UiCommand::CreateAccount with 3 elements"},
  };
  // from_command is called directly, with no conversion step, so these errors come from reading
  // alone.
  for (const auto& [text, message] : cases) {
    auto c = UiCommand::from_command(j(text));
    // ASSERT_FALSE guards the call to error(), which is only meaningful on failure.
    ASSERT_FALSE(c) << text;
    EXPECT_EQ(c.error(), message) << text;
  }
}

// The first bad value met in key order is the one reported; missing fields
// come after every present key has been read.
TEST(UiCommand, FailuresFollowKeyOrder) {
  // "muted" comes before "type" in the object, yet the tag is still found and the bad value under
  // "muted" is reported.
  EXPECT_EQ(UiCommand::from_command(j(R"({"muted":1,"type":"setMuted"})")).error(),
            "invalid type: integer `1`, expected a boolean");
  // The bad "backwards" is reported even though "query" is missing, showing that present keys are
  // checked before absent ones.
  EXPECT_EQ(UiCommand::from_command(j(R"({"type":"find","backwards":0,"id":"a"})")).error(),
            "invalid type: integer `0`, expected a boolean");
  // Both "id" and "backwards" are missing; "id" is named, and it comes first in find's field order
  // as the array form lists it.
  EXPECT_EQ(UiCommand::from_command(j(R"({"type":"find","query":"q"})")).error(),
            "missing field `id`");
}

}  // namespace
}  // namespace vardeko_core::app
