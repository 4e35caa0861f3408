#include "core/recipes/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace vardeko_core::recipes {
namespace {

using namespace std::string_view_literals;

constexpr std::optional<std::string_view> kFails = std::nullopt;

struct Row {
  std::string_view input;
  std::optional<std::string_view> href;  // none: the input is refused
};

// Expected serialisations taken from Node's built-in URL (a browser-grade
// implementation of the same rules).
constexpr Row kRows[] = {
    // Vietnamese and other international domains
    {"https://tiếngviệt.vn/a"sv, "https://xn--tingvit-5t4cyc.vn/a"sv},
    {"https://ĐÀ.vn"sv, "https://xn--0ca1h.vn/"sv},
    {"https://Đà-Nẵng.vn/"sv, "https://xn---nng-zna70au54p.vn/"sv},
    {"https://xn--ting-vit-xza3fnqw.vn/"sv, "https://xn--ting-vit-xza3fnqw.vn/"sv},
    {"https://XN--TINGVIT-Y7A8A.vn/"sv, "https://xn--tingvit-y7a8a.vn/"sv},
    {"https://faß.de/"sv, "https://xn--fa-hia.de/"sv},
    {"https://ａｂ．ｃｏｍ/"sv, "https://ab.com/"sv},
    {"https://a。b/"sv, "https://a.b/"sv},
    {"https://a\u00adb.com/"sv, "https://ab.com/"sv},
    {"https://\ufeffa.com/"sv, "https://a.com/"sv},
    {"https://😀.com/"sv, "https://xn--e28h.com/"sv},
    {"https://العربية.com/"sv, "https://xn--mgbcd4a2b0d2b.com/"sv},
    {"https://-a-.com/"sv, "https://-a-.com/"sv},
    {"https://ab--c.com/"sv, "https://ab--c.com/"sv},
    {"http://\u00ad/"sv, kFails},
    {"https://\u0301a.com/"sv, kFails},
    {"https://xn--a.com/"sv, kFails},
    // case of schemes and hosts
    {"HTTPS://WEB.ZALO.ME"sv, "https://web.zalo.me/"sv},
    {"HtTp://ExAmPlE.CoM/PaTh?Q#F"sv, "http://example.com/PaTh?Q#F"sv},
    {"WSS://A.B"sv, "wss://a.b/"sv},
    {"FILE:///X"sv, "file:///X"sv},
    // IPv4
    {"http://127.0.0.1/"sv, "http://127.0.0.1/"sv},
    {"http://0x7f.1/"sv, "http://127.0.0.1/"sv},
    {"http://127.1"sv, "http://127.0.0.1/"sv},
    {"http://2130706433"sv, "http://127.0.0.1/"sv},
    {"http://0300.0250.01.01/"sv, "http://192.168.1.1/"sv},
    {"http://0x/"sv, "http://0.0.0.0/"sv},
    {"http://4294967295"sv, "http://255.255.255.255/"sv},
    {"http://1.2.3.4./"sv, "http://1.2.3.4/"sv},
    {"http://1.2.65535"sv, "http://1.2.255.255/"sv},
    {"http://%31%32%37.1/"sv, "http://127.0.0.1/"sv},
    {"http://a.0x1/"sv, kFails},
    {"http://1.2.3.09"sv, kFails},
    {"http://1.2.3.4.5"sv, kFails},
    {"http://999999999999"sv, kFails},
    {"http://4294967296"sv, kFails},
    {"http://256.1.1.1"sv, kFails},
    {"http://1.256.1"sv, kFails},
    {"http://1.2.65536"sv, kFails},
    {"http://1..2/"sv, kFails},
    {"http://a.09/"sv, kFails},
    // IPv6
    {"http://[::1]/"sv, "http://[::1]/"sv},
    {"http://[::1]:8080/x"sv, "http://[::1]:8080/x"sv},
    {"http://[1:0:0:0:0:0:0:1]/"sv, "http://[1::1]/"sv},
    {"http://[1:0:0:2:0:0:0:3]/"sv, "http://[1:0:0:2::3]/"sv},
    {"http://[0:0:1:0:0:2:0:0]/"sv, "http://[::1:0:0:2:0:0]/"sv},
    {"http://[1:0::]/"sv, "http://[1::]/"sv},
    {"http://[FFFF::ABCD]/"sv, "http://[ffff::abcd]/"sv},
    {"http://[::ffff:1.2.3.4]/"sv, "http://[::ffff:102:304]/"sv},
    {"http://[::]/"sv, "http://[::]/"sv},
    {"http://[1:2:3:4:5:6:7:8]/"sv, "http://[1:2:3:4:5:6:7:8]/"sv},
    {"http://[1::2::3]/"sv, kFails},
    {"http://[1:2:3:4:5:6:7:8:9]/"sv, kFails},
    {"http://[1:2:3:4:5:6:7]/"sv, kFails},
    {"http://[::1/"sv, kFails},
    {"http://[::1]x/"sv, kFails},
    {"http://[::1.2.3]/"sv, kFails},
    {"http://[::1.2.3.04]/"sv, kFails},
    {"http://[:1]/"sv, kFails},
    {"http://[1:]/"sv, kFails},
    {"http://[g::]/"sv, kFails},
    // ports
    {"https://a.b:443/"sv, "https://a.b/"sv},
    {"http://a.b:80"sv, "http://a.b/"sv},
    {"http://a.b:0"sv, "http://a.b:0/"sv},
    {"https://a.b:0/"sv, "https://a.b:0/"sv},
    {"https://a.b:65535"sv, "https://a.b:65535/"sv},
    {"http://a.b:0080/x"sv, "http://a.b/x"sv},
    {"http://a.b:/"sv, "http://a.b/"sv},
    {"ws://a.b:80/"sv, "ws://a.b/"sv},
    {"wss://a.b:443/"sv, "wss://a.b/"sv},
    {"ftp://a.b:21/"sv, "ftp://a.b/"sv},
    {"ftp://a.b:22/"sv, "ftp://a.b:22/"sv},
    {"http://localhost:3000"sv, "http://localhost:3000/"sv},
    {"foo://a:80/"sv, "foo://a:80/"sv},
    {"https://a.b:65536/"sv, kFails},
    {"https://a.b:99999999999999999999/"sv, kFails},
    {"http://a.b:8x/"sv, kFails},
    {"http://a.b: 80/"sv, kFails},
    {"http://a.b:-1/"sv, kFails},
    // blanks, controls, tabs and line breaks
    {"  https://a.b/\t c "sv, "https://a.b/%20c"sv},
    {"\000\037 https://a.b/ \001"sv, "https://a.b/"sv},
    {"ht\ntp://a\r.b/p\ta/?q\n#f\t"sv, "http://a.b/pa/?q#f"sv},
    {"https://a.b/ x ?y z#w v"sv, "https://a.b/%20x%20?y%20z#w%20v"sv},
    // slashes and backslashes
    {"https:\\\\a.b\\c\\..\\d"sv, "https://a.b/d"sv},
    {"https:a.b/c"sv, "https://a.b/c"sv},
    {"https:////a.b"sv, "https://a.b/"sv},
    {"https:/\\/\\a.b/x"sv, "https://a.b/x"sv},
    {"http:\\\\a.b\\c?d\\e#f\\g"sv, "http://a.b/c?d\\e#f\\g"sv},
    {"foo://a.b\\c\\d"sv, kFails},
    // user info
    {"https://user:pass@a.b/"sv, "https://user:pass@a.b/"sv},
    {"https://user:pa ss@a.b/"sv, "https://user:pa%20ss@a.b/"sv},
    {"https://us@er:p@ss@a.b/"sv, "https://us%40er:p%40ss@a.b/"sv},
    {"https://:@a.b/"sv, "https://a.b/"sv},
    {"https://user:@a.b/"sv, "https://user@a.b/"sv},
    {"https://:pass@a.b/"sv, "https://:pass@a.b/"sv},
    {"https://u:p:q@a.b/"sv, "https://u:p%3Aq@a.b/"sv},
    {"https://ü:ß@a.b/"sv, "https://%C3%BC:%C3%9F@a.b/"sv},
    {"https://a;b=c[d]^|@a.b/"sv, "https://a%3Bb%3Dc%5Bd%5D%5E%7C@a.b/"sv},
    {"https://user@/"sv, kFails},
    {"https://user@:80/"sv, kFails},
    {"https://@/"sv, kFails},
    // percent-encoded and forbidden host characters
    {"http://%41.com"sv, "http://a.com/"sv},
    {"http://a%2Eb/"sv, "http://a.b/"sv},
    {"http://%C3%A9.fr/"sv, "http://xn--9ca.fr/"sv},
    {"http://xn--ls8h/"sv, "http://xn--ls8h/"sv},
    {"http://a_b/"sv, "http://a_b/"sv},
    {"http://a!$&'()*+,;=b/"sv, "http://a!$&'()*+,;=b/"sv},
    {"http://a\"b/"sv, "http://a\"b/"sv},
    {"http://a{}b/"sv, "http://a{}b/"sv},
    {"http://a`b/"sv, "http://a`b/"sv},
    {"http://a~b/"sv, "http://a~b/"sv},
    {"http://%zz/"sv, kFails},
    {"http://%25/"sv, kFails},
    {"http://%ff.com/"sv, kFails},
    {"http://a%00b/"sv, kFails},
    {"http://%7ffoo/"sv, kFails},
    {"http://a<b/"sv, kFails},
    {"http://a b/"sv, kFails},
    {"http://a^b/"sv, kFails},
    {"http://a|b/"sv, kFails},
    {"http://a%b/"sv, kFails},
    {"http://\177/"sv, kFails},
    {"foo://a b/"sv, kFails},
    {"foo://%41 /"sv, kFails},
    {"foo://ĐÀ/"sv, "foo://%C4%90%C3%80/"sv},
    {"foo://a<b/"sv, kFails},
    // path, query and fragment encoding
    {"https://a.b/q?x= \"'<>`#f \"'<>`{}"sv, "https://a.b/q?x=%20%22%27%3C%3E`#f%20%22'%3C%3E%60{}"sv},
    {"https://a.b/ếẹ?ế#ế"sv, "https://a.b/%E1%BA%BF%E1%BA%B9?%E1%BA%BF#%E1%BA%BF"sv},
    {"https://a.b/a^b`c{d}e|f\"g<h>"sv, "https://a.b/a^b%60c%7Bd%7De|f%22g%3Ch%3E"sv},
    {"https://a.b/%zz%2/%41"sv, "https://a.b/%zz%2/%41"sv},
    {"foo://a/?'\""sv, "foo://a/?'%22"sv},
    {"https://a.b/?a#b#c"sv, "https://a.b/?a#b#c"sv},
    {"https://a.b#"sv, "https://a.b/#"sv},
    {"https://a.b?"sv, "https://a.b/?"sv},
    {"https://a.b?#"sv, "https://a.b/?#"sv},
    // dot segments
    {"https://a.b/a/./b/../c"sv, "https://a.b/a/c"sv},
    {"https://a.b/a/%2e/b/%2E%2e/c"sv, "https://a.b/a/c"sv},
    {"https://a.b/.."sv, "https://a.b/"sv},
    {"https://a.b/a/.."sv, "https://a.b/"sv},
    {"https://a.b/a/."sv, "https://a.b/a/"sv},
    {"https://a.b/a/.%2E/"sv, "https://a.b/"sv},
    {"https://a.b/..//x"sv, "https://a.b//x"sv},
    {"https://a.b/.../"sv, "https://a.b/.../"sv},
    {"https://a.b/a?../"sv, "https://a.b/a?../"sv},
    {"https://a.b/a#../"sv, "https://a.b/a#../"sv},
    {"https://a.b/a/b/../../..?q"sv, "https://a.b/?q"sv},
    // file addresses
    {"file:///C:/x"sv, "file:///C:/x"sv},
    {"file://C|/foo"sv, "file:///C:/foo"sv},
    {"file:///C:/../.."sv, "file:///C:/"sv},
    {"file://localhost/x"sv, "file:///x"sv},
    {"file://host/x"sv, "file://host/x"sv},
    {"file:/x"sv, "file:///x"sv},
    {"file:x"sv, "file:///x"sv},
    {"file:\\\\h\\x"sv, "file://h/x"sv},
    {"file://1.2/"sv, "file://1.0.0.2/"sv},
    {"file://u@h/"sv, kFails},
    {"file://a:80/"sv, kFails},
    // other schemes
    {"mailto:x"sv, "mailto:x"sv},
    {"mailto:X@Y.COM"sv, "mailto:X@Y.COM"sv},
    {"javascript:alert('x y')"sv, "javascript:alert('x y')"sv},
    {"about:blank"sv, "about:blank"sv},
    {"data:text/html,<b>hi</b>"sv, "data:text/html,<b>hi</b>"sv},
    {"data:a b#c d"sv, "data:a b#c%20d"sv},
    {"tel:+84 123"sv, "tel:+84 123"sv},
    {"foo:"sv, "foo:"sv},
    {"foo://"sv, "foo://"sv},
    {"foo:///x"sv, "foo:///x"sv},
    {"foo:////x"sv, "foo:////x"sv},
    {"foo:/.//x"sv, "foo:/.//x"sv},
    {"foo://u:p@h:99/x?q#f"sv, "foo://u:p@h:99/x?q#f"sv},
    {"foo://[::1]/"sv, "foo://[::1]/"sv},
    {"foo://h:99999/"sv, kFails},
    {"foo:\001\177 ü"sv, "foo:%01%7F %C3%BC"sv},
    {"blob:https://a.b:443/x"sv, "blob:https://a.b:443/x"sv},
    {"view-source:https://a.b"sv, "view-source:https://a.b"sv},
    // missing scheme or host
    {"https://"sv, kFails},
    {"http://"sv, kFails},
    {"https:"sv, kFails},
    {"https:/"sv, kFails},
    {"https://?q"sv, kFails},
    {"https://#f"sv, kFails},
    {"file://"sv, "file:///"sv},
    {"a.b/c"sv, kFails},
    {"/x"sv, kFails},
    {"//a.b"sv, kFails},
    {"1http://a"sv, kFails},
    {"://a"sv, kFails},
    {""sv, kFails},
    {"  "sv, kFails},
    {"http+x//a"sv, kFails},
    {"web.zalo.me"sv, kFails},
    {"h.t-t+p://A"sv, "h.t-t+p://A"sv},
};

TEST(Url, ParsesAndSerialisesLikeBrowsers) {
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.input);
    const auto url = Url::parse(row.input);
    if (!row.href) {
      ASSERT_FALSE(url) << url->href();
      EXPECT_EQ(url.error().code, kernel::ErrorCode::InvalidUrl);
      EXPECT_TRUE(url.error().detail.has_value());
      continue;
    }
    ASSERT_TRUE(url) << url.error().text();
    EXPECT_EQ(url->href(), *row.href);
    // The canonical form is a fixed point.
    const auto again = Url::parse(url->href());
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *url);
  }
}

TEST(Url, ExposesEachComponent) {
  const auto url = Url::parse("HTTPS://Ann:s%65cret@WEB.ZALO.ME:8443/a/b?c=d#e").value();
  EXPECT_EQ(url.scheme(), "https");
  EXPECT_TRUE(url.is_special());
  EXPECT_EQ(url.username(), "Ann");
  EXPECT_EQ(url.password(), "s%65cret");
  EXPECT_TRUE(url.has_credentials());
  EXPECT_EQ(url.host(), "web.zalo.me");
  EXPECT_EQ(url.port(), 8443);
  EXPECT_EQ(url.path(), "/a/b");
  EXPECT_FALSE(url.has_opaque_path());
  EXPECT_EQ(url.query(), "c=d");
  EXPECT_EQ(url.fragment(), "e");
  EXPECT_EQ(url.origin(), "https://web.zalo.me:8443");

  const auto plain = Url::parse("http://tiếngviệt.vn:80").value();
  EXPECT_FALSE(plain.has_credentials());
  EXPECT_EQ(plain.host(), "xn--tingvit-5t4cyc.vn");
  EXPECT_EQ(plain.port(), std::nullopt);
  EXPECT_EQ(plain.path(), "/");
  EXPECT_EQ(plain.query(), std::nullopt);
  EXPECT_EQ(plain.fragment(), std::nullopt);
  EXPECT_EQ(plain.origin(), "http://xn--tingvit-5t4cyc.vn");

  const auto empty_parts = Url::parse("https://a.b/?#").value();
  EXPECT_EQ(empty_parts.query(), "");
  EXPECT_EQ(empty_parts.fragment(), "");

  EXPECT_EQ(Url::parse("http://[0::1]:81/").value().host(), "[::1]");
  EXPECT_EQ(Url::parse("http://0x7f.1/").value().host(), "127.0.0.1");
  EXPECT_EQ(Url::parse("blob:https://a.b:443/x").value().origin(), "https://a.b");
  EXPECT_EQ(Url::parse("ws://a.b:81/").value().origin(), "ws://a.b:81");
}

TEST(Url, AddressesWithoutHostsOrTupleOrigins) {
  const auto mail = Url::parse("MailTo:Ann@Example.com").value();
  EXPECT_EQ(mail.scheme(), "mailto");
  EXPECT_FALSE(mail.is_special());
  EXPECT_EQ(mail.host(), std::nullopt);
  EXPECT_TRUE(mail.has_opaque_path());
  EXPECT_EQ(mail.path(), "Ann@Example.com");
  EXPECT_EQ(mail.origin(), "null");

  const auto blank = Url::parse("about:blank").value();
  EXPECT_EQ(blank.host(), std::nullopt);
  EXPECT_EQ(blank.path(), "blank");

  const auto file = Url::parse("file:///home/x").value();
  EXPECT_EQ(file.host(), "");
  EXPECT_EQ(file.origin(), "null");

  const auto other = Url::parse("foo://Host:99/p").value();
  EXPECT_EQ(other.host(), "Host");
  EXPECT_EQ(other.port(), 99);
  EXPECT_EQ(other.origin(), "null");
  EXPECT_EQ(Url::parse("blob:foo://x").value().origin(), "null");
}

TEST(Url, RefusalsSayWhy) {
  const auto reason = [](std::string_view input) { return Url::parse(input).error().detail.value_or(""); };
  EXPECT_EQ(reason("web.zalo.me"), "relative URL without a base");
  EXPECT_EQ(reason("https://"), "empty host");
  EXPECT_EQ(reason("https://a.b:65536/"), "invalid port number");
  EXPECT_EQ(reason("http://1.2.3.4.5"), "invalid IPv4 address");
  EXPECT_EQ(reason("http://[1::2::3]/"), "invalid IPv6 address");
  EXPECT_EQ(reason("http://a<b/"), "invalid domain character");
  EXPECT_EQ(reason("https://xn--a.com/"), "invalid international domain name");
}

TEST(Url, IllFormedUtf8IsReadAsReplacementCharacters) {
  EXPECT_EQ(Url::parse("https://a.b/\xFF?\xC3#\xE1\xBA").value().href(),
            "https://a.b/%EF%BF%BD?%EF%BF%BD#%EF%BF%BD");
  EXPECT_EQ(Url::parse("https://a.b/\xF0\x9F\x98\x80\xED\xA0\x80").value().path(),
            "/%F0%9F%98%80%EF%BF%BD%EF%BF%BD%EF%BF%BD");
  EXPECT_FALSE(Url::parse("https://\xFF.vn/"));
  EXPECT_FALSE(Url::parse("https://%FF.vn/"));
}

}  // namespace
}  // namespace vardeko_core::recipes
