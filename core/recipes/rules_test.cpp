/*
 * Checks the built-in catalogue and the address rules through tables of cases run in loops, each
 * failure printing the input that caused it. Every test reads one shared catalogue, and the popup
 * cases go through a helper that parses the target and looks up the recipe by id.
 */
#include "core/recipes/rules.h"

#include <gtest/gtest.h>

namespace vardeko_core::recipes {
namespace {

using kernel::AppError;
using kernel::ErrorCode;

// Built on the first call and then shared by every test in this binary; it is const and never
// changes.
const Catalog& builtin() {
  static const Catalog c = Catalog::builtin();
  return c;
}

TEST(Catalogue, BuiltinRecipes) {
  const auto& c = builtin();
  ASSERT_EQ(c.recipes.size(), 5u);
  std::vector<std::string> ids;
  for (const auto& r : c.recipes) {
    ids.push_back(r.id);
    // Start addresses are already in their normal form.
    if (!r.url.empty()) {
      // normalize_url must leave each non-empty start address unchanged.
      EXPECT_EQ(normalize_url(r.url).value(), r.url);
    }
    for (const auto& h : r.hosts) {
      // Each host must already be lower-case ASCII with no path, since normalising it adds only
      // the scheme and a trailing slash.
      EXPECT_EQ(normalize_url(h).value(), "https://" + h + "/");
    }
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"zalo", "telegram", "whatsapp", "messenger", "custom"}));
  EXPECT_EQ(c.find("zalo")->hosts.front(), kZaloDomain);
  EXPECT_EQ(c.find("messenger")->name, "Facebook");
  EXPECT_EQ(c.find("messenger")->hosts.front(), kFacebookDomain);
  EXPECT_EQ(c.find("telegram")->url, "https://web.telegram.org/k/");
  EXPECT_TRUE(c.find("custom")->url.empty() && c.find("custom")->hosts.empty());
  // Pins the JSON field order and the empty url and hosts of the custom recipe.
  EXPECT_EQ(kernel::dump(to_json(Recipe(*c.find("custom")))),
            R"({"id":"custom","name":"Web khác","color":"#8E8E93","url":"","hosts":[]})");
}

TEST(AddressRules, NormalizeUrl) {
  struct Case {
    std::string_view typed;
    std::string_view normal;  // empty: invalid_url
  };
  const Case cases[] = {
      {"  Example.COM \u3000", "https://example.com/"},
      {"HTTPS://Chat.Zalo.Me", "https://chat.zalo.me/"},
      {"http://example.com:80/a/../b?q#f", "http://example.com/b?q#f"},
      {"localhost:3000", "https://localhost:3000/"},
      {"http://localhost", "http://localhost/"},
      {"192.168.1.10:8080/x", "https://192.168.1.10:8080/x"},
      {"tiếngviệt.vn", "https://xn--tingvit-5t4cyc.vn/"},
      {"ftp://example.com/", ""},
      {"file:///etc/passwd", ""},
      {"mailto:a@b.com", "https://mailto:a@b.com/"},  // read as user info
      {"intranet", ""},
      {"http://[::1]/", ""},
      {"[::ffff:1.2.3.4]", ""},
      {"example.com/?next=https://x.com", ""},
      {"https://exa mple.com", ""},
      {"", ""},
      {"https://", ""},
  };
  for (const auto& c : cases) {
    auto r = normalize_url(c.typed);
    if (c.normal.empty()) {
      // A wrongly accepted address yields a default AppError here, which differs from the expected
      // one, so the case fails instead of throwing on error().
      EXPECT_EQ(r ? AppError() : r.error(), AppError(ErrorCode::InvalidUrl)) << c.typed;
    } else {
      // value_or keeps a refusal from throwing and shows it as "refused" beside the expected text.
      EXPECT_EQ(r.value_or("refused"), c.normal) << c.typed;
    }
  }
}

TEST(AddressRules, StartUrl) {
  const auto& c = builtin();
  EXPECT_EQ(c.start_url("zalo", std::nullopt).value(), "https://chat.zalo.me/");
  // A blank address counts as none, so the recipe's own address comes back.
  EXPECT_EQ(c.start_url("zalo", " \t").value(), "https://chat.zalo.me/");
  // A given address wins even for a recipe that has its own.
  EXPECT_EQ(c.start_url("zalo", " Zalo.me/x ").value(), "https://zalo.me/x");
  EXPECT_EQ(c.start_url("custom", "Example.com").value(), "https://example.com/");
  EXPECT_EQ(c.start_url("custom", std::nullopt).error(), AppError(ErrorCode::InvalidUrl));
  EXPECT_EQ(c.start_url("custom", "   ").error(), AppError(ErrorCode::InvalidUrl));
  EXPECT_EQ(c.start_url("custom", "ftp://x.com").error(), AppError(ErrorCode::InvalidUrl));
  // The unknown id comes back as the error detail.
  EXPECT_EQ(c.start_url("skype", "https://web.skype.com").error(),
            AppError(ErrorCode::UnknownRecipe, "skype"));
  // The recipe's own address is taken as it is.
  Catalog odd{{recipe("x", "X", "#000000", "HTTPS://X.COM", {})}};
  EXPECT_EQ(odd.start_url("x", std::nullopt).value(), "HTTPS://X.COM");
}

TEST(AddressRules, HostMatches) {
  EXPECT_TRUE(host_matches("telegram.org", "telegram.org"));
  EXPECT_TRUE(host_matches("web.telegram.org", "telegram.org"));
  EXPECT_TRUE(host_matches("a.b.telegram.org", "telegram.org"));
  EXPECT_FALSE(host_matches("faketelegram.org", "telegram.org"));
  EXPECT_FALSE(host_matches("telegram.org.evil.com", "telegram.org"));
  EXPECT_FALSE(host_matches("Web.Telegram.org", "web.telegram.org"));
  EXPECT_FALSE(host_matches("telegram.org", "web.telegram.org"));
  EXPECT_FALSE(host_matches("a.", ""));
}

// true: system browser; false: in-app popup.
bool outside(std::string_view recipe_id, std::string_view start, std::string_view target) {
  // value() throws if the target does not parse, so every target here must be a valid URL, and
  // recipe_id must name a built-in recipe.
  return popup_target(*builtin().find(recipe_id), start, Url::parse(target).value());
}

TEST(AddressRules, PopupTargetPerRecipe) {
  struct Case {
    std::string_view recipe;
    std::string_view target;
    bool outside;
  };
  // Expectations follow the built-in recipes' host lists; targets with no host, such as mailto,
  // tel and about, and non-web schemes such as ftp always go out.
  const Case cases[] = {
      {"zalo", "https://chat.zalo.me/x", false},
      {"zalo", "https://s120-ava-talk.zadn.vn/a.jpg", false},
      {"zalo", "https://oauth.zaloapp.com/", false},
      {"zalo", "https://zalo.me.evil.com/", true},
      {"zalo", "https://web.telegram.org/", true},
      {"telegram", "https://t.me/durov", false},
      {"telegram", "https://core.telegram.org/", false},
      {"telegram", "https://example.com/", true},
      {"whatsapp", "https://mmg.whatsapp.net/d/f", false},
      {"whatsapp", "https://faq.whatsapp.com/", false},
      {"whatsapp", "https://example.com/", true},
      {"whatsapp", "https://l.facebook.com/l.php?u=x", false},
      {"whatsapp", "https://accounts.google.com/o/oauth2", false},
      {"whatsapp", "mailto:someone@example.com", true},
      {"whatsapp", "tel:+84123456789", true},
      {"whatsapp", "about:blank", true},
      {"whatsapp", "ftp://whatsapp.com/", true},
      {"whatsapp", "https://user:pw@whatsapp.com.evil.net/", true},
      {"messenger", "https://www.messenger.com/t/1", false},
      {"messenger", "https://scontent.xx.fbcdn.net/v/a.jpg", false},
      {"messenger", "https://www.instagram.com/", true},
  };
  for (const auto& c : cases) {
    // Each recipe's own start address is used, so same-site matches come from it.
    const std::string& start = builtin().find(c.recipe)->url;
    EXPECT_EQ(outside(c.recipe, start, c.target), c.outside) << c.recipe << " " << c.target;
  }
}

TEST(AddressRules, SignInAndZaloStayInTheAppForEveryRecipe) {
  const std::string_view inside[] = {
      "https://accounts.google.com/signin", "https://accounts.youtube.com/",
      "https://appleid.apple.com/auth",     "https://login.microsoftonline.com/common",
      "https://login.live.com/",            "https://m.facebook.com/login",
      "https://zalo.me/g/abc",              "http://id.zalo.me/",
  };
  for (const auto& r : builtin().recipes) {
    for (auto target : inside) {
      EXPECT_FALSE(outside(r.id, "https://intranet.example.org/", target)) << r.id << " " << target;
    }
    // google.com and mail.google.com are neither accounts.google.com nor its subdomains, so they
    // leave the app.
    EXPECT_TRUE(outside(r.id, r.url, "https://google.com/")) << r.id;
    EXPECT_TRUE(outside(r.id, r.url, "https://mail.google.com/")) << r.id;
  }
}

TEST(AddressRules, PopupTargetForACustomAccount) {
  const std::string_view start = "https://chat.example.org/app";
  EXPECT_FALSE(outside("custom", start, "https://chat.example.org/other"));
  EXPECT_FALSE(outside("custom", start, "http://cdn.chat.example.org:8080/x"));
  // The parent domain and its other subdomains are not subdomains of the start host.
  EXPECT_TRUE(outside("custom", start, "https://example.org/"));
  EXPECT_TRUE(outside("custom", start, "https://www.example.org/"));
  // A start address that does not parse gives no same-site match.
  EXPECT_TRUE(outside("custom", "not a url", "https://chat.example.org/"));
  // Zalo links stay in the app even without a usable start address.
  EXPECT_FALSE(outside("custom", "not a url", "https://chat.zalo.me/"));
}

}  // namespace
}  // namespace vardeko_core::recipes
