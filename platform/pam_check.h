#pragma once
// Checks a password of the user running the application with PAM.
#include <security/pam_appl.h>

#include <string>

namespace vardeko_platform::pam {

// The PAM service whose "auth" stack checks the password. "login" exists on
// every distribution and checks the user's own password (pam_unix asks its
// setgid helper for users other than root); its failure delay slows guessing.
inline constexpr const char* kService = "login";

// The conversation: every hidden-input prompt is answered with the password
// that `appdata` points to (a std::string); information and error messages get
// empty answers; a visible-input prompt, which would ask for something other
// than the password, ends the conversation with PAM_CONV_ERR.
int converse(int count, const pam_message** messages, pam_response** responses, void* appdata);

// The name of the user running the process, or empty when it has none.
std::string current_user();

// Whether PAM accepts the password for the user. Blocks (PAM may sleep after
// a failure): run it off the main thread.
bool check_password(const char* service, const std::string& user, const std::string& password);

}  // namespace vardeko_platform::pam
