#pragma once

#include "app/map_preferences/native_preferences_sync_indicator.h"

#include <QPointer>
#include <QWidget>

// The place of the account sync indicator in a screen's own toolbar. It
// holds an indicator only while no toolbar above the screen shows one (the
// nearest NativePreferencesSyncIndicatorScope is absent or not present),
// and takes no space while the indicator has nothing to report.
class NativePreferencesSyncToolbarSlot : public QWidget
{
    Q_OBJECT

public:
    // `accountSync` none: the slot stays empty.
    NativePreferencesSyncToolbarSlot(NativePreferencesSyncIndicator::AccountSync *accountSync,
                                     std::optional<QString> accountLabel, QColor colour,
                                     QWidget *parent = nullptr);

    // The indicator now held; null while a toolbar above shows one.
    NativePreferencesSyncIndicator *indicator() const { return m_indicator; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // The slot's size hint changed: the indicator came or went, or showed
    // or hid itself.
    void sizeChanged();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Follows the nearest scope: holds an indicator exactly when it says
    // no other is on show.
    void place();

    QPointer<NativePreferencesSyncIndicator::AccountSync> m_accountSync;
    std::optional<QString> m_accountLabel;
    QColor m_colour;
    QPointer<NativePreferencesSyncIndicatorScope> m_scope;
    QMetaObject::Connection m_scopeConnection;
    QPointer<NativePreferencesSyncIndicator> m_indicator;
};
