#include "app/host/run.h"

#include <pthread.h>

#include <cstdio>
#include <optional>

namespace vardeko_lib::run {

namespace {

struct ContextJob {
  const std::function<std::expected<AppContext, std::string>()>* build;
  std::optional<std::expected<AppContext, std::string>> result;
};

void* context_thread(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  job->result = (*job->build)();
  return nullptr;
}

}  // namespace

std::expected<std::expected<AppContext, std::string>, std::string> on_context_thread(
    const std::function<std::expected<AppContext, std::string>()>& build) {
  ContextJob job{&build, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, context_thread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::unexpected("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  return std::move(*job.result);
}

int run() {
  auto context = on_context_thread(inner);
  if (!context) {
    std::fprintf(stderr, "%s\n", context.error().c_str());
    return 101;
  }
  if (!*context) {
    std::fprintf(stderr, "the application context failed while it was being created: %s\n",
                 context->error().c_str());
    return 101;
  }
  // The desktop shell takes over from here once it is built in.
  std::fprintf(stderr, "%s %s: this build has no desktop shell\n",
               (*context)->package.name.c_str(), config::kVersion.data());
  return 1;
}

}  // namespace vardeko_lib::run
