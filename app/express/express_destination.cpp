/*
 * One switch pairs each section with its label and its icon code, and both public functions look
 * the section up there and return one half of the pair as a QString.
 */
#include "app/express/express_destination.h"

namespace {

struct DestinationText
{
    const char16_t *label;
    char16_t icon;
};

DestinationText textOf(ExpressDestination destination)
{
    switch (destination) {
    case ExpressDestination::home:
        return {u"Home", 0xF107};
    case ExpressDestination::map:
        return {u"Map", 0xF1AE};
    case ExpressDestination::inbox:
        return {u"Inbox", 0xF126};
    case ExpressDestination::notifications:
        return {u"Notifications", 0xF237};
    case ExpressDestination::reports:
        return {u"Reports", 0xEE95};
    case ExpressDestination::prestarts:
        return {u"Pre-starts", 0xF045};
    case ExpressDestination::installer:
        return {u"Install tracker", 0xE587};
    case ExpressDestination::account:
        return {u"My account", 0xE497};
    }
    // Reached only by a value outside the enumerators, where behaviour is undefined, so a new
    // section needs its case above.
    Q_UNREACHABLE();
    return {};
}

} // namespace

QString expressDestinationLabel(ExpressDestination destination)
{
    return QString::fromUtf16(textOf(destination).label);
}

QString expressDestinationIcon(ExpressDestination destination)
{
    // A single char16_t makes a one-character string, so an icon's code has to fit in 16 bits.
    return QString(QChar(textOf(destination).icon));
}
