#include "app/tracker_bluetooth/ruptela_target.h"

#include <QRegularExpression>

bool RuptelaTarget::valid() const
{
    static const QRegularExpression assetIdPattern(QStringLiteral("^[1-9][0-9]*$"));
    static const QRegularExpression imeiPattern(QStringLiteral("^[0-9]{15}$"));
    return !owner.isEmpty() && assetIdPattern.match(assetId).hasMatch()
        && imeiPattern.match(imei).hasMatch() && !label.trimmed().isEmpty()
        && (canReadTracker || canControlOutputs);
}
