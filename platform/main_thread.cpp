#include "platform/main_thread.h"

#include <unistd.h>

namespace vardeko_platform {

// On Linux the main thread's id is the process id.
bool on_main_thread() { return gettid() == getpid(); }

}  // namespace vardeko_platform
