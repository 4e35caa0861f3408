#pragma once
// What the menu's shortcuts do in a window that shows one page of its own (a
// detached account's window, a popup): the keys that act on "the account"
// act there on that window's page. A key whose function is empty does
// nothing there; it never reaches the main window's account instead.
#include <functional>

#include "core/app/command.h"

namespace vardeko_lib::webview {

struct PageKeys {
  std::function<void()> reload;
  std::function<void()> find;
  std::function<void(vardeko_core::app::ZoomStep)> zoom;
};

}  // namespace vardeko_lib::webview
