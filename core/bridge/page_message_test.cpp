/*
 * Tests the page message reader. It checks that both forms read to the same variants, with
 * optional fields left out or null, and that bad input fails with exact error messages: wrong
 * top-level types, a missing or unknown tag, bad field types, and array lengths.
 */
#include <gtest/gtest.h>

#include "core/bridge/types.h"

namespace vardeko_core::bridge {
namespace {

using kernel::Json;

kernel::Read<PageMessage> read(std::string_view text) { return read_page_message(Json::parse(text)); }

// Unknown keys are ignored and key order is free. Trailing array fields may be left off, and null
// reads as absent for body and tag.
TEST(PageMessageReader, ReadsBothFormsWithOptionalFields) {
  const struct {
    std::string_view json;
    PageMessage msg;
  } cases[] = {
      {R"({"type":"heartbeat","extra":[1]})", page::Heartbeat{}},
      {R"(["heartbeat"])", page::Heartbeat{}},
      {R"({"type":"notify","title":"a","body":null,"tag":null})", page::Notify{"a", {}, {}}},
      {R"({"title":"a","body":"b","tag":"n1","x":{},"type":"notify"})",
       page::Notify{"a", "b", "n1"}},
      {R"(["notify","a"])", page::Notify{"a", {}, {}}},
      {R"(["notify","a",null,"n2"])", page::Notify{"a", {}, "n2"}},
  };
  for (const auto& c : cases) {
    auto r = read(c.json);
    ASSERT_TRUE(r) << c.json << ": " << r.error();
    EXPECT_EQ(*r, c.msg) << c.json;
  }
}

// A null title is refused while a null body or tag is accepted. A notify array may hold at most
// three elements after its tag, and a heartbeat array none.
TEST(PageMessageReader, RefusesWithTheReaderMessages) {
  const struct {
    std::string_view json;
    std::string_view error;
  } cases[] = {
      {R"("notify")", R"(invalid type: string "notify", expected internally tagged enum PageMessage)"},
      {"null", "invalid type: null, expected internally tagged enum PageMessage"},
      {R"({"title":"a"})", "missing field `type`"},
      {"[]", "missing field `type`"},
      {R"({"type":"ping"})", "unknown variant `ping`, expected `notify` or `heartbeat`"},
      {R"({"type":"Notify","title":"a"})", "unknown variant `Notify`, expected `notify` or `heartbeat`"},
      {R"({"type":1})", "invalid type: integer `1`, expected variant identifier"},
      {R"({"type":"notify"})", "missing field `title`"},
      {R"({"type":"notify","title":null})", "invalid type: null, expected a string"},
      {R"({"type":"notify","title":"a","body":5})", "invalid type: integer `5`, expected a string"},
      {R"({"type":"notify","title":"a","tag":[]})", "invalid type: sequence, expected a string"},
      {R"(["notify"])", "invalid length 0, expected struct variant PageMessage::Notify with 3 elements"},
      {R"(["notify","a","b","c","d"])", "invalid length 4, expected 3 elements in sequence"},
      {R"(["heartbeat",1])", "invalid length 1, expected 0 elements in sequence"},
  };
  for (const auto& c : cases) {
    // Each input is expected to fail, and its error text must match exactly.
    auto r = read(c.json);
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error(), c.error) << c.json;
  }
}

}  // namespace
}  // namespace vardeko_core::bridge
