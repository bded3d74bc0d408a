// Deterministic sample values for the demo tables: a small random number
// generator of our own (the standard distributions differ between libraries,
// and the demo must come out the same everywhere) and pools of Russian names
// and words. Every text is Windows-1251.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dravel::demo {

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  // An integer in [lo, hi].
  int Uniform(int lo, int hi);
  // True in `percent` of the calls.
  bool Chance(int percent) { return Uniform(1, 100) <= percent; }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[static_cast<size_t>(Uniform(0, static_cast<int>(items.size()) - 1))];
  }

 private:
  std::uint64_t state_;
};

struct Person {
  std::string surname, name, patronymic;
  bool male;
};

Person RandomPerson(Rng& rng);
const std::vector<std::string>& Cities();
const std::vector<std::string>& Disciplines();

// Text of about `chars` characters (never more) from a mixed Russian and
// Latin corpus: whole sentences, beginning with a random one; when not even
// that one fits, its beginning up to a word boundary.
std::string Phrase(Rng& rng, size_t chars);

// Days since 1899-12-30 of a calendar date.
double DayOf(int year, int month, int day);

}  // namespace dravel::demo
