#pragma once
// Device-owner authentication: a small window asks for the password of the
// user running the application, and PAM checks it.
#include <functional>
#include <string>

namespace vardeko_platform {

// The widget name of the password window: the application's own, never a
// page's, so the lock leaves it where it is.
inline constexpr const char* kAuthPromptName = "vardeko-authenticate";

using AuthCallback = std::function<void(bool success)>;
// Runs off the main thread; true when the password is right.
using PasswordCheck = std::function<bool(const std::string& password)>;

// Shows the password window with the reason (for example "mở khóa Vardeko")
// and checks what the user types with PAM for the current user, off the main
// thread, so the window never blocks. Three wrong passwords in a row, the
// cancel button, Escape or closing the window end it with false. The callback
// is called exactly once, on the main thread. Callable from any thread; with
// no display the answer is false at once.
void authenticate(std::string reason, AuthCallback done);

// The same with the password check given.
void authenticate_with(std::string reason, PasswordCheck check, AuthCallback done);

}  // namespace vardeko_platform
