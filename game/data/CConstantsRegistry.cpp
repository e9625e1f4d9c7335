// The constants registry: groups of value texts and the handlers that convert them.
#include "data/CConstantsRegistry.h"

#include <loki/Singleton.h>

#include <cstdlib>

#include "data/CDataError.h"
#include "data/CXmlDataReader.h"
#include "data/DataCodecs.h"
#include "platform/Log.h"

namespace tilvan
{

// Loki's holder builds the registry on the first call, so registrars running during start-up find
// it ready whatever order their files are initialised in.
CConstantsRegistry& CConstantsRegistry::Instance()
{
    return Loki::SingletonHolder<CConstantsRegistry>::Instance();
}

void CConstantsRegistry::RegisterHandler(const std::string& group, Handler handler)
{
    // Handlers are only stored here; Load is what calls them.
    mHandlers.emplace(group, handler);
}

void CConstantsRegistry::Load(const std::string& path)
{
    // Each attribute defaults to an empty text, so a row missing one reads it as "".
    CXmlDataReader reader;
    reader.DeclareAttribute("constant", "group", "");
    reader.DeclareAttribute("constant", "name", "");
    reader.DeclareAttribute("constant", "value", "");
    try {
        reader.LoadFile(path);
    } catch (...) {
        return;
    }
    const int rows = reader.GetRowCount("constant");
    for (int i = 0; i < rows; ++i) {
        std::string group, name, value;
        reader.GetRow("constant", i, group, name, value);
        mGroups[group][name] = value;
        // The row index is kept for messages. A repeated group and name overwrites both the value
        // and its source, so the last row wins.
        mSources[{group, name}] = Source{path, i};
    }
    reader.Clear();
    for (auto& [group, handler] : mHandlers) {
        if (!handler)
            continue;
        try {
            // Indexing creates the group if no row named it, so the handler still runs, given an
            // empty group.
            handler(mGroups[group]);
        } catch (const std::exception& e) {
            Olvarn::LogWrite(Olvarn::LogLevel::Error, "%s", e.what());
        }
    }
}

CConstantsRegistry::Source CConstantsRegistry::SourceOf(const std::string& group, const std::string& name) const
{
    auto it = mSources.find({group, name});
    return it == mSources.end() ? Source{} : it->second;
}

std::runtime_error CConstantsRegistry::BadValue(const std::string& group, const std::string& name,
                                                const std::string& reason) const
{
    const Source source = SourceOf(group, name);
    const std::string field = group + "/" + name;
    // A value no file gave gets a plain message, such as "constants: fish/speed is not given; it
    // ...", with no file or row in it.
    if (source.mRow < 0)
        return std::runtime_error("constants: " + field + " is not given; it " + reason);
    return CDataError(source.mFile, "constant", source.mRow, field, reason);
}

namespace
{
// The whole text (blanks aside) is one number of the kind asked for.
bool IsNumber(const std::string& text, bool integer)
{
    // strtol and strtod skip leading blanks themselves; only trailing blanks are skipped by hand.
    // "12 " passes and "12px" fails; "1.5" passes as a number but fails as an integer, since
    // strtol stops at the dot.
    const char* start = text.c_str();
    char* end = nullptr;
    if (integer)
        std::strtol(start, &end, 10);
    else
        std::strtod(start, &end);
    if (end == start)
        return false;
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n')
        ++end;
    return *end == '\0';
}
} // namespace

void CConstantsRegistry::CheckNumber(const std::string& group, const std::string& name, const std::string& text,
                                     bool integer) const
{
    // Absent reads as 0 by design; a value given as something else is a mistake in the file.
    if (text.empty() || IsNumber(text, integer))
        return;
    // Only a warning: the caller still gets whatever ParseInt or ParseFloat makes of the text.
    Olvarn::LogWrite(Olvarn::LogLevel::Warning, "%s",
                     BadValue(group, name,
                              std::string("\"") + text + "\" is not " + (integer ? "an integer" : "a number") +
                                  "; it reads as " + (integer ? std::to_string(ParseInt(text)) : "what it starts with"))
                         .what());
}

void CConstantsRegistry::GetInt(const std::string& group, const std::string& name, int& out)
{
    const std::string& text = mGroups[group][name];
    CheckNumber(group, name, text, true);
    out = ParseInt(text);
}

float CConstantsRegistry::GetFloat(const std::string& group, const std::string& name)
{
    const std::string& text = mGroups[group][name];
    CheckNumber(group, name, text, false);
    return ParseFloat(text);
}

// Building one registers the handler; it runs at the next Load.
CConstantsRegistrar::CConstantsRegistrar(const std::string& group, CConstantsRegistry::Handler handler)
{
    CConstantsRegistry::Instance().RegisterHandler(group, handler);
}

} // namespace tilvan
