/*
 * Shows a ScannerController as a dialog and lets a coroutine wait for its result. Buttons and the
 * text field only call the controller; its changed signal leads back to refresh, which sets the
 * widgets from the controller's whole state. An accepted code is stored and closes the dialog.
 * scan opens the dialog, sleeps until it is finished or destroyed, and returns the stored code.
 */
#include "app/bridges/scanner_screen.h"

#include "app/bridges/scanner_controller.h"
#include "app/desktop/app_lifecycle.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_progress_indicator.h"
#include "platform/file_picker/file_picker.h"
#include "platform/scanner/camera_scanner.h"
#include "toolkit/engine/ui_engine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace {

// Local to the function, so it exists from the first call on, and stays empty until setTestAnswer
// fills it.
ScannerScreen::TestAnswer &testAnswer()
{
    static ScannerScreen::TestAnswer answer;
    return answer;
}

// Null without an engine as well as without the plug-in; the controller copes with either being
// missing.
template<class T> T *enginePlugin()
{
    UiEngine *engine = UiEngine::instance();
    return engine ? engine->plugin<T>() : nullptr;
}

// Changes one role of the widget's own palette and leaves its other colours as they were.
void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

} // namespace

// The order matters: the build functions read their texts from the controller, and refresh touches
// widgets that build creates. The last refresh fills in the labels that build leaves empty.
ScannerScreen::ScannerScreen(const QString &type, QWidget *parent, CameraScannerService *service,
                             FilePicker *files)
    : QDialog(parent)
{
    // The controller gets the present resumed state here, because the signal connected below only
    // reports later changes. As a child of the dialog it is deleted with it.
    m_controller = new ScannerController(
        type, service ? service : enginePlugin<CameraScannerService>(),
        files ? files : enginePlugin<FilePicker>(), AppLifecycle::instance().resumed(), this);
    setModal(true);
    setObjectName(u"scanner"_s);
    // Over the whole window, as a page of its own would be.
    if (parent)
        setGeometry(parent->window()->geometry());
    build();
    connect(m_controller, &ScannerController::changed, this, &ScannerScreen::refresh);
    // The code is stored before the dialog closes, because closing emits finished and scan reads
    // scannedText at that moment.
    connect(m_controller, &ScannerController::codeAccepted, this, [this](const QString &code) {
        m_scanned = code;
        accept();
    });
    // With the controller as receiver, the connection ends when the controller does, although
    // AppLifecycle lives on.
    connect(&AppLifecycle::instance(), &AppLifecycle::resumedChanged, m_controller,
            &ScannerController::setResumed);
    refresh();
    // A USB barcode scanner types like a keyboard, so its code lands in whichever widget has the
    // focus.
    m_field->setFocus();
}

// The controller stops the camera as it goes, before the preview it feeds.
ScannerScreen::~ScannerScreen() = default;

void ScannerScreen::setTestAnswer(TestAnswer answer)
{
    testAnswer() = std::move(answer);
}

// Sets up the title bar, a stack with the manual and the camera page, the message line and the
// buttons. The camera page holds only the failure notice at first; showCamera adds the preview
// once there is a scanner.
void ScannerScreen::build()
{
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(12);

    auto *bar = new QHBoxLayout;
    m_title = CV::heading(this).label(QString(), this);
    m_title->setWordWrap(false);
    bar->addWidget(m_title, 1);
    m_close = new CVIconButton(u"close"_s, u"Close scanner"_s, QSize(36, 36), 22, this);
    connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
    bar->addWidget(m_close);
    layout->addLayout(bar);

    m_pages = new QStackedWidget(this);
    m_manualPage = buildManual();
    m_pages->addWidget(m_manualPage);
    m_cameraPage = new QWidget(this);
    auto *camera = new QVBoxLayout(m_cameraPage);
    camera->setContentsMargins(0, 0, 0, 0);
    m_failure = buildCameraFailure();
    camera->addWidget(m_failure);
    m_pages->addWidget(m_cameraPage);
    layout->addWidget(m_pages, 1);

    m_message = CV::body(this).label(QString(), this);
    m_message->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_message);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // The label is empty because refresh sets it, together with the icon, to name the mode the
    // button leads to.
    m_switch = new CVButton(
        QString(), [this] { m_controller->setManual(!m_controller->manual()); }, this);
    buttons->addWidget(m_switch);
    m_reading = new CVProgressIndicator(18, 2, CV::accent(this), this);
    buttons->addWidget(m_reading);
    // The returned task is dropped on purpose: a QCoro task starts at once and carries on without
    // its handle, and the controller reports the outcome through changed.
    m_readImage = new CVButton(
        u"Read code from image"_s, [this] { m_controller->readImage(); }, this);
    buttons->addWidget(m_readImage);
    buttons->addStretch();
    layout->addLayout(buttons);
}

// The column is at most 480 pixels wide and centred by the stretches on both sides. The scroll
// area keeps the field and button reachable in a low window.
QWidget *ScannerScreen::buildManual()
{
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *page = new QWidget(scroll);
    page->setAutoFillBackground(false);
    auto *centre = new QHBoxLayout(page);
    auto *column = new QWidget(page);
    column->setMaximumWidth(480);
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(12);
    layout->addWidget(CV::body(this).label(m_controller->explanation(), column));
    CVTextStyle label = CV::small(this);
    label.colour = CV::muted(this);
    layout->addWidget(label.label(m_controller->fieldLabel(), column));
    m_field = new QLineEdit(column);
    m_field->setObjectName(u"scannerCode"_s);
    QPalette field = m_field->palette();
    field.setColor(QPalette::Base, CV::field(this));
    field.setColor(QPalette::Text, CV::ink(this));
    m_field->setPalette(field);
    // The controller's own limit, so typed text cannot be refused for its length; a longer paste
    // is cut to 8192 characters.
    m_field->setMaxLength(static_cast<int>(ScannerController::kMaxCodeLength));
    m_field->setAccessibleName(m_controller->fieldLabel());
    m_field->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    // Scanners that end a code with Return submit it this way without a click on Continue.
    connect(m_field, &QLineEdit::returnPressed, m_controller,
            [this] { m_controller->accept(m_field->text()); });
    layout->addWidget(m_field);
    layout->addWidget(new CVButton(
        u"Continue"_s, [this] { m_controller->accept(m_field->text()); }, column));
    layout->addStretch();
    centre->addStretch();
    centre->addWidget(column, 4);
    centre->addStretch();
    scroll->setWidget(page);
    return scroll;
}

QWidget *ScannerScreen::buildCameraFailure()
{
    auto *failure = new QWidget(this);
    auto *layout = new QVBoxLayout(failure);
    layout->addStretch();
    auto *icon = new CVIconButton(u"no_photography"_s, QString(), QSize(64, 64), 48, failure);
    // Disabled because it serves as a picture, not as a button.
    icon->setEnabled(false);
    icon->setColour(Qt::white);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    m_failureText = CV::body(this).label(m_controller->cameraFailure(), failure);
    m_failureText->setAlignment(Qt::AlignCenter);
    setTextColour(m_failureText, Qt::white);
    layout->addWidget(m_failureText);
    auto *enter = new CVButton(
        u"Enter code"_s, [this] { m_controller->setManual(true); }, failure);
    enter->setObjectName(u"scannerFailureEnterCode"_s);
    layout->addWidget(enter, 0, Qt::AlignHCenter);
    layout->addStretch();
    return failure;
}

// Builds the preview once, and only when the controller has a scanner to ask for it. Later calls
// return early, so refresh can call this on each change.
void ScannerScreen::showCamera()
{
    CameraScanner *scanner = m_controller->scanner();
    if (m_preview || !scanner)
        return;
    m_preview = scanner->createPreview(m_cameraPage);
    m_cameraPage->layout()->addWidget(m_preview);
}

// Sets everything anew from the controller and keeps no record of the last state, so calling it
// twice does no harm.
void ScannerScreen::refresh()
{
    const bool manual = m_controller->manual();
    if (!manual)
        showCamera();
    // This is also true in manual entry before the camera was first used; the notice then sits on
    // the hidden camera page and nobody sees it.
    const bool failed = m_controller->cameraFailed();
    if (m_preview)
        m_preview->setVisible(!failed);
    m_failure->setVisible(failed);
    m_failureText->setText(m_controller->cameraFailure());
    m_pages->setCurrentWidget(manual ? m_manualPage : m_cameraPage);

    // Manual entry takes its colours by way of the parent, since this dialog's own palette is
    // overwritten just below with black whenever the camera shows.
    const QColor background
        = manual ? CV::surface(parentWidget() ? parentWidget() : this) : QColor(Qt::black);
    const QColor ink = manual ? CV::ink(parentWidget() ? parentWidget() : this) : QColor(Qt::white);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background);
    setPalette(palette);
    setTextColour(m_title, ink);
    setTextColour(m_message, ink);
    m_close->setColour(ink);

    m_title->setText(m_controller->title());
    setWindowTitle(m_controller->title());
    m_message->setText(m_controller->message().value_or(QString()));
    m_message->setVisible(m_controller->message().has_value());
    m_switch->setLabel(manual ? u"Use camera"_s : u"Enter code"_s);
    m_switch->setIconName(manual ? u"photo_camera"_s : u"keyboard"_s);
    // A second read would be ignored by the controller, so the button is disabled and the progress
    // indicator stands in for its icon.
    const bool reading = m_controller->readingImage();
    m_readImage->setEnabled(!reading);
    m_readImage->setIconName(reading ? QString() : u"image"_s);
    m_reading->setVisible(reading);
}

// The test hook comes first and answers even without a context. `context` is used only before the
// wait, so it may be deleted while the screen is open; `type` is held by value for the coroutine's
// lifetime.
QCoro::Task<std::optional<QString>> ScannerScreen::scan(QWidget *context, QString type)
{
    if (testAnswer())
        co_return testAnswer()(type);
    if (!context)
        co_return std::nullopt;
    // Both live in the coroutine's frame, and the handlers below refer to them. Those connections
    // have `end` as their receiver, so none of them fires once the frame is gone.
    detail::ScanEnd end;
    std::optional<QString> scanned;
    // The end is announced through the event loop, so that the screen is not
    // deleted inside its own signal.
    const auto announce = [&end] {
        QMetaObject::invokeMethod(&end, &detail::ScanEnd::ended, Qt::QueuedConnection);
    };
    auto *screen = new ScannerScreen(type, context->window());
    // Runs for an accepted and for a closed screen. The text must be copied out before the screen
    // is deleted; it is empty unless a code was accepted.
    QObject::connect(screen, &QDialog::finished, &end, [screen, &scanned, announce] {
        scanned = screen->scannedText();
        screen->deleteLater();
        announce();
    });
    // Covers a window deleted with the screen still open, where `scanned` stays empty. After a
    // normal close it can announce a second time, which is harmless: Qt drops queued calls to an
    // `end` that no longer exists.
    QObject::connect(screen, &QObject::destroyed, &end, announce);
    // open() returns at once, unlike exec(), so no nested event loop runs while the coroutine
    // waits.
    screen->open();
    co_await qCoro(&end, &detail::ScanEnd::ended);
    const std::optional<QString> answer = scanned;
    co_return answer;
}
