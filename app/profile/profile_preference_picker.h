#pragma once

#include "app/profile/profile_preferences.h"
#include "app/widgets/cv_theme.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class CVIconButton;

// Applies a chosen client or theme value; true once the change took effect.
using ProfilePreferenceApply = std::function<QCoro::Task<bool>(QString value)>;

enum class ProfilePreferencePickerMode { client, theme };

// The client or theme choices of a platform page as a list of rows. A tap
// applies the row's value through the apply action; the picker stays open,
// busy, until the action answers: it closes itself with true on success and
// shows "Could not update this setting. Close and try again." otherwise.
class ProfilePreferencePicker : public QWidget
{
    Q_OBJECT

public:
    static inline const QString kErrorText
        = QStringLiteral("Could not update this setting. Close and try again.");

    ProfilePreferencePicker(ProfilePreferences preferences, ProfilePreferencePickerMode mode,
                            ProfilePreferenceApply apply, QWidget *parent = nullptr);

    // The dialog's size in a window of `window` logical pixels.
    static QSize dialogSize(const QSizeF &window, ProfilePreferencePickerMode mode);
    // "Dark", "Glass", else "Light".
    static QString themeLabel(const QString &value);

    ProfilePreferencePickerMode mode() const { return m_mode; }
    // Every row, in page order.
    QList<ProfileClientOption> rows() const;
    // The rows the search lets through.
    QList<ProfileClientOption> visibleRows() const;
    // The text shown in place of the list, or none while rows show.
    std::optional<QString> emptyText() const;
    const QString &searchText() const { return _searchText; }
    const std::optional<QString> &pendingValue() const { return _pendingValue; }
    const std::optional<QString> &errorText() const { return _errorText; }

    // A tap on the row of `value`.
    QCoro::Task<> _select(QString value);
    void setSearchText(const QString &text);

private:
    void build();
    void refresh();

    ProfilePreferences m_preferences;
    ProfilePreferencePickerMode m_mode;
    ProfilePreferenceApply m_apply;
    QString _searchText;
    std::optional<QString> _pendingValue;
    std::optional<QString> _errorText;

    CVIconButton *m_close = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
    QList<QWidget *> m_rows;
};

// Opens the picker over the navigator above `context`, drawn in `theme`.
// True when a choice was applied; none when it was closed without one.
QCoro::Task<std::optional<bool>> showProfileClientPicker(QWidget *context,
                                                         ProfilePreferenceApply apply,
                                                         ProfilePreferences preferences,
                                                         CVTheme theme);
QCoro::Task<std::optional<bool>> showProfileThemePicker(QWidget *context,
                                                        ProfilePreferenceApply apply,
                                                        ProfilePreferences preferences,
                                                        CVTheme theme);
