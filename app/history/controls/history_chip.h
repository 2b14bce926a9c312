#pragma once

#include <QAbstractButton>
#include <QColor>

// A rounded chip of the history screen's controls: an optional icon (a
// Material icon name and colour), a text, and, when checkable, a filled
// look while checked. It draws with the theme's ink and border where it
// sits, and keeps the plain text it is given.
class HistoryChip : public QAbstractButton
{
    Q_OBJECT
public:
    HistoryChip(const QString &text, const QString &iconName = {}, QColor iconColour = {},
                QWidget *parent = nullptr);

    void setIcon(const QString &iconName, QColor colour);
    // Draw on the replay bar's dark panel rather than the theme.
    void setOnDarkPanel(bool dark);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // The check mark widens a checked chip, however it got checked.
    void checkStateSet() override;
    void nextCheckState() override;

private:
    QString m_iconName;
    QColor m_iconColour;
    bool m_dark = false;
};
