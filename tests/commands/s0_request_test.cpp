/*
 * Checks that a request is sorted into its job by its first characters alone: two six-digit
 * prefixes, a leading plus or minus, and query text otherwise.
 */
#include "commands/s0_request.h"

#include <gtest/gtest.h>

namespace dravel {
namespace {

TEST(ClassifyS0Request, FirstCharactersChooseTheJob) {
  struct Case {
    const char* text;
    S0Job job;
  };
  // What follows the prefix is not judged: "+abc" is still an archive request, while a blank
  // before the sign makes query text.
  const Case cases[] = {
      {"702467", S0Job::kWorkstationCheck},
      {"70246710.0.0.1", S0Job::kWorkstationCheck},
      {"161226x", S0Job::kWorkstationCheck},
      {"70246", S0Job::kQueryText},  // five characters never make a kind
      {"7024671", S0Job::kWorkstationCheck},
      {"", S0Job::kQueryText},
      {"SELECT * FROM S0", S0Job::kQueryText},
      {"+", S0Job::kArchive},
      {"-35", S0Job::kArchive},
      {"+abc", S0Job::kArchive},
      {" +1", S0Job::kQueryText},
      {"161225", S0Job::kQueryText},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyS0Request(c.text), c.job) << c.text;
}

}  // namespace
}  // namespace dravel
