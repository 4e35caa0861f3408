/*
 * Builds the description of an account's web view from the account's settings and its recipe. It
 * then records the start of the view's creation by queuing a CreateWebview effect and marking the
 * session Creating.
 */
#include <memory>

#include "core/sessions/sessions.h"
#include "core/sessions/webview.h"

namespace vardeko_core::sessions {

std::expected<app::WebviewSpec, AppError> spec(const accounts::Account& account,
                                               const State& state,
                                               const recipes::Catalog& catalog, bool visible,
                                               bool detached) {
  const recipes::Recipe* recipe = catalog.find(account.recipe);
  // An account whose recipe is not in the catalog gets no spec, and the error carries the recipe
  // name.
  if (!recipe) return std::unexpected(AppError(kernel::ErrorCode::UnknownRecipe, account.recipe));
  app::WebviewSpec s;
  s.account = account.id;
  s.recipe = *recipe;
  s.url = account.url;
  s.custom_css = account.custom_css;
  s.custom_js = account.custom_js;
  s.proxy = account.proxy;
  s.profile = account.profile;
  // The new view takes the viewport held in the state at the time of the call, not the account's
  // own size.
  s.rect = state.viewport;
  s.zoom = account.zoom;
  s.visible = visible;
  s.detached = detached;
  s.media = account.media;
  return s;
}

void create_webview(State& state, const AccountId& id, app::WebviewSpec spec, Step& step) {
  state.beats.erase(id);
  step.effects.push_back(
      app::effect::CreateWebview{std::make_shared<const app::WebviewSpec>(std::move(spec))});
  // This overwrites any earlier phase, Sleeping included, so from here on the session counts as
  // awake.
  state.phases[id] = Phase::Creating;
}

}  // namespace vardeko_core::sessions
