#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

// A labelled one-line text field of the account dialogs: an optional help
// text below it, and its check's message in red in place of the help while
// the last check failed.
class NativeAccountTextField : public QWidget
{
    Q_OBJECT

public:
    using Check = std::function<std::optional<QString>(const QString &text)>;

    NativeAccountTextField(const QString &label, const QString &text, QWidget *parent,
                           const QString &helper = {});

    QLineEdit *edit() const { return m_edit; }
    QString text() const;
    void setCheck(Check check) { m_check = std::move(check); }
    // Runs the check and shows its message; true when it passed.
    bool validate();
    std::optional<QString> error() const { return m_shownError; }

private:
    QLineEdit *m_edit = nullptr;
    QLabel *m_helper = nullptr;
    QLabel *m_error = nullptr;
    Check m_check;
    std::optional<QString> m_shownError;
};

// A row that opens a choice: a title, the value chosen below it and an
// expand icon at its end.
class NativeAccountChoiceRow : public QAbstractButton
{
    Q_OBJECT

public:
    NativeAccountChoiceRow(const QString &title, const QString &value, QWidget *parent);

    void setValue(const QString &value);
    QString value() const { return m_value; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_value;
};
