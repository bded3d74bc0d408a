// Runs one fuzz target over every committed input (its seed corpus and the
// inputs of faults found earlier), so that they are checked in every build,
// also where no fuzzing engine is installed. A broken property aborts.
//
// Built once per target with DRAVEL_FUZZ_NAME (the target's name, as in
// corpus/<name>/) and DRAVEL_FUZZ_SUITE (the test suite's name).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size);
// Defined by the targets that set something up once (an ORB, a directory).
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> InputsUnder(const fs::path& dir) {
  std::vector<fs::path> files;
  if (!fs::is_directory(dir)) return files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void InitializeOnce() {
  static const bool done = [] {
    if (LLVMFuzzerInitialize != nullptr) {
      int argc = 1;
      char name[] = DRAVEL_FUZZ_NAME "_replay_tests";
      char* args[] = {name, nullptr};
      char** argv = args;
      LLVMFuzzerInitialize(&argc, &argv);
    }
    return true;
  }();
  (void)done;
}

void Replay(const fs::path& dir) {
  InitializeOnce();
  for (const fs::path& file : InputsUnder(dir)) {
    SCOPED_TRACE(file.filename().string());
    const std::string data = Contents(file);
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), 0);
  }
}

const fs::path kTargetDir = fs::path(DRAVEL_FUZZ_DIR);

TEST(DRAVEL_FUZZ_SUITE, SeedCorpusKeepsEveryProperty) {
  const fs::path dir = kTargetDir / "corpus" / DRAVEL_FUZZ_NAME;
  ASSERT_GE(InputsUnder(dir).size(), 3u) << dir;
  Replay(dir);
}

TEST(DRAVEL_FUZZ_SUITE, RegressionInputsKeepEveryProperty) {
  Replay(kTargetDir / "regressions" / DRAVEL_FUZZ_NAME);
}

}  // namespace
