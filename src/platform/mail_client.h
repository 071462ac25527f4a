// A new message in the user's mail program, through xdg-email: subject,
// text, one recipient and attachments; the user reviews and sends it there.
// No shell is involved: every value is one argument.
#pragma once

#include <string>
#include <vector>

// True when the mail program was started with the message. Blocks until
// xdg-email returns (it hands the message over and ends).
bool SendMailClient(const std::string& subject, const std::string& text, const std::string& recipient,
                    const std::vector<std::string>& attachments);
