#pragma once
// An inbox whose messages are only recorded (as the commands' log names,
// "EffectResult::WebviewCreated"), for testing the producers of commands.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/host/actor/inbox.h"

namespace vardeko_lib::fakes {

class InboxRecorder {
 public:
  explicit InboxRecorder(desktop::Runtime& runtime);
  ~InboxRecorder();

  const actor::Inbox& inbox() const { return inbox_; }
  std::vector<vardeko_core::app::Command> commands() const;
  std::vector<std::string> names() const;

 private:
  struct Sink;
  std::shared_ptr<Sink> sink_;
  actor::Inbox inbox_;
};

}  // namespace vardeko_lib::fakes
