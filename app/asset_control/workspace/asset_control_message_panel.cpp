/*
 * Shows one message with optional buttons in a column that is built once and rewritten on each
 * show() call. The constructor fixes the layout and leaves the texts empty. show() sets the texts,
 * then compares a key made of the icon, title, buttons and link colour with the key of the
 * previous build, and makes the button row anew only when they differ. restyle() colours the
 * icon's circle after such a rebuild and again whenever the palette changes.
 */
#include "app/asset_control/workspace/asset_control_message_panel.h"

#include "app/asset_control/views/asset_control_view_style.h"
#include "app/asset_control/workspace/asset_control_workspace_look.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_wrap_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Writes a colour in style sheet form with alpha as a whole number from 0 to 255. The cast cuts
// off the fraction: 0.5 gives 127 and 0.1 gives 25.
QString rgbaText(const QColor &colour, qreal alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(int(alpha * 255));
}

} // namespace

AssetControlMessagePanel::AssetControlMessagePanel(QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The area grows to fill the viewport, which gives the stretches above and below something to
    // share, so the panel sits in the middle. Content taller than the viewport scrolls instead.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto *area = new QWidget(scroll);
    area->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(area);
    rows->setContentsMargins(24, 24, 24, 24);
    rows->addStretch(1);
    auto *line = new QHBoxLayout;
    line->addStretch(1);
    // As wide as the area allows up to 400, so that the text does not wrap
    // in a thin column.
    auto *panel = new QWidget(area);
    panel->setMaximumWidth(400);
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A stretch of 100 against 1 on each side gives the panel nearly all the width until it
    // reaches its maximum. In a row 952 wide it stops at 400 and the two sides share the other
    // 552.
    line->addWidget(panel, 100);
    line->addStretch(1);
    rows->addLayout(line);
    rows->addStretch(1);
    // The area already has its layout here, as QScrollArea requires of a widget handed to
    // setWidget().
    scroll->setWidget(area);

    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_icon = new QLabel(panel);
    m_icon->setFixedSize(64, 64);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setFont(cvIconFont(30));
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_title = AssetControlStyle::label({}, panel, 17, true);
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);
    m_message = AssetControlStyle::mutedLabel({}, panel, 13);
    m_message->setAlignment(Qt::AlignCenter);
    column->addWidget(m_message);
    m_buttons = new QWidget(panel);
    auto *wrap = new CVWrapLayout(8, 8, m_buttons);
    wrap->setCentred(true);
    wrap->setContentsMargins(0, 6, 0, 0);
    column->addWidget(m_buttons);
}

// This hides QWidget::show() for callers that hold the panel by its own type, and it does not
// change the panel's visibility. The texts are renewed on each call, the buttons only when the key
// changes.
void AssetControlMessagePanel::show(const QString &icon, const QString &title,
                                    const QString &message, const QList<Action> &actions,
                                    std::function<void()> retry, std::function<void()> web)
{
    m_icon->setText(icon);
    m_title->setText(title);
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    // Icon "a", title "b", one action "c" and a retry with a blue link give "a|b|c|retry|#0000ff".
    // The message is left out because its label is already up to date. On an equal key the
    // existing buttons keep their labels and callbacks, so an action's key has to stand for its
    // label, icon and effect.
    QString key = icon + u'|' + title;
    for (const Action &action : actions)
        key += u'|' + action.key;
    key += retry ? QStringLiteral("|retry") : QString();
    key += web ? QStringLiteral("|web") : QString();
    const QColor link = assetControlLink(this);
    key += link.name();
    // The same ways out keep their buttons: each redraw of the screen asks
    // again, and a button under the pointer must not be made anew.
    if (key == m_key)
        return;
    // m_key starts empty while a built key holds at least the separator and the colour, so the
    // first call gets past the comparison.
    m_key = key;
    AssetControlStyle::clearSlot(m_buttons->layout());
    // Capturing by reference is fine because the lambda is used only before this call returns; the
    // callback itself is moved into the connection and lives as long as that does. An action's
    // `run` has to be set, since calling an empty std::function throws.
    const auto outlined = [&](const QString &name, const QString &iconName, const QString &label,
                              std::function<void()> run) {
        auto *button
            = new QPushButton(AssetControlStyle::buttonIcon(iconName, link), label, m_buttons);
        button->setObjectName(name);
        button->setCursor(Qt::PointingHandCursor);
        button->setIconSize(QSize(17, 17));
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %2;"
                                             " border-radius: 17px; padding: 7px 14px; }")
                                  .arg(link.name(), rgbaText(link, 0.5)));
        connect(button, &QPushButton::clicked, this, std::move(run));
        m_buttons->layout()->addWidget(button);
    };
    for (const Action &action : actions)
        outlined(action.key, action.icon, action.label, action.run);
    if (retry)
        outlined(QStringLiteral("asset-control-try-again"), QStringLiteral("refresh"),
                 QStringLiteral("Try again"), std::move(retry));
    if (web) {
        auto *button = new QPushButton(
            AssetControlStyle::buttonIcon(QStringLiteral("open_in_browser"), Qt::white),
            QStringLiteral("Open web Asset Control"), m_buttons);
        button->setObjectName(QStringLiteral("asset-control-message-open-web"));
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1;"
                                             " border: none; border-radius: 17px;"
                                             " padding: 8px 14px; font-weight: 600; }")
                                  .arg(CV::brand().name()));
        connect(button, &QPushButton::clicked, this, std::move(web));
        m_buttons->layout()->addWidget(button);
    }
    // An empty row is hidden, so that its top margin and the column spacing do not push the texts
    // off centre.
    m_buttons->setVisible(m_buttons->layout()->count() > 0);
    restyle();
}

// Searching direct children is enough, because show() gives each button m_buttons as its parent.
QList<QPushButton *> AssetControlMessagePanel::buttons() const
{
    return m_buttons->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly);
}

void AssetControlMessagePanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Only the icon is recoloured here. The buttons follow at the next show(), whose key contains
    // the new link colour.
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void AssetControlMessagePanel::restyle()
{
    const QColor link = assetControlLink(this);
    // The radius of 32 is half the label's fixed size of 64, which turns the square into a circle.
    m_icon->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border-radius: 32px; }")
            .arg(link.name(), rgbaText(CV::brand(), 0.1)));
}
