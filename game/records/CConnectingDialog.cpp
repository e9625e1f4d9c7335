// The connecting box.
#include "records/CConnectingDialog.h"

#include "records/CRecords.h"

namespace tilvan
{

CConnectingDialog::CConnectingDialog(CRecords& records, uint64_t now)
    : CDialogBuilder("connecting", false), mRecords(records)
{
    // A submission already running is joined rather than restarted.
    if (mRecords.mSubmission.State() != CRecordsSubmission::EState::Running)
        mRecords.mSubmission.Start(mRecords, CRecords::RecordsUrl(), now);
}

CConnectingDialog::~CConnectingDialog()
{
    // Closing the box in any way stops the submission.
    mRecords.mSubmission.Abort();
}

void CConnectingDialog::Update()
{
    CDialogBuilder::Update();
    // Once a result is set, polling stops.
    if (mResult != kNoResult)
        return;
    switch (mRecords.mSubmission.Poll(mRecords)) {
    case CRecordsSubmission::EState::Succeeded:
        mResult = kSucceeded;
        break;
    case CRecordsSubmission::EState::Failed:
    // Idle from Poll means nothing is running any more, so it counts as failure, not as waiting.
    case CRecordsSubmission::EState::Idle:
        mResult = kFailed;
        break;
    case CRecordsSubmission::EState::Running:
        break;
    }
}

// Any button cancels: the submission is aborted and the result is failure.
void CConnectingDialog::OnButtonRelease(int id)
{
    CDialogBuilder::OnButtonRelease(id);
    mRecords.mSubmission.Abort();
    mResult = kFailed;
}

} // namespace tilvan
