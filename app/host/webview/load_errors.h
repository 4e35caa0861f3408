#pragma once
// What a main-frame load that the engine reports as failed means for the
// account's page. The engine reports more than failures this way: a load
// another load replaced, a stop, a response saved as a download, an address
// it cannot show at all.
#include <glib.h>

namespace vardeko_lib::webview {

enum class LoadError {
  Failed,    // the page did not come: no server, no name, no network, a bad certificate…
  Replaced,  // cancelled, by a load that takes its place or by a stop
  NotShown,  // turned into a download or refused by a decision: the page stays as it was
};

// A missing error counts as a failure.
LoadError classify_load_error(const GError* error);

}  // namespace vardeko_lib::webview
