#pragma once

#include "app/native_account/native_account_section_data.h"

#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class NativeAccountTransport;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedLayout;

// "Choose permission scope": searches the scopes the signed-in user
// administers as they type (250 ms after the last keystroke; a search that
// was overtaken applies nothing) and closes with the scope chosen.
class NativeAccountScopePicker : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDebounce {250};

    // Searches with the empty text at once.
    NativeAccountScopePicker(std::shared_ptr<NativeAccountTransport> transport, QWidget *parent);
    ~NativeAccountScopePicker() override;

    bool loading() const { return m_loading; }
    const QList<NativeAccountScopeChoice> &results() const { return m_results; }
    const std::optional<QString> &error() const { return m_error; }

private:
    QCoro::Task<void> search();
    void show();
    void choose(int row);

    std::shared_ptr<NativeAccountTransport> m_transport;
    QTimer m_debounce;
    int m_generation = 0;
    QList<NativeAccountScopeChoice> m_results;
    std::optional<QString> m_error;
    bool m_loading = true;
    QLineEdit *m_search = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_spinner = nullptr;
    QLabel *m_message = nullptr;
    QListWidget *m_list = nullptr;
};

// Opens the scope picker over the navigator above `context`; the scope
// chosen, none when cancelled or dismissed.
QCoro::Task<std::optional<NativeAccountScopeChoice>>
pickNativeAccountScope(QWidget *context, std::shared_ptr<NativeAccountTransport> transport);
