// Boost.JSON's compiled parts for the web windows' module: the program's copy
// comes from a static archive with hidden symbols, which the module cannot reach.
#include <boost/json/src.hpp>
