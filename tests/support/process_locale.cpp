// Every test program takes the C library's locale from its environment, as
// the program does once Qt has started (QCoreApplication calls setlocale), so
// that a number formatted or read through the locale shows in a Czech run
// whether or not the test makes an application object.
#include <clocale>

namespace {
const bool kLocaleFromEnvironment = std::setlocale(LC_ALL, "") != nullptr;
}  // namespace
