// The path helper: backslash paths of the framework to the OS, the executable's folder and the
// user's folders.
#pragma once

#include <string>

namespace Olvarn
{

class Paths
{
public:
    // A framework path ("properties\\resources.xml") as the OS takes it: every '\' becomes '/'.
    static std::string ToNative(const std::string& path);
    // ToNative, and when that file is missing, the first entry of each folder level whose name
    // matches ignoring case (data files keep the case their authors wrote, not the case on disk).
    static std::string Resolve(const std::string& path);

    // Full path of the running executable ("" when it cannot be read).
    static std::string ExecutablePath();
    static bool ChangeDirectory(const std::string& folder);
    static std::string CurrentDirectory();
    // The folder that holds a program's data, found from the program's own path: its own folder in
    // a build tree, or "<prefix>/share/<program>" once installed as "<prefix>/bin/<program>". The
    // marker is a file every data set has ("properties/resources.xml"); "" when neither has it.
    static std::string DataFolderFor(const std::string& executablePath, const std::string& marker);
    // A file the build lays beside the program ("<program><suffix>": its version, its symbol map);
    // installed, it stands in the data folder instead. The first of the two that exists, else "".
    static std::string CompanionFile(const std::string& executablePath, const std::string& suffix,
                                     const std::string& marker);
    // The file every data set of a program on the framework has.
    static constexpr const char* kDataMarker = "properties/resources.xml";
    // The running program's data folder, found once and the same for every later call: DataFolderFor
    // its own path and kDataMarker, else the program's own folder (a data set that is missing is then
    // reported by name where its files are read, beside the program), else "." when the program's
    // path cannot be read.
    static std::string DataFolder();

    // $XDG_CONFIG_HOME (default ~/.config), $XDG_DATA_HOME (~/.local/share),
    // $XDG_CACHE_HOME (~/.cache); $XDG_RUNTIME_DIR, or /tmp when unset. The home is $HOME or,
    // when unset, the user's entry in the password database; without either these throw
    // std::runtime_error with a text for the user.
    static std::string ConfigHome();
    static std::string DataHome();
    static std::string CacheHome();
    static std::string RuntimeDir();

    // The running program's own folder name under the user's data and cache folders: the
    // application's product name, set when it starts ("OlvarnApp" until then, and for a name that
    // is no single folder name). So each program on the framework keeps its own files.
    static void SetProductFolderName(const std::string& productName);
    static std::string ProductFolderName();
    // DataHome() and CacheHome() with the product's folder name.
    static std::string ProductDataFolder();
    static std::string ProductCacheFolder();

    // Makes the folder and all its parents; true when it exists afterwards.
    static bool MakeFolders(const std::string& folder);
};

} // namespace Olvarn
