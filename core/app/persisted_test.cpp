/*
 * Checks the state file's round trip: the default record's exact text, equality after writing and
 * reading back, defaults for missing sections, how versions are handled and the exact reader
 * messages. newer_version is checked apart, on objects, arrays and bare values.
 */
#include "core/app/persisted.h"

#include <gtest/gtest.h>

#include "core/app/persisted_test_support.h"

namespace vardeko_core::app {
namespace {

using kernel::Json;

// Takes the parsed value without a check, so every text given here must be valid JSON.
Json j(std::string_view text) { return kernel::parse(text).value(); }

TEST(Persisted, DefaultIsWrittenIndentedInKeyOrder) {
  // Pins indentation and key order: keys come out in the order to_json sets them, not sorted, and
  // the text ends without a line break.
  EXPECT_EQ(write_persisted(Persisted::make_default()), R"({
  "version": 1,
  "accounts": {
    "accounts": [],
    "purgeQueue": []
  },
  "sessions": {
    "lastActive": null
  },
  "notifications": {
    "muted": [],
    "pausedUntil": null,
    "quiet": null,
    "hideContent": false
  },
  "settings": {
    "sidebar": "slim",
    "launchAtLogin": false,
    "startHidden": false,
    "globalShortcut": "CommandOrControl+Shift+O",
    "maxAwake": null
  },
  "security": {
    "settings": {
      "enabled": false,
      "idleMinutes": 15,
      "onScreenLock": true
    }
  }
})");
}

TEST(Persisted, WrittenRecordsReadBackEqual) {
  // sample_state moves every field away from its default, so together with the default this round
  // trip covers each field both ways.
  for (const Persisted& p : {Persisted::make_default(), testing::sample_state()}) {
    const std::string text = write_persisted(p);
    auto back = read_persisted(j(text));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, p);
    // Writing what was read gives the same bytes, so loading and saving an unchanged state leaves
    // the file as it was.
    EXPECT_EQ(write_persisted(*back), text);
  }
}

TEST(Persisted, MissingSectionsTakeTheirDefaults) {
  // "[1]" is the array form read by position, so it gives version 1 and every other section its
  // default; the unknown key "extra" is skipped.
  for (std::string_view text : {R"({"version":1})", "[1]", R"({"version":1,"extra":{"a":1}})"}) {
    auto p = read_persisted(j(text));
    ASSERT_TRUE(p) << text << ": " << p.error();
    EXPECT_EQ(*p, Persisted::make_default()) << text;
  }
  // A null in a position is refused just as a null key is; the second position, accounts, fails
  // first with its own type name, so the sixth element is never read.
  auto null_in_array = read_persisted(j(R"([1,null,null,null,null,{"settings":{"enabled":true,"onScreenLock":false}}])"));
  EXPECT_EQ(null_in_array.error(), "invalid type: null, expected struct State");
  // Positions count from version: the second is accounts and the third sessions, so "x" lands in
  // last_active while settings keeps its default.
  auto by_position = read_persisted(j(R"([1,{"accounts":[]},{"lastActive":"x"}])"));
  ASSERT_TRUE(by_position) << by_position.error();
  EXPECT_EQ(by_position->sessions.last_active, kernel::AccountId("x"));
  EXPECT_EQ(by_position->settings, settings::State{});
}

TEST(Persisted, OlderVersionIsReadAndWrittenAsCurrent) {
  // Version 0 is below kPersistedVersion and is read; the record keeps 0, but to_json always
  // writes the current version.
  auto p = read_persisted(j(R"({"version":0,"accounts":{"accounts":[],"purgeQueue":[]}})"));
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->version, 0u);
  EXPECT_TRUE(write_persisted(*p).starts_with("{\n  \"version\": 1,\n"));
}

TEST(Persisted, ReadingFailures) {
  // Each text with the exact message it must give: -1 and 4294967296 fall outside u32, while 1.0
  // and "1" are the wrong kind even though their value fits; an array must hold the 6 fields, and
  // 7 is one too many.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"{}", "missing field `version`"},
      {R"({"accounts":{}})", "missing field `version`"},
      {R"({"version":null})", "invalid type: null, expected u32"},
      {R"({"version":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"version":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"version":1.0})", "invalid type: floating point `1.0`, expected u32"},
      {R"({"version":"1"})", "invalid type: string \"1\", expected u32"},
      {R"({"version":1,"accounts":null})", "invalid type: null, expected struct State"},
      {R"({"version":1,"sessions":null})", "invalid type: null, expected struct Persisted"},
      {R"({"version":1,"security":null})", "invalid type: null, expected struct Persisted"},
      {R"({"version":1,"sessions":{"lastActive":5}})", "invalid type: integer `5`, expected a string"},
      {"null", "invalid type: null, expected struct Persisted"},
      {R"("state")", "invalid type: string \"state\", expected struct Persisted"},
      {"[]", "invalid length 0, expected struct Persisted with 6 elements"},
      {"[1,{},{},{},{},{},{}]", "invalid length 7, expected fewer elements in array"},
  };
  for (const auto& [text, message] : cases) {
    auto p = read_persisted(j(text));
    ASSERT_FALSE(p) << text;
    EXPECT_EQ(p.error(), message) << text;
  }
}

TEST(Persisted, NewerVersionIsRecognisedOnlyOnAnObjectWithAWholeNumber) {
  // The largest u64 is returned unchanged, above the u32 that read_persisted accepts.
  EXPECT_EQ(newer_version(j(R"({"version":2})")), 2u);
  EXPECT_EQ(newer_version(j(R"({"version":18446744073709551615})")), 18446744073709551615u);
  // None counts as newer: an equal or lower version, a negative one, a float even when whole, a
  // string, a missing key, and anything that is not an object, even an array whose first element
  // would be the version.
  for (std::string_view text : {R"({"version":1})", R"({"version":0})", R"({"version":-1})",
                                R"({"version":2.0})", R"({"version":"2"})", R"({})", "[2]", "2"})
    EXPECT_EQ(newer_version(j(text)), std::nullopt) << text;
}

}  // namespace
}  // namespace vardeko_core::app
