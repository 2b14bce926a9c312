// Account pages read as plain text (a history download, a pre-start's
// answers). The text is blocks of collapsed, non-empty text joined by one
// blank line.

#include "app/native_account/screens/native_account_readable_document.h"
#include "fuzz/fuzz_input.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QString text = nativeAccountReadableDocument(QString::fromUtf8(input.rest()));
    if (text.isEmpty())
        return 0;
    for (const QString &block : text.split(QStringLiteral("\n\n")))
        FUZZ_CHECK(!block.isEmpty() && block == block.simplified());
    return 0;
}
