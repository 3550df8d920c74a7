// Every fuzz target over its committed corpus and its seeds, once: the
// regression run of the trees that are not built for fuzzing.
//
//   fuzz_corpus_tests CORPUS_DIR [TARGET...]        run (all targets by default)
//   fuzz_corpus_tests --write-seeds CORPUS_DIR      (re)write each target's seed-* files
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "fuzz/fuzz_target.h"

namespace fuzz {
namespace {

// Static registration objects, one for a target and one for its seeds, fill a table keyed by
// target name before main starts. The two halves arrive separately, so either pointer may still be
// null. main then either rewrites the seed files from the table or feeds each stored file to its
// target.
struct Entry {
  TargetFunction Target = nullptr;
  SeedFunction Seeds = nullptr;
};

// Built on first call, because registrations run during the static initialization of other source
// files, whose order relative to this one is not fixed.
std::map<std::string, Entry>& Registry() {
  static std::map<std::string, Entry> Targets;
  return Targets;
}

Bytes ReadFile(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

int WriteSeeds(const std::filesystem::path& Root) {
  for (const auto& [Name, E] : Registry()) {
    if (E.Seeds == nullptr) continue;
    std::filesystem::path Dir = Root / Name;
    std::filesystem::create_directories(Dir);
    for (const auto& File : std::filesystem::directory_iterator(Dir)) {
      // rfind from position 0 matches only a prefix, so old seeds go, even when fewer are written
      // now, and other corpus files stay.
      if (File.path().filename().string().rfind("seed-", 0) == 0) std::filesystem::remove(File.path());
    }
    std::vector<Bytes> Seeds = E.Seeds();
    for (size_t i = 0; i < Seeds.size(); ++i) {
      char FileName[32];
      std::snprintf(FileName, sizeof FileName, "seed-%03zu", i);
      std::ofstream Out(Dir / FileName, std::ios::binary);
      Out.write(reinterpret_cast<const char*>(Seeds[i].data()), static_cast<std::streamsize>(Seeds[i].size()));
    }
    std::printf("%s: %zu seeds\n", Name.c_str(), Seeds.size());
  }
  return 0;
}

int Run(const std::filesystem::path& Root, const std::vector<std::string>& Names) {
  int Failures = 0;
  for (const auto& [Name, E] : Registry()) {
    if (!Names.empty() && std::find(Names.begin(), Names.end(), Name) == Names.end()) continue;
    if (E.Target == nullptr) {
      std::printf("%s: seeds without a target\n", Name.c_str());
      ++Failures;
      continue;
    }
    std::vector<std::filesystem::path> Files;
    if (std::filesystem::is_directory(Root / Name)) {
      for (const auto& File : std::filesystem::directory_iterator(Root / Name)) Files.push_back(File.path());
    }
    // Directory iteration has no set order; sorting keeps runs repeatable.
    std::sort(Files.begin(), Files.end());
    // A missing or empty directory counts as a failure, so a target cannot pass without having
    // run.
    if (Files.empty()) {
      std::printf("%s: no corpus in %s\n", Name.c_str(), (Root / Name).c_str());
      ++Failures;
      continue;
    }
    for (const auto& File : Files) {
      Bytes Data = ReadFile(File);
      // A failed FUZZ_CHECK aborts the whole program here, so Failures counts only missing targets
      // and corpora.
      E.Target(Data.data(), Data.size());
    }
    std::printf("%s: %zu inputs\n", Name.c_str(), Files.size());
  }
  return Failures == 0 ? 0 : 1;
}

}  // namespace

// operator[] creates the entry or finds the one its counterpart made, so either may register
// first.
Registration::Registration(const char* Name, TargetFunction Target) { Registry()[Name].Target = Target; }
Registration::Registration(const char* Name, SeedFunction Seeds) { Registry()[Name].Seeds = Seeds; }

}  // namespace fuzz

int main(int argc, char** argv) {
  std::vector<std::string> Args(argv + 1, argv + argc);
  if (Args.size() == 2 && Args[0] == "--write-seeds") return fuzz::WriteSeeds(Args[1]);
  if (Args.empty()) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR [TARGET...] | --write-seeds CORPUS_DIR\n", argv[0]);
    return 2;
  }
  return fuzz::Run(Args[0], std::vector<std::string>(Args.begin() + 1, Args.end()));
}
