#pragma once

#include <QObject>
#include <QUrl>

// Links that open the application: the sign-in callback scheme
// "corvessen-auth".
class DeepLinks : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The link the application was started with, or an empty URL.
    virtual QUrl initialLink() const = 0;

Q_SIGNALS:
    // A link that reached the running application later.
    void linkReceived(const QUrl &url);
};
