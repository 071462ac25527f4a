// The regulation's statement texts carry markers for the one who writes a
// label: "<or state all organs affected, if known>", "<state route of
// exposure …>" in hazard statements, "[electrical/ventilating/…]" choices
// and "/…" in precautionary statements. Printed documents never show them:
// a marker gets its value when there is one and goes otherwise; a blank to
// fill in that nothing fills stops the document.
// Pure text functions; any thread.
#pragma once

#include <string>
#include <string_view>

// Resolves the angle-bracket markers of a hazard statement. The organs (a
// ", "-joined list, may be empty) stand in for the organ marker as " (organs)";
// without an organ marker they go to the first marker, without any marker
// before the closing full stop. Every other marker (route of exposure,
// specific effect) goes with the blank before it, as no record names them.
std::string ResolveHazardMarkers(std::string_view text, std::string_view organs);

// A statement that names a substance ("Contains <name of sensitising
// substance>. …"): the first angle-bracket marker becomes the names (a ", "-
// joined list); the others go as ResolveHazardMarkers lets them go. Without
// names the text is resolved as that function does.
std::string FillNameMarker(std::string_view text, std::string_view names);

// The text a document prints for a statement that names substances: the
// names fill its marker (FillNameMarker). Without names it is never printed
// with the blank: throws ETolvaException (Err_report) naming the product and
// the statement as it stands, so that the composition is completed first.
std::string PrintedNamingText(std::string_view product, std::string_view text, std::string_view names);

// A precautionary statement as printed when the record names no choice: the
// choice brackets go with the ellipsis of open lists ("[electrical/…]" gives
// "electrical", "[or shower]" gives "or shower"); "/…/" between two words
// becomes a blank and a trailing "/…" goes. A text without markers stays as it is.
std::string ResolveChoiceBrackets(std::string_view text);

// True when a text still holds a fill-in marker: an ellipsis ("…" or "..."),
// an angle-bracket marker ("<state route …>"), or a choice bracket.
bool HasFillInMarker(std::string_view text);

// The text every document prints for the precautionary statement `code`: its
// choice brackets resolved. A blank left to fill in ("Dispose of contents to
// …") is never printed: it throws ETolvaException (Err_report) naming the
// code and the text as it stands, so that the statement is completed first.
std::string PrintedPrecautionText(std::string_view code, std::string_view text);
