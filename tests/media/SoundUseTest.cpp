// Every sound the data builds is played by something, and everything played is built: the sound
// list against the sound names the game's code, scripts and property files use (comments aside).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/TempDir.h"

namespace
{

namespace fs = std::filesystem;

using Uses = std::map<std::string, std::set<std::string>>; // sound id -> files that name it

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The text with its comments blanked out; strings are kept whole, so a "//" or "--" inside one is
// not taken for a comment. `line` is the line comment's opener ("//" or "--"); C-like text also has
// block comments.
std::string WithoutComments(const std::string& text, const std::string& line, bool blocks)
{
    std::string out;
    out.reserve(text.size());
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            out += c;
            if (c == '\\' && i + 1 < text.size())
                out += text[++i];
            else if (c == quote || c == '\n')
                quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            out += c;
            continue;
        }
        if (text.compare(i, line.size(), line) == 0) {
            while (i < text.size() && text[i] != '\n')
                ++i;
            out += '\n';
            continue;
        }
        if (blocks && text.compare(i, 2, "/*") == 0) {
            const size_t end = text.find("*/", i + 2);
            i = end == std::string::npos ? text.size() : end + 1;
            out += ' ';
            continue;
        }
        out += c;
    }
    return out;
}

// Sound ids named in quotes ("SOUND_X" or 'SOUND_X'), as code, scripts and attributes name them.
void CollectQuoted(const std::string& text, const std::string& where, Uses& uses)
{
    static const std::regex quoted(R"re(["'](SOUND_[A-Z0-9_]+)["'])re");
    for (std::sregex_iterator it(text.begin(), text.end(), quoted), end; it != end; ++it)
        uses[(*it)[1]].insert(where);
}

Uses CollectPlayed(const fs::path& root)
{
    Uses uses;
    static const std::regex xmlComment("<!--[\\s\\S]*?-->");
    auto walk = [&](const fs::path& dir, auto&& visit) {
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            if (entry.is_regular_file())
                visit(entry.path());
    };
    walk(root / "game", [&](const fs::path& p) {
        if (p.extension() == ".cpp" || p.extension() == ".h")
            CollectQuoted(WithoutComments(Slurp(p), "//", true), fs::relative(p, root).string(), uses);
    });
    walk(root / "data" / "scripts", [&](const fs::path& p) {
        if (p.extension() == ".lua")
            CollectQuoted(WithoutComments(Slurp(p), "--", false), fs::relative(p, root).string(), uses);
    });
    walk(root / "data" / "properties", [&](const fs::path& p) {
        if (p.extension() == ".xml")
            CollectQuoted(std::regex_replace(Slurp(p), xmlComment, ""), fs::relative(p, root).string(), uses);
    });
    return uses;
}

// The ids of the sound list: "sound GROUP ID FILE ..." lines.
std::set<std::string> CollectBuilt(const fs::path& list)
{
    std::set<std::string> ids;
    std::istringstream in(Slurp(list));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, group, id;
        if (words >> kind >> group >> id && kind == "sound")
            ids.insert(id);
    }
    return ids;
}

// Names still in the code that the list lacks, each with the built sound that is to take its place:
// while the old name is named somewhere it counts as that sound, and once it is gone the entry does
// nothing.
const std::map<std::string, std::string> kPendingRenames = {{"SOUND_FIRE_BURN", "SOUND_FIRE"}};

void ApplyPendingRenames(Uses& played)
{
    for (const auto& [oldName, builtName] : kPendingRenames) {
        auto it = played.find(oldName);
        if (it == played.end())
            continue;
        played[builtName].insert(it->second.begin(), it->second.end());
        played.erase(it);
    }
}

TEST(SoundUse, CommentsAndUnquotedNamesAreNotUses)
{
    Uses uses;
    const std::string cpp = "// plays \"SOUND_A\"\nPlay(\"SOUND_B\"); /* \"SOUND_C\" */ x = \"a // \" + 'SOUND_D';\n"
                            "int SOUND_E = 0;";
    CollectQuoted(WithoutComments(cpp, "//", true), "x.cpp", uses);
    const std::string lua = "play_sound(\"SOUND_F\") -- \"SOUND_G\"\nlocal s = \"--\" .. 'SOUND_H'";
    CollectQuoted(WithoutComments(lua, "--", false), "x.lua", uses);
    std::set<std::string> ids;
    for (const auto& u : uses)
        ids.insert(u.first);
    EXPECT_EQ(ids, (std::set<std::string>{"SOUND_B", "SOUND_D", "SOUND_F", "SOUND_H"}));
}

TEST(SoundUse, PendingRenameCountsOnlyWhileTheOldNameIsUsed)
{
    Uses with{{"SOUND_FIRE_BURN", {"a.cpp"}}};
    ApplyPendingRenames(with);
    EXPECT_EQ(with.count("SOUND_FIRE_BURN"), 0u);
    EXPECT_EQ(with["SOUND_FIRE"], (std::set<std::string>{"a.cpp"}));
    Uses without{{"SOUND_PEARL", {"b.lua"}}};
    ApplyPendingRenames(without);
    EXPECT_EQ(without.count("SOUND_FIRE"), 0u);
}

TEST(SoundUse, EverySoundBuiltIsPlayedAndEverySoundPlayedIsBuilt)
{
    const fs::path root = testsupport::SourceDir();
    const std::set<std::string> built = CollectBuilt(root / "data" / "sounds" / "sounds.txt");
    Uses played = CollectPlayed(root);
    ApplyPendingRenames(played);
    ASSERT_GT(built.size(), 20u) << "the sound list was not read";

    std::string report;
    for (const std::string& id : built)
        if (!played.count(id))
            report += "  built, never played: " + id + "\n";
    for (const auto& [id, files] : played)
        if (!built.count(id)) {
            report += "  played, never built: " + id + " (";
            for (const std::string& f : files)
                report += " " + f;
            report += " )\n";
        }
    EXPECT_TRUE(report.empty()) << report;
}

} // namespace
