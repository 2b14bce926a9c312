/*
 * Builds the dialog for choosing a client or a theme and applies the choice while the dialog stays
 * open. showPicker() wraps the picker in a themed surface and a popup route and waits for the
 * route's result. A clicked row enters _select(), which marks the value as pending, awaits the
 * caller's apply function and then either pops the route with true or shows an error and lets the
 * user try again. The pending value, the error and the search text are the shared state, and
 * refresh() turns them into what the widgets show.
 */
#include "app/profile/profile_preference_picker.h"

#include "app/profile/profile_popup_route.h"
#include "app/profile/profile_theme_surface.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_progress_indicator.h"
#include "toolkit/widgets/navigator.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int kChoiceRowHeight = 44;
constexpr qreal kRadius = 20;

// One choice: a radio mark, the label, and a small spinner while its value
// is being applied. A selected row is highlighted.
class PickerRow : public QAbstractButton
{
public:
    // Keeps its own copy of the option. The selected mark is therefore the one from the opening of
    // the picker; a click does not move it, it just brings up the spinner.
    PickerRow(const ProfileClientOption &option, QWidget *parent)
        : QAbstractButton(parent)
        , m_option(option)
    {
        setObjectName(QStringLiteral("profile-choice-") + option.value);
        setAccessibleName(option.label);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(kChoiceRowHeight);
        m_spinner = new CVProgressIndicator(16, 2, CV::accent(parent), this);
        m_spinner->hide();
    }

    const ProfileClientOption &option() const { return m_option; }

    void setPending(bool pending)
    {
        // The row is built while its list has no parent yet, so the accent is read again here,
        // when the row sits inside the picker.
        m_spinner->setColour(CV::accent(this));
        m_spinner->setVisible(pending);
        update();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QAbstractButton::resizeEvent(event);
        // The spinner is 16 square and ends 14 from the right edge; in a row 44 high its top is at
        // 14.
        m_spinner->move(width() - 16 - 14, (height() - 16) / 2);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(4, 2, -4, -2);
        QColor ink = CV::ink(this);
        // Rows are disabled together while a value is being applied, and the half transparent ink
        // shows it.
        if (!isEnabled())
            ink.setAlphaF(0.5);
        if (m_option.selected) {
            QColor tint = CV::accent(this);
            tint.setAlphaF(0.14);
            painter.setPen(Qt::NoPen);
            painter.setBrush(tint);
            painter.drawRoundedRect(box, 10, 10);
        }
        const QString mark = m_option.selected ? QStringLiteral("radio_button_checked")
                                               : QStringLiteral("radio_button_unchecked");
        paintCVIcon(painter, QRectF(box.left() + 8, 0, 24, height()), mark,
                    m_option.selected ? CV::accent(this) : ink, 20);
        painter.setPen(ink);
        QFont font = this->font();
        font.setPixelSize(14);
        painter.setFont(font);
        // The 42 on the left hold the radio mark and the 36 on the right the spinner. With the
        // box's inset of 4 the text ends 40 from the row's edge, 10 before the spinner, so a long
        // label does not run under it.
        const QRectF text(box.left() + 42, 0, box.width() - 42 - 36, height());
        painter.drawText(
            text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
            QFontMetrics(font).elidedText(m_option.label, Qt::ElideRight, int(text.width())));
    }

private:
    ProfileClientOption m_option;
    CVProgressIndicator *m_spinner = nullptr;
};

QPixmap searchIcon(const QColor &colour)
{
    QPixmap pixmap(QSize(18, 18));
    // A new pixmap has undefined content, so it is cleared before the icon is painted.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintCVIcon(painter, QRectF(0, 0, 18, 18), QStringLiteral("search"), colour, 18);
    return pixmap;
}

// Yields true after an applied choice and an empty optional for any other way of closing; it does
// not yield false.
QCoro::Task<std::optional<bool>> showPicker(QWidget *context, ProfilePreferenceApply apply,
                                            ProfilePreferences preferences, CVTheme theme,
                                            ProfilePreferencePickerMode mode)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator)
        throw std::logic_error("showProfilePicker: no Navigator above the context widget");
    auto *surface = new ProfileThemeSurface(theme, kRadius);
    surface->setObjectName(QStringLiteral("profile-preference-picker"));
    auto *layout = new QVBoxLayout(surface);
    layout->setContentsMargins(0, 0, 0, 0);
    // The nesting matters: picker in surface, surface in route. _select() finds its route by going
    // up exactly two parents, so another widget in between would keep it from closing the dialog.
    layout->addWidget(
        new ProfilePreferencePicker(std::move(preferences), mode, std::move(apply), surface));
    auto *route = new ProfilePopupRoute(
        QStringLiteral("profile-preference-picker"), surface,
        [mode](const QRect &area, const QWidget *) {
            // The size follows the area on each placement, so the dialog shrinks and stays centred
            // when the window is resized.
            QRect geometry(QPoint(), ProfilePreferencePicker::dialogSize(area.size(), mode));
            geometry.moveCenter(area.center());
            return geometry;
        });
    // Neither a tap outside nor Escape closes it: only its close button,
    // which a pending change disables.
    route->setBarrierDismissible(false);
    QCoro::Task<QVariant> shown = navigator->push(route);
    const QVariant result = co_await std::move(shown);
    if (result == QVariant(true))
        co_return true;
    co_return std::nullopt;
}

} // namespace

ProfilePreferencePicker::ProfilePreferencePicker(ProfilePreferences preferences,
                                                 ProfilePreferencePickerMode mode,
                                                 ProfilePreferenceApply apply, QWidget *parent)
    : QWidget(parent)
    , m_preferences(std::move(preferences))
    , m_mode(mode)
    , m_apply(std::move(apply))
{
    // refresh() uses the widgets without null checks, so build() must have created them first.
    build();
    refresh();
}

// Leaves 48 of the width and 80 of the height free, within fixed limits. For clients a window of
// 1200 by 800 gives the full 440 by 560, and one of 400 by 300 gives 352 by 220. The lower limits
// of 240 and 200 hold even when the window is smaller than that.
QSize ProfilePreferencePicker::dialogSize(const QSizeF &window, ProfilePreferencePickerMode mode)
{
    const bool client = mode == ProfilePreferencePickerMode::client;
    const qreal width = std::clamp(window.width() - 48, qreal(240), qreal(client ? 440 : 360));
    const qreal height = std::clamp(window.height() - 80, qreal(200), qreal(client ? 560 : 280));
    return QSize(qRound(width), qRound(height));
}

// A value that is neither "dark" nor "glass" is labelled Light, unknown ones included.
QString ProfilePreferencePicker::themeLabel(const QString &value)
{
    if (value == u"dark")
        return QStringLiteral("Dark");
    if (value == u"glass")
        return QStringLiteral("Glass");
    return QStringLiteral("Light");
}

// The full list, before the search. Clients bring their own selected flag, while for themes it is
// worked out by comparing with the current theme.
QList<ProfileClientOption> ProfilePreferencePicker::rows() const
{
    if (m_mode == ProfilePreferencePickerMode::client)
        return m_preferences.clients();
    QList<ProfileClientOption> rows;
    for (const QString &theme : m_preferences.themes())
        rows.append({theme, themeLabel(theme), m_preferences.theme() == theme});
    return rows;
}

QList<ProfileClientOption> ProfilePreferencePicker::visibleRows() const
{
    QList<ProfileClientOption> visible;
    for (const ProfileClientOption &row : rows()) {
        // An empty search text is contained in any label, so without a search all rows pass.
        // refresh() applies the same test to the row widgets; the two must stay alike, or the
        // empty text could show beside rows.
        if (row.label.toLower().contains(_searchText))
            visible.append(row);
    }
    return visible;
}

std::optional<QString> ProfilePreferencePicker::emptyText() const
{
    if (!visibleRows().isEmpty())
        return std::nullopt;
    // There are rows but none passes the search. The search field exists in client mode alone,
    // which is why the text speaks of clients.
    if (!rows().isEmpty())
        return QStringLiteral("No matching clients");
    if (m_mode == ProfilePreferencePickerMode::client)
        return QStringLiteral("No clients available on this page.");
    return QStringLiteral("Theme options are unavailable on this page.");
}

void ProfilePreferencePicker::setSearchText(const QString &text)
{
    // Lowered here once, because the labels are lowered for the comparison. Blanks around the text
    // do not count.
    _searchText = text.trimmed().toLower();
    refresh();
}

void ProfilePreferencePicker::build()
{
    const bool client = m_mode == ProfilePreferencePickerMode::client;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 12, 16);
    column->setSpacing(8);

    auto *titleRow = new QHBoxLayout;
    auto *title = CV::heading(this).label(
        client ? QStringLiteral("Select client") : QStringLiteral("Theme"), this);
    title->setObjectName(QStringLiteral("profile-preference-title"));
    title->setWordWrap(false);
    titleRow->addWidget(title, 1);
    m_close = new CVIconButton(QStringLiteral("close"), QStringLiteral("Close"), QSize(36, 36), 20,
                               this);
    m_close->setObjectName(QStringLiteral("profile-preference-close"));
    m_close->setColour(CV::ink(this));
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        // refresh() also disables this button while a change is pending; the test keeps the rule
        // in the handler itself.
        if (!_pendingValue)
            Navigator::of(this)->maybePop();
    });
    titleRow->addWidget(m_close);
    column->addLayout(titleRow);

    if (client) {
        m_search = new QLineEdit(this);
        m_search->setObjectName(QStringLiteral("profile-client-search"));
        m_search->setPlaceholderText(QStringLiteral("Search clients"));
        m_search->addAction(QIcon(searchIcon(CV::muted(this))), QLineEdit::LeadingPosition);
        m_search->setMinimumHeight(36);
        // textEdited reports what the user types and not text set by code.
        connect(m_search, &QLineEdit::textEdited, this,
                [this](const QString &text) { setSearchText(text); });
        column->addWidget(m_search);
    }

    m_error = CV::small(this).label(QString(), this);
    m_error->setObjectName(QStringLiteral("profile-preference-error"));
    QPalette errorPalette = m_error->palette();
    errorPalette.setColor(QPalette::WindowText, CV::materialTheme(CV::of(this)).error);
    m_error->setPalette(errorPalette);
    column->addWidget(m_error);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    auto *rowsLayout = new QVBoxLayout(list);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    // The row widgets are made once from the full list. Searching and applying later just show,
    // hide, enable or mark them, so a row keeps its place and its connection.
    for (const ProfileClientOption &option : rows()) {
        auto *row = new PickerRow(option, list);
        connect(row, &QAbstractButton::clicked, this,
                [this, value = option.value] { _select(value); });
        rowsLayout->addWidget(row);
        m_rows.append(row);
    }
    // Takes up the spare height, so that a few rows stay at the top instead of spreading out.
    rowsLayout->addStretch(1);
    m_scroll->setWidget(list);
    // setWidget() makes the list fill its background: the card shows through.
    list->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    m_empty = CV::body(this).label(QString(), this);
    m_empty->setObjectName(QStringLiteral("profile-preference-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    column->addWidget(m_empty, 1);
}

// Derives the whole visible state from _pendingValue, _errorText and _searchText, and has to be
// called after a change to any of them.
void ProfilePreferencePicker::refresh()
{
    const bool busy = _pendingValue.has_value();
    m_close->setEnabled(!busy);
    m_error->setText(_errorText.value_or(QString()));
    m_error->setVisible(_errorText.has_value());
    const std::optional<QString> empty = emptyText();
    m_empty->setText(empty.value_or(QString()));
    // The empty text and the list have the same stretch and are shown in turn, so the visible one
    // fills the space below the search field.
    m_empty->setVisible(empty.has_value());
    m_scroll->setVisible(!empty.has_value());
    for (QWidget *widget : std::as_const(m_rows)) {
        // The cast holds because build() puts nothing but PickerRow objects into m_rows.
        auto *row = static_cast<PickerRow *>(widget);
        row->setVisible(row->option().label.toLower().contains(_searchText));
        row->setEnabled(!busy);
        // The pending value is read after the busy test, since an empty optional must not be
        // dereferenced. Rows sharing one value would all show the spinner.
        row->setPending(busy && *_pendingValue == row->option().value);
    }
}

// Applies one value at a time; a click during a running change is ignored. The value is taken by
// copy because it has to outlive the click that started the coroutine.
QCoro::Task<> ProfilePreferencePicker::_select(QString value)
{
    if (_pendingValue)
        co_return;
    QPointer<ProfilePreferencePicker> self(this);
    _pendingValue = value;
    _errorText.reset();
    refresh();
    bool applied = false;
    try {
        QCoro::Task<bool> applying = m_apply(value);
        applied = co_await std::move(applying);
    } catch (...) {
        applied = false;
    }
    // The picker can be destroyed during the wait, and from here on its members are used again.
    if (!self)
        co_return;
    auto *route = qobject_cast<Route *>(self->parentWidget() ? self->parentWidget()->parentWidget()
                                                             : nullptr);
    // A route without a navigator has already been taken down, so there is nothing left to close
    // or update.
    if (route && !route->navigator())
        co_return;
    // Popping is right just when this dialog is on top. If the value was applied but another route
    // lies above it, the picker stays, and its rows are released below without an error.
    if (applied && route && route->isCurrent()) {
        // This true is the result showPicker() is waiting for.
        route->navigator()->pop(true);
        co_return;
    }
    // Releases the rows and the close button for another try. The error text stays until the next
    // choice clears it.
    self->_pendingValue.reset();
    if (!applied)
        self->_errorText = kErrorText;
    self->refresh();
}

// Not a coroutine itself: it passes on the task of showPicker(), so a missing Navigator shows up
// as an exception when that task is awaited.
QCoro::Task<std::optional<bool>> showProfileClientPicker(QWidget *context,
                                                         ProfilePreferenceApply apply,
                                                         ProfilePreferences preferences,
                                                         CVTheme theme)
{
    return showPicker(context, std::move(apply), std::move(preferences), theme,
                      ProfilePreferencePickerMode::client);
}

QCoro::Task<std::optional<bool>> showProfileThemePicker(QWidget *context,
                                                        ProfilePreferenceApply apply,
                                                        ProfilePreferences preferences,
                                                        CVTheme theme)
{
    return showPicker(context, std::move(apply), std::move(preferences), theme,
                      ProfilePreferencePickerMode::theme);
}
