/*
 * Reads the kind of code from the page's argument, waits for the scanner screen, and wraps what it
 * scanned in a map for the page.
 */
#include "app/bridges/scanner_bridge.h"

#include "app/bridges/scanner_screen.h"

namespace {

// An explicit null keeps "value" in the map when nothing was scanned.
QVariantMap answer(const std::optional<QString> &text)
{
    return {{QStringLiteral("value"), text ? QVariant(*text) : QVariant::fromValue(nullptr)}};
}

} // namespace

QCoro::Task<QVariantMap> answerScannerBridge(QPointer<QWidget> context, QVariant argument)
{
    if (!context) {
        co_return QVariantMap {{QStringLiteral("value"), QVariant::fromValue(nullptr)},
                               {QStringLiteral("error"), QStringLiteral("context_unmounted")}};
    }
    const QVariant type = argument.toMap().value(QStringLiteral("type"));
    // A missing entry or one that is not text also means "qr".
    const QString kind
        = type.typeId() == QMetaType::QString ? type.toString() : QStringLiteral("qr");
    const std::optional<QString> scanned = co_await ScannerScreen::scan(context, kind);
    co_return answer(scanned);
}
