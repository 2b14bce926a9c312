/*
 * Checks a file's size and name, then asks the host over a method channel to save it and reads the
 * outcome from the reply's type.
 */
#include "app/maintenance/data/maintenance_files.h"

#include "app/maintenance/data/maintenance_exception.h"
#include "toolkit/engine/method_channel.h"

#include <QVariantMap>

#include <algorithm>

namespace {

constexpr qsizetype kLargestFile = 52'428'800;

bool plainName(const QString &name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    return std::none_of(name.cbegin(), name.cend(),
                        [](QChar c) { return c == u'/' || c == u'\\' || c.unicode() <= 0x1F; });
}

} // namespace

QCoro::Task<bool> MaintenanceFiles::save(QByteArray bytes, QString mimeType, QString fileName)
{
    // This runs inside the coroutine, so a refusal reaches the caller when the task is awaited,
    // before any channel is made.
    if (bytes.isEmpty() || bytes.size() > kLargestFile || !plainName(fileName))
        throw MaintenanceFormatException(QStringLiteral("Invalid maintenance file."));
    MethodChannel channel(QStringLiteral("corvessen/map_files"));
    const QVariantMap arguments {{QStringLiteral("name"), fileName},
                                 {QStringLiteral("bytes"), bytes},
                                 {QStringLiteral("mime_type"), mimeType}};
    const QVariant reply = co_await channel.invokeMethod(QStringLiteral("save"), arguments);
    // A string reply counts as written; a null or any other type reads as cancelled.
    co_return reply.typeId() == QMetaType::QString;
}
