#pragma once
// Which modules react to an event of another module, and in which order.
#include <utility>
#include <vector>

#include "core/accounts/types.h"
#include "core/app/ctx.h"
#include "core/app/event.h"
#include "core/app/step.h"
#include "core/network/types.h"
#include "core/notifications/types.h"
#include "core/sessions/types.h"
#include "core/unread/types.h"

namespace vardeko_core::app::reactions {

struct ReactCtx {
  const accounts::State& accounts;
  sessions::State& sessions;
  unread::State& unread;
  notifications::State& notifications;
  network::Probes& probes;
  bool locked = false;  // the lock as it stands when the event is taken from the queue
};

using Reaction = std::pair<Module, Step<Event>>;

std::vector<Reaction> react(ReactCtx& rc, const Event& event, const Ctx& ctx);

}  // namespace vardeko_core::app::reactions
