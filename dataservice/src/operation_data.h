// Reference data of the service operations (translation dictionary, company
// register, classification rules, dossiers, transport data): readable JSON
// under dataservice/seed/operations/, read once per process. And the answer
// form those operations share.
#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <string>

// The array of operations/<name>.json; throws TRefusal 500 when it cannot be read.
const boost::json::array& OperationData(const std::string& name);

// {"status": word, "result": value}: the inner answer object the client reads
// with GetResultValue.
boost::json::object InnerAnswer(const boost::json::value& result, const char* status = "Ok");
