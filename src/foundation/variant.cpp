// TVariant: construction of the null and reference kinds, reference following.
#include "foundation/variant.h"

namespace {
// Longer chains are taken for a cycle and end at an empty value.
constexpr int kMaxReferenceDepth = 32;
const TVariant kEmpty;
}  // namespace

TVariant TVariant::Null() {
  TVariant v;
  v.value_ = NullTag{};
  return v;
}

TVariant TVariant::Ref(const TVariant& target) {
  TVariant v;
  v.value_ = &target;
  return v;
}

const TVariant& TVariant::Deref() const {
  const TVariant* v = this;
  for (int depth = 0; depth < kMaxReferenceDepth; ++depth) {
    const auto* next = std::get_if<const TVariant*>(&v->value_);
    if (!next) return *v;
    if (!*next) return kEmpty;
    v = *next;
  }
  return kEmpty;
}

bool TVariant::isEmptyOrNull() const {
  const Kind k = valueKind();
  return k == Kind::Empty || k == Kind::Null;
}

bool TVariant::isNumeric() const {
  const Kind k = valueKind();
  return k == Kind::Integer || k == Kind::Float || k == Kind::Boolean;
}
