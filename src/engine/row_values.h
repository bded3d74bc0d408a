// The current row of a cursor: a value that cannot fail is read from the
// store when first asked for (a packet writer takes most texts straight from
// the store's buffer and never asks); the others are set, and checked, as the
// cursor steps. Engine-internal: the stores' cursors keep their rows in it.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/variant.h"

namespace dravel {

class RowValues {
 public:
  // `fields` values, none waiting to be read.
  void Resize(std::size_t fields) {
    values_.resize(fields);
    unread_.assign(fields, false);
    any_unread_ = false;
  }
  // The field's value of this row is read when asked for.
  void Defer(std::size_t field) {
    unread_[field] = true;
    any_unread_ = true;
  }
  void Set(std::size_t field, Variant value) {
    values_[field] = std::move(value);
    unread_[field] = false;
  }
  // Past the last row: nothing is left to read.
  void Clear() { Resize(values_.size()); }

  // `read(field)` gives a deferred value.
  template <typename Read>
  const Variant& Get(std::size_t field, const Read& read) const {
    if (unread_[field]) {
      values_[field] = read(field);
      unread_[field] = false;
    }
    return values_[field];
  }
  template <typename Read>
  const std::vector<Variant>& All(const Read& read) const {
    if (any_unread_) {
      for (std::size_t i = 0; i < values_.size(); ++i) Get(i, read);
      any_unread_ = false;
    }
    return values_;
  }

 private:
  mutable std::vector<Variant> values_;
  mutable std::vector<bool> unread_;  // per field: values_ not yet read for this row
  mutable bool any_unread_ = false;
};

}  // namespace dravel
