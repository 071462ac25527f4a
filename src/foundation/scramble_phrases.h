// The pass phrases of the scrambled files. They are settings of the build
// (CMake cache variables), because the data service writes the initial data
// files under the same phrase and the settings file cannot hold its own key.
#pragma once

#include <string_view>

// The phrase of the settings file and the snapshot.
std::string_view DataFilePassPhrase();
// The phrase of the initial data files "cache_base.synlz" and "cache.synlz".
std::string_view InitialDataPassPhrase();
