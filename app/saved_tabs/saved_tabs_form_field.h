#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

// A labelled one-line text field of the saved-tabs dialogs, with its error
// line below it (hidden while there is no error).
class SavedTabsFormField : public QWidget
{
    Q_OBJECT

public:
    SavedTabsFormField(const QString &label, const QString &text, int maxLength,
                       QWidget *parent = nullptr);

    QString text() const;
    QLineEdit *edit() const { return m_edit; }
    void setError(const std::optional<QString> &error);
    std::optional<QString> error() const;

private:
    QLineEdit *m_edit = nullptr;
    QLabel *m_error = nullptr;
};

// The frame every saved-tabs dialog shares: its title, a body the caller
// fills, and "Cancel" and "Save" along the bottom. "Cancel" closes the
// dialog with nothing.
class SavedTabsDialogFrame : public QWidget
{
    Q_OBJECT

public:
    SavedTabsDialogFrame(const QString &title, int width, QWidget *parent);

    QWidget *body() const { return m_body; }
    QWidget *saveButton() const { return m_save; }
    void setOnSave(std::function<void()> onSave);
    QSize sizeHint() const override;

private:
    int m_width = 0;
    QWidget *m_body = nullptr;
    QWidget *m_save = nullptr;
};
