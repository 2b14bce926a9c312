// The online pre-start API's replies and live messages. The first line
// names the record ("state", "preparation", "submission", "current",
// "pin" or "live"); any bytes are read or refused with a format error, and
// what is read keeps the records' promises.

#include "app/prestart/online/online_prestart_records.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QByteArray record = input.takeLine();
    const QJsonObject json = QJsonDocument::fromJson(input.rest()).object();
    try {
        if (record == "preparation") {
            const auto preparation = OnlinePrestartPreparation::fromJson(json);
            for (const GuideBundle &guide : preparation.guides) {
                for (qsizetype i = 1; i < guide.questions.size(); ++i)
                    FUZZ_CHECK(guide.questions[i - 1].order <= guide.questions[i].order);
            }
        } else if (record == "submission") {
            const auto submission = OnlinePrestartSubmission::fromJson(json);
            FUZZ_CHECK(!submission.state.status.isEmpty());
        } else if (record == "current") {
            const auto snapshot = OnlinePrestartCurrentSessionSnapshot::fromJson(json);
            FUZZ_CHECK(snapshot.session.has_value() == snapshot.state.has_value());
            if (snapshot.session)
                FUZZ_CHECK(snapshot.session->historyId > 0 && snapshot.session->assetId > 0);
        } else if (record == "pin") {
            const auto pin = KioskPinAuthentication::fromJson(json);
            FUZZ_CHECK(pin.websiteUserId > 0 && !pin.pinSession.isEmpty());
        } else if (record == "live") {
            if (const auto state = liveStateFrom(json))
                FUZZ_CHECK(!state->status.isEmpty());
        } else {
            OnlinePrestartState::fromJson(json);
        }
    } catch (const OnlinePrestartFormatException &) { }
    return 0;
}
