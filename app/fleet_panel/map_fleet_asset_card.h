#pragma once

#include <QAbstractButton>
#include <QPointer>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPainter;
class QVBoxLayout;

// The frame of an asset's card in the fleet list: the status slot and the
// title with the actions row on the first line, the thumbnail slot and the
// details column 4 below, and an optional footer 8 below at full width.
// The list fills the slots (status dot, photo, names, favourite star,
// telemetry chips). A click is the card's tap action; for assistive
// technology the card is a button with a selected state.
class MapFleetAssetCard : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int kSlotWidth = 48;
    static constexpr int kRadius = 12;

    explicit MapFleetAssetCard(QWidget *parent = nullptr);

    // Each setter takes ownership and replaces (and deletes) what was there.
    void setStatus(QWidget *status);
    void setThumbnail(QWidget *thumbnail);
    // Platform text: shown as plain text.
    void setTitle(const QString &title);
    QString title() const;
    QVBoxLayout *details() const { return m_details; }
    QHBoxLayout *actions() const { return m_actions; }
    // None removes the footer.
    void setFooter(QWidget *footer);
    QWidget *footer() const { return m_footer; }

    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }

    // The fill and border as drawn, over `foreground` and `primary`.
    static QColor fillColour(const QColor &foreground, const QColor &primary, bool selected);
    static QColor borderColour(const QColor &foreground, const QColor &primary, bool selected);
    // The frame in `rect`, its border drawn inside: as the card draws
    // itself and as the fleet list draws its rows.
    static void paintFrame(QPainter &painter, const QRectF &rect, const QColor &foreground,
                           const QColor &primary, bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Selection is the list's to set, not a click's.
    void nextCheckState() override { }

private:
    void setSlot(QPointer<QWidget> &slot, QWidget *widget, int row, int column,
                 Qt::Alignment alignment);

    QGridLayout *m_grid;
    // Holds the footer 8 below the second line; hidden without one.
    QWidget *m_footerHolder;
    QLabel *m_title;
    QVBoxLayout *m_details;
    QHBoxLayout *m_actions;
    QPointer<QWidget> m_status;
    QPointer<QWidget> m_thumbnail;
    QPointer<QWidget> m_footer;
};
