/*
 * Tests converse directly with hand-built messages, so no PAM stack is needed, then checks
 * check_password against the real "login" service for the current user. Conversation keeps the
 * messages and frees whatever answers converse hands back, as PAM would.
 */
#include "platform/pam_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace vardeko_platform::pam {
namespace {

struct Conversation {
  std::vector<pam_message> messages;
  pam_response* responses = nullptr;

  // converse takes an array of pointers, so one is built to each stored message; the password
  // travels as the void* application data, as check_password passes it.
  int run(const std::string* password) {
    std::vector<const pam_message*> pointers;
    for (const pam_message& m : messages) pointers.push_back(&m);
    return converse(static_cast<int>(pointers.size()), pointers.data(), &responses,
                    const_cast<std::string*>(password));
  }
  ~Conversation() {
    if (responses == nullptr) return;
    // Each answer is freed even when its resp is null, since free ignores null.
    for (std::size_t i = 0; i < messages.size(); ++i) std::free(responses[i].resp);
    std::free(responses);
  }
};

TEST(PamConversation, AnswersHiddenPromptsWithThePasswordAndMessagesWithNothing) {
  const std::string password = "mật khẩu";
  Conversation c{{{PAM_TEXT_INFO, "hello"}, {PAM_PROMPT_ECHO_OFF, "Password: "}, {PAM_ERROR_MSG, "x"},
                  {PAM_PROMPT_ECHO_OFF, "Again: "}}};
  ASSERT_EQ(c.run(&password), PAM_SUCCESS);
  ASSERT_NE(c.responses, nullptr);
  EXPECT_EQ(c.responses[0].resp, nullptr);
  EXPECT_STREQ(c.responses[1].resp, "mật khẩu");
  EXPECT_EQ(c.responses[2].resp, nullptr);
  EXPECT_STREQ(c.responses[3].resp, "mật khẩu");
}

TEST(PamConversation, RefusesWhatItCannotAnswer) {
  const std::string password = "pw";
  {
    // A visible prompt asks for something else than the password; the answers
    // made so far are freed (LeakSanitizer would see them otherwise).
    Conversation c{{{PAM_PROMPT_ECHO_OFF, "Password: "}, {PAM_PROMPT_ECHO_ON, "Token: "}}};
    EXPECT_EQ(c.run(&password), PAM_CONV_ERR);
    EXPECT_EQ(c.responses, nullptr);
  }
  {
    Conversation c;
    EXPECT_EQ(c.run(&password), PAM_CONV_ERR);
  }
  {
    Conversation c{{{PAM_PROMPT_ECHO_OFF, "Password: "}}};
    EXPECT_EQ(c.run(nullptr), PAM_CONV_ERR);
  }
}

TEST(PamCheck, RefusesAWrongPasswordOfTheCurrentUser) {
  std::string user = current_user();
  ASSERT_FALSE(user.empty());
  EXPECT_FALSE(check_password(kService, user, "surely-not-the-password-4f1c9a"));
  // A password with a NUL and an empty user are refused before pam_start, so these two checks
  // never reach PAM.
  EXPECT_FALSE(check_password(kService, user, std::string("a\0b", 3)));
  EXPECT_FALSE(check_password(kService, "", "x"));
}

}  // namespace
}  // namespace vardeko_platform::pam
