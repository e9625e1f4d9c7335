// The submission's snapshot, exchange and reply.
#include "records/CRecordsSubmission.h"

#include <vector>

#include "platform/Log.h"
#include "records/CRecords.h"
#include "records/RecordsExchange.h"

namespace tilvan
{

namespace
{
bool SameResult(const CRecord& a, const CRecord& b)
{
    return a.name == b.name && a.score == b.score && a.mDate == b.mDate;
}
} // namespace

void CRecordsSubmission::Start(CRecords& records, const std::string& url, uint64_t now)
{
    records::PruneQueue(records.send_records, now);
    mSentQueue = records::NextSubmissionPart(records.send_records, now);
    // The best local results go with the part that empties the queue: sent before it, a result whose
    // queued copy still waited would reach the server twice.
    mWithLocal = mSentQueue.size() == records.send_records.size();
    const std::vector<CRecord> noLocal;
    mBody = records::EncodeSubmissionBody(
        records::BuildSubmissionText(mSentQueue, mWithLocal ? records.mLocal : noLocal, now));
    if (url.empty()) {
        mState = EState::Failed;
        return;
    }
    mState = EState::Running;
    mTransfer.Post(url, mBody);
}

CRecordsSubmission::EState CRecordsSubmission::Poll(CRecords& records)
{
    if (mState != EState::Running)
        return mState;
    int result = mTransfer.GetResult();
    if (result == Olvarn::HTTPTransfer::kRunning)
        return mState;
    if (result != Olvarn::HTTPTransfer::kDone) {
        Olvarn::LogWrite(Olvarn::LogLevel::Warning, "Records not sent (transfer result %d)", result);
        mState = EState::Failed;
        return mState;
    }
    // Only a reply that is the score server's table shows the results arrived: a captive portal's
    // page or a damaged reply keeps the queue for the next attempt, and the player is told it failed.
    if (!records::ParseRecordsReply(mTransfer.GetContent(), records.mDaily, records.mGlobal)) {
        Olvarn::LogWrite(Olvarn::LogLevel::Warning,
                         "The score server's reply is no score table; the results stay queued");
        mState = EState::Failed;
        return mState;
    }
    for (const CRecord& sent : mSentQueue)
        for (auto it = records.send_records.begin(); it != records.send_records.end(); ++it)
            if (SameResult(*it, sent)) {
                records.send_records.erase(it);
                break;
            }
    if (mWithLocal)
        for (CRecord& r : records.mLocal)
            r.mSended = true;
    mState = EState::Succeeded;
    return mState;
}

void CRecordsSubmission::Abort()
{
    if (mState == EState::Running)
        mTransfer.Abort();
}

} // namespace tilvan
