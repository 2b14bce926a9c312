#pragma once

#include "app/widgets/cv_icon_button.h"

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>

#include <optional>

// What the recent-movement button shows: the trail's window and the state
// of its last load.
struct RecentMovementMenuInputs
{
    // 0: off.
    int minutes = 0;
    bool loading = false;
    std::optional<QString> error;
    // The loaded trail has at least one point.
    bool hasMovement = false;
    // False while the fleet switches client or loads, or once the session
    // expired.
    bool enabled = true;
    // The button's square size.
    int size = 36;

    bool operator==(const RecentMovementMenuInputs &) const = default;

    // A window is chosen.
    bool active() const { return minutes >= 1; }
    // A window is chosen and its last load failed with a message.
    bool failed() const { return active() && error && !error->trimmed().isEmpty(); }

    // The tooltip and accessible name.
    QString label() const;
    // "Loading", the retry hint, "No GPS movement", or empty.
    QString semanticValue() const;
    // The line under the menu's items.
    QString statusText() const;
    // The refresh item's text, and whether it can be chosen.
    QString refreshText() const;
    bool refreshSelectable() const { return active() && !loading; }
    // The badge over the icon: "15m" while a window is on and nothing
    // loads or failed; empty otherwise.
    QString badgeText() const;

    // The windows offered, off first.
    static const QList<int> &windows();
    static QString windowText(int minutes);
};

// The details header's button that draws the asset's recent movement as a
// trail: off or the last 15, 30 or 60 minutes, with a refresh. Its menu
// belongs to the inputs it was opened with: once the button is disabled,
// rebuilt for other inputs or gone, a choice from that menu is ignored and
// the menu closes.
class RecentMovementMenu : public CVIconButton
{
    Q_OBJECT

public:
    explicit RecentMovementMenu(QWidget *parent = nullptr);
    ~RecentMovementMenu() override;

    void setInputs(const RecentMovementMenuInputs &inputs);
    const RecentMovementMenuInputs &inputs() const { return m_inputs; }
    void setAccent(const QColor &accent);
    // The open menu, if any (for tests and screenshots).
    QMenu *openMenu() const { return m_menu; }
    // Opens the menu below the button.
    void showMenu();
    // The button now speaks for another asset: an open menu closes and no
    // choice made in it applies.
    void restart();

Q_SIGNALS:
    void minutesChosen(int minutes);
    void refreshRequested();

protected:
    QColor iconColour() const override;
    void paintEvent(QPaintEvent *event) override;

private:
    void choose(quint64 generation, std::optional<int> minutes);
    void closeMenu();

    RecentMovementMenuInputs m_inputs;
    QColor m_accent = QColor(0x2f, 0x80, 0xed);
    QPointer<QMenu> m_menu;
    quint64 m_menuGeneration = 0;
};
