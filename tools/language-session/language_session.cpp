// tolva-language-session <language>: one session of the desktop program in
// which the user picks the language on the flag and closes the window. The
// snapshot it leaves holds the choice, so the next start comes up in that
// language, as it does for a returning user. Folders, service and login are
// the program's own (XDG_*, the settings file, TOLVA_USER/TOLVA_PASS).
#include <QString>
#include <cstdio>
#include <string>

#include "core/data_module.h"
#include "shell/desktop_start.h"
#include "shell/main_form.h"
#include "store/app_state.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]).empty()) {
    std::fprintf(stderr, "usage: tolva-language-session <language code, e.g. EN>\n");
    return 2;
  }
  const std::string language = argv[1];
  bool switched = false;
  TDesktopStartOptions options;
  options.onShown = [&](TMainForm& form) {
    // What the flag's menu item runs.
    form.SwitchLanguage(QString::fromStdString(language));
    const TDataModul* dm = DataModul();
    switched = dm && dm->State().GetLanguage() == language;
    form.ForceClose(!switched);
  };
  static char name[] = "tolva";
  static char* program[] = {name, nullptr};
  const int code = RunDesktop(1, program, options);
  if (!switched) {
    std::fprintf(stderr, "the program did not switch to %s\n", language.c_str());
    return 1;
  }
  return code;
}
