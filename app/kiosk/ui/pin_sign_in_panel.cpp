/*
 * Runs the PIN keypad as a small state machine: load() asks the identifier for its lockout and
 * operators and picks the stage, and rebuild() creates the widgets for that stage. Key presses
 * collect digits, check() sends them to the identifier, and apply() turns the outcome into a
 * message, a new stage, a reload or the signed-in callback. Widgets are throwaway: the state lives
 * in the panel's fields, and refreshPad() copies it into whichever widgets exist. Both coroutines
 * compare m_loadGeneration after waiting, so an answer that a newer load has overtaken is dropped.
 */
#include "app/kiosk/ui/pin_sign_in_panel.h"

#include "app/branding/brand.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_progress_indicator.h"
#include "app/widgets/cv_theme.h"
#include "toolkit/widgets/route.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QColor kAmber(0xB9, 0x77, 0x0E);
const QColor kRed(0xC0, 0x39, 0x2B);

// Plain text matters because operator names, the lead text and messages from the identifier pass
// through here.
QLabel *text(const QString &value, const CVTextStyle &style, QWidget *parent,
             Qt::Alignment alignment = Qt::AlignHCenter)
{
    QLabel *label = style.label(value, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    return label;
}

// One digit place: a ring, filled once its digit is typed.
class PinDot : public QWidget
{
public:
    explicit PinDot(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(18, 18);
    }

    void setFilled(bool filled)
    {
        if (filled == m_filled)
            return;
        m_filled = filled;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = CV::accent(this);
        painter.setPen(QPen(colour, 2));
        painter.setBrush(m_filled ? QBrush(colour) : Qt::NoBrush);
        // The 2-pixel pen straddles the outline, so an inset of 1.5 puts the ring's outer edge
        // half a pixel inside the 18-pixel square and it is not clipped.
        painter.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }

private:
    bool m_filled = false;
};

// `page` in the middle of the width it is given.
QWidget *centred(QWidget *page)
{
    auto *holder = new QWidget;
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addStretch();
    // The page's stretch of 10 beats the spacers' 0, so it takes the width up to its own maximum
    // and the spacers share what is left.
    centre->addWidget(page, 10);
    centre->addStretch();
    return holder;
}

QString brandName()
{
    return Brand::current().displayName;
}

} // namespace

// Known lengths 4 and 4 give exactly 4, while 4 and 6 give no exact length and a maximum of 6:
// submitting by itself at the fourth digit would cut off the longer PIN. Entries with a length
// below 1 are ignored, so 4 and 0 also give exactly 4. A known operator without a length falls
// through to the list.
PinPadLengths PinPadLengths::of(const std::optional<PinEntry> &entry,
                                const QList<PinEntry> &operators)
{
    if (entry && entry->pinLength >= 1)
        return {entry->pinLength, entry->pinLength};
    QSet<int> lengths;
    for (const PinEntry &person : operators) {
        if (person.pinLength >= 1)
            lengths.insert(person.pinLength);
    }
    // No known length: the platform may know operators this screen does not.
    if (lengths.isEmpty())
        return {std::nullopt, kMaximumDigits};
    if (lengths.size() == 1)
        return {*lengths.begin(), *lengths.begin()};
    return {std::nullopt, *std::max_element(lengths.begin(), lengths.end())};
}

PinSignInPanel::PinSignInPanel(CachedAsset asset, std::shared_ptr<PinIdentifier> identifier,
                               std::optional<PinEntry> entry, SignedIn onSignedIn, QString leadText,
                               QWidget *parent)
    : QWidget(parent)
    , m_asset(std::move(asset))
    , m_identifier(std::move(identifier))
    , m_entry(std::move(entry))
    , m_onSignedIn(std::move(onSignedIn))
    , m_leadText(std::move(leadText))
{
    setObjectName(QStringLiteral("pin-sign-in-panel"));
    setFocusPolicy(Qt::StrongFocus);
    new CVPaletteRebuild(this, [this] { rebuild(); });
    m_countdown = new QTimer(this);
    m_countdown->setSingleShot(true);
    // Resetting m_coolUntil is what opens the pad again. The message goes only if it is still the
    // cool-down one, so that any other text stays readable.
    connect(m_countdown, &QTimer::timeout, this, [this] {
        m_coolUntil.reset();
        if (m_message == kTooMany)
            m_message.reset();
        refreshPad();
    });
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Shows the loading stage first. load() follows because it may finish without suspending, and
    // its own rebuild() needs the layout to exist.
    rebuild();
    load(this, std::nullopt);
}

PinSignInPanel::~PinSignInPanel()
{
    ++m_loadGeneration;
    m_digits.clear();
}

// The one condition for accepting input: no check running, no cool-down and no locked operator.
// The stage is not part of it, so press() and check() test that themselves.
bool PinSignInPanel::padOpen() const
{
    return !m_busy && !m_coolUntil && !m_locked;
}

// Static with a guarded pointer, because the panel can be destroyed while the coroutine is
// suspended. What the waits need is copied out first, and the panel is not touched again until the
// pointer has been tested.
QCoro::Task<> PinSignInPanel::load(QPointer<PinSignInPanel> self, std::optional<QString> message)
{
    // Makes earlier loads and any check still running stale; they see a different number when they
    // resume and leave without changing the panel.
    const int generation = ++self->m_loadGeneration;
    const std::shared_ptr<PinIdentifier> identifier = self->m_identifier;
    const std::optional<PinEntry> entry = self->m_entry;
    const qint64 assetId = self->m_asset.id;
    const PinLockout lockout = co_await identifier->lockout();
    QList<PinEntry> operators;
    // A known operator is the whole list, so the identifier is not asked for one.
    if (entry)
        operators = {*entry};
    else
        operators = co_await identifier->operatorsFor(assetId);
    if (!self || self->m_loadGeneration != generation)
        co_return;
    self->m_chosen = entry;
    self->m_lengths = PinPadLengths::of(entry, operators);
    self->m_digits.clear();
    self->m_busy = false;
    self->m_locked = false;
    self->m_message = message;
    // A stopped screen wins over everything else. An empty list still opens the pad if the
    // identifier can recognise people who are not listed.
    if (std::holds_alternative<PinStopped>(lockout))
        self->m_stage = Stage::stopped;
    else if (!operators.isEmpty() || identifier->identifiesUnlisted())
        self->m_stage = Stage::pin;
    else
        self->m_stage = Stage::nobody;
    // The pad is shown during a cool-down, with its keys disabled. A message passed in by the
    // caller takes precedence over the cool-down text.
    if (const auto *cooling = std::get_if<PinCoolingDown>(&lockout)) {
        if (!message)
            self->m_message = kTooMany;
        self->startCountdown(cooling->until);
    }
    // A full rebuild is needed, since the stage and the lengths decide which widgets exist and how
    // many dots there are.
    self->rebuild();
}

void PinSignInPanel::startCountdown(const QDateTime &until)
{
    m_coolUntil = until;
    // Measured with the identifier's clock, not the system's. A time already past gives 0, so the
    // timer fires at the next turn of the event loop and reopens the pad.
    m_countdown->start(std::max<qint64>(0, m_identifier->now().msecsTo(until)));
}

void PinSignInPanel::press(int digit)
{
    // Digits beyond the maximum are dropped, not shifted in.
    if (m_stage != Stage::pin || !padOpen() || m_digits.size() >= m_lengths.maximum)
        return;
    // The previous result stays on screen until the next attempt begins with its first digit.
    if (m_digits.isEmpty())
        m_message.reset();
    m_digits.append(digit);
    refreshPad();
    // With an exact length of 4 the fourth digit starts the check; otherwise the operator has to
    // tap "Sign in".
    if (m_lengths.exact && m_digits.size() == *m_lengths.exact)
        check(this);
}

void PinSignInPanel::deleteDigit()
{
    if (!padOpen() || m_digits.isEmpty())
        return;
    m_digits.removeLast();
    refreshPad();
}

void PinSignInPanel::clearDigits()
{
    if (!padOpen())
        return;
    m_digits.clear();
    refreshPad();
}

void PinSignInPanel::submit()
{
    check(this);
}

// Takes the nearest route above the panel. A panel that sits in no route counts as active.
bool PinSignInPanel::pageActive() const
{
    for (const QWidget *w = this; w; w = w->parentWidget()) {
        if (const auto *route = qobject_cast<const Route *>(w))
            return route->isCurrent();
    }
    return true;
}

// Sends the typed digits to verify() when the operator is known, otherwise to identify(), which
// has to find the person from the PIN. The wait may outlive the panel, so its fields are copied to
// locals first.
QCoro::Task<> PinSignInPanel::check(QPointer<PinSignInPanel> self)
{
    if (self->m_stage != Stage::pin || !self->padOpen() || self->m_digits.isEmpty())
        co_return;
    const int generation = self->m_loadGeneration;
    // Set before the first wait: it closes the pad, so a second tap or key cannot start another
    // check or change the digits meanwhile.
    self->m_busy = true;
    self->m_message.reset();
    QString pin;
    // Digits are stored as numbers, so 0, 4, 7 becomes "047" with its leading zero kept.
    for (const int digit : std::as_const(self->m_digits))
        pin.append(QChar(u'0' + digit));
    self->refreshPad();
    const std::shared_ptr<PinIdentifier> identifier = self->m_identifier;
    const std::optional<PinEntry> chosen = self->m_chosen;
    const qint64 assetId = self->m_asset.id;
    std::optional<PinOutcome> outcome;
    try {
        if (chosen)
            outcome = co_await identifier->verify(*chosen, pin);
        else
            outcome = co_await identifier->identify(assetId, pin);
    } catch (...) {
        // An exception becomes an empty outcome, which is reported below as a check that could not
        // be made, not as a wrong PIN.
        outcome.reset();
    }
    pin.fill(u'0');
    pin.clear();
    // After a newer load the digits and the busy flag belong to that load, so they are left alone.
    if (!self || self->m_loadGeneration != generation)
        co_return;
    self->m_digits.clear();
    // Whatever came back, the pad is not checking any more.
    self->m_busy = false;
    if (!outcome) {
        self->m_message = kCouldNotCheck;
        self->refreshPad();
        co_return;
    }
    // If another page has come on top meanwhile, the outcome is dropped, even an accepted one:
    // m_onSignedIn is not called, and the pad is left empty for a new attempt.
    if (!self->pageActive()) {
        self->refreshPad();
        co_return;
    }
    self->apply(*outcome);
}

// Expects the digits and the busy flag to be cleared already. The first three outcomes return
// early because they leave the pad or replace it; the others set a message and share the refresh
// at the end.
void PinSignInPanel::apply(const PinOutcome &outcome)
{
    if (const auto *accepted = std::get_if<PinAccepted>(&outcome)) {
        refreshPad();
        // Last: signing in may close the page and this panel with it.
        if (m_onSignedIn)
            m_onSignedIn(accepted->kioskOperator);
        return;
    }
    if (std::holds_alternative<PinScreenStopped>(outcome)) {
        m_stage = Stage::stopped;
        rebuild();
        return;
    }
    if (std::holds_alternative<PinEntryGone>(outcome)) {
        // The operators changed, so lengths and stage have to be worked out again. The message
        // travels through load(), which would otherwise overwrite it.
        load(this,
             QStringLiteral("The list of people who can sign in here has changed. Enter your "
                            "PIN again."));
        return;
    }
    if (const auto *tooMany = std::get_if<PinTooManyRecently>(&outcome)) {
        m_message = kTooMany;
        startCountdown(tooMany->until);
    } else if (std::holds_alternative<PinLocked>(outcome)) {
        m_message = QStringLiteral("This PIN is locked. Ask your supervisor.");
        // With one known operator a locked PIN closes the pad until the next load. When the PIN
        // alone identifies people, others can still sign in, so the pad stays open.
        m_locked = m_chosen.has_value();
    } else if (std::holds_alternative<PinNotRecognised>(outcome)) {
        m_message = QStringLiteral("That PIN was not recognised.");
    } else if (const auto *unavailable = std::get_if<PinCheckUnavailable>(&outcome)) {
        m_message = unavailable->message.value_or(kCouldNotCheck);
    }
    refreshPad();
}

// Replaces the whole view from the current fields. It also runs through CVPaletteRebuild; digits
// typed by then survive in m_digits and the last call fills their dots again.
void PinSignInPanel::rebuild()
{
    if (m_view) {
        m_layout->removeWidget(m_view);
        m_view->hide();
        m_view->setParent(nullptr);
        // Deletion is deferred because this can run inside the click handler of a key in the old
        // view, which must outlive that call.
        m_view->deleteLater();
    }
    // These point into the old view. A null m_status also tells refreshPad() that there is no pad
    // to update.
    m_dots.clear();
    m_keys.clear();
    m_status = nullptr;
    m_checking = nullptr;
    m_submit = nullptr;
    switch (m_stage) {
    case Stage::loading: {
        m_view = new QWidget(this);
        auto *centre = new QVBoxLayout(m_view);
        centre->addWidget(new CVProgressIndicator(32, 3, CV::accent(this), m_view), 0,
                          Qt::AlignCenter);
        break;
    }
    case Stage::pin:
        m_view = padView();
        break;
    case Stage::nobody:
        m_view = noticeView(
            QStringLiteral("person_off"), kAmber,
            QStringLiteral("Nobody can sign in by PIN for this asset on this screen."),
            QStringLiteral("Ask your supervisor for a PIN, or to let this screen sync with %1.\n\n"
                           "Without signal there is no other way to sign in on this screen.")
                .arg(brandName()));
        break;
    case Stage::stopped:
        m_view = noticeView(
            QStringLiteral("lock"), kRed,
            QStringLiteral("Too many wrong PINs. This screen has stopped taking PINs. Ask your "
                           "supervisor."),
            QStringLiteral("It takes PINs again once it has synced with %1 and an hour has passed "
                           "since the first of those wrong PINs.")
                .arg(brandName()));
        break;
    }
    m_layout->addWidget(m_view);
    refreshPad();
}

QWidget *PinSignInPanel::noticeView(const QString &icon, const QColor &colour,
                                    const QString &heading, const QString &body)
{
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    // Tells the two notice stages apart by m_stage, so the stage must be set before the view is
    // built.
    page->setObjectName(m_stage == Stage::nobody ? QStringLiteral("pin-nobody")
                                                 : QStringLiteral("pin-stopped"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 32, 24, 24);
    column->setSpacing(16);
    column->setAlignment(Qt::AlignHCenter);
    if (!m_leadText.isEmpty())
        column->addWidget(text(m_leadText, CV::body(this), page));
    column->addWidget(new CVIconView(icon, colour, 56, page), 0, Qt::AlignHCenter);
    column->addWidget(text(heading, CV::heading(this), page));
    column->addWidget(text(body, CV::body(this), page));
    column->addStretch();
    page->setMaximumWidth(420);
    scroll->setWidget(centred(page));
    return scroll;
}

// Creates the pad's widgets and stores those that change later in the fields refreshPad() uses.
// Texts, enabled states and filled dots are left to that call.
QWidget *PinSignInPanel::padView()
{
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("pin-pad"));
    page->setMaximumWidth(420);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    if (!m_leadText.isEmpty())
        column->addWidget(text(m_leadText, CV::body(this), page));
    if (m_chosen) {
        CVTextStyle style = CV::heading(this);
        style.size = 18;
        QLabel *name = text(m_chosen->displayName(), style, page);
        name->setObjectName(QStringLiteral("pin-entry-name"));
        column->addWidget(name);
    }
    QLabel *instruction = text(
        m_lengths.exact
            ? QStringLiteral("Enter your %1-digit PIN to start a pre-start.").arg(*m_lengths.exact)
            : QStringLiteral("Enter your PIN, then tap Sign in."),
        CV::body(this), page);
    instruction->setObjectName(QStringLiteral("pin-instruction"));
    column->addWidget(instruction);
    auto *dots = new QWidget(page);
    dots->setObjectName(QStringLiteral("pin-dots"));
    auto *dotRow = new QHBoxLayout(dots);
    dotRow->setContentsMargins(0, 4, 0, 4);
    dotRow->setSpacing(12);
    dotRow->addStretch();
    // One dot for each digit the pad can take: 4 for an exact length of 4, 6 if the longest of
    // mixed lengths is 6, and 12 if none is known.
    for (int place = 0; place < m_lengths.exact.value_or(m_lengths.maximum); ++place) {
        auto *dot = new PinDot(dots);
        dot->setObjectName(QStringLiteral("pin-dot-%1").arg(place));
        dotRow->addWidget(dot);
        m_dots.append(dot);
    }
    dotRow->addStretch();
    column->addWidget(dots);
    auto *status = new QWidget(page);
    auto *statusColumn = new QVBoxLayout(status);
    statusColumn->setContentsMargins(0, 0, 0, 0);
    statusColumn->setSpacing(6);
    m_status = text(QString(), CV::body(this), status);
    m_status->setObjectName(QStringLiteral("pin-message"));
    statusColumn->addWidget(m_status);
    auto *bar = new QProgressBar(status);
    // Equal limits of 0 make Qt show a moving busy bar instead of a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumHeight(3);
    m_checking = bar;
    statusColumn->addWidget(bar);
    // Reserves room for the message and the bar, so the keypad moves less when they appear or go.
    status->setMinimumHeight(44);
    column->addWidget(status);
    auto *keypad = new QWidget(page);
    auto *grid = new QGridLayout(keypad);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    const auto key = [&](const QString &name, const QString &label, std::function<void()> act,
                         int row, int columnIndex, const QString &icon = {}) {
        auto *button = new CVButton(label, std::move(act), keypad);
        button->setObjectName(name);
        button->setQuiet(true);
        button->setMinimumHeight(62);
        button->setMaximumHeight(62);
        // The icon key has no label, so it needs an accessible name of its own.
        if (!icon.isEmpty()) {
            button->setIconName(icon);
            button->setAccessibleName(QStringLiteral("Delete"));
        }
        grid->addWidget(button, row, columnIndex);
        m_keys.append(button);
    };
    // Fills three rows of three: digit 6 lands in row (6 - 1) / 3 = 1 and column (6 - 1) % 3 = 2.
    // Row 3 is left for Clear, 0 and delete.
    for (int digit = 1; digit <= 9; ++digit)
        key(
            QStringLiteral("pin-key-%1").arg(digit), QString::number(digit),
            [this, digit] { press(digit); }, (digit - 1) / 3, (digit - 1) % 3);
    key(
        QStringLiteral("pin-key-clear"), QStringLiteral("Clear"), [this] { clearDigits(); }, 3, 0);
    key(
        QStringLiteral("pin-key-0"), QStringLiteral("0"), [this] { press(0); }, 3, 1);
    key(
        QStringLiteral("pin-key-delete"), QString(), [this] { deleteDigit(); }, 3, 2,
        QStringLiteral("backspace"));
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    column->addWidget(keypad);
    // With an exact length the last digit submits, so there is no button and m_submit stays null.
    if (!m_lengths.exact) {
        auto *signIn = new CVButton(
            QStringLiteral("Sign in"), [this] { submit(); }, page);
        signIn->setObjectName(QStringLiteral("pin-sign-in-submit"));
        m_submit = signIn;
        column->addWidget(signIn);
    }
    column->addStretch();
    scroll->setWidget(centred(page));
    return scroll;
}

// Brings the pad in line with the fields without creating widgets, so it can run after each key
// press. In the other stages it does nothing.
void PinSignInPanel::refreshPad()
{
    if (m_stage != Stage::pin || !m_status)
        return;
    // With 3 digits typed, places 0 to 2 are filled; fewer digits empty the rest again.
    for (int place = 0; place < m_dots.size(); ++place)
        static_cast<PinDot *>(m_dots.at(place))->setFilled(place < m_digits.size());
    const QString typedText = m_lengths.exact
        ? QStringLiteral("%1 of %2 digits entered").arg(m_digits.size()).arg(*m_lengths.exact)
        : QStringLiteral("%1 digits entered").arg(m_digits.size());
    // The name goes on the row that holds the dots, so assistive tools learn how many digits are
    // typed but not which.
    if (!m_dots.isEmpty())
        m_dots.first()->parentWidget()->setAccessibleName(typedText);
    m_checking->setVisible(m_busy);
    QPalette palette = m_status->palette();
    QFont font = m_status->font();
    if (m_busy) {
        m_status->setText(QStringLiteral("Checking your PIN…"));
        palette.setColor(QPalette::WindowText, CV::muted(this));
        font.setBold(false);
    } else {
        m_status->setText(m_message.value_or(QString()));
        palette.setColor(QPalette::WindowText, kRed);
        font.setBold(true);
    }
    m_status->setPalette(palette);
    m_status->setFont(font);
    const bool open = padOpen();
    for (QWidget *key : std::as_const(m_keys))
        key->setEnabled(open);
    // "Sign in" also needs at least one digit, matching the test at the start of check().
    if (m_submit)
        m_submit->setEnabled(open && !m_digits.isEmpty());
}
