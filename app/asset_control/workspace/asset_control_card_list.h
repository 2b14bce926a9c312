#pragma once

#include "app/asset_control/records/asset_control_records.h"
#include "app/asset_control/workspace/asset_control_workspace_format.h"

#include <QAbstractScrollArea>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QVariantAnimation>

#include <functional>
#include <optional>

// What the card list shows and whom it tells; the workspace owns the
// assets, the selection and the ticks, and hands new inputs after every
// change.
struct AssetControlCardListInputs
{
    QList<AssetControlAsset> assets;
    std::optional<QString> selectedId;
    QSet<QString> checked;
    bool compact = false;
    QDateTime now;
    // The platform client's origin, against which photos resolve; empty
    // without the platform's own client: no photos then.
    QUrl origin;
    std::function<void(const AssetControlAsset &)> onSelect;
    std::function<void(const QString &id, bool ticked)> onTick;
    // A new value is a new list load: the first cards enter again.
    quint64 entrance = 0;
    // Room below the last card, kept clear of what floats over the list.
    int bottomInset = 0;
};

// The asset list as cards: each a rounded card with its tick box, a photo
// ring in the live colour, the title in the link colour with the
// subscription pill, the name, the place line and the operating state with
// the tracker and the age of its last report. Cards are painted, as far as
// they show, so that hundreds of loaded assets scroll smoothly.
class AssetControlCardList : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit AssetControlCardList(QWidget *parent = nullptr);

    void setInputs(AssetControlCardListInputs inputs);
    const AssetControlCardListInputs &inputs() const { return m_inputs; }
    // The card's rectangle in the viewport; empty for an unknown id.
    QRect cardRect(const QString &id) const;
    // Scrolls so that the asset's card shows whole.
    void reveal(const QString &id);
    void scrollToTop();

    int cardHeight() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // What each card shows, worked out once per inputs rather than per frame.
    struct Card
    {
        QString title;
        QString place;
        QString pill;
        AssetControlTone pillTone = AssetControlTone::neutral;
        AssetControlOperation operation;
        std::optional<AssetControlTone> ring;
        QString age;
        std::optional<QUrl> photo;
    };

    int _indexAt(const QPoint &point) const;
    QRect _tickRect(const QRect &card) const;
    void _paintShadow(QPainter &painter, const QRect &card, qreal lift);
    void _paintCard(QPainter &painter, const QRect &card, const AssetControlAsset &asset,
                    const Card &shown);
    void _paintPhoto(QPainter &painter, const QRect &area, const QImage &image,
                     const std::optional<QColor> &ring);
    void _syncScrollBar();
    // How far the card at `index` has come in: 0 hidden, 1 in place.
    qreal _entered(int index) const;
    void _setHovered(int index);

    AssetControlCardListInputs m_inputs;
    QList<Card> m_cards;
    int m_hovered = -1;
    // The first cards of a list load fade in and slide up one after the
    // other; a hovered card lifts.
    std::optional<quint64> m_entrance;
    QElapsedTimer m_entranceClock;
    QTimer m_frames;
    QVariantAnimation m_lift;
};
