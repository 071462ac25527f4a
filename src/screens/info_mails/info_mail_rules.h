// The rules of an info mail (ldInfoMail) in the record editor: its mail
// types are picked from the types the mail module offers, and a mail is not
// saved without one.
#pragma once

#include "ui/editor/editor_registry.h"

TEditorHooks InfoMailRules();
