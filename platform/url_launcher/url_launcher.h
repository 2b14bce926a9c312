#pragma once

#include <QObject>
#include <QUrl>

// Opens URLs outside the application (browser, mail client, phone).
class UrlLauncher : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool canLaunch(const QUrl &url) const = 0;
    // False when the URL is not one to launch or nothing opened it.
    virtual bool launch(const QUrl &url) = 0;
};
