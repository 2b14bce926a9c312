/*
 * Keeps a view of one asset's insights in step with a single state object. Clicks on the controls
 * end in calls to that state, its changed signal runs refreshView, and refreshView reads
 * everything back from it. The section on show is a widget that is thrown away and rebuilt when
 * the result, its revision or the chosen section differs. Alongside this, followSurroundings tells
 * the state whether the page is unmuted and the app resumed, at construction and at each change of
 * either.
 */
#include "app/asset_inspector/insights/native_asset_insights_panel.h"

#include "app/asset_inspector/asset_date_range_dialog.h"
#include "app/asset_inspector/insights/asset_insights_panel_state.h"
#include "app/asset_inspector/insights/asset_insights_sections.h"
#include "app/asset_inspector/insights/asset_insights_text.h"
#include "app/desktop/app_lifecycle.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_progress_indicator.h"

#include <QAccessible>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QPushButton *chip(const QString &label, const QString &key, QWidget *parent)
{
    auto *button = new QPushButton(label, parent);
    button->setObjectName(key);
    button->setCheckable(true);
    // The chips share one parent widget, so auto-exclusion would make a single group of sections
    // and ranges and let just one of them be checked.
    button->setAutoExclusive(false);
    return button;
}

void styleChip(QPushButton *button, bool selected, const QColor &accent, const QColor &ink)
{
    // A click has already flipped a checkable button by the time clicked is emitted, so the check
    // is set again from the state at each refresh.
    button->setChecked(selected);
    QColor fill = accent;
    fill.setAlphaF(0.14);
    const QString common = u" border-radius: 14px; padding: 4px 12px; color: %1;"_s.arg(ink.name());
    // The fill needs HexArgb: a plain name() gives #rrggbb, which drops the alpha and would turn
    // the tint opaque. The shared part has its own %1 filled in before it is inserted.
    button->setStyleSheet(
        selected
            ? u"QPushButton { border: 1px solid %1; background: %2; font-weight: 600;%3 }"_s.arg(
                accent.name(), fill.name(QColor::HexArgb), common)
            : u"QPushButton { border: 1px solid rgba(128,128,128,110);"
              " background: transparent;%1 }"_s.arg(common));
}

AssetInsightsPanelState::Inputs inputsOf(const AssetInspectorPageContext &context)
{
    // Just the presence of a pinned session is passed on, as a flag.
    return {
        .api = context.api,
        .asset = context.asset,
        .websiteUserId = context.expectedWebsiteUserId,
        .onError = context.onError,
        .pinSession = context.pinnedSession != nullptr,
    };
}

} // namespace

NativeAssetInsightsPanel::NativeAssetInsightsPanel(AssetInspectorPageContext context,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
{
    setObjectName(u"native-asset-insights"_s);
    // Reads m_context because the constructor's parameter has been moved from by now. The date is
    // handed over as a function, so a panel left open past midnight can be given the new day.
    m_state = new AssetInsightsPanelState(
        inputsOf(m_context), [] { return QDate::currentDate(); }, this);

    // The inspector scrolls its pages; this one grows to its content.
    QWidget *body = this;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(10);

    m_switchLayout = new QBoxLayout(QBoxLayout::LeftToRight);
    // The doubled ampersand shows as one; a single one would mark a keyboard mnemonic.
    m_fuelSegment = chip(u"Fuel && energy"_s, u"asset-insights-section-fuel"_s, body);
    m_utilisationSegment = chip(u"Utilisation"_s, u"asset-insights-section-utilisation"_s, body);
    m_switchLayout->addWidget(m_fuelSegment);
    m_switchLayout->addWidget(m_utilisationSegment);
    layout->addLayout(m_switchLayout);
    connect(m_fuelSegment, &QPushButton::clicked, this,
            [this] { m_state->setSection(AssetInsightsSection::fuel); });
    connect(m_utilisationSegment, &QPushButton::clicked, this,
            [this] { m_state->setSection(AssetInsightsSection::utilisation); });

    auto *chips = new QHBoxLayout;
    m_sevenDays = chip(u"7 days"_s, u"asset-insights-7-days"_s, body);
    m_thirtyDays = chip(u"30 days"_s, u"asset-insights-30-days"_s, body);
    m_dates = chip(u"Dates"_s, u"asset-insights-date-range"_s, body);
    m_refresh
        = new CVIconButton(u"refresh"_s, u"Refresh asset analysis"_s, QSize(32, 32), 20, body);
    m_refresh->setObjectName(u"asset-insights-refresh"_s);
    for (QWidget *widget :
         {static_cast<QWidget *>(m_sevenDays), static_cast<QWidget *>(m_thirtyDays),
          static_cast<QWidget *>(m_dates), static_cast<QWidget *>(m_refresh)})
        chips->addWidget(widget);
    chips->addStretch();
    layout->addLayout(chips);
    connect(m_sevenDays, &QPushButton::clicked, this, [this] { m_state->preset(7); });
    connect(m_thirtyDays, &QPushButton::clicked, this, [this] { m_state->preset(30); });
    connect(m_dates, &QPushButton::clicked, this, [this] { chooseDates(); });
    connect(m_refresh, &CVIconButton::clicked, this, [this] { m_state->load(); });

    auto *rangeRow = new QHBoxLayout;
    auto *calendar = new QLabel(u"calendar_today"_s, body);
    calendar->setFont(cvIconFont(18));
    rangeRow->addWidget(calendar);
    m_range = new QLabel(body);
    m_range->setObjectName(u"asset-insights-range"_s);
    m_range->setTextFormat(Qt::PlainText);
    rangeRow->addWidget(m_range, 1);
    layout->addLayout(rangeRow);
    m_timezone = new QLabel(body);
    m_timezone->setTextFormat(Qt::PlainText);
    layout->addWidget(m_timezone);

    m_progress = new CVProgressIndicator(28, 3, insightsAccent(this), body);
    m_progress->setAccessibleName(u"Loading asset analysis"_s);
    layout->addWidget(m_progress, 0, Qt::AlignHCenter);

    // The message and its retry button share one widget, so refreshView shows or hides both with
    // one call.
    m_errorRow = new QWidget(body);
    auto *errorLayout = new QVBoxLayout(m_errorRow);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    m_error = new QLabel(m_errorRow);
    m_error->setObjectName(u"asset-insights-error"_s);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    errorLayout->addWidget(m_error);
    auto *retry = new QPushButton(u"Retry analysis"_s, m_errorRow);
    retry->setObjectName(u"asset-insights-retry"_s);
    retry->setFlat(true);
    errorLayout->addWidget(retry, 0, Qt::AlignLeft);
    connect(retry, &QPushButton::clicked, this, [this] { m_state->load(); });
    layout->addWidget(m_errorRow);

    m_content = new QVBoxLayout;
    layout->addLayout(m_content);
    layout->addStretch();

    connect(m_state, &AssetInsightsPanelState::changed, this, [this] { refreshView(); });
    if (m_context.state)
        connect(m_context.state, &AssetInspectorPageState::activeChanged, this,
                [this] { followSurroundings(); });
    connect(&AppLifecycle::instance(), &AppLifecycle::resumedChanged, this,
            [this] { followSurroundings(); });
    // The signals connected above report changes only, so the first view and the first visibility
    // are fetched by hand. The changed signal is connected before that, so whatever
    // followSurroundings sets off is drawn too.
    refreshView();
    followSurroundings();
}

NativeAssetInsightsPanel::~NativeAssetInsightsPanel() = default;

void NativeAssetInsightsPanel::setContext(AssetInspectorPageContext context)
{
    const bool newState = context.state != m_context.state;
    // Has to run before m_context is replaced, while the old page state can still be reached; left
    // connected, it would go on driving this panel. An unchanged state keeps its one connection,
    // since a second would run the slot twice per signal.
    if (newState && m_context.state)
        disconnect(m_context.state, nullptr, this, nullptr);
    m_context = std::move(context);
    if (newState && m_context.state)
        connect(m_context.state, &AssetInspectorPageState::activeChanged, this,
                [this] { followSurroundings(); });
    m_state->setInputs(inputsOf(m_context));
    followSurroundings();
}

// Without a page state the panel counts as not visible, whatever the app is doing.
void NativeAssetInsightsPanel::followSurroundings()
{
    const bool visible = m_context.state && !m_context.state->muted();
    m_state->setSurroundings(visible, AppLifecycle::instance().resumed());
}

void NativeAssetInsightsPanel::chooseDates()
{
    // Read before the dialog opens and handed back with the chosen dates, so the state learns
    // which generation they were picked under, even if it has moved on meanwhile.
    const quint64 opened = m_state->generation();
    auto *dialog = new AssetDateRangeDialog(m_state->from(), m_state->to(), QDate::currentDate(),
                                            u"Choose up to 92 calendar days"_s, this);
    dialog->setObjectName(u"asset-insights-range-dialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog can still be read here: delete on close goes through the event loop, after
    // accepted has been delivered.
    connect(dialog, &QDialog::accepted, this, [this, dialog, opened] {
        m_state->chooseRange(dialog->start(), dialog->end(), opened);
    });
    // Returns at once, so the panel keeps refreshing behind the dialog; the choice arrives through
    // the connection above.
    dialog->open();
}

void NativeAssetInsightsPanel::resizeEvent(QResizeEvent *event)
{
    // The limit grows with the text: at a text scale of 1.5 the two sections stack below a width
    // of 450.
    const bool narrow = width() < 300 * CV::textScale(this->font());
    m_switchLayout->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    QWidget::resizeEvent(event);
}

void NativeAssetInsightsPanel::refreshView()
{
    const AssetInsightsPanelState &state = *m_state;
    const QColor accent = insightsAccent(this);
    const QColor ink = CV::ink(this);
    const bool fuel = state.section() == AssetInsightsSection::fuel;
    styleChip(m_fuelSegment, fuel, accent, ink);
    styleChip(m_utilisationSegment, !fuel, accent, ink);
    // The lit chip follows the length of the range, not the button pressed: 12 days light Dates,
    // while 7 days picked in the dialog light the 7 days chip.
    const int days = state.rangeDays();
    styleChip(m_sevenDays, days == 7, accent, ink);
    styleChip(m_thirtyDays, days == 30, accent, ink);
    styleChip(m_dates, days != 7 && days != 30, accent, ink);
    m_refresh->setEnabled(!state.loading());
    m_refresh->setColour(ink);
    m_range->setText(u"%1 \u2013 %2"_s.arg(insightsDate(state.from()), insightsDate(state.to())));
    const NativeAssetInsights *result = state.shown();
    m_timezone->setVisible(result != nullptr);
    if (result)
        m_timezone->setText(u"Whole calendar days \u00b7 "_s + result->window.timezone);
    // A reload with a result still on show leaves that result in place and shows no spinner; the
    // disabled refresh button is then the sign of loading.
    m_progress->setVisible(state.loading() && !result);
    const QString error = state.error().value_or(QString());
    // Announced to screen readers only when the message is new, as refreshView also runs for
    // changes that have nothing to do with the error.
    if (m_error->text() != error && !error.isEmpty()) {
        QAccessibleEvent announce(m_error, QAccessible::NameChanged);
        m_error->setText(error);
        QAccessible::updateAccessibility(&announce);
    }
    // Also clears the label when the error is gone. The same message coming back later then
    // differs from the label and is announced again.
    m_error->setText(error);
    m_errorRow->setVisible(!error.isEmpty());

    const int section = result ? int(state.section()) : -1;
    // Spares the section widget when only chips, loading or error changed. The pointer alone is
    // not enough, as a new result may sit at the same address; the revision tells them apart. The
    // stored pointer is compared and never followed.
    if (result == m_shownResult && section == m_shownSection
        && state.resultRevision() == m_shownRevision)
        return;
    // Null before the first result, which delete accepts; the QPointer clears itself, so no stale
    // pointer is left when there is no new result to build.
    delete m_shown;
    m_shownResult = result;
    m_shownSection = section;
    m_shownRevision = state.resultRevision();
    if (!result)
        return;
    m_shown = fuel ? buildInsightsFuel(*result, this) : buildInsightsUtilisation(*result, this);
    m_content->addWidget(m_shown, 0, Qt::AlignTop);
}
