#include "platform/context_thread.h"

#include <pthread.h>

#include <string>
#include <thread>

namespace vardeko_platform {

ContextThread::ContextThread(const char* name) : context_(g_main_context_new()) {
  std::thread([context = context_, name = std::string(name)] {
    pthread_setname_np(pthread_self(), name.c_str());
    g_main_context_push_thread_default(context);
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    g_main_loop_run(loop);  // never quits: see the header
  }).detach();
}

void ContextThread::post(std::function<void()> job) {
  g_main_context_invoke_full(
      context_, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(job)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace vardeko_platform
