/*
 * Tests the JSON reader's wording, its checked integers, records in both forms with optional and
 * defaulted fields, variant names, parsing limits, repeated keys and output format. Most tests are
 * tables of inputs with the exact expected message.
 */
#include "core/kernel/json.h"

#include "core/kernel/env.h"

#include <gtest/gtest.h>

namespace vardeko_core::kernel {
namespace {

// value() throws on a parse failure, so this helper is only for text meant to parse.
Json j(std::string_view text) { return parse(text).value(); }

TEST(JsonReader, DescribesFoundValues) {
  EXPECT_EQ(invalid_type(j("null"), "a string"), "invalid type: null, expected a string");
  EXPECT_EQ(describe(j("true")), "boolean `true`");
  EXPECT_EQ(describe(j("-3")), "integer `-3`");
  EXPECT_EQ(describe(j("18446744073709551615")), "integer `18446744073709551615`");
  EXPECT_EQ(describe(j("1.5")), "floating point `1.5`");
  EXPECT_EQ(describe(j("1.0")), "floating point `1.0`");
  EXPECT_EQ(describe(j("\"a\\\"b\"")), "string \"a\\\"b\"");
  EXPECT_EQ(describe(j("[]")), "sequence");
  EXPECT_EQ(describe(j("{}")), "map");
}

TEST(JsonReader, CheckedIntegers) {
  struct Case {
    std::string_view text;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {"0", ""},
      {"4294967295", ""},
      {"4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"-1", "invalid value: integer `-1`, expected u32"},
      {"1.5", "invalid type: floating point `1.5`, expected u32"},
      {"1.0", "invalid type: floating point `1.0`, expected u32"},
      {"\"1\"", "invalid type: string \"1\", expected u32"},
      {"null", "invalid type: null, expected u32"},
  };
  for (const auto& c : cases) {
    auto r = read_int<std::uint32_t>(j(c.text));
    EXPECT_EQ(r ? std::string() : r.error(), c.error) << c.text;
  }
  EXPECT_EQ(read_int<std::int32_t>(j("-2147483648")).value(), INT32_MIN);
  EXPECT_FALSE(read_int<std::uint16_t>(j("65536")));
}

TEST(JsonReader, RecordsInObjectAndArrayForm) {
  // The unknown key "z" is ignored, so its null is never read.
  EXPECT_EQ(read_rect(j(R"({"x":1,"y":2.5,"width":800,"height":600,"z":null})")).value(),
            (Rect{1, 2.5, 800, 600}));
  EXPECT_EQ(read_rect(j(R"({"x":1,"y":2,"width":3})")).error(), "missing field `height`");
  // A wrong value is reported before a missing one, in key order.
  EXPECT_EQ(read_rect(j(R"({"y":"a","x":true})")).error(),
            "invalid type: string \"a\", expected f64");
  EXPECT_EQ(read_rect(j("[1,2,3,4]")).value(), (Rect{1, 2, 3, 4}));
  // Two elements out of four: the first missing position, 2, is reported as the length.
  EXPECT_EQ(read_rect(j("[1,2]")).error(), "invalid length 2, expected struct Rect with 4 elements");
  EXPECT_EQ(read_rect(j("[1,2,3,4,5]")).error(),
            "invalid length 5, expected fewer elements in array");
  EXPECT_EQ(read_rect(j("7")).error(), "invalid type: integer `7`, expected struct Rect");
}

TEST(JsonReader, OptionalAndDefaultedFields) {
  std::optional<std::string> name = "old";
  std::uint32_t count = 9;
  auto read = [&](std::string_view text) {
    return read_record(j(text), {.expecting = "struct T"},
                       {optional("name", name, read_string),
                        defaulted("count", count, read_int<std::uint32_t>)});
  };
  // Null clears the optional name from "old", while the absent defaulted count keeps 9.
  EXPECT_FALSE(read(R"({"name":null})"));
  EXPECT_FALSE(name.has_value());
  EXPECT_EQ(count, 9u);
  // A defaulted field given null still runs its reader, which rejects null.
  EXPECT_EQ(read(R"({"count":null})").value(), "invalid type: null, expected u32");
  // In array form, the trailing defaulted count may be left off.
  EXPECT_FALSE(read(R"(["a"])"));
  EXPECT_EQ(name, "a");
  // An Optional field must still be given in array form, so the empty array fails at position 0.
  EXPECT_EQ(read("[]").value(), "invalid length 0, expected struct T with 2 elements");
}

TEST(JsonReader, VariantNames) {
  constexpr std::string_view names[] = {"in", "out", "reset"};
  EXPECT_EQ(read_variant_name(j("\"out\""), names).value(), 1u);
  // Names match case-sensitively, so "In" is unknown.
  EXPECT_EQ(read_variant_name(j("\"In\""), names).error(),
            "unknown variant `In`, expected one of `in`, `out`, `reset`");
}

TEST(JsonParse, LimitsAndTrailingText) {
  EXPECT_TRUE(parse(" {\"a\":[1]} \n\t\r"));
  EXPECT_EQ(parse("{} x").error(), "trailing characters");
  EXPECT_FALSE(parse(""));
  // A byte that is not valid UTF-8 inside a string fails the parse.
  EXPECT_FALSE(parse("\"\xff\""));
  // 129 levels is one over the default limit of 128; exactly 128 passes.
  std::string deep(129, '[');
  deep += std::string(129, ']');
  EXPECT_FALSE(parse(deep));
  std::string ok(128, '[');
  ok += std::string(128, ']');
  EXPECT_TRUE(parse(ok));
  // Brackets and an escaped quote inside strings do not count as nesting.
  EXPECT_TRUE(parse(R"(["[[[[", "\"{"])"));
}

TEST(JsonParse, KeyGivenTwiceInOneObject) {
  struct Case {
    std::string_view text;
    std::optional<std::string_view> refused;  // the message, or none: it parses
  };
  // Repeats are refused at any depth and compared after unescaping. The same key in different
  // objects, keys that differ in case or by a space, and repeated array items all pass.
  const Case cases[] = {
      {R"({"type":"updateAccount","id":"a","id":"b"})", "duplicate field `id`"},
      {R"({"a":{"b":[{"c":1,"d":2,"c":3}]}})", "duplicate field `c`"},
      {R"({"\u0061":1,"a":2})", "duplicate field `a`"},      // the same key once decoded
      {R"({"x":1,"x":2} trailing)", "duplicate field `x`"},  // the first fault in the text
      {R"({"a":1,"b":{"a":2},"c":[{"a":3},{"a":4}]})", std::nullopt},
      {R"({"a":1,"A":2,"a ":3})", std::nullopt},
      {R"(["a","a"])", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto refused = parse(c.text);
    if (c.refused) {
      ASSERT_FALSE(refused);
      EXPECT_EQ(refused.error(), *c.refused);
    } else {
      EXPECT_TRUE(refused) << refused.error();
    }
  }
  // Where asked, the later value replaces the earlier one instead.
  EXPECT_EQ(parse(R"({"a":{"b":1,"b":2},"a":{"c":3}})", 128, DuplicateKeys::LastWins).value(),
            j(R"({"a":{"c":3}})"));
  // Trailing text is still rejected under LastWins.
  EXPECT_EQ(parse(R"({"x":1,"x":2} y)", 128, DuplicateKeys::LastWins).error(),
            "trailing characters");
}

TEST(JsonDump, PrettyAndCompact) {
  Json v = j(R"({"a":[],"b":{},"c":[1]})");
  EXPECT_EQ(dump(v), R"({"a":[],"b":{},"c":[1]})");
  EXPECT_EQ(dump_pretty(v), "{\n  \"a\": [],\n  \"b\": {},\n  \"c\": [\n    1\n  ]\n}");
  // The invalid byte is written as U+FFFD, the bytes EF BF BD.
  EXPECT_EQ(dump(Json(std::string("a\xff"))), "\"a\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace vardeko_core::kernel
