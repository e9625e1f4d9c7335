// The submission text and body, the reply and their readers.
#include "records/RecordsExchange.h"

#include <algorithm>
#include <set>

#include "data/DataCodecs.h"
#include "platform/TextEncoding.h"
#include "records/CProfile.h"

namespace tilvan
{
namespace records
{

namespace
{

// Lines of a text in order; a missing line reads as empty. A CR before the line end is dropped.
class CLineReader
{
public:
    // The reader keeps only a reference, so the text must outlive it. Every caller here builds the
    // reader as a local over a string that lives longer than it.
    explicit CLineReader(const std::string& text) : mText(text) {}

    bool AtEnd() const { return mPos >= mText.size(); }

    // After the last line mPos goes one past the end, so AtEnd turns true. For example, "a\nb"
    // gives "a" and then "b". A text that ends in "\n" yields no empty last line. Reading past the
    // end returns "", which every strict number read rejects.
    std::string Next()
    {
        if (AtEnd())
            return std::string();
        size_t end = mText.find('\n', mPos);
        if (end == std::string::npos)
            end = mText.size();
        std::string line = mText.substr(mPos, end - mPos);
        mPos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    }

private:
    const std::string& mText;
    size_t mPos = 0;
};

std::string CutName(std::string name)
{
    if (name.size() > kMaxNameBytes)
        name.resize(kMaxNameBytes);
    return name;
}

void AppendLine(std::string& text, const std::string& line)
{
    text += line;
    text += '\n';
}

// A whole decimal line within int, nothing else on it.
bool ReadStrictInt(const std::string& line, int& value)
{
    // Eleven characters fit "-2147483648", and the cap keeps v far within long long. Leading zeros
    // are accepted ("007" reads 7), "-0" reads 0, and "+5" and a lone "-" fail. "2147483648" is
    // parsed and then rejected by the range check.
    if (line.empty() || line.size() > 11)
        return false;
    size_t i = line[0] == '-' ? 1 : 0;
    if (i == line.size())
        return false;
    long long v = 0;
    for (; i < line.size(); ++i) {
        if (line[i] < '0' || line[i] > '9')
            return false;
        v = v * 10 + (line[i] - '0');
    }
    if (line[0] == '-')
        v = -v;
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

// A count line: a number in 0..100.
bool ReadCount(CLineReader& lines, int& count)
{
    return ReadStrictInt(lines.Next(), count) && count >= 0 && count <= kMaxTableEntries;
}

// One result group, its name in UTF-8 as it travels; false unless every line is there and valid.
bool ReadResult(CLineReader& lines, CSubmittedResult& r, bool withAge)
{
    // The group is a name followed by five numbers, and the crown must be 0 or 1. An age line is
    // read only when withAge is set. After the first failed line, no further lines are consumed,
    // and every caller then gives up.
    r.mName = lines.Next();
    int crown = 0;
    bool ok = ReadStrictInt(lines.Next(), r.mScore) && ReadStrictInt(lines.Next(), r.mStarMedal) &&
              ReadStrictInt(lines.Next(), r.mFishMedal) && ReadStrictInt(lines.Next(), r.mSunMedal) &&
              ReadStrictInt(lines.Next(), crown) && (crown == 0 || crown == 1);
    // These fields are set even when a read fails. Callers then discard r.
    r.mCrown = crown == 1;
    r.mAgeMinutes = 0;
    if (ok && withAge)
        ok = ReadStrictInt(lines.Next(), r.mAgeMinutes);
    return ok && IsValidResult(r);
}

// The stored Windows-1252 name is converted to UTF-8 for the exchange.
CSubmittedResult ToSubmitted(const CRecord& r, int ageMinutes)
{
    CSubmittedResult s;
    s.mName = NameToExchange(r.name);
    s.mScore = r.score;
    s.mStarMedal = r.star_medal;
    s.mFishMedal = r.fish_medal;
    s.mSunMedal = r.sun_medal;
    s.mCrown = r.mCrown;
    s.mAgeMinutes = ageMinutes;
    return s;
}

// A queued result as it goes out, with its age in whole minutes.
CSubmittedResult QueuedResult(const CRecord& r, uint64_t now)
{
    // A date in the future counts as age 0. Otherwise the age is in whole minutes by integer
    // division, capped at INT32_MAX so the cast cannot overflow. IsValidResult then rejects ages
    // above kMaxAgeMinutes.
    uint64_t age = r.mDate > now ? 0 : (now - r.mDate) / kMinuteTicks;
    return ToSubmitted(r, static_cast<int>(std::min<uint64_t>(age, INT32_MAX)));
}

// These six lines must stay in the order ReadResult reads them. Queued results add their age line
// after this call.
void AppendResult(std::string& text, const CSubmittedResult& r)
{
    AppendLine(text, r.mName);
    AppendLine(text, std::to_string(r.mScore));
    AppendLine(text, std::to_string(r.mStarMedal));
    AppendLine(text, std::to_string(r.mFishMedal));
    AppendLine(text, std::to_string(r.mSunMedal));
    AppendLine(text, r.mCrown ? "1" : "0");
}

// A table of the reply into a copy of the game's table; its sent flags and dates stay.
bool ReadTable(CLineReader& lines, std::vector<CRecord>& table)
{
    int count = 0;
    if (!ReadCount(lines, count))
        return false;
    // Every entry the reply announces is read and validated, but entries beyond the local table
    // are dropped. Rows beyond the count keep their old contents. For example, with a table of 10
    // and a count of 12, all 12 are checked and the first 10 are overwritten.
    for (int i = 0; i < count; ++i) {
        CSubmittedResult entry;
        if (!ReadResult(lines, entry, false))
            return false;
        if (static_cast<size_t>(i) >= table.size())
            continue;
        CRecord& target = table[static_cast<size_t>(i)];
        target.name = Olvarn::Utf8ToCp1252(entry.mName);
        target.score = entry.mScore;
        target.star_medal = entry.mStarMedal;
        target.fish_medal = entry.mFishMedal;
        target.sun_medal = entry.mSunMedal;
        target.mCrown = entry.mCrown;
        target.mGenerated = false;
    }
    return true;
}

} // namespace

// A date in the future is pulled back to now. An entry whose age is a full day or more is removed.
void PruneQueue(std::list<CRecord>& queue, uint64_t now)
{
    for (auto it = queue.begin(); it != queue.end();) {
        if (it->mDate > now) {
            it->mDate = now;
            ++it;
        } else if (now - it->mDate >= kDayTicks) {
            it = queue.erase(it);
        } else {
            ++it;
        }
    }
}

// Takes the oldest valid entries, up to kMaxSubmittedResults; the stable sort keeps queue order
// for equal dates. It returns them in queue order together with every entry that fails validation.
std::list<CRecord> NextSubmissionPart(const std::list<CRecord>& queue, uint64_t now)
{
    std::vector<const CRecord*> valid;
    for (const CRecord& r : queue)
        if (IsValidResult(QueuedResult(r, now)))
            valid.push_back(&r);
    std::stable_sort(valid.begin(), valid.end(),
                     [](const CRecord* a, const CRecord* b) { return a->mDate < b->mDate; });
    if (valid.size() > static_cast<size_t>(kMaxSubmittedResults))
        valid.resize(static_cast<size_t>(kMaxSubmittedResults));
    // Entries are matched by address, so queued records with equal contents stay distinct.
    const std::set<const CRecord*> taken(valid.begin(), valid.end());
    std::list<CRecord> part;
    for (const CRecord& r : queue)
        if (taken.count(&r) || !IsValidResult(QueuedResult(r, now)))
            part.push_back(r);
    return part;
}

bool IsValidExchangeName(const std::string& utf8)
{
    if (utf8.empty() || utf8.size() > kMaxNameBytes)
        return false;
    // The round trip is exact only for valid UTF-8 whose every character has a Windows-1252 byte.
    const std::string cp1252 = Olvarn::Utf8ToCp1252(utf8);
    // The Windows-1252 form has one byte per character, so its size is compared with the profile's
    // name limit. The loop below then rejects control bytes below 0x20 and 0x7F, and rejects a
    // name of spaces only.
    if (cp1252.size() > CProfile::kMaxNameLength || Olvarn::Cp1252ToUtf8(cp1252) != utf8)
        return false;
    bool blank = true;
    for (unsigned char c : cp1252) {
        if (c < 0x20 || c == 0x7F)
            return false;
        blank = blank && c == ' ';
    }
    return !blank;
}

std::string NameToExchange(const std::string& cp1252)
{
    return Olvarn::Cp1252ToUtf8(cp1252);
}

bool IsValidResult(const CSubmittedResult& r)
{
    // Each range runs from 0 up to its maximum, both ends included.
    auto within = [](int value, int high) { return value >= 0 && value <= high; };
    return IsValidExchangeName(r.mName) && within(r.mScore, kMaxResultScore) && within(r.mStarMedal, kMaxMedalCount) &&
           within(r.mFishMedal, kMaxMedalCount) && within(r.mSunMedal, kMaxMedalCount) &&
           within(r.mAgeMinutes, kMaxAgeMinutes);
}

// The queued section is a count of valid queued results, each as seven lines including its age.
// The best section's count line counts all distinct local names, sent or invalid included. After
// it comes at most one group per name, without an age.
std::string BuildSubmissionText(const std::list<CRecord>& queue, const std::vector<CRecord>& local, uint64_t now)
{
    std::vector<CSubmittedResult> queued;
    for (const CRecord& r : queue) {
        CSubmittedResult s = QueuedResult(r, now);
        if (IsValidResult(s))
            queued.push_back(std::move(s));
    }
    std::string text;
    AppendLine(text, std::to_string(queued.size()));
    for (const CSubmittedResult& s : queued) {
        AppendResult(text, s);
        AppendLine(text, std::to_string(s.mAgeMinutes));
    }
    std::set<std::string> names;
    for (const CRecord& r : local)
        names.insert(r.name);
    AppendLine(text, std::to_string(names.size()));
    std::set<std::string> written;
    for (const CRecord& r : local) {
        CSubmittedResult s = ToSubmitted(r, 0);
        // Because of short-circuiting, a name is marked written only when its row passes the
        // earlier checks. A name whose first row is sent or invalid can still go out from a later
        // row.
        if (r.mSended || !IsValidResult(s) || !written.insert(r.name).second)
            continue;
        AppendResult(text, s);
    }
    return text;
}

// Each byte is XORed with kSubmissionKey, then base64-encoded and prefixed with "Data=".
// DecodeSubmissionBody reverses both steps.
std::string EncodeSubmissionBody(const std::string& text)
{
    std::string scrambled = text;
    for (char& c : scrambled)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ kSubmissionKey);
    return "Data=" + Base64EncodeString(scrambled);
}

// The tables are read into copies, so daily and global change only when the whole reply parses.
// The reply must contain the daily table first, then the global one.
bool ParseRecordsReply(const std::string& reply, std::vector<CRecord>& daily, std::vector<CRecord>& global)
{
    if (reply.size() > kMaxExchangeBytes)
        return false;
    std::vector<CRecord> newDaily = daily;
    std::vector<CRecord> newGlobal = global;
    CLineReader lines(reply);
    if (!ReadTable(lines, newDaily) || !ReadTable(lines, newGlobal))
        return false;
    // Anything after the tables but empty lines means this was not the score server's table.
    while (!lines.AtEnd())
        if (!lines.Next().empty())
            return false;
    daily = std::move(newDaily);
    global = std::move(newGlobal);
    return true;
}

// The value is taken either from the start of the body or after an "&Data=", and it ends at the
// next '&'. For example, "a=1&Data=XYZ&b=2" gives start 9 and the value "XYZ". The decode result
// is not checked, so the function returns true whenever the key is found.
bool DecodeSubmissionBody(const std::string& body, std::string& text)
{
    if (body.size() > kMaxExchangeBytes)
        return false;
    size_t start = std::string::npos;
    if (body.compare(0, 5, "Data=") == 0)
        start = 5;
    else if (size_t at = body.find("&Data="); at != std::string::npos)
        start = at + 6;
    if (start == std::string::npos)
        return false;
    size_t end = body.find('&', start);
    if (end == std::string::npos)
        end = body.size();
    std::vector<unsigned char> bytes;
    Base64Decode(body.data() + start, end - start, bytes);
    text.assign(bytes.begin(), bytes.end());
    for (char& c : text)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ kSubmissionKey);
    return true;
}

bool ParseSubmissionText(const std::string& text, CSubmission& submission)
{
    // The submission is reset first, so contents from an earlier call never mix in.
    submission = CSubmission();
    CLineReader lines(text);
    int count = 0;
    if (!ReadStrictInt(lines.Next(), count) || count < 0 || count > kMaxSubmittedResults)
        return false;
    for (int i = 0; i < count; ++i) {
        CSubmittedResult r;
        if (!ReadResult(lines, r, true))
            return false;
        submission.mQueued.push_back(std::move(r));
    }
    // The count line of the best results counts names, not the groups that follow: read to the end.
    int announced = 0;
    // A text that ends after the queued groups has no best section and still parses. The announced
    // count is read but not used.
    if (!lines.AtEnd() && !ReadStrictInt(lines.Next(), announced))
        return false;
    while (!lines.AtEnd()) {
        // The cap is checked before each read, so at most kMaxTableEntries best groups are
        // accepted.
        if (submission.mBest.size() >= static_cast<size_t>(kMaxTableEntries))
            return false;
        CSubmittedResult r;
        if (!ReadResult(lines, r, false))
            return false;
        submission.mBest.push_back(std::move(r));
    }
    return true;
}

// Writes the layout ReadTable expects: for each table a count line, then six-line groups with no
// age. Each table is capped at kMaxTableEntries, and names are cut to kMaxNameBytes bytes.
std::string FormatRecordsReply(const std::vector<CSubmittedResult>& daily, const std::vector<CSubmittedResult>& global)
{
    std::string text;
    for (const std::vector<CSubmittedResult>* table : {&daily, &global}) {
        size_t count = std::min(table->size(), static_cast<size_t>(kMaxTableEntries));
        AppendLine(text, std::to_string(count));
        for (size_t i = 0; i < count; ++i) {
            const CSubmittedResult& r = (*table)[i];
            AppendLine(text, CutName(r.mName));
            AppendLine(text, std::to_string(r.mScore));
            AppendLine(text, std::to_string(r.mStarMedal));
            AppendLine(text, std::to_string(r.mFishMedal));
            AppendLine(text, std::to_string(r.mSunMedal));
            AppendLine(text, r.mCrown ? "1" : "0");
        }
    }
    return text;
}

} // namespace records
} // namespace tilvan
