#pragma once

#include "app/config/config.h"

#include <QUrl>
#include <QWidget>

#include <functional>

class MacosAppBar;
class PrimaryWebDocument;
class QAbstractButton;

// An asset's settings page of the platform, on a page of its own over the
// whole window: the title "Asset settings", a close button and the page.
// The page's ends of the account close the screen, then tell the caller;
// the screen closes once, whatever asks first.
class WebSettingsScreen : public QWidget
{
    Q_OBJECT

public:
    // `page` is the platform page of one asset's settings, its address
    // already checked by the caller: the screen opens what it is given.
    WebSettingsScreen(const CorvessenConfig &config, const QUrl &page,
                      std::function<void()> onSignInExpired, std::function<void()> onAccountDeleted,
                      QWidget *parent = nullptr);

    bool closed() const { return m_closed; }
    PrimaryWebDocument *document() const { return m_document; }
    QAbstractButton *closeButton() const { return m_close; }

    // Takes the screen's route off its navigator, then runs `callback`;
    // nothing once closed or while the screen is on no navigator.
    void _close(std::function<void()> callback = {});

private:
    bool m_closed = false;
    MacosAppBar *m_appBar = nullptr;
    QAbstractButton *m_close = nullptr;
    PrimaryWebDocument *m_document = nullptr;
};
