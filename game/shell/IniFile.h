// Windows profile (INI) files as the game reads them: "game.ini" and the signature file "xml.sig".
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tilvan
{

class IniFile
{
public:
    // Sections "[name]" and "key=value" lines; names compare without case; ';' starts a comment line.
    // Other lines are skipped.
    static IniFile Parse(const std::string& text);
    // An unreadable file reads as an empty one, as every key then takes its default. Lines that are
    // not settings are logged as warnings naming the file and line.
    static IniFile Load(const std::string& path);

    // The integer the text of the key starts with (optional blanks and sign, decimal digits);
    // the default when the key is absent. Values beyond 32 bits wrap as an unsigned 32-bit number.
    // A value that is not a whole number is logged, naming the file and line, and read the same way.
    int GetInt(const std::string& section, const std::string& key, int defaultValue) const;
    bool Has(const std::string& section, const std::string& key) const;

private:
    void Report(const std::string& where, int line, const std::string& problem) const;

    std::map<std::string, std::string> mValues; // "section\nkey", lower case
    std::map<std::string, int> mLines;          // the line each value was read from
    std::vector<std::pair<int, std::string>> mProblems;
    std::string mSource;
};

} // namespace tilvan
