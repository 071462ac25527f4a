// Program entry: reads the start mode from the command line and starts it.
// The desktop windows are not built yet; until then the program says so.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (*a == '/' || *a == '-') ++a;
    if (std::strcmp(a, "?") == 0 || strcasecmp(a, "help") == 0) {
      std::puts("tolva [help|showlog|config|service|install|uninstall] [verbose] [inipath <folder>]");
      return 0;
    }
  }
  std::puts("Tolva: the desktop windows are not part of this build yet.");
  return 0;
}
