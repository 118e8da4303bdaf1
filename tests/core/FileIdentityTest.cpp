// Deciding whether two paths name one file by the file's identity, not its name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileIdentity.h"
#include "support/TestSupport.h"

namespace audio::platform {
namespace {

namespace fs = std::filesystem;

// One comparison: a label shown on failure, two paths, and the expected answer.
struct IdentityCase {
  const char* label;
  std::string a;
  std::string b;
  bool same;
};

class FileIdentityTest : public ::testing::Test {
 protected:
  // Each test gets a fresh "identity" folder under the working folder. a.wav and b.wav hold the
  // same three bytes, hard.wav is a hard link to a.wav, and sub exists so that "sub/../a.wav"
  // resolves.
  void SetUp() override {
    dir_ = fs::current_path() / "identity";
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sub");
    test::WriteWholeFile((dir_ / "a.wav").string(), {1, 2, 3});
    test::WriteWholeFile((dir_ / "b.wav").string(), {1, 2, 3});
    fs::create_hard_link(dir_ / "a.wav", dir_ / "hard.wav");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string P(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// IsSameExistingFile is true only when both paths exist and reach one file. Equal bytes are not
// enough, and a missing file never matches, not even itself spelled twice.
TEST_F(FileIdentityTest, DecidesByIdentityNotByName) {
  const std::vector<IdentityCase> cases = {
      {"one path twice", P("a.wav"), P("a.wav"), true},
      {"through a subdirectory and back", P("a.wav"), P("sub/../a.wav"), true},
      {"through ./", P("a.wav"), P("./a.wav"), true},
      {"hard link", P("a.wav"), P("hard.wav"), true},
      {"another file with the same bytes", P("a.wav"), P("b.wav"), false},
      {"an output that does not exist", P("a.wav"), P("new.wav"), false},
      {"an input that does not exist", P("new.wav"), P("a.wav"), false},
      {"two spellings of a missing file", P("new.wav"), P("./new.wav"), false},
  };
  for (const IdentityCase& c : cases) {
    EXPECT_EQ(IsSameExistingFile(c.a.c_str(), c.b.c_str()), c.same) << c.label;
  }
}

// Both answers are taken and the old working folder restored before any check runs, so the later
// tests see the folder they started with.
TEST_F(FileIdentityTest, RelativeAndAbsoluteSpellingsAgree) {
  const fs::path saved = fs::current_path();
  fs::current_path(dir_);
  const bool same = IsSameExistingFile("a.wav", P("a.wav").c_str());
  const bool dotSame = IsSameExistingFile("./a.wav", "a.wav");
  fs::current_path(saved);
  EXPECT_TRUE(same);
  EXPECT_TRUE(dotSame);
}

TEST_F(FileIdentityTest, NullPathIsNeverTheSame) {
  EXPECT_FALSE(IsSameExistingFile(nullptr, P("a.wav").c_str()));
  EXPECT_FALSE(IsSameExistingFile(P("a.wav").c_str(), nullptr));
}

#ifndef _WIN32
// Each symbolic link counts as the file it reaches, so it matches that file and the file's hard
// link.
TEST_F(FileIdentityTest, SymbolicLinkIsTheFileItPointsTo) {
  fs::create_symlink(dir_ / "a.wav", dir_ / "link.wav");
  fs::create_symlink(dir_ / "gone.wav", dir_ / "dangling.wav");
  EXPECT_TRUE(IsSameExistingFile(P("a.wav").c_str(), P("link.wav").c_str()));
  EXPECT_TRUE(IsSameExistingFile(P("link.wav").c_str(), P("hard.wav").c_str()));
  EXPECT_FALSE(IsSameExistingFile(P("b.wav").c_str(), P("link.wav").c_str()));
  // A link to nothing is a file that does not exist yet.
  EXPECT_FALSE(IsSameExistingFile(P("a.wav").c_str(), P("dangling.wav").c_str()));
}
#endif

}  // namespace
}  // namespace audio::platform
