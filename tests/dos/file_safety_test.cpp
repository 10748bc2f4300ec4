// Writes that fail, files created new, files put in place whole, and names that find the file
// spelled exactly so.
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/dos/dos_fixture.h"
#include "tests/support/file_attributes.h"

namespace {

namespace fs = std::filesystem;
using dostest::ScratchDir;

// Base for the tests that limit writes. dos::FailWritesAfter is a free function, so its limit
// belongs to the whole program and not to one dos::File.
class FileSafetyTest : public ScratchDir {
protected:
    void TearDown() override {
        // A failed ASSERT returns from the test body before its own reset, so the limit is lifted
        // here too; otherwise it would carry over into later tests of the same process.
        dos::FailWritesAfter(-1);
        ScratchDir::TearDown();
    }
};

TEST_F(FileSafetyTest, AWriteBeyondTheRoomLeftFailsAndSaysHowMuchWasStored) {
    struct Case {
        int64_t room;
        uint32_t count;
        uint32_t stored;
        int16_t result;
    };
    // With room 4 a write of 10 stores 4 and gives 101; room 10 is just enough; -1 means no limit.
    const Case cases[] = {{0, 10, 0, 101}, {4, 10, 4, 101}, {10, 10, 10, 0}, {-1, 10, 10, 0}};
    const std::string bytes = "0123456789";
    for (const Case& c : cases) {
        SCOPED_TRACE("room " + std::to_string(c.room));
        dos::File f;
        f.Assign("OUT.DAT");
        f.Rewrite();
        ASSERT_EQ(dos::IOResult(), 0);
        dos::FailWritesAfter(c.room);
        uint32_t written = 99;
        f.BlockWrite(bytes.data(), c.count, &written);
        EXPECT_EQ(written, c.stored);
        EXPECT_EQ(dos::IOResult(), c.result);
        // Without a count to receive it, the short write is the error alone.
        f.BlockWrite(bytes.data(), c.count);
        // The room is used up across writes: in the case of room 10 the first write takes it all,
        // so this second one fails as well. Only the unlimited case still succeeds.
        EXPECT_EQ(dos::IOResult(), c.room < 0 ? 0 : 101);
        dos::FailWritesAfter(-1);
        f.Close();
        // Without a limit the second write has added ten more bytes, so only the part the first
        // write stored is compared.
        EXPECT_EQ(ReadHostFile("OUT.DAT").substr(0, c.stored), bytes.substr(0, c.stored));
    }
}

TEST_F(FileSafetyTest, CreateNewNeverTouchesWhatHasTheName) {
    WriteHostFile("TAKEN.DAT", "mine");
    WriteHostFile("target", "the link's target");
    fs::create_symlink("target", "LINK.DAT");
    fs::create_symlink("nowhere", "DANGLE.DAT");
    // A name counts as taken in another case, through a link, and even through a link that leads
    // nowhere.
    for (const char* name : {"TAKEN.DAT", "taken.dat", "LINK.DAT", "DANGLE.DAT"}) {
        SCOPED_TRACE(name);
        dos::File f;
        f.Assign(name);
        f.CreateNew();
        EXPECT_EQ(dos::IOResult(), 80);
        EXPECT_FALSE(f.IsOpen());
    }
    EXPECT_EQ(ReadHostFile("TAKEN.DAT"), "mine");
    EXPECT_EQ(ReadHostFile("target"), "the link's target");
    // Creating through the dangling link would have made this file, so its absence shows that the
    // link was not followed.
    EXPECT_FALSE(fs::exists("nowhere"));
    dos::File fresh;
    fresh.Assign("NEW.DAT");
    fresh.CreateNew();
    ASSERT_EQ(dos::IOResult(), 0);
    fresh.BlockWrite("ab", 2);
    fresh.Seek(0);
    char back[2] = {};
    fresh.BlockRead(back, 2);
    EXPECT_EQ(dos::IOResult(), 0);
    EXPECT_EQ(std::string(back, 2), "ab");
}

TEST_F(FileSafetyTest, CloseAndEraseDeletesOnlyTheFileItHadOpen) {
    dos::File f;
    f.Assign("SWAP.$$$");
    f.CreateNew();
    ASSERT_EQ(dos::IOResult(), 0);
    // Another program puts its own file under the name meanwhile.
    fs::rename("SWAP.$$$", "moved");
    WriteHostFile("SWAP.$$$", "another program's");
    // The open file now goes by the name "moved", while the assigned name leads to a different
    // file. Erasing by name alone would delete that one, so error 5 is expected and the file must
    // stay.
    f.CloseAndErase();
    EXPECT_EQ(dos::IOResult(), 5);
    EXPECT_EQ(ReadHostFile("SWAP.$$$"), "another program's");

    dos::File own;
    own.Assign("OWN.$$$");
    own.CreateNew();
    own.CloseAndErase();
    EXPECT_EQ(dos::IOResult(), 0);
    EXPECT_FALSE(fs::exists("OWN.$$$"));
}

TEST_F(FileSafetyTest, ReplaceFilePutsTheNewFileInPlaceOrLeavesBothAlone) {
    struct Case {
        const char* what;
        // Builds whatever stands at OUT.PCX before the replacement, in a folder the loop has just
        // emptied.
        void (*make)();
        int16_t result;
    };
    const Case cases[] = {
        {"no file yet", [] {}, 0},
        {"a file", [] { WriteHostFile("OUT.PCX", "old"); }, 0},
        {"a file with a second name",
         [] {
             WriteHostFile("OUT.PCX", "old");
             fs::create_hard_link("OUT.PCX", "TWIN.PCX");
         },
         0},
        {"a read-only file",
         [] {
             WriteHostFile("OUT.PCX", "old");
             fs::permissions("OUT.PCX", fs::perms(0444));
         },
         5},
        {"a directory", [] { fs::create_directory("OUT.PCX"); }, 5},
        {"a symbolic link",
         [] {
             WriteHostFile("target", "old");
             fs::create_symlink("target", "OUT.PCX");
         },
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(".")) {
            // Owner rights come first so that no mode left by an earlier case can stop the
            // removal. The symbolic link case is last in the table, so this loop meets no link.
            fs::permissions(entry.path(), fs::perms::owner_all,
                            fs::perm_options::add | fs::perm_options::nofollow);
            fs::remove_all(entry.path());
        }
        c.make();
        // symlink_status looks at the link itself, so a link counts as existing and its own mode
        // is the one compared later.
        const bool existed = fs::exists(fs::symlink_status("OUT.PCX"));
        const fs::perms before =
            existed ? fs::symlink_status("OUT.PCX").permissions() : fs::perms::none;
        WriteHostFile("NEW.$$$", "new content");
        // CheckReplace returns its verdict directly and ReplaceFile leaves it in IOResult; the two
        // must agree in every case.
        EXPECT_EQ(dos::CheckReplace("OUT.PCX"), c.result);
        dos::ReplaceFile("NEW.$$$", "OUT.PCX");
        EXPECT_EQ(dos::IOResult(), c.result);
        if (c.result == 0) {
            EXPECT_EQ(ReadHostFile("OUT.PCX"), "new content");
            EXPECT_FALSE(fs::exists("NEW.$$$"));
            if (existed) {
                EXPECT_EQ(fs::status("OUT.PCX").permissions(), before);
            }
            // Only the hard link case has this file. Renaming the new file over OUT.PCX would
            // leave the old content under the second name, so the shared inode itself must receive
            // the new bytes.
            if (fs::exists("TWIN.PCX")) {
                EXPECT_EQ(ReadHostFile("TWIN.PCX"), "new content");
            }
        } else {
            // A refused replacement must not cost the caller the new content: it is still there
            // under its temporary name.
            EXPECT_EQ(ReadHostFile("NEW.$$$"), "new content");
            EXPECT_EQ(fs::symlink_status("OUT.PCX").permissions(), before);
        }
    }
}

TEST_F(FileSafetyTest, ANameSpelledExactlyFindsThatFileBeforeItsCaseTwins) {
    WriteHostFile("Photo.PCX", "Photo");
    WriteHostFile("photo.pcx", "photo");
    fs::create_directory("Pics");
    fs::create_directory("pics");
    WriteHostFile("Pics/A.PCX", "upper");
    WriteHostFile("pics/A.PCX", "lower");
    struct Case {
        const char* name;
        const char* content;
    };
    // With no exact spelling, the case twin first in byte order is taken, whatever the order the
    // host lists them in.
    const Case cases[] = {{"Photo.PCX", "Photo"},   {"photo.pcx", "photo"},
                          {"PHOTO.PCX", "Photo"},   {"Pics\\A.PCX", "upper"},
                          {"pics\\A.PCX", "lower"}, {"PICS\\a.pcx", "upper"}};
    // Each part of a path is matched this way: PICS has no exact match and takes Pics, since 'P'
    // (0x50) sorts before 'p' (0x70), and a.pcx then finds A.PCX inside it, which holds "upper".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dos::File f;
        f.Assign(c.name);
        f.Reset();
        ASSERT_EQ(dos::IOResult(), 0);
        char got[5] = {};
        uint32_t n = 0;
        f.BlockRead(got, 5, &n);
        EXPECT_EQ(std::string(got, n), c.content);
    }
}

// What the old file carries besides its content stays with the name: owner and group, mode,
// access list and user attributes; where the program may not give them to the new file, the
// new content goes into the old file in place.
class ReplaceKeepsTest : public FileSafetyTest {
protected:
    void SetUp() override {
        FileSafetyTest::SetUp();
        std::string why;
        if (!pcxkit::test::MountAttributeFileSystem(dir_.string(), &why)) {
            GTEST_SKIP() << why;
        }
        mounted_ = true;
        fs::current_path(dir_);  // the mount covers the folder the test was in
        // The child that runs as user 1234 has to create NEW.$$$ in this folder, which root owns.
        fs::permissions(dir_, fs::perms(0777));
    }
    void TearDown() override {
        if (mounted_) {
            // The process must leave the mounted folder before it is detached, and both come
            // before the base class tears down.
            fs::current_path(previous_);
            ::umount2(dir_.c_str(), MNT_DETACH);
        }
        FileSafetyTest::TearDown();
    }
    // TearDown also runs after a skipped SetUp, so this tells it whether there is a mount to undo.
    bool mounted_ = false;
};

TEST_F(ReplaceKeepsTest, OwnerModeAccessListAndAttributesStayWithTheName) {
    using namespace pcxkit::test;
    const std::string narrow = SharedWithUser(1234);
    struct Case {
        const char* what;
        uid_t owner;
        gid_t group;
        mode_t mode;
        std::string acl;
        int runAs;     // -1: as the test, root
        bool inPlace;  // the same inode afterwards
    };
    // Root can give a new file the old owner. User 1234 may write the files of 4321, by mode 0666
    // or by the access list, but cannot give a file away, so there the old inode must be filled
    // instead.
    const Case cases[] = {
        {"another owner, an access list and an attribute", 1234, 100, 0660, narrow, -1, false},
        {"a file of another user in a shared folder", 4321, 4321, 0666, "", 1234, true},
        {"a file of another user that a named user may write", 4321, 4321, 0660, narrow, 1234,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove("TEST256.PCX");
        WriteHostFile("TEST256.PCX", "the old picture");
        ASSERT_EQ(::chown("TEST256.PCX", c.owner, c.group), 0);
        ASSERT_EQ(::chmod("TEST256.PCX", c.mode), 0);
        ASSERT_TRUE(SetAttribute("TEST256.PCX", "user.comment", "the lab's"));
        if (!c.acl.empty()) {
            // The list is set after chmod, because a chmod on a file that has one changes the
            // list's mask.
            ASSERT_TRUE(SetAttribute("TEST256.PCX", kAccessAcl, c.acl));
        }
        const std::string kept = Keeps("TEST256.PCX");
        struct stat before {};
        ASSERT_EQ(::stat("TEST256.PCX", &before), 0);
        // Root rights given up with setuid cannot be regained, so each case runs in a child. It
        // leaves through _exit, which skips the test program's own cleanup; 98 means the switch of
        // user failed, 99 that the replacement did.
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Groups go first and the user last, since after setuid the process may no longer
            // change its groups. Clearing the extra groups keeps root's memberships from granting
            // access.
            if (c.runAs >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(100) != 0 ||
                                 ::setuid(static_cast<uid_t>(c.runAs)) != 0)) {
                ::_exit(98);
            }
            dos::File f;
            f.Assign("NEW.$$$");
            f.Rewrite();
            f.BlockWrite("new content", 11);
            f.Close();
            dos::ReplaceFile("NEW.$$$", "TEST256.PCX");
            ::_exit(dos::IOResult() == 0 ? 0 : 99);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The raw wait status is printed, with the exit code in its second byte: 99 shows as
        // 25344.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(ReadHostFile("TEST256.PCX"), "new content");
        EXPECT_FALSE(fs::exists("NEW.$$$"));
        EXPECT_EQ(Keeps("TEST256.PCX"), kept);
        struct stat after {};
        ASSERT_EQ(::stat("TEST256.PCX", &after), 0);
        // An equal inode number proves that the old file was written into and not renamed over;
        // for the other case the inode is left unchecked.
        if (c.inPlace) {
            EXPECT_EQ(after.st_ino, before.st_ino);
        }
    }
}

}  // namespace
