// xdg-email with the message's parts as arguments.
#include "platform/mail_client.h"

#include "platform/run_program.h"

bool SendMailClient(const std::string& subject, const std::string& text, const std::string& recipient,
                    const std::vector<std::string>& attachments) {
  std::vector<std::string> argv = {"xdg-email", "--utf8", "--subject", subject, "--body", text};
  for (const std::string& file : attachments) {
    argv.push_back("--attach");
    argv.push_back(file);
  }
  // A recipient that looks like an option would be read as one.
  if (recipient.empty() || recipient.front() == '-') return false;
  argv.push_back(recipient);
  return RunProgram(argv);
}
