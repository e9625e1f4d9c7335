// The "data" writer: header, rows grouped by element name, closing tag, optionally transformed.
#include "data/CXmlDataWriter.h"

#include <algorithm>
#include <cstdio>

#include "data/UnsavedProgress.h"
#include "platform/Log.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/Paths.h"

namespace tilvan
{

namespace
{
// Rows write every declared attribute up to this many, even without values.
const size_t kMinimumAttributes = 25;
} // namespace

// Closing writes the pending file; if that fails, the reason can only be logged here, because a
// destructor has no way to return it.
CXmlDataWriter::~CXmlDataWriter()
{
    if (mOpen && !Close())
        Olvarn::LogWrite(Olvarn::LogLevel::Error, "%s", mLastError.c_str());
}

void CXmlDataWriter::DeclareElement(const std::string& element)
{
    // Indexing the map creates an empty attribute list, so an element counts as declared even with
    // no attributes. Declaring it again keeps the attributes it already has.
    mSchema[element];
}

void CXmlDataWriter::DeclareAttribute(const std::string& element, const std::string& attribute)
{
    // Attributes are written in the order they were declared here; declaring the same name twice
    // writes it twice in every row.
    mSchema[element].push_back(attribute);
}

bool CXmlDataWriter::Open(const std::string& path, bool crypted, const std::string& encoding, bool summed)
{
    if (mOpen)
        Close();
    mRows.clear();
    mCrypted = crypted;
    mSummed = summed;
    mPath = Olvarn::Paths::ToNative(path);
    // The folder is everything before the last slash: "saves/slot1.xml" makes "saves". A path with
    // no slash, or whose only slash is the first character, needs no folder made.
    size_t slash = mPath.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !Olvarn::Paths::MakeFolders(mPath.substr(0, slash))) {
        mLastError = "cannot make the folder of " + mPath;
        save::NoteUnsavedProgress(mLastError);
        return false;
    }
    if (encoding.empty())
        mHeader = "<?xml version=\"1.0\"?>\n<data>\n";
    else
        mHeader = "<?xml version=\"1.0\" encoding=\"" + EscapeAttributeValue(encoding) + "\"?>\n<data>\n";
    mOpen = true;
    mLastError.clear();
    return true;
}

int CXmlDataWriter::WriteRowTexts(const std::string& element, const std::vector<std::string>& texts)
{
    auto declared = mSchema.find(element);
    if (!mOpen || declared == mSchema.end())
        return 0;
    const std::vector<std::string>& attributes = declared->second;
    std::string row = "\t<" + element;
    // A row writes at least the first 25 declared attributes, more when more texts are given, and
    // never more than are declared. For example, 3 declared and 1 text writes all 3 attributes
    // (the last two as ""); 30 declared and 2 texts writes 25; texts past the declared count are
    // dropped.
    const size_t limit = std::max(texts.size(), kMinimumAttributes);
    for (size_t i = 0; i < limit && i < attributes.size(); ++i)
        AppendAttribute(row, attributes[i], i < texts.size() ? texts[i] : std::string());
    row += "/>\n";
    // Rows are kept per element in a map, so Close writes them sorted by element name rather than
    // in the order they were written.
    std::vector<std::string>& rows = mRows[element];
    rows.push_back(std::move(row));
    // The number counts from 0, so the first row of an element also returns 0.
    return static_cast<int>(rows.size()) - 1;
}

bool CXmlDataWriter::Close()
{
    if (!mOpen)
        return true;
    std::string file = mHeader;
    for (const auto& [element, rows] : mRows)
        for (const std::string& row : rows)
            file += row;
    file += "</data>";
    // The sum is taken over the plain text before the transform, so a reader has to undo
    // XmlDataCrypt before CheckContentSum can match.
    if (mSummed)
        file = WithContentSum(file);
    if (mCrypted)
        XmlDataCrypt(file);
    // The writer is closed and its rows dropped before the write is tried, so after a failure a
    // second Close finds nothing open and returns true.
    mRows.clear();
    mOpen = false;
    std::string error;
    if (!Olvarn::WriteFileAtomically(mPath, file, &error)) {
        mLastError = error;
        save::NoteUnsavedProgress(mLastError);
        return false;
    }
    mLastError.clear();
    save::NoteProgressSaved();
    return true;
}

void CXmlDataWriter::AppendAttribute(std::string& row, const std::string& name, const std::string& value)
{
    row += ' ';
    row += name;
    row += "=\"";
    row += EscapeAttributeValue(value);
    row += '"';
}

void CXmlDataWriter::AppendPointAttribute(std::string& row, const std::string& name, float x, float y)
{
    AppendAttribute(row, name, DataValueText(CFloatPair{x, y}));
}

std::string EscapeAttributeValue(const std::string& value)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        unsigned char b = static_cast<unsigned char>(c);
        switch (c) {
        // Anything after a NUL byte is dropped along with it.
        case '\0':
            return out;
        case '"':
            out += "&quot;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        default:
            // Control bytes become numeric references, so a tab becomes "&#9;" and a newline
            // "&#10;". A raw newline inside an attribute would be read back as a blank.
            if (b < 0x20) {
                out += "&#" + std::to_string(b) + ";";
            } else {
                // Bytes from 0x80 up pass through unchanged, because they are not below 0x20 once
                // read as unsigned.
                out += c;
            }
        }
    }
    return out;
}

} // namespace tilvan
