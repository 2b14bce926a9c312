// The account's section pages, the scope search, a row's action text and a
// typed driver-ID code. The first line chooses: "grants",
// "qualifications", "driver-ids" or "history" read the rest as that
// section's page, "scopes" as a scope search, "action" as an onclick text
// of the function "edit", "driver <type>" as a typed code. Readers refuse
// with their own sentence or return records that keep their rules.

#include "app/native_account/native_account_action_arguments.h"
#include "app/native_account/native_account_exception.h"
#include "app/native_account/native_account_section_data.h"
#include "app/native_account/native_driver_id_data.h"
#include "fuzz/fuzz_input.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

const QUrl kOrigin(QStringLiteral("https://fleet.example"));

std::optional<NativeAccountSection> sectionNamed(const QByteArray &name)
{
    if (name == "grants")
        return NativeAccountSection::permissions;
    if (name == "qualifications")
        return NativeAccountSection::qualifications;
    if (name == "driver-ids")
        return NativeAccountSection::driverIds;
    if (name == "history")
        return NativeAccountSection::history;
    return std::nullopt;
}

void checkSection(const NativeAccountSectionData &data, NativeAccountSection section)
{
    const bool history = section == NativeAccountSection::history;
    FUZZ_CHECK(!data.canDownloadPrestarts || history);
    FUZZ_CHECK(!history || (!data.canEdit && data.choices.isEmpty()));
    for (const NativeAccountSectionRecord &record : data.records) {
        FUZZ_CHECK(history || !record.title.isEmpty());
        FUZZ_CHECK(history == !record.kind.isEmpty());
        for (const QString &detail : record.details)
            FUZZ_CHECK(!detail.isEmpty());
        if (record.document) {
            FUZZ_CHECK(record.document->scheme() == u"https"
                       || record.document->scheme() == u"http");
            FUZZ_CHECK(record.document->userInfo().isEmpty());
        }
        if (history && record.document)
            FUZZ_CHECK(record.document->path() == u"/asset-usage-history-answers/");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QByteArray mode = input.takeLine();
    try {
        if (const std::optional<NativeAccountSection> section = sectionNamed(mode)) {
            checkSection(parseNativeAccountSection(input.restText(), *section, kOrigin, 7),
                         *section);
        } else if (mode == "scopes") {
            parseNativeAccountScopeChoices(input.restText());
        } else if (mode == "action") {
            const QString text = input.restText();
            const QStringList arguments = nativeAccountActionArguments(text, u"edit");
            FUZZ_CHECK(arguments.isEmpty() || text.trimmed().startsWith(u"edit("));
        } else if (mode.startsWith("driver ")) {
            const QMap<QString, QString> values
                = nativeDriverIdData(QString::fromUtf8(mode.mid(7)), input.restText());
            FUZZ_CHECK(values.size() == 2 && values.contains(u"data"_qs)
                       && values.contains(u"data_2"_qs));
        }
    } catch (const NativeAccountException &error) {
        FUZZ_CHECK(!error.message().isEmpty());
    }
    return 0;
}
