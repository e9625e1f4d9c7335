// Paths on POSIX: /proc/self/exe, the XDG folders and a case-insensitive look-up.
#include "platform/files/Paths.h"

#include <dirent.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace Olvarn
{

namespace
{

// stat follows symbolic links, so a broken link counts as missing here.
bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// $HOME, or the home the password database gives the user. Never a shared folder such as /tmp:
// any local user could make the folders there first and plant our settings.
std::string HomeFolder()
{
    // HOME is used only when it is absolute; an empty or relative HOME falls through to the
    // password database.
    const char* home = std::getenv("HOME");
    if (home && *home == '/')
        return home;
    // sysconf gives -1 when it suggests no size; the buffer then starts at 16384 bytes and doubles
    // on ERANGE (32768, 65536, ...) until it reaches 1 MiB.
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    int err;
    while ((err = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    // getpwuid_r can return 0 with found left null when the user has no entry, so both are
    // checked, and the home must be absolute.
    if (err == 0 && found && found->pw_dir && found->pw_dir[0] == '/')
        return found->pw_dir;
    throw std::runtime_error("Your home folder is unknown: HOME is not set and the password database has no "
                             "entry for this user. Set HOME (or XDG_CONFIG_HOME, XDG_DATA_HOME and "
                             "XDG_CACHE_HOME) to a folder of your own.");
}

// A relative or empty variable is ignored. HomeFolder, and so its exception, is reached only when
// the variable does not give an absolute path.
std::string EnvOr(const char* name, const std::string& fallbackBelowHome)
{
    const char* value = std::getenv(name);
    if (value && *value == '/')
        return value;
    return HomeFolder() + "/" + fallbackBelowHome;
}

// The entry of folder whose name equals name ignoring case; "" when none.
std::string FindIgnoringCase(const std::string& folder, const std::string& name)
{
    // The first match in readdir order wins, so when two entries differ only in case, either one
    // may be returned.
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return "";
    std::string found;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

} // namespace

std::string Paths::ToNative(const std::string& path)
{
    std::string out = path;
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

// Example: "Data\\Sounds\\a.ogg" with "data/sounds/A.ogg" on disk: "Data" is missing, so "data" is
// matched in "."; then "sounds", then "A.ogg", giving "data/sounds/A.ogg". When a level has no
// match, the path is returned as written, so the caller's error names it.
std::string Paths::Resolve(const std::string& path)
{
    std::string native = ToNative(path);
    if (native.empty() || Exists(native))
        return native;
    std::string built;
    size_t pos = 0;
    if (native[0] == '/') {
        built = "/";
        pos = 1;
    }
    // pos becomes size + 1 after the last part, which ends the loop; a trailing slash leaves one
    // empty last part, which is copied as it is.
    while (pos <= native.size()) {
        size_t slash = native.find('/', pos);
        std::string part = native.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        pos = slash == std::string::npos ? native.size() + 1 : slash + 1;
        // Empty, "." and ".." parts keep their place and are never matched against the folder.
        if (part.empty() || part == "." || part == "..") {
            built += part + (slash == std::string::npos ? "" : "/");
            continue;
        }
        std::string candidate = built + part;
        if (!Exists(candidate)) {
            std::string match = FindIgnoringCase(built.empty() ? "." : built, part);
            if (match.empty())
                return native;
            candidate = built + match;
        }
        built = candidate + (slash == std::string::npos ? "" : "/");
    }
    return built;
}

std::string Paths::ExecutablePath()
{
    std::vector<char> buffer(4096);
    // readlink writes no terminator, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return "";
    return std::string(buffer.data(), static_cast<size_t>(n));
}

// Example: "/usr/local/bin/game" checks "/usr/local/bin/properties/resources.xml", then
// "/usr/local/share/game/properties/resources.xml". A program directly under "/" leaves folder ""
// with no parent, so the result is "".
std::string Paths::DataFolderFor(const std::string& executablePath, const std::string& marker)
{
    size_t cut = executablePath.find_last_of('/');
    if (cut == std::string::npos)
        return "";
    std::string folder = executablePath.substr(0, cut);
    if (Exists(folder + "/" + ToNative(marker)))
        return folder;
    std::string program = executablePath.substr(cut + 1);
    size_t parent = folder.find_last_of('/');
    if (program.empty() || parent == std::string::npos)
        return "";
    std::string shared = folder.substr(0, parent) + "/share/" + program;
    return Exists(shared + "/" + ToNative(marker)) ? shared : "";
}

std::string Paths::CompanionFile(const std::string& executablePath, const std::string& suffix,
                                 const std::string& marker)
{
    if (executablePath.empty())
        return "";
    if (Exists(executablePath + suffix))
        return executablePath + suffix;
    std::string data = DataFolderFor(executablePath, marker);
    // The substring starts at the last '/', so it carries the separator: data + "/game" + suffix.
    std::string installed = data + executablePath.substr(executablePath.find_last_of('/')) + suffix;
    return !data.empty() && Exists(installed) ? installed : "";
}

std::string Paths::DataFolder()
{
    // Kept from the first call: every read of the run sees one data set, whatever folder the run
    // is in by then.
    static const std::string folder = [] {
        const std::string program = ExecutablePath();
        std::string found = DataFolderFor(program, kDataMarker);
        if (found.empty()) {
            size_t cut = program.find_last_of('/');
            // Example: "/game" gives cut 0 and so "/"; an empty path (readlink failed) has no '/'
            // and gives ".".
            found = cut == std::string::npos ? "." : cut == 0 ? "/" : program.substr(0, cut);
        }
        return found;
    }();
    return folder;
}

bool Paths::ChangeDirectory(const std::string& folder)
{
    return chdir(ToNative(folder).c_str()) == 0;
}

std::string Paths::CurrentDirectory()
{
    std::vector<char> buffer(4096);
    if (!getcwd(buffer.data(), buffer.size()))
        return "";
    // Empty also when the current path is longer than the 4096-byte buffer.
    return buffer.data();
}

namespace
{

// The lock guards every read and write of the name, which are whole string copies.
std::mutex gProductLock;
std::string gProductFolderName = "OlvarnApp";

} // namespace

void Paths::SetProductFolderName(const std::string& productName)
{
    // The name becomes one path element: nothing that climbs or nests.
    bool usable = !productName.empty() && productName != "." && productName != ".." &&
                  productName.find_first_of("/\\") == std::string::npos && productName.find('\0') == std::string::npos;
    std::lock_guard<std::mutex> lock(gProductLock);
    gProductFolderName = usable ? productName : "OlvarnApp";
}

std::string Paths::ProductFolderName()
{
    std::lock_guard<std::mutex> lock(gProductLock);
    return gProductFolderName;
}

std::string Paths::ProductDataFolder()
{
    // DataHome throws when no home can be found, so these calls can too.
    return DataHome() + "/" + ProductFolderName();
}

std::string Paths::ProductCacheFolder()
{
    return CacheHome() + "/" + ProductFolderName();
}

std::string Paths::ConfigHome()
{
    return EnvOr("XDG_CONFIG_HOME", ".config");
}

std::string Paths::DataHome()
{
    return EnvOr("XDG_DATA_HOME", ".local/share");
}

std::string Paths::CacheHome()
{
    return EnvOr("XDG_CACHE_HOME", ".cache");
}

std::string Paths::RuntimeDir()
{
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    // Never consults the home, so unlike the other XDG getters this one never throws.
    return value && *value == '/' ? value : "/tmp";
}

bool Paths::MakeFolders(const std::string& folder)
{
    std::string native = ToNative(folder);
    // Starting at 1 skips the root "/" of an absolute path. Example: "/a/b" makes "/a", then
    // "/a/b". Mode 0700 keeps new folders to their owner.
    for (size_t pos = 1; pos <= native.size(); ++pos) {
        if (pos == native.size() || native[pos] == '/') {
            std::string prefix = native.substr(0, pos);
            // EEXIST is accepted even when a file holds the name, so the final stat decides
            // whether a directory stands there.
            if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
    }
    struct stat st;
    return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace Olvarn
