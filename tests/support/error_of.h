// The message of the error a call raises, for comparing with the system's texts.
#pragma once

#include <string>

namespace dravel::test_support {

// The message of the E (or a kind of E) that `call` raises; "(no error)" when
// it returns. A raised kind listed in `Unwanted` is marked "(unwanted) ...",
// for a case that must fail with E but not with that kind of it (a refusal
// where a plain failure is due). Any other exception passes through.
template <typename E, typename... Unwanted, typename Call>
std::string ErrorOf(Call call) {
  try {
    call();
  } catch (const E& e) {
    const bool unwanted = (... || (dynamic_cast<const Unwanted*>(&e) != nullptr));
    return unwanted ? "(unwanted) " + std::string(e.what()) : std::string(e.what());
  }
  return "(no error)";
}

}  // namespace dravel::test_support
