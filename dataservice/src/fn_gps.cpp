// "gps": an address geocoded from the stand-in's own list of places, with a
// map page that draws the position by itself (no tiles, nothing fetched).
#include <boost/json.hpp>
#include <charconv>
#include <string>

#include "operation_data.h"
#include "service_call.h"

namespace json = boost::json;

namespace {

// Writes seven decimals, the same precision the page's script gets from toFixed(7). to_chars
// ignores the locale, so the decimal separator is a point, and it adds no terminating zero, hence
// the string is built up to the returned end. A degree value such as -180.0000000 takes 12 of the
// 32 characters.
std::string GpsDegrees(double value) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 7).ptr;
  return std::string(buffer, end);
}

// Works in one pass over the input, so the ampersands it writes are not escaped again. Bytes of
// multi-byte UTF-8 characters match no case and pass unchanged.
std::string GpsEscaped(const std::string& html) {
  std::string out;
  for (char c : html) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The page: a plain drawing around the position; a click moves the marker,
// "marker" and "position" hold "longitude,latitude" as the client reads them.
std::string GpsMapPage(double lat, double lon, const std::string& address) {
  const std::string at = GpsDegrees(lon) + "," + GpsDegrees(lat);
  std::string place;
  // The name lands inside an SVG text element, where these characters could start a tag or an
  // entity; each becomes a space.
  for (char c : address) place += (c == '<' || c == '>' || c == '&') ? ' ' : c;
  // The script's 600 and 400 must match the viewBox, whose middle (300,200) is the starting
  // position. The width spans 0.02 degrees and the height two thirds of that: a click at the right
  // edge adds 0.01 to the longitude, one at the top adds about 0.0066667 to the latitude.
  return R"(<!DOCTYPE html><html><head><meta charset="utf-8"><style>
html,body{height:100%;overflow:hidden}
body{margin:0;font:12px sans-serif;background:#fff}
#map{display:block;width:100%;height:calc(100vh - 26px);background:#e9efe4;cursor:crosshair}
#bar{height:26px;line-height:26px;padding:0 8px;background:#f3f3f3;border-top:1px solid #ccc;white-space:nowrap;overflow:hidden}
</style></head><body>
<svg id="map" viewBox="0 0 600 400" preserveAspectRatio="none">
<g stroke="#cfd8c6" stroke-width="1">
<line x1="0" y1="100" x2="600" y2="100"/><line x1="0" y1="200" x2="600" y2="200"/><line x1="0" y1="300" x2="600" y2="300"/>
<line x1="150" y1="0" x2="150" y2="400"/><line x1="300" y1="0" x2="300" y2="400"/><line x1="450" y1="0" x2="450" y2="400"/>
</g>
<path d="M0 260 C120 230 210 300 330 250 S520 190 600 220" stroke="#9bb7d4" stroke-width="10" fill="none"/>
<path d="M80 0 L140 400 M0 150 L600 120" stroke="#ffffff" stroke-width="6" fill="none"/>
<text x="310" y="190" font-size="13" fill="#444">)" + place + R"(</text>
<circle id="dot" cx="300" cy="200" r="7" fill="#c0392b" stroke="#ffffff" stroke-width="2"/>
</svg>
<div id="bar"><span id="marker">)" + at + R"(</span> &nbsp; <span id="position"></span></div>
<script>
var centre=[)" + GpsDegrees(lon) + "," + GpsDegrees(lat) + R"(],span=0.02;
var map=document.getElementById('map');
function placeOf(e){var r=map.getBoundingClientRect();var x=(e.clientX-r.left)/r.width,y=(e.clientY-r.top)/r.height;
return {x:x,y:y,text:(centre[0]+(x-0.5)*span).toFixed(7)+','+(centre[1]-(y-0.5)*span*2/3).toFixed(7)};}
map.addEventListener('mousemove',function(e){document.getElementById('position').textContent=placeOf(e).text;});
map.addEventListener('click',function(e){var p=placeOf(e);var d=document.getElementById('dot');
d.setAttribute('cx',p.x*600);d.setAttribute('cy',p.y*400);document.getElementById('marker').textContent=p.text;});
</script></body></html>)";
}

// find() reports an empty text as present everywhere, so an empty part is ruled out first;
// otherwise a place without a street would score as a street match. The comparison is exact,
// including case.
bool GpsContains(const std::string& text, const std::string& part) {
  return !part.empty() && text.find(part) != std::string::npos;
}

}  // namespace

// The search is finished before the operation starts; the operation only hands over the result
// under the returned "oid". An address without a match is a normal result with the status
// "NotFound", not a refusal.
TServiceResponse FnGps(const TServiceCall& call) {
  const std::string address = TextOf(PayloadObject(call), "address");
  if (address.empty() || address.size() > 300) throw TRefusal(400, "gps: \"address\" must be an address text");
  // The most exact place: its street and city, else the city alone.
  json::object found{{"Status", "NotFound"}, {"address", address}};
  int best = 0;
  for (const auto& entry : OperationData("gps_places")) {
    const json::object& place = entry.as_object();
    const std::string city(place.at("city").as_string());
    const std::string street(place.at("street").as_string());
    if (!GpsContains(address, city)) continue;
    // A place whose street the address lacks scores 0 and is never taken, so a city alone finds
    // just an entry with an empty street.
    const int score = GpsContains(address, street) ? 2 : street.empty() ? 1 : 0;
    // On equal scores the earlier entry in the list stays.
    if (score <= best) continue;
    best = score;
    // to_number also takes a coordinate stored as an integer, such as 50, where as_double would
    // throw.
    const double lat = place.at("lat").to_number<double>();
    const double lon = place.at("lon").to_number<double>();
    const std::string name(place.at("address").as_string());
    found = json::object{{"Status", "Ok"},   {"Latitude", lat},
                         {"Longitude", lon}, {"address", name},
                         {"HTML", GpsEscaped(GpsMapPage(lat, lon, name))}};
  }
  // The result is captured by value, as the operation may outlive this call.
  const std::string oid = call.service.Operations().Start(
      OperationOwner(call.caller),
      [found](const TOperationRegistry::PartialSink&) -> json::value { return found; });
  if (oid.empty()) throw TRefusal(503, "too many operations running");
  return StateAnswer(TServiceResult::Pending, json::object{{"oid", oid}});
}
