/*
 * Serves an inbox with a Sink that appends the command of each Command or Request message under
 * its own mutex. Requests are answered at once with an empty reply, so senders never wait. The
 * destructor closes the inbox, and commands() and names() read copies of what was kept.
 */
#include "app/host/fakes/inbox_recorder.h"

#include "core/kernel/overloaded.h"

namespace vardeko_lib::fakes {

struct InboxRecorder::Sink final : actor::Server {
  void serve(actor::Msg msg) override {
    std::lock_guard lock(mutex);
    std::visit(vardeko_core::kernel::overloaded{
                   [&](actor::msg::Command& m) { commands.push_back(std::move(m.command)); },
                   [&](actor::msg::Request& m) {
                     commands.push_back(std::move(m.command));
                     // An empty reply lets a request's sender continue as if the command had no
                     // answer.
                     m.reply.send(std::nullopt);
                   },
                   [&](actor::msg::Shutdown& m) { m.ack->set_value(); },
               },
               msg);
  }
  mutable std::mutex mutex;
  std::vector<vardeko_core::app::Command> commands;
};

InboxRecorder::InboxRecorder(desktop::Runtime& runtime)
    : sink_(std::make_shared<Sink>()), inbox_(actor::Inbox::create(runtime)) {
  // The sink is shared so it stays alive as long as the inbox holds it.
  inbox_.serve_with(sink_);
}

InboxRecorder::~InboxRecorder() { inbox_.close(); }

std::vector<vardeko_core::app::Command> InboxRecorder::commands() const {
  std::lock_guard lock(sink_->mutex);
  return sink_->commands;
}

std::vector<std::string> InboxRecorder::names() const {
  std::vector<std::string> out;
  // Each name comes from command_name, in the order the commands arrived.
  for (const auto& command : commands()) out.push_back(vardeko_core::app::command_name(command));
  return out;
}

}  // namespace vardeko_lib::fakes
