// Runs the fuzz target over every committed input (the seed corpus and the
// inputs of crashes found earlier), so that they are checked in every build,
// also where no fuzzing engine is installed. A broken property aborts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size);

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

void Replay(const fs::path& dir) {
  for (const fs::path& file : InputsUnder(dir)) {
    SCOPED_TRACE(file.filename().string());
    const std::string data = Contents(file);
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), 0);
  }
}

TEST(PackedPairsFuzzInputs, SeedCorpusKeepsEveryProperty) {
  const fs::path dir = fs::path(DRAVEL_FUZZ_DIR) / "corpus" / "packed_pairs";
  ASSERT_GE(InputsUnder(dir).size(), 10u) << dir;
  Replay(dir);
}

TEST(PackedPairsFuzzInputs, RegressionInputsKeepEveryProperty) {
  Replay(fs::path(DRAVEL_FUZZ_DIR) / "regressions" / "packed_pairs");
}

}  // namespace
