// Who the application is: the name (folders, the single-instance lock, crash reports), the main
// window's title and icon and the version text demos and crash reports carry.
#pragma once

#include <string>

namespace Olvarn
{

struct ProductInfo {
    std::string mName = "Product";
    std::string mTitle = "OlvarnApp";
    std::string mVersion;
    // The main window's icon, a picture named as image files are (relative to the working folder);
    // none when empty.
    std::string mIconFile;
};

} // namespace Olvarn
