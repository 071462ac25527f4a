// TVariant: a tagged value of one of the kinds empty, null, integer, floating
// point, boolean, UTF-8 text, or a reference to another variant. Record fields,
// grid cells and format arguments travel as TVariant; the safe conversions live
// in text_conversion.h.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

class TVariant {
 public:
  enum class Kind { Empty, Null, Integer, Float, Boolean, Text, Reference };

  TVariant() = default;  // empty
  // Any integer type (counts, identifiers); unsigned values above the 64-bit
  // signed range wrap.
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  TVariant(T value) : value_(static_cast<int64_t>(value)) {}
  TVariant(double value) : value_(value) {}
  TVariant(bool value) : value_(value) {}
  TVariant(std::string value) : value_(std::move(value)) {}
  TVariant(std::string_view value) : value_(std::string(value)) {}
  TVariant(const char* value) : value_(std::string(value ? value : "")) {}

  static TVariant Null();
  // A reference to target; target must outlive the reference.
  static TVariant Ref(const TVariant& target);

  Kind kind() const { return static_cast<Kind>(value_.index()); }
  // The variant a chain of references ends at (this one when it is no reference).
  const TVariant& Deref() const;
  // Kind of the value after following references.
  Kind valueKind() const { return Deref().kind(); }

  bool isEmptyOrNull() const;
  // Integer, floating point and boolean (true 1, false 0) count as numbers.
  bool isNumeric() const;

  // Accessors of the value after following references; only valid for that kind.
  int64_t asInteger() const { return std::get<int64_t>(Deref().value_); }
  double asFloat() const { return std::get<double>(Deref().value_); }
  bool asBool() const { return std::get<bool>(Deref().value_); }
  const std::string& asText() const { return std::get<std::string>(Deref().value_); }

 private:
  struct NullTag {
    bool operator==(const NullTag&) const = default;
  };
  // The order follows Kind.
  std::variant<std::monostate, NullTag, int64_t, double, bool, std::string, const TVariant*>
      value_;
};
