// A stored text with members set in place, as a submission's identity and
// its receipt are: any text is either refused, when it is no JSON object, or
// comes out one JSON object that holds every member it held, the set ones
// with their new values, and reads its other members as before. The first
// line names one member to set.

#include "app/storage/ordered_json.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QString named = input.takeTextLine();
    const QByteArray &stored = input.rest();
    OrderedJsonMembers set {{QStringLiteral("submitted_offline"), "false"}};
    if (named != set.first().first)
        set.append({named, "12.0"});

    const QJsonDocument before = QJsonDocument::fromJson(stored);
    const std::optional<QByteArray> written = withJsonMembers(stored, set);
    FUZZ_CHECK(written.has_value() == before.isObject());
    if (!written)
        return 0;
    const QJsonDocument after = QJsonDocument::fromJson(*written);
    FUZZ_CHECK(after.isObject());
    const QJsonObject was = before.object();
    const QJsonObject is = after.object();
    FUZZ_CHECK(is.value(QStringLiteral("submitted_offline")) == QJsonValue(false));
    if (set.size() > 1)
        FUZZ_CHECK(is.value(named) == QJsonValue(12.0));
    for (auto member = was.begin(); member != was.end(); ++member) {
        if (member.key() != named && member.key() != u"submitted_offline")
            FUZZ_CHECK(is.value(member.key()) == member.value());
    }
    QStringList keys = was.keys();
    for (const auto &member : set)
        keys.append(member.first);
    keys.removeDuplicates();
    FUZZ_CHECK(is.size() == keys.size());
    return 0;
}
