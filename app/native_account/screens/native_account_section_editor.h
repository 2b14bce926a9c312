#pragma once

#include "app/native_account/native_account_response.h"
#include "app/native_account/screens/native_account_section_form.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CVButton;
class NativeAccountDialog;
class NativeAccountTransport;
class QComboBox;
class QLabel;
class QVBoxLayout;

// The body of "Add permission", "Edit qualification" and the like, in the
// account's dialog frame: the section's fields, the scope search for a
// permission, a qualification's document, the date dialogs and the save.
// Closes with true once the platform took the change; a refused save keeps
// what the user entered and shows why.
class NativeAccountSectionEditor : public QWidget
{
    Q_OBJECT

public:
    NativeAccountSectionEditor(std::shared_ptr<NativeAccountTransport> transport,
                               NativeAccountSectionForm form, NativeAccountDialog *frame);
    ~NativeAccountSectionEditor() override;

    const NativeAccountSectionForm &form() const { return m_form; }
    bool saving() const { return m_saving; }
    bool picking() const { return m_picking; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<NativeAccountFile> &file() const { return m_file; }

    QCoro::Task<void> save();

private:
    void rebuild();
    void refresh();
    QWidget *selectField(const NativeAccountSectionField &field, QWidget *parent);
    QWidget *textField(const NativeAccountSectionField &field, QWidget *parent);
    void addPermissionControls(QVBoxLayout *column, QWidget *parent);
    void addQualificationControls(QVBoxLayout *column, QWidget *parent);
    QCoro::Task<void> pickScope();
    QCoro::Task<void> pickFile();
    QCoro::Task<void> pickDate(QString name, bool withTime);
    void close(bool saved);

    std::shared_ptr<NativeAccountTransport> m_transport;
    NativeAccountSectionForm m_form;
    QPointer<NativeAccountDialog> m_frame;
    std::optional<NativeAccountFile> m_file;
    std::optional<QString> m_error;
    QMap<QString, QString> m_fieldErrors;
    bool m_saving = false;
    bool m_picking = false;
    QVBoxLayout *m_column = nullptr;
    QPointer<QWidget> m_fields;
    QLabel *m_errorLabel = nullptr;
    // What saving or picking disables, as the current fields hold them.
    QList<QPointer<QWidget>> m_inputs;
    QPointer<CVButton> m_scopeButton;
    QPointer<CVButton> m_dateButton;
    QPointer<CVButton> m_attachButton;
    QPointer<CVButton> m_removeAttachment;
};

// Opens the editor of `record` (a new row when none) of `data`'s section over
// the navigator above `context`; true once the change was saved.
QCoro::Task<bool> editNativeAccountSection(QWidget *context,
                                           std::shared_ptr<NativeAccountTransport> transport,
                                           NativeAccountSection section,
                                           NativeAccountSectionData data,
                                           std::optional<NativeAccountSectionRecord> record);
