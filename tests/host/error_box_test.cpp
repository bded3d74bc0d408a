// The error box without a display: caption and text on standard error, and
// no wait for an answer.
#include <QCoreApplication>
#include <QFileInfo>

#include "host_test_support.h"

namespace dravel::testing_host {
namespace {

// Exercises the text side of the error boxes in a run that has no display. The caption follows the
// running program's file name. In the box tests a BoxTexts is set up before the box is raised and
// then compared with the exact list of texts, in UTF-8, though the messages go in as Windows-1251.
TEST(ErrorBoxTest, CaptionIsTheProgramFileNameWithoutExtension) {
  EXPECT_EQ(ErrorBoxCaption(), QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
  EXPECT_EQ(ErrorBoxCaption(), "host_tests");
}

TEST(ErrorBoxTest, OffscreenHasNoDisplay) { EXPECT_FALSE(HasDisplay()); }

struct BoxCase {
  const char* name;
  std::string message;  // Windows-1251
  std::string shown;    // UTF-8
  friend void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }
};

class ErrorBoxTextTest : public ::testing::TestWithParam<BoxCase> {};

// A full stop is added only if the last byte sorts after '.' (0x2E). '5' (0x35) gets one; '!'
// (0x21) and a blank (0x20) do not. The Cyrillic case ends in byte 0xFB, which must compare as
// unsigned: as a negative char it would get no stop.
TEST_P(ErrorBoxTextTest, FullStopAddedAfterCharactersPastTheDot) {
  BoxTexts boxes;
  ShowErrorBox(GetParam().message);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{GetParam().shown});
}

INSTANTIATE_TEST_SUITE_P(
    ErrorBoxTexts, ErrorBoxTextTest,
    ::testing::Values(
        BoxCase{"FileName", "Cannot open file C:\\w\\Registr.txt", "Cannot open file C:\\w\\Registr.txt."},
        BoxCase{"FullStop", "Already ends.", "Already ends."}, BoxCase{"Bang", "Ends in a bang!", "Ends in a bang!"},
        BoxCase{"Blank", "Trailing blank ", "Trailing blank "}, BoxCase{"Digit", "Number 5", "Number 5."},
        BoxCase{"Cyrillic", W1251("Ошибка таблицы"), "Ошибка таблицы."}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

TEST(ErrorBoxTest, FatalTextIsShownAsItStands) {
  BoxTexts boxes;
  ShowFatalErrorBox(W1251("Cannot listen on giop:tcp:127.0.0.1:1 ошибка"));
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Cannot listen on giop:tcp:127.0.0.1:1 ошибка"});
}

}  // namespace
}  // namespace dravel::testing_host
