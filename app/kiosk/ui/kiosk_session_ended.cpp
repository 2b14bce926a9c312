/*
 * Builds the closing card of a live status: a lock icon, two themed texts and a "Close" button,
 * centred in a scroll area that the caller gets back. The card only runs `onClose`; taking it off
 * the screen is left to that callback.
 */
#include "app/kiosk/ui/kiosk_session_ended.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_icon.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A label in one of the theme's text styles whose colour follows a theme
// switch while the card is open.
QLabel *themedLabel(CVTextStyle (*role)(const QWidget *), const QString &text, QWidget *parent)
{
    QLabel *label = role(parent).label(text, parent);
    // `role` is asked again at a theme switch because the style it returned earlier holds the old
    // theme's colour. Only the text colour is replaced; the rest of the palette stays.
    new CVThemeDependency(label, [label, role] {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, role(label).colour);
        label->setPalette(palette);
    });
    return label;
}

} // namespace

QWidget *kioskSessionEndedCard(std::function<void()> onClose, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("kiosk-session-ended"));
    // Lets the page fill the viewport, which gives the stretches above and below the card room to
    // centre it. On a low screen the page scrolls instead.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch();
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new CVIconView(QStringLiteral("lock"), CV::accent(scroll), 48, inner), 0,
                      Qt::AlignHCenter);
    column->addSpacing(18);
    QLabel *title = themedLabel(&CV::heading, QStringLiteral("Session ended"), inner);
    title->setObjectName(QStringLiteral("status-title"));
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addSpacing(10);
    QLabel *body = themedLabel(
        &CV::body, QStringLiteral("Sign in again to check this asset\u2019s live status."), inner);
    body->setAlignment(Qt::AlignHCenter);
    column->addWidget(body);
    column->addSpacing(24);
    auto *close = new CVButton(QStringLiteral("Close"), std::move(onClose), inner);
    close->setIconName(QStringLiteral("close"));
    column->addWidget(close);
    auto *card = new CVCard(inner, page);
    card->setPadding(QMargins(24, 24, 24, 24));
    card->setMaximumWidth(480);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch();
    // The scroll area takes ownership of `page`, which was made without a parent.
    scroll->setWidget(page);
    return scroll;
}
