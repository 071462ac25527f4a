// Which right writing a table takes: the same rule the data service checks,
// so that the windows offer only what the service will accept.
#pragma once

#include <string_view>

#include "store/user_rights.h"

// The right the data service asks of a user who writes the table of that
// service name (an administrator passes every check): user accounts, company
// settings, files, code lists and sheets, else the register's own tables.
TUserRight WriteRightOf(std::string_view serviceTable);
