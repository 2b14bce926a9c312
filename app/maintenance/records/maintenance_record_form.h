#pragma once

#include "app/maintenance/data/maintenance_records.h"
#include "app/maintenance/records/maintenance_submit_data.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

// What the record editor is opened on.
struct MaintenanceRecordFormInputs
{
    MaintenanceBootstrap bootstrap;
    MaintenanceSection section = MaintenanceSection::orders;
    // "create" when the caller names none.
    QString action = QStringLiteral("create");
    std::optional<MaintenanceRecord> record;
    QVariantMap initialValues;
};

// The record editor's form: the values by wire key (seeded from the record,
// the caller's values and the record's asset, title and priority), the text
// of every text, number and date field ever built, the dropdowns built and
// changed, the questions and the photos picked. It builds the field kinds
// into a column and checks them when the editor submits; nothing is checked
// while typing.
class MaintenanceRecordForm : public QObject
{
    Q_OBJECT

public:
    explicit MaintenanceRecordForm(MaintenanceRecordFormInputs inputs, QObject *parent = nullptr);

    const MaintenanceRecordFormInputs &inputs() const { return m_inputs; }
    const QString &action() const { return m_inputs.action; }
    MaintenanceSection section() const { return m_inputs.section; }
    // The record's data; an empty map without a record.
    const MaintenanceValue &data() const { return m_data; }
    bool hasAction(QStringView action) const;

    bool editing() const;
    bool checklist() const;
    bool completion() const;
    bool completedOrder() const;
    int serviceNoteRoom() const;
    bool noServiceNoteRoom() const;
    bool canSaveProgress() const;

    // Form values by wire key; null when absent.
    const MaintenanceValue &value(const QString &key) const;
    bool hasValue(const QString &key) const { return m_values.contains(key); }
    void setValue(const QString &key, MaintenanceValue value);
    QString text(const QString &key) const { return m_texts.value(key); }
    // Sets the field's text as typing would (tests, screenshots).
    void setText(const QString &key, const QString &text);

    QList<MaintenanceValue> &questions() { return m_questions; }
    const QList<MaintenanceValue> &questions() const { return m_questions; }
    // Replaces `key` of question `index`.
    void setQuestion(qsizetype index, const QString &key, MaintenanceValue value);
    // A photo picked for a question in this editor: its thumbnail is made
    // once, on a worker, and stays null until then (thumbnailReady tells).
    struct NewPhoto
    {
        quint64 id = 0;
        QString base64;
        QPixmap thumbnail;
    };
    const QList<NewPhoto> &photosOf(const QString &questionId) const;
    void addPhoto(const QString &questionId, const QString &base64);
    void removePhoto(const QString &questionId, qsizetype index);

    bool dirty() const { return m_dirty; }
    // Marks the form changed.
    void changed();
    // Marks it changed and asks the editor to build the fields again (an
    // answer, a photo, a question moved).
    void restructured();
    void setClean() { m_dirty = false; }
    // The running submit saves checklist progress: required checks of the
    // checklist are relaxed.
    bool savingDraft() const { return m_savingDraft; }
    void setSavingDraft(bool draft) { m_savingDraft = draft; }

    // Building: the fields that follow go into `column` of `host`, and the
    // checks of the previous build are forgotten. `end` closes the build:
    // a message shown by the last validation keeps its line (its text while
    // its check still fails, else empty) until the next one, so that
    // answering one field moves no other under the pointer.
    void begin(QWidget *host, QVBoxLayout *column);
    void end();
    // The messages the last validation showed, for the values now (what
    // `end` does for a new build), when a value changed in place.
    void refreshChecks();
    QWidget *host() const { return m_host; }
    void add(QWidget *widget);

    struct TextOptions
    {
        bool required = false;
        int lines = 1;
        QString defaultValue;
    };
    struct NumberOptions
    {
        QString defaultValue;
        bool positive = false;
        bool required = false;
    };
    struct SelectOptions
    {
        bool required = false;
        bool enabled = true;
        bool allowUnknown = false;
    };
    void hint(const QString &text, std::optional<QColor> colour = std::nullopt);
    void heading(const QString &title, const QString &subtitle = {});
    QWidget *textField(const QString &label, const QString &key, TextOptions options);
    QWidget *textField(const QString &label, const QString &key)
    {
        return textField(label, key, TextOptions {});
    }
    QWidget *numberField(const QString &label, const QString &key, NumberOptions options);
    QWidget *numberField(const QString &label, const QString &key)
    {
        return numberField(label, key, NumberOptions {});
    }
    QWidget *dateField(const QString &label, const QString &key, bool defaultNow, bool required);
    // Options by value and label, in order.
    QWidget *select(const QString &label, const QString &key,
                    const QList<MaintenanceChoice> &options, SelectOptions options2);
    // A bootstrap choice list; a stored value it does not list stays.
    QWidget *choice(const QString &label, const QString &key,
                    const QList<MaintenanceChoice> &choices, bool required = false,
                    bool enabled = true);
    QWidget *toggle(const QString &label, const QString &key, bool defaultValue = false);
    // The "Assigned assets" block over "asset_ids".
    QWidget *assetChecklist(const QList<MaintenanceChoice> &choices);
    // A message under `field` (or at the end of `into`), shown when `check`
    // fails on submit.
    QLabel *addCheck(QWidget *field, std::function<std::optional<QString>()> check,
                     QBoxLayout *into = nullptr);

    // Runs every check of the current build; the first field that failed,
    // or null when all passed.
    QWidget *validate();
    // Every dropdown writes its shown value back.
    void save();
    MaintenanceEditorForm snapshot(bool signatureDrawn) const;

Q_SIGNALS:
    void dirtyChanged();
    void rebuildRequested();
    void thumbnailReady(quint64 photoId, const QPixmap &thumbnail);

private:
    struct Check
    {
        QPointer<QWidget> field;
        QPointer<QLabel> message;
        std::function<std::optional<QString>()> run;
    };

    QLabel *label(const QString &text, qreal size, int weight, const QColor &colour) const;
    void ensureText(const QString &key, const QString &defaultValue);
    QWidget *labelled(const QString &label, QWidget *field);
    QCoro::Task<void> pickDate(QPointer<QLineEdit> field, QString key);
    QCoro::Task<void> makeThumbnail(quint64 photoId, QString base64);

    MaintenanceRecordFormInputs m_inputs;
    MaintenanceValue m_data;
    QHash<QString, MaintenanceValue> m_values;
    QMap<QString, QString> m_texts;
    QStringList m_selectKeys;
    QSet<QString> m_touchedSelects;
    QList<MaintenanceValue> m_questions;
    QHash<QString, QList<NewPhoto>> m_newPhotos;
    quint64 m_lastPhotoId = 0;
    bool m_dirty = false;
    bool m_savingDraft = false;

    QPointer<QWidget> m_host;
    QVBoxLayout *m_column = nullptr;
    QList<Check> m_checks;
    // Per check of the build that was validated, in order: whether its
    // message showed.
    QList<bool> m_shownChecks;
    QList<std::function<void()>> m_saveHooks;
};

// Gives a check box's or flat button's words the theme's ink.
void maintenanceInked(QWidget *widget, const QWidget *context);

// A JSON value of the caller's initial values.
MaintenanceValue maintenanceValueOf(const QVariant &value);
// A copy of `map` with `key` set to `value` (appended when absent).
MaintenanceValue maintenanceWithMember(const MaintenanceValue &map, const QString &key,
                                       MaintenanceValue value);
