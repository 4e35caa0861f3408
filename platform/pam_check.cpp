/*
 * Checks a user's password through PAM. check_password starts a transaction on the given service,
 * with converse as its callback and the password as its application data. PAM calls converse with
 * its prompts while pam_authenticate runs. converse builds its answers in memory that PAM frees,
 * and on any refusal it wipes and frees the password copies it has made so far. current_user
 * supplies the name of the account the process runs as.
 */
#include "platform/pam_check.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace vardeko_platform::pam {

int converse(int count, const pam_message** messages, pam_response** responses, void* appdata) {
  if (count <= 0 || count > PAM_MAX_NUM_MSG || messages == nullptr || responses == nullptr) {
    return PAM_CONV_ERR;
  }
  *responses = nullptr;
  const auto* password = static_cast<const std::string*>(appdata);
  // PAM frees the answers with free(), so they are made with calloc/strdup.
  auto* answers = static_cast<pam_response*>(std::calloc(static_cast<std::size_t>(count),
                                                         sizeof(pam_response)));
  if (answers == nullptr) return PAM_BUF_ERR;
  // Runs on every refusal: each password copy is zeroed before it is freed, and *responses stays
  // null.
  auto fail = [&](int status) {
    for (int i = 0; i < count; ++i) {
      if (answers[i].resp != nullptr) {
        explicit_bzero(answers[i].resp, std::strlen(answers[i].resp));
        std::free(answers[i].resp);
      }
    }
    std::free(answers);
    return status;
  };
  for (int i = 0; i < count; ++i) {
    const pam_message* message = messages[i];
    if (message == nullptr) return fail(PAM_CONV_ERR);
    switch (message->msg_style) {
      case PAM_PROMPT_ECHO_OFF:
        if (password == nullptr) return fail(PAM_CONV_ERR);
        answers[i].resp = strdup(password->c_str());
        if (answers[i].resp == nullptr) return fail(PAM_BUF_ERR);
        break;
      case PAM_ERROR_MSG:
      case PAM_TEXT_INFO:
        break;
      default:
        return fail(PAM_CONV_ERR);
    }
  }
  *responses = answers;
  return PAM_SUCCESS;
}

std::string current_user() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // When sysconf gives no size, a buffer of 16384 bytes is used instead.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return {};
  }
  return found->pw_name;
}

bool check_password(const char* service, const std::string& user, const std::string& password) {
  // A password with a NUL would be cut short by PAM's C strings.
  if (user.empty() || password.find('\0') != std::string::npos) return false;
  const pam_conv conversation{converse, const_cast<std::string*>(&password)};
  pam_handle_t* handle = nullptr;
  if (pam_start(service, user.c_str(), &conversation, &handle) != PAM_SUCCESS) return false;
  int status = pam_authenticate(handle, 0);
  // pam_end receives the final status so the modules can end the transaction according to it.
  pam_end(handle, status);
  return status == PAM_SUCCESS;
}

}  // namespace vardeko_platform::pam
