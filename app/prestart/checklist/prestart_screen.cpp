/*
 * Runs a checklist from the first answer to a recorded submission. User edits go through edit(),
 * which changes the shared checklist, refreshes the affected cards and schedules a draft write.
 * With an online controller, sending is left to m_online; without one, submitWith stores the
 * submission in the local queue and shows the result page. Construction has a fixed order: the
 * draft controller, then setUpOnline, then build, and the draft load last. Coroutines hold the
 * screen by QPointer and test it again after waiting, because the page can close meanwhile.
 */
#include "app/prestart/checklist/prestart_screen.h"

#include "app/branding/brand.h"
#include "app/desktop/app_lifecycle.h"
#include "app/desktop/macos_app_bar.h"
#include "app/desktop/windows_update_lifecycle.h"
#include "app/kiosk/ui/kiosk_checklist_lock.h"
#include "app/prestart/cache/document_cache.h"
#include "app/prestart/cache/question_image_cache.h"
#include "app/prestart/checklist/document_viewer_screen.h"
#include "app/prestart/checklist/prestart_checklist.h"
#include "app/prestart/checklist/prestart_checklist_cards.h"
#include "app/prestart/checklist/prestart_checklist_footer.h"
#include "app/prestart/checklist/prestart_draft_controller.h"
#include "app/prestart/checklist/prestart_draft_notice.h"
#include "app/prestart/checklist/prestart_draft_store.h"
#include "app/prestart/checklist/prestart_offline_save.h"
#include "app/prestart/checklist/prestart_online_send.h"
#include "app/prestart/checklist/prestart_question_card.h"
#include "app/prestart/checklist/prestart_result_screen.h"
#include "app/prestart/checklist/prestart_scaffold.h"
#include "app/prestart/online/online_prestart_controller.h"
#include "app/prestart/online/prestart_exit.h"
#include "app/prestart_data/store/asset_cache.h"
#include "app/prestart_data/store/outbound_queue.h"
#include "app/signature/signature_controller.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_banner.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_theme_host.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QColor kWarningAmber(0xFFB9770Eu);
const QString kNotStored = QStringLiteral(
    "Could not save the pre-start on this device. Your answers are still on this screen. Retry "
    "before closing it.");
const QString kDraftInvalid = QStringLiteral(
    "This saved draft is no longer valid for the current asset or checklist. Close it and start "
    "again.");

// Without a messenger above `context` the text is dropped.
void snack(QWidget *context, const QString &text)
{
    if (SnackBarMessenger *messenger = SnackBarMessenger::of(context))
        messenger->showSnackBar({text, {}, {}, std::chrono::seconds(4)});
}

} // namespace

// The checklist is made from m_inputs, not from the moved-from argument, so m_inputs has to be
// initialised before it.
PrestartScreen::PrestartScreen(PrestartScreenInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_checklist(
          std::make_shared<PrestartChecklist>(m_inputs.asset, m_inputs.bundle, m_inputs.repeatUse))
{
    setObjectName(QStringLiteral("prestart-checklist"));
    m_photos = std::make_shared<PrestartPhotos>(
        QDir(m_inputs.supportDirectory).filePath(QStringLiteral("prestart_photos")),
        m_inputs.chooseFile);
    QuestionImageCache::Options imageOptions;
    imageOptions.network = m_inputs.network;
    m_questionImages = std::make_shared<QuestionImageCache>(imageOptions);
    // Fills the observer list before build() creates the card that shows it.
    loadObservers();

    PrestartDraftInputs drafts;
    drafts.checklist = m_checklist;
    drafts.store = std::make_shared<PrestartDraftStore>(m_inputs.supportDirectory);
    drafts.photos = m_photos;
    // The scope callbacks below capture these copies instead of `this`, so a check still running
    // when the page closes does not reach into a destroyed screen.
    std::shared_ptr<AssetCache> cache = m_inputs.cache;
    std::shared_ptr<const PrestartChecklist> checklist = m_checklist;
    const QString origin = m_inputs.platformOrigin;
    const QPointer<OnlinePrestartController> online(m_inputs.online);
    const bool takingOver = m_inputs.takingOver;
    // The choice holds for the life of the screen: drafts are checked through the online
    // controller when there is one, otherwise through the cache alone.
    if (online)
        drafts.verifiedScope = [cache, checklist, online, origin, takingOver] {
            return onlineDraftScope(cache, checklist, online, origin, takingOver);
        };
    else
        drafts.verifiedScope
            = [cache, checklist, origin] { return offlineDraftScope(cache, checklist, origin); };
    std::shared_ptr<OutboundQueue> queue = m_inputs.queue;
    // Lets the draft controller recognise a draft whose submission is already in the queue, by its
    // uuid.
    drafts.alreadySubmitted
        = [queue](const QString &uuid) { return queue->containsSubmission(uuid); };
    drafts.write = m_inputs.draftWrite;
    // Copied before `drafts` is moved away; the online send uses the same check.
    m_verifiedScope = drafts.verifiedScope;
    m_drafts = PrestartDraftController::create(std::move(drafts));
    connect(m_drafts.get(), &PrestartDraftController::changed, this, [this] {
        // The cards are refreshed once when a draft is resumed, to show the restored answers.
        // Later changes of the draft state touch the chrome alone.
        if (m_drafts->resumed() && !m_cardsShowResume) {
            m_cardsShowResume = true;
            refreshCards();
        }
        refreshChrome();
    });

    // Comes before build(), which looks at m_online to decide on the live banner and the footer's
    // online actions.
    setUpOnline();
    build();
    // Comes after build(), because the change handler refreshes widgets that build() creates.
    m_drafts->load();

    // The update checkpoint holds the screen weakly: once it is gone, canPrepareUpdate answers
    // false, and prepareUpdate does the same.
    QPointer<PrestartScreen> self(this);
    WindowsUpdateLifecycle::instance().registerCheckpoint(
        this, QStringLiteral("Finish the current pre-start action before installing the update."),
        [self] { return self && self->canPrepareUpdate(); },
        [self] { return prepareUpdate(self); });
    // Leaving the application writes the draft once more (a crash may follow).
    connect(&AppLifecycle::instance(), &AppLifecycle::resumedChanged, this, [this](bool resumed) {
        if (!resumed)
            m_drafts->scheduleSave();
    });
}

// Refuses while something is under way that a restart would cut short, when the draft could not be
// read or claimed, and once a signature has been drawn.
bool PrestartScreen::canPrepareUpdate() const
{
    return !busy() && !m_capturing && !m_drafts->resuming() && !m_drafts->loading()
        && !m_drafts->readFailed() && !m_drafts->claimRefused()
        && m_checklist->signature().isEmpty();
}

// Gets the answers written before an update: asks for a save, waits until the writer is idle, and
// reports true if nothing failed and the screen is still in a state to be left.
QCoro::Task<bool> PrestartScreen::prepareUpdate(QPointer<PrestartScreen> self)
{
    if (!self || !self->canPrepareUpdate())
        co_return false;
    // A saved draft still on offer is already on disk, and a recorded checklist needs no draft, so
    // there is nothing to write.
    if (self->m_drafts->savedDraft() || self->m_recorded)
        co_return true;
    // Held by shared pointer so that the draft controller outlives the screen during the wait.
    const std::shared_ptr<PrestartDraftController> drafts = self->m_drafts;
    // There are answers worth keeping but no draft can be written for them, so the update has to
    // wait.
    if (self->m_checklist->hasDraftInputs() && (!drafts->scope() || drafts->stopped()))
        co_return false;
    drafts->scheduleSave();
    // Loops because another save can become pending while one is being written. A message from the
    // draft controller ends the wait, as does the closing of the screen.
    while (self && (drafts->writing() || drafts->savePending()) && !drafts->message()) {
        const std::shared_ptr<Latch<void>> running = drafts->writeDone();
        if (!running)
            break;
        co_await Latch<void>::wait(running);
    }
    // Everything is tested again, since the operator may have started a photo or a signature
    // during the wait.
    co_return self && self->canPrepareUpdate() && !drafts->writing() && !drafts->savePending()
        && !drafts->message();
}

PrestartScreen::~PrestartScreen()
{
    // The checkpoint goes first, so that no update request is answered by a screen being torn
    // down.
    WindowsUpdateLifecycle::instance().unregisterCheckpoint(this);
    m_questionImages->close();
    // Disconnected before closing: a change signalled by close() would otherwise run the handler
    // on a half-destroyed screen. Others may still share the controller, so it is closed
    // explicitly and not left to its last owner.
    m_drafts->disconnect(this);
    m_drafts->close();
}

void PrestartScreen::loadObservers()
{
    if (!m_checklist->needsObserver())
        return;
    try {
        // Observers handed in replace the cached ones, even when that list is empty.
        QList<CachedObserver> observers
            = m_inputs.observers ? *m_inputs.observers : m_inputs.cache->observers();
        // Ordered as the user's locale sorts names; equal names keep their incoming order.
        std::stable_sort(observers.begin(), observers.end(),
                         [](const CachedObserver &a, const CachedObserver &b) {
                             return a.name.localeAwareCompare(b.name) < 0;
                         });
        m_checklist->observers = observers;
    } catch (const std::exception &) {
        // The card then says that no observers are on this device.
    }
}

QWidget *PrestartScreen::header()
{
    auto *bar = new MacosAppBar;
    stylePrestartAppBar(bar);
    bar->setElevation(0);
    auto *titles = new QWidget;
    auto *column = new QVBoxLayout(titles);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *reference = new QLabel(m_inputs.asset.reference, titles);
    // Asset texts are shown as plain text, so a reference containing something like markup appears
    // as written.
    reference->setTextFormat(Qt::PlainText);
    QFont strong = reference->font();
    strong.setPixelSize(16);
    strong.setWeight(QFont::DemiBold);
    reference->setFont(strong);
    reference->setStyleSheet(QStringLiteral("color: white;"));
    auto *name = new QLabel(m_inputs.asset.name, titles);
    name->setTextFormat(Qt::PlainText);
    QFont smaller = name->font();
    smaller.setPixelSize(13);
    name->setFont(smaller);
    name->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 200);"));
    column->addWidget(reference);
    column->addWidget(name);
    bar->setTitleWidget(titles);
    // The history button appears when a page factory was supplied.
    if (m_inputs.assetHistoryPage) {
        auto *history = new CVIconButton(
            QStringLiteral("history"), QStringLiteral("History for this asset"), QSize(36, 36), 20);
        history->setObjectName(QStringLiteral("prestart-asset-history"));
        history->setColour(Qt::white);
        connect(history, &QAbstractButton::clicked, this, &PrestartScreen::openAssetHistory);
        bar->setActions({history});
    }
    return bar;
}

void PrestartScreen::openAssetHistory()
{
    Navigator *navigator = Navigator::of(this);
    // The factory is tested here as well, so that the method holds by itself and not just through
    // the button that calls it.
    if (!navigator || !m_inputs.assetHistoryPage)
        return;
    auto *host = new CVThemeHost;
    // The page is created with the host as its parent, so it finds the host's theme while it is
    // being built.
    host->setChild(m_inputs.assetHistoryPage(host));
    // The task is kept in a named variable because nothing here waits for the page's result.
    [[maybe_unused]] QCoro::Task<QVariant> shown
        = navigator->push(new Route(QStringLiteral("/prestart/history"), host));
}

// Creates the widgets top down: banners, progress, draft notice, the scrolling cards and the
// footer. Optional cards stay null when the checklist has no use for them, which is why the
// refresh methods test those pointers.
void PrestartScreen::build()
{
    // Parented at once: the cards read their theme while they are built.
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The live banner exists for online checklists alone, so m_liveBanner may be used where
    // m_online is set.
    if (m_online) {
        m_liveBanner = new CVBanner(QString(), kWarningAmber, QStringLiteral("cloud_off"), body);
        m_liveBanner->setObjectName(QStringLiteral("prestart-live"));
        column->addWidget(m_liveBanner);
    }
    m_messageBanner = new CVBanner(QString(), kWarningAmber, QStringLiteral("info"), body);
    m_messageBanner->setObjectName(QStringLiteral("prestart-message"));
    column->addWidget(m_messageBanner);
    m_progress = new QProgressBar(body);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->setStyleSheet(
        QStringLiteral("QProgressBar { border: none; background: transparent; } "
                       "QProgressBar::chunk { background: %1; }")
            .arg(CV::brandLight().name()));
    column->addWidget(m_progress);
    if (m_checklist->usesDefaultQuestions())
        column->addWidget(new CVBanner(
            m_inputs.repeatUse ? QStringLiteral(
                "A recent full pre-start is still valid. Complete these standard checks for "
                "this use.")
                               : QStringLiteral("Complete the two standard safety questions."),
            CV::brand(), QStringLiteral("info"), body));
    // The notice gets a callback that tells whether a required signature is still missing, asked
    // when needed because the answer changes while the page is open.
    m_notice = new PrestartDraftNotice(
        m_drafts,
        [checklist = m_checklist] {
            return checklist->signatureRequired() && checklist->signature().isEmpty();
        },
        body);
    column->addWidget(m_notice);

    auto *scroll = new QScrollArea(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The cards share this parent, so refreshChrome can block or allow input to all of them by
    // enabling one widget.
    m_list = new QWidget(scroll);
    m_list->setObjectName(QStringLiteral("prestart-cards"));
    auto *cards = new QVBoxLayout(m_list);
    cards->setContentsMargins(14, 12, 14, 12);
    cards->setSpacing(12);
    const QUrl imageBase(m_inputs.platformOrigin);
    // The index `i` ties a card to its question, and m_questionCards is filled in the same order,
    // so both lists can be addressed with it.
    for (int i = 0; i < m_checklist->questions.size(); ++i) {
        PrestartQuestionCard::Actions actions;
        // Photo capture outlasts the click, so those actions pass a guarded pointer. The actions
        // that finish at once use `this`.
        QPointer<PrestartScreen> self(this);
        actions.choose = [this, i](bool yes, bool still) { choose(i, yes, still); };
        actions.describe = [this, i](const QString &text) {
            edit([&] { m_checklist->questions[i].description = text; }, m_questionCards[i]);
        };
        // No photo id is passed, which takePhoto reads as adding one instead of replacing one.
        actions.addPhoto = [self, i] { takePhoto(self, i, std::nullopt); };
        // The position is turned into the photo's id at the click, because positions may shift
        // before the new photo arrives.
        actions.replacePhoto = [self, this, i](int photo) {
            takePhoto(self, i, m_checklist->questions[i].photos.value(photo).id);
        };
        actions.removePhoto = [this, i](int photo) {
            // Copied before it is removed from the list, so that it can still be discarded once
            // the edit is done.
            const CapturedPhoto removed = m_checklist->questions[i].photos.value(photo);
            edit([&] { m_checklist->questions[i].photos.removeAt(photo); }, m_questionCards[i]);
            PrestartPhotos::discard(removed);
        };
        actions.setWithoutPhoto = [this, i](bool without) {
            edit([&] { m_checklist->questions[i].imageUnavailable = without; }, m_questionCards[i]);
        };
        // Set directly and not through edit(): it causes no card refresh and no draft write.
        actions.referenceImageUnavailable = [this, i](bool unavailable) {
            m_checklist->questions[i].referenceImageUnavailable = unavailable;
        };
        auto *card = new PrestartQuestionCard(m_checklist, i, std::move(actions), m_questionImages,
                                              imageBase, m_list);
        m_questionCards.append(card);
        cards->addWidget(card);
    }
    // The change is empty because the cards taking this callback alter the checklist themselves;
    // what is wanted is the refresh and the draft write that follow.
    const auto edited = [this] { edit([] {}); };
    if (m_checklist->showMeters()) {
        m_meters
            = new PrestartMetersCard(m_checklist, Brand::current().displayName, edited, m_list);
        cards->addWidget(m_meters);
    }
    if (m_checklist->needsObserver()) {
        m_observer = new PrestartObserverCard(m_checklist, edited, m_list);
        cards->addWidget(m_observer);
    }
    if (!m_checklist->documents().isEmpty()) {
        m_documents = new PrestartDocumentsCard(
            m_checklist, [this](int index) { openDocument(index); }, edited, m_list);
        cards->addWidget(m_documents);
    }
    // This card gets no edit callback: a signature refreshes the chrome through the connection
    // below but does not itself schedule a draft write.
    if (m_checklist->signatureRequired())
        cards->addWidget(new PrestartSignatureCard(m_checklist, m_list));
    // Takes up spare height, so that a short list of cards stays at the top.
    cards->addStretch(1);
    scroll->setWidget(m_list);
    column->addWidget(scroll, 1);

    // The footer gets no parent here; the scaffold's layout takes it in below.
    m_footer = new PrestartChecklistFooter(m_checklist, [this] { submit(); });
    if (m_online) {
        QPointer<OnlinePrestartController> controller(m_inputs.online);
        // Reconnecting goes straight to the controller, which is guarded because it is not owned
        // by the footer.
        m_footer->setOnlineActions(
            [controller] {
                if (!controller)
                    return;
                [[maybe_unused]] QCoro::Task<> reconnecting = controller->reconnect();
            },
            [this] {
                // maybePop lets the route refuse to close, where a plain pop would not ask.
                if (Navigator *navigator = Navigator::of(this))
                    navigator->maybePop();
            });
    }
    connect(&m_checklist->signature(), &SignatureController::changed, this,
            [this] { refreshChrome(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        kioskLocked(new PrestartScaffold(body, header(), std::nullopt, m_footer, this)));
    // Sets the first state of the banners, progress and footer, which until now have no text or
    // value.
    refreshChrome();
}

// Answers are also locked while a saved draft is on offer, as resuming it would compete with new
// ones, and once the online send has frozen what it sends.
bool PrestartScreen::inputBlocked() const
{
    return busy() || (m_online && m_online->frozen()) || m_drafts->loading()
        || m_drafts->claimRefused() || m_drafts->savedDraft().has_value() || m_drafts->resuming();
}

// Combines the two ways of sending: m_busy belongs to the offline path, and the online send keeps
// its own flag.
bool PrestartScreen::busy() const
{
    return m_busy || (m_online && m_online->busy());
}

// A message from the online send comes before the screen's own.
const std::optional<QString> &PrestartScreen::message() const
{
    return m_online && m_online->message() ? m_online->message() : m_message;
}

// Brings everything around the cards in line with the current state. It derives all values afresh
// and may be called after any change, but not before build() has made the widgets.
void PrestartScreen::refreshChrome()
{
    const std::optional<QString> &notice = message();
    m_messageBanner->setText(notice.value_or(QString()));
    m_messageBanner->setVisible(notice.has_value());
    const int total = int(m_checklist->questions.size());
    // Three of five answered gives 3 in a range of 0 to 5. With no questions the range is 0 to 1
    // and the value 1, a full bar, because Qt shows a range of 0 to 0 as a moving busy indicator.
    m_progress->setRange(0, std::max(total, 1));
    m_progress->setValue(total ? m_checklist->answeredCount() : 1);
    m_notice->refresh();
    m_list->setEnabled(!inputBlocked());
    // Collects the reasons that can hold back a submission. The online ones keep their defaults
    // for an offline checklist.
    ChecklistGates gates;
    gates.draftClaimRefused = m_drafts->claimRefused();
    gates.draftLoading = m_drafts->loading();
    gates.draftOffered = m_drafts->savedDraft().has_value();
    gates.resuming = m_drafts->resuming();
    gates.capturing = m_capturing;
    gates.busy = busy();
    PrestartFooterOnline live;
    if (m_online) {
        const OnlinePrestartController *controller = m_inputs.online;
        gates.blocked = m_online->blocked();
        // Availability is asked of the send and not of the connection, as the send knows which
        // step it has reached.
        gates.liveUnavailable = !m_online->allowsSubmit();
        live.waiting = m_online->waitingForConnection();
        live.messageIsError = m_online->messageIsError();
        live.checksSubmission = m_online->checksSubmission();
        // Reconnecting is offered when the controller is not connected and nothing is running, or
        // when what is running is itself waiting for the connection.
        live.reconnect = (!busy() || live.waiting) && controller && !controller->connected();
        live.blocked = m_online->blocked();
        // Hidden once the send is frozen, when the state of the send matters more than whether a
        // new one could start.
        const bool unready = controller && !controller->canSubmit() && !m_online->frozen();
        const std::optional<QString> status
            = controller ? controller->statusMessage() : std::nullopt;
        // The controller's own explanation is preferred; the fixed text stands in when it has
        // none.
        m_liveBanner->setText(status.value_or(
            QStringLiteral("A live connection is required to complete this pre-start.")));
        m_liveBanner->setVisible(unready);
    }
    m_footer->refresh(gates, live);
    if (m_meters)
        m_meters->refresh();
}

// Refreshes all cards after a change that is not tied to one of them, such as a resumed draft or
// the start and end of a photo capture.
void PrestartScreen::refreshCards()
{
    for (PrestartQuestionCard *card : std::as_const(m_questionCards))
        card->refresh(m_capturing);
    if (m_meters)
        m_meters->refresh();
    if (m_observer)
        m_observer->refresh();
    if (m_documents)
        m_documents->refresh();
}

// The common path for edits. The change is applied first, so that the refreshes and the draft
// write that follow see the new value.
void PrestartScreen::edit(const std::function<void()> &change, PrestartQuestionCard *card)
{
    change();
    // A question's edit changes its own card; the other cards' edits theirs.
    if (card) {
        card->refresh(m_capturing);
    } else {
        if (m_observer)
            m_observer->refresh();
        if (m_documents)
            m_documents->refresh();
    }
    // Progress, gates and the meters card can depend on any answer, so the chrome is refreshed
    // whichever card changed.
    refreshChrome();
    m_drafts->scheduleSave();
}

// Changing an answer can make photos obsolete. The checklist hands them back, and they are
// discarded after the edit, when no card shows them any more.
void PrestartScreen::choose(int index, bool yes, bool stillOperates)
{
    QList<CapturedPhoto> dropped;
    edit([&] { dropped = m_checklist->chooseAnswer(index, yes, stillOperates); },
         m_questionCards[index]);
    for (const CapturedPhoto &photo : std::as_const(dropped))
        PrestartPhotos::discard(photo);
}

// Takes one photo at a time and reports a failure to the operator. The photo is returned even if
// the screen closed meanwhile, so that the caller can discard it.
QCoro::Task<std::optional<CapturedPhoto>>
PrestartScreen::capture(QPointer<PrestartScreen> self, std::shared_ptr<PrestartPhotos> photos)
{
    // A second request during a capture gives nothing, just like a cancelled one.
    if (!self || self->m_capturing)
        co_return std::nullopt;
    self->m_capturing = true;
    // Shows the cards and the footer that a capture is running; the same pair below shows that it
    // has ended.
    self->refreshCards();
    self->refreshChrome();
    std::optional<CapturedPhoto> photo;
    std::optional<QString> failure;
    try {
        photo = co_await photos->capture();
    } catch (const PlatformException &error) {
        // The platform's own wording is preferred when there is any.
        failure = error.message().isEmpty()
            ? QStringLiteral("The photo could not be captured. Try again or choose an image.")
            : error.message();
    } catch (const PhotoStoreError &) {
        failure = QStringLiteral(
            "The photo could not be saved. Check available storage and try again.");
    }
    // The screen may have closed while the camera or file chooser was open; then there is nobody
    // to tell and nothing to refresh.
    if (self) {
        if (failure)
            snack(self, *failure);
        self->m_capturing = false;
        self->refreshCards();
        self->refreshChrome();
    }
    co_return photo;
}

// Adds a photo to question `index`, or puts it in place of the one with the id `replacing`. A new
// photo that finds no use is discarded, so that it is not left behind.
QCoro::Task<> PrestartScreen::takePhoto(QPointer<PrestartScreen> self, int index,
                                        std::optional<QString> replacing)
{
    if (!self)
        co_return;
    const std::shared_ptr<PrestartPhotos> photos = self->m_photos;
    const std::optional<CapturedPhoto> photo = co_await capture(self, photos);
    // Covers a cancelled, refused or failed capture; a failure has already been reported by
    // capture().
    if (!photo)
        co_return;
    // After sending has begun or the checklist is recorded, its photos must no longer change.
    if (!self || self->busy() || self->m_recorded) {
        PrestartPhotos::discard(*photo);
        co_return;
    }
    QList<CapturedPhoto> &held = self->m_checklist->questions[index].photos;
    if (!replacing) {
        self->edit(
            [&] {
                held.append(*photo);
                // A photo now exists, so the note that none could be taken no longer applies.
                self->m_checklist->questions[index].imageUnavailable = false;
            },
            self->m_questionCards[index]);
        co_return;
    }
    // Searched by id because the list may have changed during the capture. If the old photo was
    // removed meanwhile, the new one is discarded and not added.
    const auto old = std::find_if(held.begin(), held.end(),
                                  [&](const CapturedPhoto &p) { return p.id == *replacing; });
    if (old == held.end()) {
        PrestartPhotos::discard(*photo);
        co_return;
    }
    // Copied before it is overwritten; otherwise the discard below would get the new photo.
    const CapturedPhoto replaced = *old;
    self->edit([&] { *old = *photo; }, self->m_questionCards[index]);
    PrestartPhotos::discard(replaced);
}

void PrestartScreen::openDocument(int index)
{
    openDocumentWith(QPointer<PrestartScreen>(this), index);
}

// Shows a document and waits for its page to close. A true result marks the document as both
// opened and signed; leaving in another way changes nothing.
QCoro::Task<> PrestartScreen::openDocumentWith(QPointer<PrestartScreen> self, int index)
{
    Navigator *navigator = Navigator::of(self);
    if (!navigator)
        co_return;
    // A copy, so that the id is still at hand after the wait whatever happens to the checklist.
    const CachedDocument document = self->m_checklist->documents().value(index);
    auto *route = new Route(
        QStringLiteral("/prestart/document"),
        themedPrestartPage<DocumentViewerScreen>(document, DocumentCache(self->m_inputs.network),
                                                 QUrl(self->m_inputs.platformOrigin)));
    const QVariant result = co_await navigator->push(route);
    // The screen is tested before the result, since it may have gone while the viewer was on top.
    if (!self || !result.toBool())
        co_return;
    self->edit([&] {
        self->m_checklist->openedDocuments.insert(document.id);
        self->m_checklist->signedDocuments.insert(document.id);
    });
}

// Starts one of the two ways of sending. The busy test keeps a second tap from starting another
// while one is running.
void PrestartScreen::submit()
{
    if (busy())
        return;
    if (m_online) {
        // Passes the draft's uuid, and whether a draft scope exists, so the send can identify the
        // submission it shares with the draft.
        m_online->submit(m_drafts->clientUuid(), m_drafts->scope().has_value());
        return;
    }
    // The task is not awaited; submitWith reports its result through the screen's state and
    // navigation.
    submitWith(QPointer<PrestartScreen>(this));
}

// Connects the checklist to the live controller. Without one it returns at once, m_online stays
// null, and the rest of the screen takes that as the sign of an offline checklist.
void PrestartScreen::setUpOnline()
{
    OnlinePrestartController *controller = m_inputs.online;
    if (!controller)
        return;
    PrestartOnlineSendInputs send;
    send.controller = controller;
    send.queue = m_inputs.queue;
    send.checklist = m_checklist;
    send.captureToken = m_inputs.captureToken;
    send.guideSyncedAt = m_inputs.guideSyncedAt;
    send.takingOver = m_inputs.takingOver;
    send.operatorId = kioskOperatorId();
    send.askForPin = [self = QPointer<PrestartScreen>(this)] { return askForPinAgain(self); };
    // Recorded on this device for the kiosk operator, else for the account
    // the platform prepared it for.
    const std::optional<OnlinePrestartPreparation> &preparation = controller->preparation();
    const std::optional<qint64> account = kioskOperatorId() ? kioskOperatorId()
        : preparation                                       ? preparation->accountWebsiteUserId
                                                            : std::nullopt;
    // An id of 0 or below is not used as an account; the history fields then stay unset.
    if (account && *account > 0) {
        send.historyOperatorId = account;
        send.historyOrigin = platformOriginOf(m_inputs.platformOrigin);
    }
    // Held weakly, so that a send in progress does not keep the drafts alive after the screen has
    // closed.
    const std::weak_ptr<PrestartDraftController> drafts = m_drafts;
    const PrestartDraftInputs::VerifiedScope scope = m_verifiedScope;
    send.draftLapsed = [drafts, scope] { return draftLapsed(drafts, scope); };
    const QPointer<OnlinePrestartController> preparing(controller);
    send.draftHolds = [drafts, scope, preparing] { return draftHolds(drafts, scope, preparing); };
    m_online = new PrestartOnlineSend(std::move(send), this);
    connect(m_online, &PrestartOnlineSend::changed, this, &PrestartScreen::refreshOnline);
    // Queued: leaving this page ends the send that reports it.
    connect(m_online, &PrestartOnlineSend::done, this, &PrestartScreen::onlineRecorded,
            Qt::QueuedConnection);
    connect(controller, &OnlinePrestartController::changed, this, [this] {
        // The draft is examined first, so that a block it causes is in place when the send reacts
        // to the change and the chrome is redrawn.
        watchStatus();
        m_online->controllerChanged();
        refreshChrome();
    });
    // The live status pauses while the application is in the background.
    const QPointer<OnlinePrestartController> live(controller);
    connect(&AppLifecycle::instance(), &AppLifecycle::resumedChanged, this,
            [this, live](bool resumed) {
                if (!live)
                    return;
                // Also while the kiosk operator is away.
                if (!resumed || (m_lock && m_lock->away())) {
                    // The same handler suspends on leaving the application and on returning to it
                    // while the kiosk operator is away.
                    live->suspend();
                    return;
                }
                [[maybe_unused]] QCoro::Task<> resuming = live->resume();
            });
}

// The asset's pre-start started elsewhere: the draft goes, and a resumed
// checklist not yet sent can no longer be.
void PrestartScreen::watchStatus()
{
    // Nothing to do once drafts are stopped, without a scope, or while no pre-start has been
    // started.
    if (m_drafts->stopped() || !m_drafts->scope() || !onlinePrestartStarted(*m_inputs.online))
        return;
    m_drafts->prestartStarted();
    // A checklist that was filled in fresh is not blocked here, and neither is one whose send is
    // already frozen.
    if (m_drafts->resumed() && !m_online->frozen())
        m_online->block(PrestartOnlineSend::kDraftLapsed);
}

// A resumed draft is sent only for the pre-start it was kept for, as the
// platform prepares it now.
QCoro::Task<bool> PrestartScreen::draftHolds(std::weak_ptr<PrestartDraftController> drafts,
                                             PrestartDraftInputs::VerifiedScope verifiedScope,
                                             QPointer<OnlinePrestartController> controller)
{
    // Locked for the length of the check, so that the scope compared at the end stays valid across
    // the waits.
    const std::shared_ptr<PrestartDraftController> held = drafts.lock();
    // A checklist that was not resumed from a draft has nothing to compare and holds, as does one
    // whose draft controller is gone.
    if (!held || !held->resumed())
        co_return true;
    if (!controller)
        co_return false;
    // Refreshed before the scope is read; otherwise the draft would be compared with an older
    // preparation.
    co_await controller->refresh();
    const std::optional<PrestartDraftScope> current = co_await verifiedScope();
    const std::optional<PrestartDraftScope> &kept = held->scope();
    // Both scopes must exist and agree on the asset and on the guide version. A draft for the same
    // asset but another guide version does not hold.
    co_return current &&kept && current->assetKey() == kept->assetKey()
        && current->guideVersion() == kept->guideVersion();
}

// A lighter check than draftHolds: it asks whether a scope can still be verified at all, without
// refreshing the controller or comparing keys.
QCoro::Task<bool> PrestartScreen::draftLapsed(std::weak_ptr<PrestartDraftController> drafts,
                                              PrestartDraftInputs::VerifiedScope verifiedScope)
{
    const std::shared_ptr<PrestartDraftController> held = drafts.lock();
    // A checklist without a resumed draft cannot lapse, so it answers false where draftHolds
    // answers true.
    if (!held || !held->resumed())
        co_return false;
    const std::optional<PrestartDraftScope> scope = co_await verifiedScope();
    co_return !scope;
}

// The send signals many changes, but the handover of the draft must happen once; m_recorded makes
// sure of that and also keeps late photos out.
void PrestartScreen::refreshOnline()
{
    // Staged: the photos belong to the queue and no draft is kept any more.
    if (m_online->staged() && !m_recorded) {
        m_recorded = true;
        m_drafts->submitted();
    }
    refreshChrome();
}

// Leaves the page after an online send. The recording is reported first; then onOnlineDone takes
// over if it is set, and otherwise the status page replaces this one.
void PrestartScreen::onlineRecorded()
{
    if (m_inputs.onRecorded)
        m_inputs.onRecorded();
    if (m_inputs.onOnlineDone) {
        m_inputs.onOnlineDone();
        return;
    }
    Navigator *navigator = Navigator::of(this);
    if (!navigator || !m_inputs.onlineStatusPage)
        return;
    auto *route = new Route(QStringLiteral("/prestart/online-status"),
                            m_inputs.onlineStatusPage(m_inputs.asset, m_inputs.online));
    // Replacing the route keeps the finished checklist from being reached by going back, and hands
    // the exit result to whoever opened it.
    [[maybe_unused]] QCoro::Task<QVariant> shown
        = navigator->pushReplacement(route, prestartExitResult(PrestartExit::onlineRecorded));
}

// Stores the checklist in the local queue. Each way through ends either with input open again and
// a message, or with the checklist recorded and the result page in its place.
QCoro::Task<> PrestartScreen::submitWith(QPointer<PrestartScreen> self)
{
    // Set before the first wait, so that submit() turns away further taps from here on.
    self->m_busy = true;
    self->m_message.reset();
    self->m_drafts->setSubmitting(true);
    self->refreshChrome();
    // Needed after the wait below, when the screen that owns the pointer may be gone.
    const std::shared_ptr<PrestartDraftController> drafts = self->m_drafts;
    std::optional<QString> failure;
    std::optional<PrestartOutcome> outcome;
    // Without a draft scope every call gives a new one.
    const QString clientUuid = drafts->clientUuid();
    try {
        // A resumed draft is checked against the cache as it is now, because the asset or guide
        // may have changed since it was kept. Answers given in this session skip the check.
        if (drafts->resumed()) {
            const std::optional<PrestartDraftScope> current = co_await offlineDraftScope(
                self->m_inputs.cache, self->m_checklist, self->m_inputs.platformOrigin);
            const std::optional<PrestartDraftScope> &held = drafts->scope();
            if (!current || !held || current->assetKey() != held->assetKey()
                || current->guideVersion() != held->guideVersion())
                failure = kDraftInvalid;
        }
        // Storing runs without a wait after this test, so the screen and its inputs stay in place
        // throughout.
        if (self && !failure)
            outcome = storeOfflineSubmission(
                *self->m_inputs.cache, *self->m_inputs.queue, *self->m_checklist, clientUuid,
                drafts->scope().has_value(), self->m_inputs.platformOrigin,
                self->kioskOperatorId());
    } catch (const std::exception &) {
        // The answers are still on the screen, so a failure to store them can be retried.
        failure = kNotStored;
    }
    if (!self)
        co_return;
    // No outcome means nothing was recorded: input opens again and the draft controller is told
    // that submitting has ended.
    if (!outcome) {
        self->m_busy = false;
        self->m_message = failure.value_or(kNotStored);
        drafts->setSubmitting(false);
        self->refreshChrome();
        co_return;
    }
    // Set before the callbacks below, so that a photo still being captured is discarded and not
    // added to a recorded checklist.
    self->m_recorded = true;
    drafts->submitted();
    if (self->m_inputs.onRecorded)
        self->m_inputs.onRecorded();
    // Tested once more because the onRecorded callback may have closed the screen.
    Navigator *navigator = self ? Navigator::of(self) : nullptr;
    if (!navigator)
        co_return;
    // The result page outlives this screen, so its "Done" action holds the navigator and not the
    // screen.
    QPointer<Navigator> guard(navigator);
    std::function<void()> done = [guard] {
        if (guard)
            guard->maybePop();
    };
    // With signal the drain that the recording starts sends it at once.
    std::function<bool()> sent = [queue = std::weak_ptr(self->m_inputs.queue), uuid = clientUuid] {
        // The result page polls this; holding the queue weakly means that an open page does not
        // keep it alive.
        const std::shared_ptr<OutboundQueue> held = queue.lock();
        if (!held)
            return false;
        try {
            const std::optional<QueuedSubmission> row = held->submissionFor(uuid);
            // A missing row counts as not sent, just like one in any other state, so the page
            // claims an upload only when the queue says so.
            return row && row->state == QueueState::uploaded;
        } catch (const std::exception &) {
            // A failed read answers "not yet" and leaves it to the next poll, instead of letting
            // an exception reach the timer.
            return false;
        }
    };
    auto *route = new Route(QStringLiteral("/prestart/result"),
                            themedPrestartPage<PrestartResultScreen>(
                                self->m_inputs.asset, *outcome, std::move(done), std::move(sent)));
    [[maybe_unused]] QCoro::Task<QVariant> shown = navigator->pushReplacement(route);
}
