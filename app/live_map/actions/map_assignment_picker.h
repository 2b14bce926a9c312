#pragma once

#include "toolkit/foundation/latch.h"
#include "toolkit/widgets/notifier.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>

class AssetControlException;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The frame the category and site pickers share: a title and explanation,
// a search field, an error line, a scrolling list of choices and a footer
// with Cancel and Apply. It follows the caller's `active` notifier: once
// that turns false the dialog shows nothing and closes itself after the
// current event without a result, so a stale dialog never saves. A save
// runs at most once at a time; a failed save keeps the dialog open with its
// error and leaves Apply disabled for good (the user cancels and reopens).
// Neither a click outside, nor Escape while saving, closes it.
class MapAssignmentPicker : public QDialog
{
    Q_OBJECT

public:
    // The search text trimmed, lower-cased and split at runs of whitespace.
    static QStringList searchTerms(const QString &search);
    // `text` lower-cased contains every term.
    static bool matches(const QString &text, const QStringList &terms);
    // The error's message and `hint` on the next line (an empty message
    // left out).
    static QString withHint(const QString &message, const QString &hint);

    bool saving() const { return m_saving; }
    bool saveFailed() const { return m_saveFailed; }
    QString errorText() const;
    // Completes when the dialog has closed or gone.
    std::shared_ptr<Latch<>> closed() const { return m_closed; }

    void reject() override;

protected:
    struct Keys
    {
        // "map-category" or "map-site": the prefix of every child's name.
        QString prefix;
        QString searchLabel;
        QString clearTooltip;
        QString savingLabel;
        int maxWidth = 520;
    };

    MapAssignmentPicker(ValueNotifier<bool> *active, Keys keys, QWidget *parent);
    ~MapAssignmentPicker() override;

    // Builds the parts; subclasses call it at the end of their constructor.
    void build(const QString &title, const QString &explanation, QWidget *summary = nullptr);
    // The rows of the choices that match `terms`, into `rows` (emptied).
    virtual void fillRows(QVBoxLayout *rows, const QStringList &terms) = 0;
    // A choice allows Apply.
    virtual bool choiceMade() const { return true; }
    // Awaits the caller's save with the current choice.
    virtual QCoro::Task<> save() = 0;
    virtual QString saveError(const AssetControlException &error) const = 0;
    virtual QString unconfirmedError() const = 0;
    // Enabled state and texts after a change of choice or of saving.
    virtual void refresh();
    void refreshRows();
    bool active() const;

    QPushButton *m_apply = nullptr;

private:
    void activeChanged();
    void scheduleClose();
    QCoro::Task<> _apply();

    QPointer<ValueNotifier<bool>> m_active;
    Keys m_keys;
    QWidget *m_surface = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clear = nullptr;
    QLabel *m_error = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_saving = false;
    bool m_saveFailed = false;
    bool m_closing = false;
    std::shared_ptr<Latch<>> m_closed = Latch<>::create();
};
