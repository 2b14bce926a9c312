/*
 * Builds one expandable card for each notification source that counts at least one item. The
 * constructor filters the sources, settles which tiles start open and has tile() lay out each
 * header, its entries and the button to the source's own page. Nothing is opened here: taps go out
 * through onOpen. A tile's open state is the visibility of its body, copied into the caller's
 * expansion map when there is one, so the next instance built with that map starts with the same
 * tiles open.
 */
#include "app/native_hub/screens/native_notification_sections.h"

#include "app/native_hub/screens/native_hub_theme.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_icon.h"

#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A kind without its own icon gets the general notifications one, so a new source still has a
// complete header.
QString iconOf(const QString &kind)
{
    if (kind == u"messages"_s)
        return u"chat_bubble"_s;
    if (kind == u"service"_s)
        return u"build"_s;
    if (kind == u"inductions"_s)
        return u"school"_s;
    if (kind == u"issues"_s)
        return u"report"_s;
    return u"notifications"_s;
}

} // namespace

QString NativeNotificationSections::countText(int count)
{
    return QString::number(count) + (count == 1 ? u" item"_s : u" items"_s);
}

NativeNotificationSections::NativeNotificationSections(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QList<NativeNotificationSection> shown;
    for (const NativeNotificationSection &section : m_inputs.sections) {
        // Filtered before the single check below: sources counting 0, 4 and 0 leave one shown,
        // which expandSingle can then open.
        if (section.count >= 1)
            shown.append(section);
    }
    const bool single = m_inputs.expandSingle && shown.size() == 1;
    for (const NativeNotificationSection &section : shown) {
        const QString key = u"native-notifications-"_s + section.kind;
        // A remembered choice beats the default: a lone tile the user collapsed stays collapsed,
        // and `single` decides only when the map has no entry for the key.
        const bool expanded = m_inputs.expansion ? m_inputs.expansion->value(key, single) : single;
        auto *card = new CVCard(tile(section, expanded), this);
        card->setObjectName(key);
        layout->addWidget(card);
    }
}

QWidget *NativeNotificationSections::tile(const NativeNotificationSection &section, bool expanded)
{
    // Must equal the key the constructor looks up, or a choice stored on a press would not be
    // found at the next build.
    const QString key = u"native-notifications-"_s + section.kind;
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *body = new QWidget(box);
    auto *header = new CVButton(section.title + u" · "_s + countText(section.count));
    // The press writes through the caller's pointer, so the map has to outlive this widget.
    header->setOnPressed([this, key, body, header] {
        const bool open = !body->isVisible();
        body->setVisible(open);
        header->setIconName(open ? u"expand_less"_s : u"expand_more"_s);
        if (m_inputs.expansion)
            m_inputs.expansion->insert(key, open);
    });
    header->setObjectName(key + u"-tile"_s);
    header->setQuiet(true);
    header->setIconName(expanded ? u"expand_less"_s : u"expand_more"_s);
    header->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto *top = new QHBoxLayout;
    auto *icon = new QLabel(iconOf(section.kind), box);
    icon->setFont(cvIconFont(20));
    top->addWidget(icon);
    top->addWidget(header);
    top->addStretch(1);
    column->addLayout(top);
    auto *entries = new QVBoxLayout(body);
    entries->setContentsMargins(0, 0, 0, 0);
    for (const NativeNotificationPreview &preview : section.items) {
        auto *entry = new CVCard;
        entry->setObjectName(u"native-notification-"_s + section.kind + u'-' + preview.id);
        auto *texts = new QWidget;
        auto *lines = new QVBoxLayout(texts);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->addWidget(nativeHubPlainLabel(CV::body(this), preview.title + u"  ›"_s, texts));
        if (!preview.subtitle.isEmpty())
            lines->addWidget(nativeHubPlainLabel(CV::small(this), preview.subtitle, texts));
        if (preview.status) {
            CVTextStyle style = CV::small(this);
            style.weight = 600;
            // The inductions' status stands out in red; other kinds keep the small style's colour
            // and only gain weight.
            if (section.kind == u"inductions"_s)
                style.colour = QColor(0xC0, 0x39, 0x2B);
            lines->addWidget(nativeHubPlainLabel(style, *preview.status, texts));
        }
        // The date is the viewer's own: 23:30 UTC on 1 May reads as 2 May at UTC+2.
        if (preview.occurredAt)
            lines->addWidget(nativeHubPlainLabel(
                CV::small(this),
                QLocale().toString(preview.occurredAt->toLocalTime().date(), QLocale::ShortFormat),
                texts));
        entry->setChild(texts);
        entry->setPadding({8, 8, 8, 8});
        entry->setOnTap([this, preview] {
            if (m_inputs.onOpen)
                m_inputs.onOpen(preview.action, preview.title, preview.occurredAt);
        });
        entries->addWidget(entry);
    }
    // The count may exceed the entries supplied: 3 items with a count of 12 give "Showing 3 of
    // 12", while equal numbers give no line.
    if (section.items.size() < section.count)
        entries->addWidget(nativeHubPlainLabel(
            CV::small(this), u"Showing %1 of %2"_s.arg(section.items.size()).arg(section.count),
            body));
    // Opens the source as a whole, so no single entry's time goes with it.
    auto *open = new CVButton(section.actionLabel, [this, section] {
        if (m_inputs.onOpen)
            m_inputs.onOpen(section.action, section.title, std::nullopt);
    });
    open->setObjectName(u"native-notifications-open-"_s + section.kind);
    open->setQuiet(true);
    open->setIconName(u"arrow_forward"_s);
    open->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    entries->addWidget(open, 0, Qt::AlignRight);
    body->setVisible(expanded);
    column->addWidget(body);
    return box;
}
