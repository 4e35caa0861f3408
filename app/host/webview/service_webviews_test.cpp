/*
 * Tests ServiceWebviews against a FakeShell that logs each call as a name and label, can make any
 * named step fail, and tracks which views exist and whether each sits in the main window. The
 * fixture wires that shell and a private AccountLabels into the service, so recorded labels are
 * read back from the fixture's own map. The cases cover the order of shell calls during creation,
 * capability grants for custom accounts, and when proxy passwords are read. They also cover which
 * failures discard a built view, that operations reach only a live view, and how rectangles become
 * whole-pixel placements.
 */
#include "app/host/webview/service_webviews.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "app/host/fakes/log_capture.h"
#include "app/host/webview/page_scripts.h"
#include "core/recipes/recipe.h"

namespace vardeko_lib::webview {
namespace {

using vardeko_core::accounts::MediaPolicy;
using vardeko_core::accounts::Proxy;
using vardeko_core::accounts::ProxyKind;
using vardeko_core::kernel::ErrorCode;
using vardeko_core::recipes::Catalog;

// Records every call by name and label; any step can be made to fail.
class FakeShell : public ViewShell {
 public:
  // Every call in order, as a name and label; password reads log the account instead of a label.
  std::vector<std::string> calls;
  std::map<std::string, std::string> fail;  // call name → error text
  std::vector<permissions::Capability> capabilities;
  // Identifiers granted so far; a repeated identifier makes add_capability fail with "already
  // added".
  std::set<std::string> granted;
  // The request of the last successful build.
  std::optional<ViewRequest> built;
  std::map<std::string, bool> views;  // label → in the main window
  std::map<std::string, Placement> placed;
  std::map<std::string, double> zoom;
  std::vector<std::pair<std::string, std::string>> evaluated;
  // Returned by every proxy_password call; by default a stored "pw".
  std::expected<std::optional<std::string>, std::string> password = std::optional<std::string>("pw");

  // The call is logged before the failure check, so a failed call still appears in calls.
  Outcome step(const std::string& name, const std::string& label) {
    calls.push_back(name + " " + label);
    if (auto it = fail.find(name); it != fail.end()) return std::unexpected(it->second);
    return {};
  }

  Outcome add_capability(permissions::Capability capability) override {
    capabilities.push_back(capability);
    // The capability is recorded even when the grant fails, so capabilities counts attempts, not
    // grants.
    if (!granted.insert(capability.identifier).second) return std::unexpected("already added");
    return {};
  }
  std::expected<std::optional<std::string>, std::string> proxy_password(const AccountId& account) override {
    calls.push_back("password " + account.str());
    return password;
  }
  Outcome build(const ViewRequest& request) override {
    // Only a successful build adds a view, outside the main window until it is placed.
    auto done = step("build", request.label);
    if (done) {
      built = request;
      views[request.label] = false;
    }
    return done;
  }
  Outcome place_detached(const std::string& label, const std::string& window,
                         const std::string& title) override {
    // Label, window and title are folded into one logged string, so a single comparison checks all
    // three.
    return step("detach", label + " " + window + " " + title);
  }
  Outcome place_in_main(const std::string& label, const Placement& placement) override {
    auto done = step("place", label);
    // A successful placement marks the view as being in the main window, which is what
    // labels_in_main reports.
    if (done) views[label] = true, placed[label] = placement;
    return done;
  }
  // It does not go through step, so discard can never be made to fail.
  void discard(const std::string& label) override {
    calls.push_back("discard " + label);
    views.erase(label);
  }
  bool exists(const std::string& label) override { return views.contains(label); }
  Outcome show_and_focus(const std::string& label) override { return step("show", label); }
  Outcome hide(const std::string& label) override { return step("hide", label); }
  Outcome reload(const std::string& label) override { return step("reload", label); }
  Outcome set_zoom(const std::string& label, double factor) override {
    zoom[label] = factor;
    return step("zoom", label);
  }
  Outcome focus_window(const std::string& label) override { return step("focus", label); }
  Outcome evaluate(const std::string& label, const std::string& script) override {
    evaluated.emplace_back(label, script);
    return step("evaluate", label);
  }
  Outcome user_gesture(const std::string& label) override { return step("gesture", label); }
  // The view is erased even when the close step is set to fail.
  Outcome close(const std::string& label) override {
    auto done = step("close", label);
    views.erase(label);
    return done;
  }
  // std::map iterates in sorted label order, which fixes the order of moves in the bounds test.
  std::vector<std::string> labels_in_main() override {
    std::vector<std::string> out;
    for (auto& [label, in_main] : views) {
      if (in_main) out.push_back(label);
    }
    return out;
  }
  Outcome move(const std::string& label, const Placement& placement) override {
    placed[label] = placement;
    return step("move", label);
  }
  // Lock calls carry no label.
  void set_locked(bool locked) override { calls.push_back(locked ? "lock" : "unlock"); }
};

class ServiceWebviewsTest : public ::testing::Test {
 protected:
  // A custom spec gets a URL with a port and a path, so the grant checks can show that both are
  // dropped from the remote pattern.
  WebviewSpec spec(std::string id, std::string recipe = "telegram") {
    WebviewSpec s;
    s.account = AccountId(std::move(id));
    s.recipe = *catalog_.find(recipe);
    s.url = recipe == "custom" ? "https://chat.example.org:8443/app" : s.recipe.url;
    s.rect = {10, 20, 800, 600};
    s.visible = true;
    return s;
  }
  // Creates and gives back the label it recorded.
  std::string create(const WebviewSpec& s) {
    // The PostCommand passed here drops every command.
    auto created = hosts_.create(s, [](vardeko_core::app::Command) {});
    EXPECT_TRUE(created) << created.error().text();
    // Gives an empty label when none was recorded, so later comparisons fail instead of throwing.
    return labels_.get(s.account).value_or("");
  }

  Catalog catalog_ = Catalog::builtin();
  FakeShell shell_;
  AccountLabels labels_;
  // Declared after shell_ and labels_, so both are constructed before the service takes their
  // addresses.
  ServiceWebviews hosts_{shell_, labels_};
};

// Whitespace-only custom_js adds nothing: the expected main frame script is the CSS script alone,
// built from the untrimmed CSS.
TEST_F(ServiceWebviewsTest, BuildsPlacesZoomsAndHidesInThatOrder) {
  auto s = spec("a");
  s.custom_css = "  body{}  ";
  s.custom_js = " \n";
  s.zoom = 150;
  s.visible = false;
  s.media = MediaPolicy::Deny;
  const std::string label = create(s);
  // The label is the account id after "acct-" and then a generation after the underscore.
  ASSERT_TRUE(label.starts_with("acct-a_"));
  EXPECT_EQ(shell_.calls, (std::vector<std::string>{"build " + label, "place " + label,
                                                    "zoom " + label, "hide " + label}));
  EXPECT_EQ(shell_.zoom[label], 1.5);
  // A rectangle of whole numbers passes through placement unchanged.
  EXPECT_EQ(shell_.placed[label], (Placement{10, 20, 800, 600}));
  const ViewRequest& request = *shell_.built;
  EXPECT_EQ(request.url, s.url);
  EXPECT_EQ(request.start_url, s.url);
  EXPECT_EQ(request.main_frame_script, custom_css_script("  body{}  "));
  EXPECT_EQ(request.media, MediaPolicy::Deny);
  EXPECT_EQ(request.proxy, std::nullopt);
  EXPECT_TRUE(shell_.capabilities.empty());

  // A visible view at 100 % is neither zoomed nor hidden; each creation has a new label.
  shell_.calls.clear();
  // A second creation for the same account gets a new generation, and the map now returns the new
  // label.
  const std::string again = create(spec("a"));
  EXPECT_NE(again, label);
  EXPECT_EQ(shell_.calls, (std::vector<std::string>{"build " + again, "place " + again}));
}

TEST_F(ServiceWebviewsTest, DetachedViewsGetAWindowTitledByTheService) {
  auto s = spec("d");
  s.detached = true;
  const std::string label = create(s);
  // calls[0] is the build, so the detach is the second call; its window is "win-" plus the label.
  EXPECT_EQ(shell_.calls[1], "detach " + label + " win-" + label + " Telegram");
}

TEST_F(ServiceWebviewsTest, CustomAccountsAreGrantedPageMessagesForTheirOwnSite) {
  fakes::LogCapture log;
  // The second creation's grant is refused as a repeat and is logged once at debug level.
  create(spec("c", "custom"));
  create(spec("c", "custom"));
  ASSERT_EQ(shell_.capabilities.size(), 2u);
  const auto& grant = shell_.capabilities[0];
  EXPECT_EQ(grant.identifier, "page-c");
  // The pattern matches every generation of this account's labels.
  EXPECT_EQ(grant.webviews, (std::vector<std::string>{"acct-c_*"}));
  // Port and path of the custom URL are dropped, leaving the scheme, the host and a wildcard.
  EXPECT_EQ(grant.remote, (std::vector<std::string>{"https://chat.example.org/*"}));
  EXPECT_EQ(grant.permissions, (std::vector<std::string>{"allow-page-message"}));
  // The front end's own origin too, as for the built-in services.
  EXPECT_TRUE(grant.local);
  EXPECT_EQ(log.count("page capability already present account=c error=already added"), 1u);

  // A data URL has no host, so no grant is attempted.
  auto no_host = spec("h", "custom");
  no_host.url = "data:text/html,hi";
  create(no_host);
  // A "*" in a hand-edited id would widen the grant to other accounts' views.
  create(spec("x*", "custom"));
  // Still two: neither the hostless URL nor the '*' id produced a capability.
  EXPECT_EQ(shell_.capabilities.size(), 2u);
}

TEST_F(ServiceWebviewsTest, ProxyPasswordsAreReadOnlyWhenStored) {
  auto s = spec("p");
  // The fields are kind, host, port, username and whether a password is stored.
  s.proxy = Proxy{ProxyKind::Socks5, "127.0.0.1", 1080, "lan", true};
  create(s);
  // The password is read before the build, and so before anything exists to discard.
  EXPECT_EQ(shell_.calls.front(), "password p");
  auto proxy = shell_.built->proxy;
  ASSERT_TRUE(proxy);
  EXPECT_EQ(proxy->kind, vardeko_platform::ProxyKind::Socks5);
  EXPECT_EQ(proxy->host, "127.0.0.1");
  EXPECT_EQ(proxy->port, 1080);
  EXPECT_EQ(proxy->username, "lan");
  EXPECT_EQ(proxy->password, "pw");

  shell_.calls.clear();
  // Without a stored password nothing is read, so the build is the first call; Http maps to
  // HttpConnect.
  s.proxy = Proxy{ProxyKind::Http, "proxy.lan", 3128, std::nullopt, false};
  create(s);
  // rfind with position 0 only matches at the start, so this checks a prefix.
  EXPECT_EQ(shell_.calls.front().rfind("build ", 0), 0u);
  EXPECT_EQ(shell_.built->proxy->kind, vardeko_platform::ProxyKind::HttpConnect);
  EXPECT_EQ(shell_.built->proxy->password, std::nullopt);
}

TEST_F(ServiceWebviewsTest, FailuresBeforeTheViewExistsBuildNothing) {
  auto bad = spec("u");
  // The space in the host makes the URL fail to parse.
  bad.url = "https://exa mple.org/";
  auto created = hosts_.create(bad, {});
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().code, ErrorCode::WebviewFailed);
  EXPECT_TRUE(created.error().detail && !created.error().detail->empty());
  EXPECT_EQ(labels_.get(bad.account), std::nullopt);
  // A parse failure reaches the shell not at all.
  EXPECT_TRUE(shell_.calls.empty());

  auto s = spec("k");
  s.proxy = Proxy{ProxyKind::Http, "proxy.lan", 3128, "lan", true};
  // A keychain error becomes the error's detail unchanged.
  shell_.password = std::unexpected("keyring locked");
  created = hosts_.create(s, {});
  EXPECT_EQ(created.error(), AppError(ErrorCode::WebviewFailed, "keyring locked"));
  EXPECT_EQ(shell_.calls, (std::vector<std::string>{"password k"}));
  // The label stays recorded, but names no web view: nothing to show.
  ASSERT_TRUE(labels_.get(s.account));
  hosts_.show(s.account);
  // show finds the recorded label, but the shell has no such view, so no call is made.
  EXPECT_EQ(shell_.calls.size(), 1u);

  // A failed build leaves nothing to discard.
  shell_.fail["build"] = "proxy host contains NUL";
  created = hosts_.create(spec("k"), {});
  EXPECT_EQ(created.error().detail, "proxy host contains NUL");
  EXPECT_EQ(std::count_if(shell_.calls.begin(), shell_.calls.end(),
                          [](auto& c) { return c.starts_with("discard"); }),
            0);
}

TEST_F(ServiceWebviewsTest, AFailureAfterTheViewExistsTakesItDown) {
  // Each step fails in turn. visible is false so that the hide step is reached, and detached is
  // set only for the detach step.
  for (const char* step : {"place", "detach", "hide"}) {
    // Assignment replaces the contents of the same object, so hosts_ still points at it and sees
    // fresh state.
    shell_ = FakeShell();
    shell_.fail[step] = std::string(step) + " refused";
    auto s = spec("f");
    s.detached = std::string(step) == "detach";
    s.visible = false;
    auto created = hosts_.create(s, {});
    ASSERT_FALSE(created) << step;
    EXPECT_EQ(created.error().detail, std::string(step) + " refused");
    const std::string label = *labels_.get(s.account);
    // The discard comes last, after the failed step.
    EXPECT_EQ(shell_.calls.back(), "discard " + label) << step;
    EXPECT_TRUE(shell_.views.empty()) << step;
  }
  // A zoom that cannot be set is no failure.
  shell_ = FakeShell();
  // A refused zoom still gives a successful creation.
  shell_.fail["zoom"] = "no";
  auto s = spec("z");
  s.zoom = 90;
  EXPECT_TRUE(hosts_.create(s, {}));
}

TEST_F(ServiceWebviewsTest, OperationsFindTheCurrentViewOrDoNothing) {
  fakes::LogCapture log;
  const std::string label = create(spec("o"));
  shell_.calls.clear();
  hosts_.show(AccountId("o"));
  hosts_.hide(AccountId("o"));
  hosts_.reload(AccountId("o"));
  hosts_.focus_window(AccountId("o"));
  hosts_.set_zoom(AccountId("o"), 125);
  hosts_.find(AccountId("o"), "say \"hi\"", true);
  hosts_.find(AccountId("o"), "", false);
  hosts_.notification_clicked(AccountId("o"), "n3");
  // Three evaluations: the two finds and the notification click.
  for (auto op : {"show", "hide", "reload", "focus", "zoom", "evaluate", "evaluate", "evaluate"}) {
    EXPECT_NE(std::find(shell_.calls.begin(), shell_.calls.end(), std::string(op) + " " + label),
              shell_.calls.end())
        << op;
  }
  EXPECT_EQ(shell_.zoom[label], 1.25);
  EXPECT_EQ(shell_.evaluated[0].second, find_script("say \"hi\"", true));
  EXPECT_EQ(shell_.evaluated[1].second, find_script("", false));
  EXPECT_EQ(shell_.evaluated[2].second, notification_click_script("n3"));
  // The click is the user's gesture before the page's handler runs.
  EXPECT_EQ(std::vector<std::string>(shell_.calls.end() - 2, shell_.calls.end()),
            (std::vector<std::string>{"gesture " + label, "evaluate " + label}));

  // Errors of the desktop are dropped; unknown accounts do nothing.
  shell_.fail["show"] = "gone";
  // This failed show is dropped without a log line, which the empty log below confirms.
  hosts_.show(AccountId("o"));
  shell_.calls.clear();
  hosts_.show(AccountId("nobody"));
  hosts_.destroy(AccountId("nobody"));
  EXPECT_TRUE(shell_.calls.empty());

  // The second destroy finds no label, so close is called once.
  hosts_.destroy(AccountId("o"));
  hosts_.destroy(AccountId("o"));
  EXPECT_EQ(shell_.calls, (std::vector<std::string>{"close " + label}));
  EXPECT_EQ(labels_.get(AccountId("o")), std::nullopt);
  EXPECT_TRUE(log.lines().empty());

  create(spec("w"));
  shell_.fail["close"] = "busy";
  hosts_.destroy(AccountId("w"));
  // Only a failed close writes a log line.
  EXPECT_EQ(log.count("closing webview failed account=w error=busy"), 1u);
}

TEST_F(ServiceWebviewsTest, BoundsMoveOnlyAccountViewsOfTheMainWindow) {
  const std::string a = create(spec("a"));
  const std::string b = create(spec("b"));
  auto detached = spec("d");
  detached.detached = true;
  const std::string d = create(detached);
  // A label in the main window that does not parse as an account's label.
  shell_.views["popup-a-1"] = true;  // not an account's
  shell_.calls.clear();
  // The expected result is {1.4, 2.6, 0, NaN} → {1, 3, 1, 1}. The detached view and the popup are
  // not moved.
  hosts_.set_bounds({1.4, 2.6, 0, std::nan("")});
  // a before b follows the sorted label order of the shell's map.
  EXPECT_EQ(shell_.calls, (std::vector<std::string>{"move " + a, "move " + b}));
  EXPECT_EQ(shell_.placed[a], (Placement{1, 3, 1, 1}));
}

TEST(Placement, KeepsSizesPositiveAndEveryValueAnInt) {
  constexpr double kHuge = 1e300;
  const double nan = std::nan("");
  EXPECT_EQ(placement({0, 0, 0, 0}), (Placement{0, 0, 1, 1}));
  // A negative height of -5 clamps to 1, and NaN gives 0 for positions and 1 for sizes.
  EXPECT_EQ(placement({nan, nan, nan, -5}), (Placement{0, 0, 1, 1}));
  // The extremes clamp to int's range, and 10.5 rounds half away from zero to 11.
  EXPECT_EQ(placement({-kHuge, kHuge, kHuge, 10.5}),
            (Placement{std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                       std::numeric_limits<int>::max(), 11}));
}

}  // namespace
}  // namespace vardeko_lib::webview
