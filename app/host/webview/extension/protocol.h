#pragma once
// What the host and its web process extension say to each other. The
// extension is loaded into the web processes of the accounts' web contexts;
// this header is all it shares with the host.
//
// At the launch of each web process the host hands it, as initialization data
// of type kSetupType: the IPC bootstrap (a function of the frame's send
// function), the page script, and the pages of the process's context that are
// accounts' service pages, each with its main-frame script (empty for none).
// A page of the process that is not listed there (a popup) gets nothing.
//
// A call of a frame goes to its page's web view as the user message
// kInvokeMessage with (the call's JSON text, the serialized security origin of
// the calling document, "null" when opaque); the host replies with a message
// whose parameter is the answer's JSON text. A call's text is at most
// kMaxCallBytes bytes: the extension refuses a longer one, and the host reads
// none.
//
// A context menu of an account's page carries, as its user data of type
// kMenuDataType, the address of the document it was opened in.

#include <cstddef>

namespace vardeko_lib::webview::extension {

inline constexpr const char* kSetupType = "(ssa{ts})";
inline constexpr const char* kInvokeMessage = "vardeko.invoke";
inline constexpr const char* kInvokeType = "(ss)";
inline constexpr const char* kAnswerMessage = "vardeko.answer";
inline constexpr const char* kMenuDataType = "s";
// Far above any message of the page script (whose notification texts are cut
// to what a notification shows), far below what would cost the host to read.
inline constexpr std::size_t kMaxCallBytes = 64 * 1024;
// The file the build puts into the extensions folder beside the executable.
inline constexpr const char* kFileName = "libvardeko-pages.so";
inline constexpr const char* kFolderName = "web-extensions";

}  // namespace vardeko_lib::webview::extension
