// The fake hosts' memory card: FAT-like paths and open modes, as the file
// utilities use them, alike in a temporary directory and in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "fakehost/fake_host.h"
#include "platform/components.h"

namespace {

namespace components = fakehost::components;
namespace fs = std::filesystem;

// The parameter: the card in memory.
class CardTest : public ::testing::TestWithParam<bool> {
 protected:
  // Chooses the kind of card, resets the hosts, then initializes and mounts, so a test body begins
  // on a mounted card. A failed assertion here keeps the body from running.
  void SetUp() override {
    components::SetCardInMemory(GetParam());
    fakehost::ResetAll();
    ASSERT_EQ(File_Initialize(1, 1), 0);
    ASSERT_EQ(File_Mount(), 0);
  }
  // Goes back to the card on disk, so that the choice does not carry over into other tests in the
  // same program.
  void TearDown() override {
    components::SetCardInMemory(false);
    fakehost::ResetAll();
  }

  static Zvm_Error Open(const char* Path, int32_t Mode, int32_t* FileNr) { return File_Open(Path, Mode, FileNr); }

  // Writes the whole text and closes the file again. The assertions leave this helper but not the
  // calling test, so a failure is reported and the test goes on.
  static void WriteFile(const char* Path, int32_t Mode, const std::string& Text) {
    int32_t File = -1;
    ASSERT_EQ(File_Open(Path, Mode, &File), 0) << Path;
    int32_t Written = 0;
    ASSERT_EQ(File_Write(File, reinterpret_cast<const uint8_t*>(Text.data()), static_cast<int32_t>(Text.size()),
                         &Written),
              0);
    EXPECT_EQ(Written, static_cast<int32_t>(Text.size()));
    ASSERT_EQ(File_Close(File), 0);
  }

  static std::string ReadFile(const char* Path) {
    int32_t File = -1;
    if (File_Open(Path, FILE_MODE_READ | FILE_MODE_OPEN_EXISTING, &File) != 0) return "<none>";
    std::string Text;
    // The small block forces several reads: a text of 10 bytes comes as 5 and 5, and a third read
    // with a count of 0 ends the loop.
    uint8_t Block[5];
    int32_t Count = 0;
    while (File_Read(File, Block, sizeof Block, &Count) == 0 && Count > 0) Text.append(Block, Block + Count);
    File_Close(File);
    return Text;
  }

  static std::vector<std::string> List(const char* Path) {
    int32_t Dir = -1;
    std::vector<std::string> Names;
    if (File_OpenDir(Path, &Dir) != 0) return {"<none>"};
    char Name[64];
    while (File_ReadDir(Dir, Name, sizeof Name) == 0 && Name[0] != 0) Names.push_back(Name);
    File_CloseDir(Dir);
    return Names;
  }
};

// The three modes the file utilities use.
constexpr int32_t Read = FILE_MODE_READ | FILE_MODE_OPEN_EXISTING;
// Opens the file or creates it, and writing starts at its end: two writes in this mode leave both
// texts one after the other.
constexpr int32_t Append = FILE_MODE_WRITE | FILE_MODE_OPEN_ALWAYS;
// Fails with FILE_ERROR_EXIST when the name is taken, in whatever case, so an existing file is not
// overwritten.
constexpr int32_t CreateNew = FILE_MODE_WRITE | FILE_MODE_CREATE_NEW;
// Pins the numeric values of the combined modes, so a change to a flag stops the build.
static_assert(Read == 5 && Append == 10 && CreateNew == 18);

TEST_P(CardTest, FilesAreCreatedAppendedAndFoundWithoutRegardToCase) {
  EXPECT_EQ(File_MkDir("0:/TK4"), 0);
  EXPECT_EQ(File_MkDir("0:/tk4"), 0);  // already there: nothing to do
  // A directory is made one level at a time: the parent 2024 must exist before 01 can be made.
  EXPECT_EQ(File_MkDir("0:/TK4/2024/01"), FILE_ERROR_NO_PATH);
  EXPECT_EQ(File_MkDir("0:/TK4/2024"), 0);
  EXPECT_EQ(File_MkDir("0:/TK4/2024/01"), 0);
  WriteFile("0:/TK4/2024/01/20240101.TXT", Append, "a\tb\r\n");
  WriteFile("0:/tk4/2024/01/20240101.txt", Append, "1\t2\r\n");
  EXPECT_EQ(ReadFile("0:/Tk4/2024/01/20240101.Txt"), "a\tb\r\n1\t2\r\n");
  // The second write used lower case but went to the same file, which keeps the spelling it was
  // created with.
  EXPECT_EQ(components::CardFiles(), std::vector<std::string>{"TK4/2024/01/20240101.TXT"});

  WriteFile("0:/TK4/TK400000.SET", CreateNew, std::string(512, 's'));
  int32_t File = -1;
  EXPECT_EQ(Open("0:/TK4/tk400000.set", CreateNew, &File), FILE_ERROR_EXIST);
  EXPECT_EQ(Open("0:/TK4/TK400001.SET", Read, &File), FILE_ERROR_NO_FILE);
  // A missing directory is reported as NO_PATH, a missing file in an existing directory as
  // NO_FILE.
  EXPECT_EQ(Open("0:/TK5/TK400001.SET", CreateNew, &File), FILE_ERROR_NO_PATH);
  // A directory cannot be opened as a file.
  EXPECT_EQ(Open("0:/TK4/2024", Read, &File), FILE_ERROR_DENIED);
  EXPECT_EQ(List("0:/TK4"), (std::vector<std::string>{"2024", "TK400000.SET"}));
  EXPECT_EQ(List("0:/"), (std::vector<std::string>{"TK4"}));
  EXPECT_EQ(List("/"), (std::vector<std::string>{"TK4"}));
  EXPECT_EQ(List("0:/TK4/TK400000.SET"), (std::vector<std::string>{"<none>"}));

  EXPECT_EQ(File_Unlink("0:/tk4/2024"), FILE_ERROR_DENIED);  // not empty
  EXPECT_EQ(File_Unlink("0:/tk4/2024/01/20240101.TXT"), 0);
  EXPECT_EQ(File_Unlink("0:/tk4/2024/01/20240101.TXT"), FILE_ERROR_NO_FILE);
  EXPECT_EQ(File_Unlink("0:/tk4/2024/01"), 0);
  EXPECT_EQ(List("0:/TK4/2024"), std::vector<std::string>{});
  // No handle is left open, neither by the helpers nor by the opens that failed above.
  EXPECT_EQ(components::OpenFiles(), 0);
}

TEST_P(CardTest, ReadingWritingAndSeekingFollowThePosition) {
  WriteFile("0:/data.bin", CreateNew, "0123456789");
  int32_t File = -1;
  ASSERT_EQ(Open("0:/DATA.BIN", Read, &File), 0);
  int32_t Position = -1;
  // Three bytes before the end of 10 is position 7, and the position reported counts from the
  // start.
  EXPECT_EQ(File_Seek(File, -3, FILE_SEEK_END, &Position), 0);
  EXPECT_EQ(Position, 7);
  uint8_t Bytes[8] = {};
  int32_t Count = -1;
  // Eight bytes are asked for and three remain: a short read is a success, and Count tells how
  // many came.
  EXPECT_EQ(File_Read(File, Bytes, sizeof Bytes, &Count), 0);
  EXPECT_EQ(std::string(Bytes, Bytes + Count), "789");
  // Reading at the end also succeeds, with a count of 0; the loop in ReadFile relies on this.
  EXPECT_EQ(File_Read(File, Bytes, sizeof Bytes, &Count), 0);
  EXPECT_EQ(Count, 0);  // the end
  EXPECT_EQ(File_Write(File, Bytes, 1, &Count), FILE_ERROR_DENIED);
  EXPECT_EQ(File_Seek(File, -1, FILE_SEEK_SET, &Position), FILE_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(File_Seek(File, 0, 3, &Position), FILE_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(File_Close(File), 0);
  // A closed handle is refused from then on, both by a second close and by a read.
  EXPECT_EQ(File_Close(File), FILE_ERROR_INVALID_OBJECT);
  EXPECT_EQ(File_Read(File, Bytes, 1, &Count), FILE_ERROR_INVALID_OBJECT);

  ASSERT_EQ(Open("0:/data.bin", Append, &File), 0);
  // Opening in this mode puts the position at the end, but a seek can still move it. Truncate then
  // cuts at the position, leaving the first 4 of 10 bytes.
  EXPECT_EQ(File_Seek(File, 4, FILE_SEEK_SET, &Position), 0);
  EXPECT_EQ(File_Truncate(File), 0);
  EXPECT_EQ(File_Sync(File), 0);
  EXPECT_EQ(File_Close(File), 0);
  EXPECT_EQ(ReadFile("0:/data.bin"), "0123");
}

TEST_P(CardTest, NoPathLeavesTheCard) {
  // Paths that climb above the root, name another drive, or contain a control character or a
  // question mark. All of them must fail because of the name itself, whatever the card holds.
  std::vector<const char*> Escapes = {"0:/../x.txt", "0:/a/../../x.txt", "../x.txt", "0:/..", "1:/x.txt",
                                      "C:/x.txt",    "0:/a\x01.txt",       "0:/what?.txt"};
  // A link on the disk's card to outside it.
  const bool OnDisk = !GetParam();
  fs::path Outside;
  if (OnDisk) {
    // The directory lies beside the card's and carries its name, so runs with different card
    // directories do not share it.
    Outside = components::CardDirectory().parent_path() /
              ("zvm-outside-" + components::CardDirectory().filename().string());
    fs::create_directory(Outside);
    std::ofstream(Outside / "secret.txt") << "secret";
    // The link is made with the standard library directly on the disk, not through the host's
    // calls.
    fs::create_directory_symlink(Outside, components::CardDirectory() / "link");
    // The second path names the link itself in another case, so the check has to find links
    // without regard to case too.
    Escapes.insert(Escapes.end(), {"0:/link/secret.txt", "0:/LINK"});
  }
  for (const char* Path : Escapes) {
    int32_t File = -1;
    EXPECT_EQ(Open(Path, CreateNew, &File), FILE_ERROR_INVALID_NAME) << Path;
    EXPECT_EQ(Open(Path, Read, &File), FILE_ERROR_INVALID_NAME) << Path;
    EXPECT_EQ(File_Unlink(Path), FILE_ERROR_INVALID_NAME) << Path;
    EXPECT_EQ(File_MkDir(Path), FILE_ERROR_INVALID_NAME) << Path;
  }
  int32_t Dir = -1;
  // The card in memory has no link, so there the name is merely a path that does not exist.
  EXPECT_EQ(File_OpenDir("0:/link", &Dir), OnDisk ? FILE_ERROR_INVALID_NAME : FILE_ERROR_NO_PATH);
  // A leading '/' or a doubled one is the card's own root.
  EXPECT_EQ(File_MkDir("/etc"), 0);
  WriteFile("/etc/passwd", Append, "x");
  WriteFile("0:/etc/passwd", Append, "x");  // the same file, on the card
  // The root itself cannot be removed.
  EXPECT_EQ(File_Unlink("0:/"), FILE_ERROR_DENIED);
  // Neither the link nor the file behind it appears among the card's files.
  EXPECT_EQ(components::CardFiles(), std::vector<std::string>{"etc/passwd"});
  EXPECT_EQ(ReadFile("0://etc//passwd"), "xx");
  if (OnDisk) {
    EXPECT_TRUE(fs::exists(Outside / "secret.txt"));
    // Exactly one entry remains outside, so the calls above created nothing through the link.
    EXPECT_EQ(std::distance(fs::directory_iterator(Outside), fs::directory_iterator()), 1);
    // This directory is outside the card's own, so the test removes it itself.
    fs::remove_all(Outside);
  }
}

TEST_P(CardTest, TheCardsStateDecidesWhatWorks) {
  int32_t State = 0;
  EXPECT_EQ(File_GetState(&State), 0);
  EXPECT_EQ(State, FILE_STATE_INSERTED);
  components::SetCardState(FILE_STATE_INSERTED | FILE_STATE_WRITE_PROTECTED);
  int32_t File = -1;
  // Write protection refuses an open for writing as well as a new directory.
  EXPECT_EQ(Open("0:/new.txt", Append, &File), FILE_ERROR_WRITE_PROTECTED);
  EXPECT_EQ(File_MkDir("0:/dir"), FILE_ERROR_WRITE_PROTECTED);
  components::SetCardState(0);  // pulled out
  EXPECT_EQ(File_Open("0:/new.txt", Read, &File), FILE_ERROR_NOT_READY);
  int32_t Free = 0;
  EXPECT_EQ(File_GetFree(&Free), FILE_ERROR_NOT_READY);
  // Mounting needs a card in place; once the state says inserted again, the same call succeeds.
  EXPECT_EQ(File_Mount(), FILE_ERROR_NOT_READY);
  components::SetCardState(FILE_STATE_INSERTED);
  EXPECT_EQ(File_Mount(), 0);
  EXPECT_EQ(File_Unmount(), 0);
}

TEST_P(CardTest, FreeSpaceCountsClustersAndAFullCardTakesWhatFits) {
  // The capacity has the same unit as the free space, 1024 bytes, so this is a card of 64 KiB.
  components::SetCardCapacity(64);
  int32_t Free = 0;
  EXPECT_EQ(File_GetFree(&Free), 0);
  EXPECT_EQ(Free, 64);
  WriteFile("0:/one.txt", CreateNew, "1");
  EXPECT_EQ(File_GetFree(&Free), 0);
  // A single byte takes a whole cluster of 4 KiB: 64 - 4 = 60.
  EXPECT_EQ(Free, 60);
  int32_t File = -1;
  ASSERT_EQ(Open("0:/big.bin", CreateNew, &File), 0);
  std::vector<uint8_t> Big(70 * 1024, 0x55);
  int32_t Written = 0;
  // Of 70 KiB only 60 fit, yet the call returns 0. A caller learns that the card is full by
  // comparing Written with the length it asked for.
  EXPECT_EQ(File_Write(File, Big.data(), static_cast<int32_t>(Big.size()), &Written), 0);
  EXPECT_EQ(Written, 60 * 1024);
  EXPECT_EQ(File_Close(File), 0);
  EXPECT_EQ(File_GetFree(&Free), 0);
  EXPECT_EQ(Free, 0);
  EXPECT_EQ(File_Unlink("0:/BIG.BIN"), 0);
  EXPECT_EQ(File_GetFree(&Free), 0);
  EXPECT_EQ(Free, 60);
}

TEST_P(CardTest, OpenFilesAndListingsAreBounded) {
  std::vector<int32_t> Files;
  // The loop has no limit of its own and ends at the first open that is refused. Handles f0 to f7
  // stay open until then, which makes eight.
  for (int i = 0;; ++i) {
    int32_t File = -1;
    std::string Path = "0:/f" + std::to_string(i);
    Zvm_Error Result = Open(Path.c_str(), Append, &File);
    if (Result < 0) {
      EXPECT_EQ(Result, FILE_ERROR_TOO_MANY_OPEN_FILES);
      break;
    }
    Files.push_back(File);
  }
  EXPECT_EQ(Files.size(), 8u);
  int32_t File = -1;
  EXPECT_EQ(File_Unlink("0:/f0"), FILE_ERROR_DENIED);  // still open
  for (int32_t Open : Files) File_Close(Open);
  // Closing the handles gives their places back, so a further open works.
  EXPECT_EQ(Open("0:/f0", Read, &File), 0);
  File_Close(File);
  // A name longer than the buffer is cut; a buffer of 1 gives the empty name.
  int32_t Dir = -1;
  // The drive alone, without a slash, opens the root.
  ASSERT_EQ(File_OpenDir("0:", &Dir), 0);
  char Name[3] = "xx";
  // A buffer of 1 has room for the terminator alone. The entry f0 is used up all the same, so the
  // next read gives f1; a caller with such a buffer could not tell an entry from the end.
  EXPECT_EQ(File_ReadDir(Dir, Name, 1), 0);
  EXPECT_STREQ(Name, "");
  // Three bytes hold "f1" and its terminator exactly.
  EXPECT_EQ(File_ReadDir(Dir, Name, 3), 0);
  EXPECT_STREQ(Name, "f1");
  EXPECT_EQ(File_CloseDir(Dir), 0);
  EXPECT_EQ(File_CloseDir(Dir), FILE_ERROR_INVALID_OBJECT);
}

// What a test puts on the card is what the host's calls find there: a name
// the card holds already goes by its case there, as on a card.
TEST_P(CardTest, FilesPutByATestAreTheHostsFiles) {
  components::SetCardCapacity(64);
  // The directories above the file are made along with it.
  EXPECT_TRUE(components::PutCardFile("TK4/2024/01/20240101.TXT", {'a'}));
  EXPECT_TRUE(components::PutCardFile("tk4/2024/01/20240101.txt", {'b', 'c'}));
  EXPECT_TRUE(components::PutCardFile("TK4/SET.DAT", {}));
  EXPECT_FALSE(components::PutCardFile("TK4/2024", {1}));          // a directory
  EXPECT_FALSE(components::PutCardFile("tk4/set.dat/x.txt", {1}));  // below a file
  EXPECT_EQ(components::CardFiles(), (std::vector<std::string>{"TK4/2024/01/20240101.TXT", "TK4/SET.DAT"}));
  EXPECT_EQ(List("0:/TK4"), (std::vector<std::string>{"2024", "SET.DAT"}));
  // The second put replaced the content instead of adding to it, and the name kept its first
  // spelling.
  EXPECT_EQ(ReadFile("0:/TK4/2024/01/20240101.TXT"), "bc");
  int32_t Free = 0;
  EXPECT_EQ(File_GetFree(&Free), 0);
  // TK4, TK4/2024 and TK4/2024/01 take 4 KiB each and the two-byte file another 4, so 48 remain.
  EXPECT_EQ(Free, 64 - 4 * 4);  // three directories and a file of a cluster; an empty file takes none
  WriteFile("0:/TK4/SET.DAT", Append, "x");
  EXPECT_EQ(File_Unlink("0:/TK4/2024/01/20240101.TXT"), 0);
  EXPECT_EQ(components::CardFiles(), std::vector<std::string>{"TK4/SET.DAT"});
  // Formatting removes directories as well as files, which the empty listing of the root shows.
  EXPECT_EQ(File_MkFs(), 0);
  EXPECT_EQ(components::CardFiles(), std::vector<std::string>{});
  EXPECT_EQ(List("0:/"), std::vector<std::string>{});
}

// Runs every test of the suite on both kinds of card; the function turns the parameter into a
// readable suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Kinds, CardTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& Info) { return Info.param ? "InMemory" : "OnDisk"; });

}  // namespace
