#include "toolkit/widgets/notifier.h"

ChangeNotifier::ChangeNotifier(QObject *parent)
    : QObject(parent)
{ }

void ChangeNotifier::notifyListeners()
{
    Q_EMIT changed();
}
