// The two forms of a user's password that the login sends: the MD5 digest of
// the password's bytes as 32 upper-case hexadecimal digits, and PBKDF2 with
// HMAC-SHA256 over 20000 rounds with the user-password salt as 64 lower-case
// hexadecimal digits. The service stores and checks only the PBKDF2 form.
#pragma once

#include <string>
#include <string_view>

std::string PasswordMD5(std::string_view password);
// The MD5 form over the password in the Windows code page of Central Europe
// (CP1250), as the service keeps it for older clients; a character the code
// page lacks becomes "?".
std::string PasswordMD5Cp1250(std::string_view utf8Password);
std::string PasswordPBKDF2(std::string_view password, std::string_view salt);
// The same with the salt in force (ProtocolSecrets).
std::string PasswordPBKDF2(std::string_view password);
