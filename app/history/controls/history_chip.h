#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QLayout>
#include <QList>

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

// Lays its items out left to right, starting a new run where the width ends:
// `spacing` between items, `runSpacing` between runs; each run at the left,
// or centred.
class HistoryWrapLayout : public QLayout
{
public:
    HistoryWrapLayout(int spacing, int runSpacing, QWidget *parent = nullptr);
    void setCentred(bool centred) { m_centred = centred; }
    ~HistoryWrapLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    static QSize itemSize(const QLayoutItem *item, int runWidth);
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_spacing;
    int m_runSpacing;
    bool m_centred = false;
};
