/*
 * Checks how default ORB options are merged into a command line and how the resulting texts become
 * a C-style argv. WithOrbDefaults gets a command line and a table of defaults and returns the full
 * list, with what was given first and additions at the end.
 */
#include <gtest/gtest.h>

#include "corba/orb_args.h"

namespace dravel::corba {
namespace {

// A row holds the option names that suppress the default, the name to add and its value.
const std::vector<OrbDefault> kDefaults = {
    {{"endPoint", "endPointNoPublish"}, "endPoint", "giop:tcp::5905"},
    {{"inConScanPeriod"}, "inConScanPeriod", "0"},
};

TEST(OrbArgsTest, AddsDefaultsTheCommandLineLacks) {
  EXPECT_EQ(WithOrbDefaults({"prog"}, kDefaults),
            (std::vector<std::string>{"prog", "-ORBendPoint", "giop:tcp::5905", "-ORBinConScanPeriod", "0"}));
}

TEST(OrbArgsTest, KeepsWhatTheCommandLineGives) {
  // The lower-case p in -ORBendpoint still counts as endPoint, so nothing is added.
  const std::vector<std::string> given = {"prog", "-ORBendpoint", "giop:tcp::1", "x", "-ORBinConScanPeriod", "9"};
  EXPECT_EQ(WithOrbDefaults(given, kDefaults), given);
  EXPECT_EQ(WithOrbDefaults({"prog", "-ORBendPointNoPublish", "giop:unix:"}, kDefaults),
            (std::vector<std::string>{"prog", "-ORBendPointNoPublish", "giop:unix:", "-ORBinConScanPeriod", "0"}));
}

TEST(OrbArgsTest, AnOptionsValueIsNeverTakenForAName) {
  // "-ORBendPoint" here is the value of -ORBtraceLevel, not an endpoint.
  EXPECT_EQ(WithOrbDefaults({"prog", "-ORBtraceLevel", "-ORBendPoint"}, {kDefaults[0]}),
            (std::vector<std::string>{"prog", "-ORBtraceLevel", "-ORBendPoint", "-ORBendPoint", "giop:tcp::5905"}));
}

TEST(OrbArgsTest, ArgvPointsAtTheTexts) {
  OrbArgv args({"prog", "-ORBa", "b"});
  ASSERT_EQ(args.argc(), 3);
  EXPECT_STREQ(args.argv()[0], "prog");
  EXPECT_STREQ(args.argv()[2], "b");
  EXPECT_EQ(args.argv()[3], nullptr);
}

}  // namespace
}  // namespace dravel::corba
