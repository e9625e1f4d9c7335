// Element types read from the "element" and "element_offset" rows, and the offsets file.
#include "board/CElementType.h"

#include "board/CElement.h"

#include <cstdio>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "platform/files/AtomicFile.h"

namespace tilvan
{

namespace
{
// The offsets text as last read or written: saving the same text again would only disturb the data-file
// check of the next start.
std::string& StoredOffsets()
{
    // Empty until a load with offset rows or a successful save sets it; ClearElementTypes empties
    // it again.
    static std::string text;
    return text;
}

std::string Get(const AttributeRow& row, const std::string& key, const char* fallback = "")
{
    auto it = row.find(key);
    // A key that is present but empty yields the empty text, not the fallback, so positions=""
    // reads as 0 and is refused.
    return it == row.end() ? fallback : it->second;
}
} // namespace

CellMask ParseMask(const std::string& text)
{
    CellMask mask{};
    int digit = 0;
    for (char ch : text) {
        if (digit >= 25)
            break;
        if (ch != '0' && ch != '1')
            continue;
        // Digits come row by row, but the mask is indexed column * 5 + row. The seventh digit
        // (digit 6) is row 1, column 1, index 6; the eighth is row 1, column 2, index 11.
        mask[(digit % 5) * 5 + digit / 5] = ch == '1';
        ++digit;
    }
    return mask;
}

int MaskWidth(const CellMask& mask)
{
    int widest = 0;
    for (int r = 0; r < 5; ++r) {
        int first = -1, last = -1;
        for (int c = 0; c < 5; ++c)
            if (mask[c * 5 + r]) {
                if (first < 0)
                    first = c;
                last = c;
            }
        if (first >= 0 && last - first + 1 > widest)
            widest = last - first + 1;
    }
    // An empty mask gives 1. A row with cells in columns 1 and 3 spans 3, giving 4.
    return 1 + widest;
}

bool ParseFloatPairInto(const std::string& text, FPoint& point)
{
    std::istringstream in(text);
    // The classic locale keeps '.' as the decimal point whatever the global locale is.
    in.imbue(std::locale::classic());
    float x = 0, y = 0;
    if (!(in >> x >> y))
        return false;
    point = FPoint(x, y);
    return true;
}

int ParseIntText(const std::string& text)
{
    // atoi gives 0 for text that does not start with a number, and reads only the leading digits
    // of "12ab".
    return std::atoi(text.c_str());
}

std::vector<CElementType>& ElementTypes()
{
    static std::vector<CElementType> types;
    return types;
}

const CElementType* FindElementType(int id)
{
    auto& types = ElementTypes();
    return id >= 0 && id < static_cast<int>(types.size()) ? &types[id] : nullptr;
}

void ClearElementTypes()
{
    CElement::ClearTurnedPictures();
    ElementTypes().clear();
    StoredOffsets().clear();
}

static CElementType ReadType(const AttributeRow& row, size_t index)
{
    CElementType type;
    for (int k = 0; k < 6; ++k) {
        std::string n = std::to_string(k + 1);
        // A missing or malformed centre key leaves that rotation's centre at its default. A
        // missing grid key gives an empty mask, which is refused below only for rotations under
        // positions.
        ParseFloatPairInto(Get(row, "center" + n), type.mCenters[k]);
        type.mMasks[k] = ParseMask(Get(row, "grid" + n));
    }
    ParseFloatPairInto(Get(row, "image_center", "0 0"), type.image_center);
    type.mPositions = ParseIntText(Get(row, "positions", "6"));
    type.score = ParseIntText(Get(row, "score"));
    type.sink_depth = ParseIntText(Get(row, "sink_depth"));
    // The index counts the rows of this call only, so after earlier loads it differs from the
    // type's id.
    std::string where = "element row " + std::to_string(index);
    // The rotation index is reduced modulo positions and stepped that many times.
    if (type.mPositions < 1 || type.mPositions > 6)
        throw std::runtime_error(where + ": positions must be 1 to 6, not " + std::to_string(type.mPositions));
    for (int k = 0; k < type.mPositions; ++k) {
        bool any = false;
        for (bool b : type.mMasks[k])
            any = any || b;
        if (!any)
            throw std::runtime_error(where + ": grid" + std::to_string(k + 1) + " covers no cell");
    }
    type.mImageId = Get(row, "image");
    type.mLightImageId = type.mImageId + "_LIGHT";
    // Width comes from the first rotation only.
    type.width = MaskWidth(type.mMasks[0]);
    return type;
}

void LoadElementTypes(const std::vector<AttributeRow>& elementRows, const std::vector<AttributeRow>& offsetRows)
{
    auto& types = ElementTypes();
    // Built apart so that a row that throws leaves the process-wide list as it was.
    std::vector<CElementType> added;
    for (size_t i = 0; i < elementRows.size(); ++i)
        added.push_back(ReadType(elementRows[i], i));
    types.insert(types.end(), added.begin(), added.end());
    // Offset row i goes to type i of the whole list, so after several loads the rows address the
    // earliest types; rows past the list's end are ignored.
    for (size_t i = 0; i < offsetRows.size() && i < types.size(); ++i)
        for (int k = 0; k < 6; ++k)
            ParseFloatPairInto(Get(offsetRows[i], "offset" + std::to_string(k + 1)), types[i].mOffsets[k]);
    if (!offsetRows.empty())
        StoredOffsets() = FormatOffsetsFile();
}

std::string FormatOffsetsFile()
{
    std::string out = "<?xml version=\"1.0\"?>\r\n<data>\r\n";
    char buf[64];
    for (const auto& type : ElementTypes()) {
        out += "\t<element_offset ";
        for (int k = 0; k < 6; ++k) {
            // Offsets are truncated to whole numbers and padded to three places: (5.7, -2) becomes
            // "  5  -2".
            std::snprintf(buf, sizeof buf, "offset%i=\"%3i %3i\" ", k + 1, static_cast<int>(type.mOffsets[k].x),
                          static_cast<int>(type.mOffsets[k].y));
            out += buf;
        }
        out += "/>\r\n";
    }
    out += "</data>";
    return out;
}

bool SaveOffsetsFile(const std::string& folder)
{
    std::string text = FormatOffsetsFile();
    if (text == StoredOffsets())
        return true;
    std::string path = folder.empty() ? "properties/offsets.xml" : folder + "/properties/offsets.xml";
    if (!Olvarn::WriteFileAtomically(path, text))
        return false;
    // Recorded only after the write succeeds, so a failed save is tried again next time.
    StoredOffsets() = text;
    return true;
}

} // namespace tilvan
