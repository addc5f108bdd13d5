// Replays a fuzz corpus without libFuzzer: every file named on the command line
// (or found in a folder named there, in name order) goes once through
// LLVMFuzzerTestOneInput. A path that does not exist is an error, so that a
// misplaced corpus cannot pass as an empty one, and so is an input during
// which the target ends the process, even with status 0 (as libFuzzer
// reports "fuzz target exited").
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// The input being replayed, for the exit check; empty when none is.
static std::string current;

static void exited_during_input() {
  if (current.empty()) return;
  std::fprintf(stderr, "%s: the fuzz target ended the process\n", current.c_str());
  std::fflush(stderr);
  _Exit(3);
}

static void replay_file(const std::filesystem::path& path) {
  current = path.string();
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  current.clear();
}

int main(int argc, char** argv) {
  std::atexit(exited_during_input);
  int count = 0;
  for (int i = 1; i < argc; i++) {
    std::filesystem::path arg(argv[i]);
    if (!std::filesystem::exists(arg)) {
      std::fprintf(stderr, "%s: no such file or folder\n", argv[i]);
      return 1;
    }
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg))
        if (entry.is_regular_file()) files.push_back(entry.path());
      std::sort(files.begin(), files.end());
    } else {
      files.push_back(arg);
    }
    for (const auto& file : files) {
      replay_file(file);
      count++;
    }
  }
  std::printf("replayed %d inputs\n", count);
  return 0;
}
