#pragma once

#include "app/tracker_bluetooth/ruptela_snapshot.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class RuptelaSession;

// What the banner says about a link state ("Bluetooth connected", …).
QString ruptelaBannerStateText(RuptelaConnectionState state);

// The tracker link's bar above every screen: while a tracker is selected, a
// tappable row with the asset's name and the link's state above `child`;
// otherwise nothing but `child`. Follows the session on every change.
class RuptelaConnectionBanner : public QWidget
{
    Q_OBJECT

public:
    RuptelaConnectionBanner(RuptelaSession *session, std::function<void()> onTap, QWidget *child,
                            QWidget *parent = nullptr);

    // The bar ("ruptela-session-banner"); hidden without a target.
    QWidget *bar() const { return m_bar; }
    QWidget *child() const { return m_child; }

private:
    void follow();

    QPointer<RuptelaSession> m_session;
    QWidget *m_bar = nullptr;
    QWidget *m_child = nullptr;
};
