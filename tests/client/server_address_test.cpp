// Where the client looks for the server: a reference text as it is, or a
// file holding one, and what it says when the file is no good.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "client/server_session.h"

namespace dravel::client {
namespace {

namespace fs = std::filesystem;

// Gives each test a new directory, filled through Write, so that real paths are resolved and the
// files of one test do not reach another.
class ServerAddressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X characters, so it needs a writable string; dir_
    // takes the name only after the call has succeeded.
    std::string pattern = (fs::temp_directory_path() / "dravel-client-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& content) {
    // The unnamed stream is closed at the end of this statement, so the content is in the file
    // before its path is returned. Binary mode keeps line breaks as given.
    std::ofstream(dir_ / name, std::ios::binary) << content;
    return (dir_ / name).string();
  }

  fs::path dir_;
};

TEST_F(ServerAddressTest, ATextIsTakenAsItIsAndAFileIsRead) {
  const std::string ior = "IOR:010000001e000000";
  const std::string file = Write("Dravel5.ior", ior + "\r\n");
  const ServerAddress from_file = ResolveServer(file);
  // The file ends in CR LF, and the reference comes back without it.
  EXPECT_EQ(from_file.reference, ior);
  EXPECT_EQ(from_file.file, file);
  for (const std::string& text : {ior, std::string("corbaloc::1.2@host:5905/DravelFactory")}) {
    const ServerAddress given = ResolveServer(text);
    EXPECT_EQ(given.reference, text);
    EXPECT_EQ(given.file, "");
  }
}

TEST_F(ServerAddressTest, AFileThatHoldsNoReferenceIsNamedWithWhatIsWrong) {
  struct Case {
    std::string path;
    std::string message;
  };
  const std::string junk = Write("notes.txt", "hello\n");
  const Case cases[] = {
      {dir_.string(), "cannot read the IOR file " + dir_.string() + ": it is a directory (name the Dravel5.ior in it)"},
      {(dir_ / "missing.ior").string(),
       "cannot read the IOR file " + (dir_ / "missing.ior").string() + ": No such file or directory"},
      {junk, "the file " + junk + " holds no IOR (nor a corbaloc: or corbaname: address)"},
      {Write("empty.ior", ""), "holds no IOR"},
  };
  for (const Case& c : cases) {
    try {
      ResolveServer(c.path);
      // Reached only if ResolveServer did not throw; ADD_FAILURE records that and lets the other
      // cases run.
      ADD_FAILURE() << c.path << ": accepted";
    } catch (const std::runtime_error& failure) {
      // A part of the message is enough, which is why the empty.ior case can leave out its path.
      EXPECT_THAT(failure.what(), ::testing::HasSubstr(c.message));
    }
  }
}

}  // namespace
}  // namespace dravel::client
