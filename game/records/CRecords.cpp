// Entering results into the tables, and the records file.
#include "records/CRecords.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>

#include "data/CConstantsRegistry.h"
#include "data/CStringTable.h"
#include "data/DataCodecs.h"
#include "platform/Log.h"
#include "records/CProfile.h"
#include "records/PlayerFiles.h"
#include "records/RecordsSaveClasses.h"
#include "shell/GameServices.h"

namespace tilvan
{

namespace
{
// Best first; a later entry goes behind every entry of the same score.
void SortByScore(std::vector<CRecord>& table)
{
    std::stable_sort(table.begin(), table.end(), [](const CRecord& a, const CRecord& b) { return a.score > b.score; });
}
} // namespace

uint64_t SystemTimeTicks()
{
    // From 1601 to 1970 in 100-ns units.
    constexpr uint64_t kEpochOffset = 116444736000000000ull;
    auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    int64_t ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100;
    const uint64_t now = kEpochOffset + static_cast<uint64_t>(std::max<int64_t>(ticks, 0));
    // The date goes into the records: a replay must enter the one its recording entered.
    const std::string kept = services::SyncTextWithDemo(std::to_string(now));
    char* end = nullptr;
    const unsigned long long value = std::strtoull(kept.c_str(), &end, 10);
    return end && *end == '\0' && !kept.empty() ? value : now;
}

CRecords::CRecords(std::string placeholderName, bool load) : mPlaceholderName(std::move(placeholderName))
{
    RegisterRecordsSaveClasses();
    Reset();
    if (load)
        Load();
}

CRecords& CRecords::Instance()
{
    static CRecords records(PlaceholderName());
    return records;
}

std::string CRecords::RecordsUrl()
{
    return CConstantsRegistry::Instance().Get("records", "url");
}

std::string CRecords::PlaceholderName()
{
    return ExpandStringRefs(CConstantsRegistry::Instance().Get("records", "player"), GetStringTable());
}

void CRecords::Reset()
{
    last_record = -1;
    mLocal.assign(kLocalSize, Placeholder());
    mDaily.assign(kOnlineSize, Placeholder());
    mGlobal.assign(kOnlineSize, Placeholder());
}

void CRecords::ClearLocalRecords()
{
    last_record = -1;
    mLocal.assign(kLocalSize, Placeholder());
}

int CRecords::AddResult(CProfile& profile, int score, int levelCount, uint64_t now)
{
    CRecord record;
    record.name = profile.name;
    record.score = score;
    record.mCrown = profile.HasCrown();
    for (int level = 0; level < levelCount; ++level) {
        int bits = profile.GetMedals(level);
        record.star_medal += (bits & CProfile::kStarMedal) ? 1 : 0;
        record.fish_medal += (bits & CProfile::kFishMedal) ? 1 : 0;
        record.sun_medal += (bits & CProfile::kSunMedal) ? 1 : 0;
    }
    record.mDate = now;

    auto lower = [&](const CRecord& r) { return r.score < score; };
    send_records.insert(std::find_if(send_records.begin(), send_records.end(), lower), record);
    while (send_records.size() > static_cast<size_t>(kMaxQueued))
        send_records.pop_back();

    auto place = std::partition_point(mLocal.begin(), mLocal.end(), [&](const CRecord& r) { return r.score >= score; });
    if (place == mLocal.end())
        return -1;
    last_record = static_cast<int>(place - mLocal.begin()) + 1;
    mLocal.insert(place, record);
    mLocal.resize(kLocalSize);
    return last_record;
}

bool CRecords::Parse(const std::string& stored, int* droppedRows)
{
    std::string text = stored;
    XmlDataCrypt(text);
    CXmlDataReader& reader = save::SaveReader();
    std::vector<CRecord> freshLocal;
    std::vector<CRecord> freshQueue;
    std::string localRows, lastText, queueRows;
    int dropped = 0, droppedLocal = 0;
    bool ok = true;
    try {
        // The file the game wrote carries the sum of its content: any bit changed since shows. A file
        // from before the sum is read by the rules below alone.
        if (CheckContentSum(text) == EContentSum::Wrong)
            throw "The records file does not match its check sum";
        reader.LoadFromMemory(text);
        if (reader.GetRowCount("records") != 1 || !reader.HasEveryAttribute("records", 0))
            throw "The records file holds no tables";
        reader.GetRow("records", 0, localRows, lastText, queueRows);
        std::set<int> listed;
        auto loadRows = [&reader, &dropped, &listed](const std::string& rowsText, std::vector<CRecord>& out) {
            std::vector<int> rows;
            // The lists hold the file together: damage there leaves no row known to be whose.
            if (!records::ParseListAsWritten(rowsText, rows))
                throw "The records file's list of results is damaged";
            if (rows.size() > static_cast<size_t>(kMaxQueued))
                throw "The records file lists more results than the game keeps";
            for (int row : rows) {
                // The writer gives each result a row of its own: one named twice or not there is a
                // row number with a flipped bit, which leaves some result unknown.
                if (!reader.FindRow("record", row) || !listed.insert(row).second)
                    throw "The records file's lists name a result it does not hold";
                // One damaged result costs that result, not the table: the others stand, and the
                // caller keeps the file it came from.
                CRecord record;
                if (reader.HasEveryAttribute("record", row) && record.Read(row)) {
                    out.push_back(std::move(record));
                    continue;
                }
                ++dropped;
                Olvarn::LogWrite(Olvarn::LogLevel::Warning,
                                 "Records file: the result of row %d is damaged and left out", row);
            }
        };
        loadRows(localRows, freshLocal);
        droppedLocal = dropped;
        loadRows(queueRows, freshQueue);
        if (static_cast<int>(listed.size()) != reader.GetRowCount("record"))
            throw "The records file holds a result neither list names";
    } catch (const char* error) {
        Olvarn::LogWrite(Olvarn::LogLevel::Error, "Records file: %s", error);
        ok = false;
    } catch (const std::exception& e) {
        Olvarn::LogWrite(Olvarn::LogLevel::Error, "Records file: %s", e.what());
        ok = false;
    }
    reader.Clear();
    if (!ok)
        return false;

    Reset();
    if (!freshLocal.empty()) {
        // The table is read as ten entries best first everywhere: sort, fill and cut it to that.
        bool sorted = std::is_sorted(freshLocal.begin(), freshLocal.end(),
                                     [](const CRecord& a, const CRecord& b) { return a.score > b.score; });
        // Placeholders score 0, so they go behind results of 0 and before negative ones.
        freshLocal.resize(std::max<size_t>(freshLocal.size(), kLocalSize), Placeholder());
        SortByScore(freshLocal);
        freshLocal.resize(kLocalSize);
        mLocal = std::move(freshLocal);
        // Only the highlight of the latest result hangs on it: a damaged one shows none, and so does
        // a place after a result was left out, which moved the ones behind it.
        if (!ParseStrictInt(lastText, last_record) || !sorted || droppedLocal > 0 || last_record < 1 ||
            last_record > kLocalSize)
            last_record = -1;
    }
    SortByScore(freshQueue);
    send_records.assign(freshQueue.begin(), freshQueue.end());
    if (droppedRows)
        *droppedRows = dropped;
    return true;
}

void CRecords::Load(int)
{
    ReadStored(kFile, records::EPlayerFileKind::Records, [this](const std::string& b) {
        int dropped = 0;
        if (!Parse(b, &dropped))
            return records::EParsed::Refused;
        return dropped > 0 ? records::EParsed::InPart : records::EParsed::Whole;
    });
}

int CRecords::Save()
{
    const bool written = WriteStored(
        kFile, "Records", [this](const std::string& to, std::string& error) { return SaveTo(to, &error) >= 0; });
    return written ? 0 : -1;
}

int CRecords::SaveTo(const std::string& path, std::string* error)
{
    CXmlDataWriter& writer = save::SaveWriter();
    if (!writer.Open(path, true, "", true)) {
        if (error)
            *error = writer.LastError();
        return -1;
    }
    std::vector<int> localRows, queueRows;
    for (CRecord& r : mLocal)
        localRows.push_back(r.Save());
    for (CRecord& r : send_records)
        queueRows.push_back(r.Save());
    int row = writer.WriteRow("records", IntListText(localRows) + " ", last_record, IntListText(queueRows) + " ");
    if (!writer.Close()) {
        if (error)
            *error = writer.LastError();
        return -1;
    }
    return row;
}

} // namespace tilvan
