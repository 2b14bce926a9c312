#pragma once

#include "app/config/config.h"
#include "toolkit/foundation/app_exception.h"

#include <QUrl>
#include <QWidget>

#include <functional>

class WebviewPage;

// An address a document of the signed-in user cannot show.
class PrimaryWebDocumentException : public AppException
{
public:
    using AppException::AppException;
};

// One platform document of the signed-in user, outside the workspace: a
// page of the primary profile without the workspace's scripts, popups and
// links to native screens, with no bar of its own. Its session events go to
// the two callbacks.
class PrimaryWebDocument : public QWidget
{
    Q_OBJECT

public:
    // Throws PrimaryWebDocumentException "This document must belong to your
    // account." for an address outside the platform.
    PrimaryWebDocument(const CorvessenConfig &config, const QUrl &url,
                       std::function<void()> onAuthExpired, std::function<void()> onAccountDeleted,
                       QWidget *parent = nullptr);

    WebviewPage *page() const { return m_page; }

private:
    WebviewPage *m_page = nullptr;
};
