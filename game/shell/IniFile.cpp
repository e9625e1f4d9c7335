// Profile files.
#include "shell/IniFile.h"

#include <cctype>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "platform/Log.h"
#include "platform/files/Paths.h"

namespace tilvan
{

namespace
{

// Lowers each byte through unsigned char, because std::tolower on a negative char value (bytes
// above 127) is undefined. Used so that section and key names match without case.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Strips blanks, tabs and carriage returns from both ends; a line of blanks only gives "". The
// '\r' matters because getline leaves it on each line of a CRLF file.
std::string Trim(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return std::string();
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// The map key for one setting: section "Game", key "Volume" becomes "game\nvolume". getline never
// leaves a newline inside a line, so the separator cannot clash with a name.
std::string Key(const std::string& section, const std::string& key)
{
    return Lower(section) + "\n" + Lower(key);
}

} // namespace

// Lines are counted from 1, and the count includes skipped lines, so reported numbers match the
// file. Keys before any section header go under the empty section name.
IniFile IniFile::Parse(const std::string& text)
{
    IniFile ini;
    std::string section;
    // A profile saved by an editor as UTF-8 may begin with a byte-order mark.
    const bool marked = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    std::istringstream in(marked ? text.substr(3) : text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        line = Trim(line);
        if (line.empty() || line[0] == ';')
            continue;
        // The check comes after the comment and blank tests, so a zero byte on a ';' line is not
        // reported.
        if (line.find('\0') != std::string::npos) {
            ini.mProblems.emplace_back(number, "holds a zero byte: this is not a text file; the line is skipped");
            continue;
        }
        if (line[0] == '[') {
            size_t close = line.find(']');
            if (close == std::string::npos)
                ini.mProblems.emplace_back(number, "a section name without its closing ']'");
            // An unclosed header still names the section with the rest of the line: "[Game" gives
            // "Game", just as "[Game]" does (close 5, substr(1, 4)).
            section = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            continue;
        }
        size_t equals = line.find('=');
        if (equals == std::string::npos) {
            ini.mProblems.emplace_back(number, "is neither a [section] nor a key=value line; it is skipped");
            continue;
        }
        // A line such as "=5" stores a value under an empty key name in the current section.
        std::string key = Key(section, Trim(line.substr(0, equals)));
        // The first of two equal keys wins, as the Windows reader finds it first.
        if (ini.mValues.emplace(key, Trim(line.substr(equals + 1))).second)
            ini.mLines[key] = number;
    }
    return ini;
}

void IniFile::Report(const std::string& where, int line, const std::string& problem) const
{
    Olvarn::LogWrite(Olvarn::LogLevel::Warning, "%s:%d: %s", where.c_str(), line, problem.c_str());
}

IniFile IniFile::Load(const std::string& path)
{
    // The file is read in binary so no bytes are changed; Parse copes with CRLF endings through
    // Trim.
    std::ifstream in(Olvarn::Paths::Resolve(path), std::ios::binary);
    // mSource stays empty here, so a later GetInt report names "settings" instead of a path.
    if (!in)
        return IniFile();
    std::stringstream text;
    text << in.rdbuf();
    IniFile ini = Parse(text.str());
    ini.mSource = path;
    // A file of garbage would fill the log: the first few lines say enough.
    const size_t shown = ini.mProblems.size() < 5 ? ini.mProblems.size() : 5;
    for (size_t i = 0; i < shown; ++i)
        ini.Report(path, ini.mProblems[i].first, ini.mProblems[i].second);
    if (ini.mProblems.size() > shown)
        Olvarn::LogWrite(Olvarn::LogLevel::Warning, "%s: %zu more lines that are not settings", path.c_str(),
                         ini.mProblems.size() - shown);
    return ini;
}

bool IniFile::Has(const std::string& section, const std::string& key) const
{
    return mValues.count(Key(section, key)) != 0;
}

int IniFile::GetInt(const std::string& section, const std::string& key, int defaultValue) const
{
    auto it = mValues.find(Key(section, key));
    if (it == mValues.end())
        return defaultValue;
    const std::string& text = it->second;
    // digits is the index of the first character that is not a sign, or 0 when there is none. The
    // text is reported when it is empty, has more than one sign ("--3" gives 2), is a sign alone
    // ("+" gives 1, not below size 1), or has a non-digit after the sign ("12abc").
    size_t digits = text.find_first_not_of("+-") == std::string::npos ? 0 : text.find_first_not_of("+-");
    if (text.empty() || digits > 1 || digits >= text.size() ||
        text.find_first_not_of("0123456789", digits) != std::string::npos) {
        auto line = mLines.find(it->first);
        Report(mSource.empty() ? std::string("settings") : mSource, line == mLines.end() ? 0 : line->second,
               "[" + section + "] " + key + "=" + text + " is not a whole number; it reads as what it starts with");
    }
    // One optional sign, then digits until the first non-digit: "12abc" reads 12 and "--3" reads
    // 0. Unsigned 32-bit arithmetic makes overflow wrap instead of being undefined: "4294967297"
    // reads 1.
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    uint32_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = value * 10u + uint32_t(text[i] - '0');
    // Negation is done on the unsigned value: "-5" becomes 4294967291, and that converts back to
    // the int -5.
    if (negative)
        value = 0u - value;
    return int(value);
}

} // namespace tilvan
