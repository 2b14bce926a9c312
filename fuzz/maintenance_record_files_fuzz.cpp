// A record tool's files and a work order's billing pages, read from the
// platform's replies: no input breaks them, and what they accept keeps
// their rules.

#include "app/maintenance/data/maintenance_exception.h"
#include "app/maintenance/data/maintenance_readers.h"
#include "app/maintenance/records/maintenance_billing_pages.h"
#include "app/maintenance/records/maintenance_evidence_file.h"
#include "fuzz/fuzz_input.h"

#include <QSet>

// The input is cut in a fixed order: one byte for the reader, a text line for the document kind, a
// text line for the page cursor, and the remaining bytes as the reply. The reply is first read as
// a resource, so bytes refused there never reach the chosen reader.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const quint8 reader = input.takeByte();
    const QString kind = input.takeTextLine();
    const QString cursor = input.takeTextLine();
    try {
        const MaintenanceValue reply = readMaintenanceResource(MaintenanceReply(input.rest()));
        // The revision is copied from the reply itself, so request and reply agree on it, while
        // kind and cursor stay under the input's control.
        const MaintenanceBillingPageRequest request {QStringLiteral("17"), kind, reply[u"revision"],
                                                     cursor};
        switch (reader % 4) {
        case 0: {
            const MaintenanceEvidenceFile file = MaintenanceEvidenceFile::fromJson(reply[u"file"]);
            FUZZ_CHECK(!file.name.isEmpty() && file.name.size() <= 200 && file.name != u"..");
            FUZZ_CHECK(!file.name.contains(u'/') && !file.name.contains(u'\\'));
            FUZZ_CHECK(!file.bytes.isEmpty());
            // The size cap depends on the file type: 12 MiB for a PDF, which must also start with
            // its signature, and 4 MiB for anything else.
            FUZZ_CHECK(file.isPdf()
                           ? file.bytes.startsWith("%PDF-") && file.bytes.size() <= 12582912
                           : file.bytes.size() <= 4194304);
            break;
        }
        case 1:
            FUZZ_CHECK(maintenanceBillingItem(reply, QStringLiteral("17"))[u"revision"].isText());
            break;
        case 2: {
            const MaintenanceBillingDocuments page = maintenanceBillingDocuments(reply, request);
            // A next cursor equal to the one just sent would make a pager ask for the same page
            // again without end.
            FUZZ_CHECK(!page.nextCursor || *page.nextCursor != cursor);
            const QList<MaintenanceValue> merged
                = maintenanceBillingAppend({}, page.documents, &maintenanceBillingKey);
            QSet<QString> keys;
            for (const MaintenanceValue &document : merged) {
                FUZZ_CHECK(document[u"kind"] == MaintenanceValue(kind));
                keys.insert(maintenanceBillingKey(document));
            }
            // Appending the same page a second time must add nothing: a merged list of 3 documents
            // stays at 3.
            FUZZ_CHECK(
                maintenanceBillingAppend(merged, page.documents, &maintenanceBillingKey).size()
                == merged.size());
            FUZZ_CHECK(keys.size() == merged.size());
            break;
        }
        default:
            FUZZ_CHECK(maintenanceBillingLines(reply, request,
                                               kind + QStringLiteral(":1"))[u"lines_loaded"]
                           .isTrue());
        }
    } catch (const MaintenanceFormatException &) {
    } catch (const MaintenanceException &error) {
        // A format error is an ordinary refusal, but this exception is accepted only when it
        // reports a conflict.
        FUZZ_CHECK(error.conflict());
    }
    return 0;
}
