#pragma once
// The application handle: the desktop as the host's logic sees it. Every
// member outlives the actor.
#include "app/host/desktop/clock.h"
#include "app/host/desktop/main_thread.h"
#include "app/host/desktop/runtime.h"
#include "app/host/desktop/services.h"
#include "app/host/desktop/shell.h"
#include "app/host/desktop/system_services.h"
#include "app/host/desktop/webviews.h"

namespace vardeko_lib::desktop {

struct App {
  MainThread* main = nullptr;
  Runtime* runtime = nullptr;
  Windows* windows = nullptr;
  Tray* tray = nullptr;
  WebviewHost* webviews = nullptr;
  DataStores* stores = nullptr;
  Opener* opener = nullptr;
  SystemServices* system = nullptr;
  SystemInfo* info = nullptr;

  const Clock& clock() const { return runtime->clock(); }
};

}  // namespace vardeko_lib::desktop
