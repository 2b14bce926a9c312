// A history bookmark as the account sync or the bookmarks file hands it
// over: any JSON is refused with a format error, or read into a bookmark
// that keeps the limits and writes back to the same bookmark.

#include "app/history/bookmarks/history_bookmark.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QJsonDocument document = QJsonDocument::fromJson(input.rest());
    try {
        const HistoryBookmark bookmark = HistoryBookmark::fromJson(document.object());
        FUZZ_CHECK(HistoryBookmark::isValidText(bookmark.title(), 120));
        FUZZ_CHECK(HistoryBookmark::isValidText(bookmark.note(), 2000, true));
        FUZZ_CHECK(
            HistoryBookmark::fromJson(QJsonDocument::fromJson(bookmark.toJsonText()).object())
            == bookmark);
    } catch (const AccountFormatException &) { }
    return 0;
}
