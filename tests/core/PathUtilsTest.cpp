// The framework's path helpers: splitting, joining, resolving, and the directory walks on a real folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "core/Common.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

TEST(PathUtils, ResolveRelativePath)
{
    struct Case {
        const char* path;
        const char* base;
        const char* expected;
    };
    // Leading "." and ".." segments resolve against the base, while a drive letter or a leading
    // slash keeps the path as given. A leading backslash takes the base's drive. With "..\\..\\x"
    // against "a", the first ".." removes "a" and the second has nothing left, so it stays. In the
    // two mixed cases the result uses backslashes.
    const Case cases[] = {
        {"..\\images\\a.png", "c:\\game\\data", "c:\\game\\images\\a.png"},
        {"d:\\x", "c:\\anything", "d:\\x"},
        {"d:/x", "", "d:/x"},
        {"./a/../b", "base", "base/a/../b"}, // only the leading segments resolve
        {"\\top", "c:\\game", "c:\\top"},
        {"..\\..\\x", "a", "..\\x"},  // the extra ".." stays
        {"..\\x", "..", "..\\..\\x"}, // a base that climbs climbs further
        {"a.png", "fonts\\", "fonts\\a.png"},
        {"images/a.png", "c:\\game", "c:\\game\\images\\a.png"}, // one separator throughout
        {"images\\a.png", "data/fonts", "data\\fonts\\images\\a.png"},
        {"x/y.png", "", "x/y.png"},
        {"x\\y.png", "", "x\\y.png"},
        {"./././f", "d", "d/f"},
        {"../../f", "/data/fonts", "/f"},
        {"../../../f", "/data/fonts", "/f"}, // above the root is the root
        {"..\\f", "c:\\", "c:\\f"},
        {"/abs/f", "rel", "/abs/f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Olvarn::ResolveRelativePath(c.path, c.base), c.expected) << c.path << " against " << c.base;
}

TEST(PathUtils, FileNameAndDirectory)
{
    struct Case {
        const char* path;
        const char* name;
        const char* nameWithoutExtension;
        const char* directory;
        const char* directoryWithSeparator;
    };
    // The file name follows the last separator of either kind, and the extension goes from its
    // last dot only. "a.b\\c" keeps "c", and ".hidden" has no name left. The directory with
    // separator keeps that last separator as it stands.
    const Case cases[] = {
        {"c:\\dir\\file.ext", "file.ext", "file", "c:\\dir", "c:\\dir\\"},
        {"file", "file", "file", "", ""},
        {"a.b\\c", "c", "c", "a.b", "a.b\\"},
        {"x/y.tar.gz", "y.tar.gz", "y.tar", "x", "x/"},
        {"a\\b/c.d", "c.d", "c", "a\\b", "a\\b/"}, // the separator that stands last wins
        {"a/b\\c", "c", "c", "a/b", "a/b\\"},
        {"dir\\", "", "", "dir", "dir\\"},
        {".hidden", ".hidden", "", "", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Olvarn::PathFileName(c.path, false), c.name) << c.path;
        EXPECT_EQ(Olvarn::PathFileName(c.path, true), c.nameWithoutExtension) << c.path;
        EXPECT_EQ(Olvarn::PathDirectory(c.path, false), c.directory) << c.path;
        EXPECT_EQ(Olvarn::PathDirectory(c.path, true), c.directoryWithSeparator) << c.path;
    }
}

TEST(PathUtils, TrailingSeparators)
{
    struct Case {
        const char* path;
        const char* stripped;
        const char* ensuredBackslash;
        const char* ensuredSlash;
    };
    // Stripping removes one trailing separator of either kind. Ensuring adds the requested kind
    // only when the path ends in neither kind, and an empty path stays empty.
    const Case cases[] = {
        {"a\\b", "a\\b", "a\\b\\", "a\\b/"},
        {"a\\b\\", "a\\b", "a\\b\\", "a\\b\\"},
        {"a/b/", "a/b", "a/b/", "a/b/"},
        {"a//", "a/", "a//", "a//"}, // only one is removed
        {"", "", "", ""},
        {"\\", "", "\\", "\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Olvarn::StripTrailingSeparator(c.path), c.stripped) << c.path;
        EXPECT_EQ(Olvarn::EnsureTrailingSeparator(c.path, true), c.ensuredBackslash) << c.path;
        EXPECT_EQ(Olvarn::EnsureTrailingSeparator(c.path, false), c.ensuredSlash) << c.path;
    }
}

TEST(PathUtils, MakeDirectoriesCreatesEveryLevel)
{
    testsupport::TempDir temp;
    // The levels below the temp folder mix slash and backslash, and all of them are created.
    Olvarn::MakeDirectories(temp.Path() + "/users\\saves\\slot1");
    EXPECT_TRUE(fs::is_directory(temp.Path() + "/users/saves/slot1"));

    Olvarn::MakeDirectories(temp.Path() + "/new/levels/under/slashes/");
    EXPECT_TRUE(fs::is_directory(temp.Path() + "/new/levels/under/slashes"));

    // Existing levels are no error, and nothing else changes.
    temp.WriteFile("users/saves/slot1/keep.dat", "x");
    // Existing levels are passed through and only the missing last level is made; the file in
    // between is untouched.
    Olvarn::MakeDirectories(temp.Path() + "/users\\saves\\slot1\\more");
    EXPECT_TRUE(fs::is_directory(temp.Path() + "/users/saves/slot1/more"));
    EXPECT_EQ(temp.ReadFile("users/saves/slot1/keep.dat"), "x");
}

namespace
{

// A small tree with files at two depths and an empty folder.
void MakeTree(const testsupport::TempDir& temp, const std::string& name)
{
    temp.WriteFile(name + "/a.txt", "a");
    temp.WriteFile(name + "/sub/b.txt", "b");
    temp.WriteFile(name + "/sub/deeper/c.txt", "c");
    // An empty folder is made as well, which the delete must also remove.
    fs::create_directories(temp.File(name + "/empty"));
}

} // namespace

TEST(PathUtils, DeleteDirectoryTreeWithOrWithoutTrailingSeparator)
{
    testsupport::TempDir temp;
    for (const char* suffix : {"", "/", "\\"}) {
        // The tree is rebuilt each pass, because the previous pass deleted it.
        MakeTree(temp, "dump");
        EXPECT_TRUE(Olvarn::DeleteDirectoryTree(temp.File("dump") + suffix)) << "suffix '" << suffix << "'";
        EXPECT_FALSE(fs::exists(temp.File("dump"))) << "suffix '" << suffix << "'";
    }
}

TEST(PathUtils, DeleteDirectoryTreeRefusals)
{
    testsupport::TempDir temp;
    // Each refused path gives false, and a plain file named as the folder survives unchanged.
    EXPECT_FALSE(Olvarn::DeleteDirectoryTree(""));
    EXPECT_FALSE(Olvarn::DeleteDirectoryTree("x"));
    EXPECT_FALSE(Olvarn::DeleteDirectoryTree(temp.File("missing")));
    temp.WriteFile("plain.txt", "p");
    EXPECT_FALSE(Olvarn::DeleteDirectoryTree(temp.File("plain.txt")));
    EXPECT_EQ(temp.ReadFile("plain.txt"), "p");
}

TEST(PathUtils, DeleteDirectoryTreeRemovesLinksNotWhatTheyPointTo)
{
    testsupport::TempDir temp;
    MakeTree(temp, "outside");
    MakeTree(temp, "dump");
    fs::create_directory_symlink(temp.File("outside"), temp.File("dump/linked-folder"));
    fs::create_symlink(temp.File("outside/a.txt"), temp.File("dump/linked-file"));

    // The links inside the tree are removed, but the tree they point to keeps its files.
    EXPECT_TRUE(Olvarn::DeleteDirectoryTree(temp.File("dump")));
    EXPECT_FALSE(fs::exists(temp.File("dump")));
    EXPECT_EQ(temp.ReadFile("outside/a.txt"), "a");
    EXPECT_EQ(temp.ReadFile("outside/sub/deeper/c.txt"), "c");
}

namespace
{

// Runs DeleteDirectoryTree without the right to empty a read-only folder. Root has that right, so
// as root the call runs in a child process that has given up root for an unprivileged user.
bool DeleteAsUnprivilegedUser(const std::string& dir)
{
    // A process that is not root cannot empty a read-only folder anyway, so it calls the function
    // directly.
    if (geteuid() != 0)
        return Olvarn::DeleteDirectoryTree(dir);
    pid_t child = fork();
    if (child == 0) {
        // The child reports by exit code: 2 when it cannot give up root, 1 when the delete
        // returned true, and 0 when it returned false. _exit skips the exit handlers the child
        // inherited from the test program.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        _exit(Olvarn::DeleteDirectoryTree(dir) ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "could not drop root";
    // Only a normal exit with code 1 counts as a successful delete.
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

} // namespace

TEST(PathUtils, DeleteDirectoryTreeKeepsGoingPastAFailure)
{
    testsupport::TempDir temp;
    MakeTree(temp, "dump");
    // Everything open to the unprivileged user but one folder whose entries cannot be removed.
    for (const auto& entry : fs::recursive_directory_iterator(temp.Path()))
        fs::permissions(entry.path(), fs::perms::all);
    fs::permissions(temp.Path(), fs::perms::all);
    // The deeper folder has no write right for anyone, so its entries cannot be unlinked.
    fs::permissions(temp.File("dump/sub/deeper"),
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);

    // The call reports failure yet still removes what it can. The top file and the empty folder
    // are gone, while c.txt stays.
    EXPECT_FALSE(DeleteAsUnprivilegedUser(temp.File("dump")));
    EXPECT_FALSE(fs::exists(temp.File("dump/a.txt")));
    EXPECT_FALSE(fs::exists(temp.File("dump/empty")));
    EXPECT_TRUE(fs::exists(temp.File("dump/sub/deeper/c.txt")));
    // Write rights come back so the temporary folder can be removed afterwards.
    fs::permissions(temp.File("dump/sub/deeper"), fs::perms::owner_all);
}
