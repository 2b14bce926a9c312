#pragma once

#include "app/native_hub/native_hub_records.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class QAccessibleInterface;
class QCheckBox;
class QProgressBar;

// When an alert happened, in local time: the locale's compact date and the
// time of day on the 24-hour clock the rest of the app reads.
QString nativeInboxOccurredText(const QDateTime &time);

// The inbox's asset alerts as painted cards: the tick or bell, the title
// and options, the asset and time, the body, the flags and the action
// buttons of each alert, with no widget per card. A card is laid out once
// per content and width and painted from an image kept while it shows, so
// a list of a thousand alerts lays out and repaints in the time of the few
// cards in view.
class NativeInboxCards : public QWidget
{
    Q_OBJECT

public:
    // What a point of a card is: the card itself, its tick box, its options
    // button, one of its action buttons or its Acknowledge/Unacknowledge.
    enum class Area { none, card, check, options, action, flag };
    struct Hit
    {
        Area area = Area::none;
        int row = -1;
        // Which action button, for Area::action.
        int index = -1;

        bool operator==(const Hit &) const = default;
    };
    struct Content
    {
        QList<NativeInboxItem> items;
        QSet<QString> selectedIds;
        QSet<QString> pendingIds;
        bool selecting = false;
        // Every control but the tick boxes is off.
        bool busy = false;
        bool bulkRunning = false;
        bool acknowledgeSupported = true;
        bool unacknowledgeSupported = true;
    };
    struct Actions
    {
        std::function<void(const QString &id)> tap;
        std::function<void(const QString &id, bool selected)> check;
        // Where the options menu opens, in global coordinates.
        std::function<void(const QString &id, QPoint at)> options;
        std::function<void(const QString &id, NativeHubAction::Kind kind)> open;
        std::function<void(const QString &id, NativeInboxMutation mutation)> flag;
    };

    explicit NativeInboxCards(Actions actions, QWidget *parent = nullptr);
    ~NativeInboxCards() override;

    void setContent(Content content);
    const Content &content() const { return m_content; }
    // A change of the ticks alone repaints only the cards it touches.
    void setSelectedIds(const QSet<QString> &ids);

    int rowOf(const QString &id) const { return m_rowOf.value(id, -1); }
    // In this widget's coordinates; empty when the card has no such area.
    QRect areaRect(int row, Area area, int index = 0) const;
    Hit hitAt(QPoint point) const;
    // What an area is called, as a screen reader says it.
    QString nameOf(const Hit &hit) const;
    bool areaEnabled(const Hit &hit) const;
    // The areas of a card in reading order, those that are off included.
    QList<Hit> areasOf(int row) const;
    // The areas Tab visits, in order.
    QList<Hit> focusableAreas() const;
    Hit focusedArea() const { return m_focus; }
    // The focused area and its alert, for the screen to give the keyboard
    // back once the list moved to a rebuilt page (hiding it moves focus on).
    struct FocusMark
    {
        Hit hit;
        QString id;
    };
    FocusMark focusMark() const;
    void restoreFocus(const FocusMark &mark);
    void activate(const Hit &hit);
    const NativeInboxItem *itemAt(int row) const;
    // What a screen reader is handed for a card (Area::card) or one of its
    // areas; made when first asked for, kept while the list lives.
    QAccessibleInterface *accessibleFor(const QString &id, Area area, int index = -1);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Button
    {
        QString label;
        QString icon;
        // The Acknowledge/Unacknowledge button, else an action's.
        bool flag = false;
        NativeHubAction::Kind kind = NativeHubAction::Kind::map;
    };
    // Where each area of a card lies, from the card's top left.
    struct Layout
    {
        int width = -1;
        int height = 0;
        QRect lead, title, options, meta, body, acknowledged, snoozed, progress;
        QList<QRect> buttons;
    };
    // What a card shows that its layout depends on, worked out once per
    // content.
    struct Card
    {
        NativeInboxItem item;
        QString meta;
        bool snoozed = false;
        bool pending = false;
        bool selecting = false;
        QList<Button> buttons;
        // Changes whenever what the card shows does.
        quint64 serial = 0;
        // The last few widths it was laid out for.
        mutable QList<Layout> layouts;
        // Its texts' sizes unwrapped, once measured.
        mutable QSize titleSize, metaSize, bodySize;
    };
    // What a kept card image was drawn with.
    struct ImageKey
    {
        quint64 serial = 0;
        int width = 0;
        bool checked = false;
        bool busy = false;
        bool bulkRunning = false;
        bool acknowledgeSupported = false;
        bool unacknowledgeSupported = false;
        Hit hovered, pressed, focused;

        bool operator==(const ImageKey &) const = default;
    };
    struct Image
    {
        ImageKey key;
        QImage image;
    };

    bool sameFace(const Card &card, const NativeInboxItem &item, bool pending) const;
    // `was` the card the item had, whose texts it may reuse.
    Card cardFor(const NativeInboxItem &item, bool pending, const Card *was) const;
    static void keepMeasures(const Card &was, Card &card);
    const Layout &layoutOf(int row, int width) const;
    QSize buttonSize(const Button &button) const;
    Layout layOut(const Card &card, int width) const;
    // The top of each card and the end of the last, for `width`.
    const QList<int> &tops(int width) const;
    QRect cardRect(int row) const;
    bool tappable(int row) const;
    ImageKey imageKeyOf(int row) const;
    const QImage &imageOf(int row);
    void paintCard(QPainter &painter, int row, const Layout &layout, const ImageKey &key,
                   bool shadow);
    void updateRow(int row);
    void setHovered(const Hit &hit);
    void placeProgressBars();
    void reveal(const Hit &hit);
    void dropImagesIfStale();
    void setFocusedArea(const Hit &hit);
    void showTick(const QString &id);

    Actions m_actions;
    Content m_content;
    QList<Card> m_cards;
    QHash<QString, int> m_rowOf;
    quint64 m_serial = 0;
    // Per width laid out: the top of each card and the end of the last.
    mutable QList<std::pair<int, QList<int>>> m_tops;
    QHash<QString, Image> m_images;
    // The theme the kept images were drawn in.
    int m_imageTheme = -1;
    qreal m_imageRatio = 0;
    QPalette m_imagePalette;
    // What the cards were measured in.
    QFont m_layoutFont;
    Hit m_hovered;
    Hit m_pressed;
    Hit m_focus;
    QCheckBox *m_checkShape = nullptr;
    QHash<QString, QPointer<QProgressBar>> m_progress;
    QHash<QString, unsigned> m_accessible;
    mutable QHash<QString, QSize> m_buttonSizes;
};
