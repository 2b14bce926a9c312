/*
 * Provides the frame shared by the account dialogs, a labelled read-only value, and the call that
 * opens such a dialog. The frame stacks a title, a scrolling holder for one replaceable content
 * widget, and two buttons. Its setters store state and then call updateButtons(), which derives
 * the buttons' actions, label and colour from that state. Escape is handled apart from the
 * buttons, through the back action or else the cancel action.
 */
#include "app/native_account/screens/native_account_dialog.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_wrap_layout.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

const int kDialogWidth = 600;

// Scrolls the content only when the dialog cannot be as tall as it wants.
class ContentScroller : public QScrollArea
{
public:
    // With the content resized to the viewport and no horizontal scroll bar, long text wraps to
    // the dialog's width instead of running out of view.
    explicit ContentScroller(QWidget *parent)
        : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    // Before the first layout the viewport can be far narrower than the dialog will be, and
    // wrapped text would then ask for too much height. The width used is therefore at least 600 -
    // 48 = 552: a viewport still 100 wide is measured as 552, one of 580 as 580. If the dialog
    // ends up narrower, the text grows taller than this hint and scrolls.
    QSize sizeHint() const override
    {
        if (!widget())
            return {0, 0};
        const QSize content = widget()->sizeHint();
        // Wrapped text is as tall as the dialog's width makes it.
        const int width = std::max(viewport()->width(), kDialogWidth - 48);
        const int height
            = widget()->hasHeightForWidth() ? widget()->heightForWidth(width) : content.height();
        return {content.width() + verticalScrollBar()->sizeHint().width(), height};
    }

    // A long content keeps a readable part of itself on screen.
    QSize minimumSizeHint() const override { return {0, std::min(sizeHint().height(), 360)}; }
};

} // namespace

NativeAccountDialog::NativeAccountDialog(const QString &title, const QString &actionLabel,
                                         QWidget *parent)
    : QWidget(parent)
    , m_actionLabel(actionLabel)
{
    setMaximumWidth(kDialogWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    CVTextStyle heading = CV::heading(parent);
    heading.size = 21;
    m_title = heading.label(title, this);
    layout->addWidget(m_title);

    auto *scroller = new ContentScroller(this);
    m_scroller = scroller;
    auto *holder = new QWidget(scroller);
    m_contentLayout = new QVBoxLayout(holder);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    scroller->setWidget(holder);
    // The dialog's surface shows through (setWidget fills it otherwise).
    holder->setAutoFillBackground(false);
    // The stretch gives the scroller all spare height, so the title and the buttons keep theirs.
    layout->addWidget(scroller, 1);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    // Takes the free width on the left, which pushes the buttons to the right edge.
    row->addStretch(1);
    auto *buttons = new QWidget(this);
    auto *wrap = new CVWrapLayout(12, 8, buttons);
    wrap->setContentsMargins(0, 0, 0, 0);
    m_cancel = new CVButton(QStringLiteral("Cancel"), {}, buttons);
    m_cancel->setColour(CV::field(parent));
    m_main = new CVButton(actionLabel, {}, buttons);
    m_main->setObjectName(QStringLiteral("native-account-dialog-action"));
    wrap->addWidget(m_cancel);
    wrap->addWidget(m_main);
    row->addWidget(buttons);
    layout->addLayout(row);
    // No actions are set yet, so both buttons start without one until the owner calls the setters.
    updateButtons();
}

QSize NativeAccountDialog::sizeHint() const
{
    // As wide as an account dialog may be; the dialog narrows it to fit.
    return {kDialogWidth, QWidget::sizeHint().height()};
}

// Takes ownership and deletes the previous content at once, so the owner must not keep plain
// pointers into it, nor pass the widget that is already shown. Null leaves the frame empty.
void NativeAccountDialog::setContent(QWidget *content)
{
    delete m_content;
    m_content = content;
    if (content) {
        m_contentLayout->addWidget(content);
        // A hidden widget counts as empty in a layout, so it has to be visible before the new
        // height is asked for.
        content->show();
    }
    // The dialog is placed again for another content's height.
    m_scroller->updateGeometry();
}

void NativeAccountDialog::setTitle(const QString &title)
{
    m_title->setText(title);
}

// A label set while busy is stored and appears when the busy state ends.
void NativeAccountDialog::setActionLabel(const QString &label)
{
    m_actionLabel = label;
    updateButtons();
}

// The stored actions are kept, so leaving the busy state brings them back without the owner
// setting them again. Escape is not affected: an owner that must stay open while busy has to test
// for that in its own action.
void NativeAccountDialog::setBusy(bool busy)
{
    m_busy = busy;
    updateButtons();
}

void NativeAccountDialog::setDestructive(bool destructive)
{
    m_destructive = destructive;
    updateButtons();
}

void NativeAccountDialog::setOnCancel(std::function<void()> onCancel)
{
    m_onCancel = std::move(onCancel);
    updateButtons();
}

void NativeAccountDialog::setOnMain(std::function<void()> onMain)
{
    m_onMain = std::move(onMain);
    updateButtons();
}

// No button shows this action, so there is nothing to update here.
void NativeAccountDialog::setOnBack(std::function<void()> onBack)
{
    m_onBack = std::move(onBack);
}

void NativeAccountDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Accepted even when no action is set, so Escape never travels on to the widgets around the
    // frame.
    event->accept();
    if (const auto &back = m_onBack ? m_onBack : m_onCancel)
        back();
}

// The one place that turns state into buttons; each setter that changes what they show or do must
// end here. A button gets an action only when the frame is not busy and the owner has set one.
void NativeAccountDialog::updateButtons()
{
    // The buttons call through the frame, so an action set later is the
    // one that runs.
    m_cancel->setOnPressed(m_busy || !m_onCancel ? std::function<void()>()
                                                 : [this] { m_onCancel(); });
    m_main->setOnPressed(m_busy || !m_onMain ? std::function<void()>() : [this] { m_onMain(); });
    m_main->setLabel(m_busy ? QStringLiteral("Saving…") : m_actionLabel);
    m_main->setColour(m_destructive ? std::optional<QColor>(kNativeAccountDanger) : std::nullopt);
}

QWidget *nativeAccountFact(const QString &label, const QString &value, QWidget *parent)
{
    auto *fact = new QWidget(parent);
    auto *layout = new QVBoxLayout(fact);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(2);
    CVTextStyle small = CV::small(parent);
    small.size = 12;
    small.colour = CV::muted(parent);
    auto *name = small.label(label, fact);
    name->setObjectName(QStringLiteral("native-account-fact-label"));
    layout->addWidget(name);
    auto *text = CV::body(parent).label(value, fact);
    text->setObjectName(QStringLiteral("native-account-fact-value"));
    // The value is shown as typed: by default a label would take text such as <b>Al</b> for markup
    // and show a bold Al.
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(text);
    return fact;
}

QCoro::Task<QVariant> showNativeAccountDialog(QWidget *context, CVBuilder content)
{
    // The same width limits the dialog here and the frame in its constructor, so the two have to
    // change together.
    return showCVDialog(context, std::move(content),
                        CVDialogOptions {.dismissible = false, .maximumWidth = kDialogWidth});
}
