// The map view file's readers: the first line says what the rest is, a
// stored view ("view") or the whole per-account document ("document").
// What reads back, once written, writes the same text again.

#include "app/map_preferences/map_view_document.h"
#include "app/map_preferences/map_view_preferences.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>

namespace {

QByteArray rewrittenView(const QByteArray &text)
{
    return MapViewPreferences::fromJson(QJsonDocument::fromJson(text).object()).toJsonText();
}

QByteArray rewrittenDocument(const QByteArray &text)
{
    return MapViewDocument::fromJson(QJsonDocument::fromJson(text).object()).toJsonText();
}

template<class Rewrite> void readBack(const QJsonObject &object, Rewrite rewrite)
{
    QByteArray written;
    try {
        written = rewrite(QJsonDocument(object).toJson(QJsonDocument::Compact));
    } catch (const MapViewFormatException &) {
        return;
    }
    const QByteArray settled = rewrite(written);
    FUZZ_CHECK(rewrite(settled) == settled);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QByteArray mode = input.takeLine();
    const QJsonObject object = QJsonDocument::fromJson(input.rest()).object();
    if (mode == "document")
        readBack(object, &rewrittenDocument);
    else
        readBack(object, &rewrittenView);
    return 0;
}
