#include "app/ai_sidebar/ai_sidebar_page_dialogs.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_sheet.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

Route *routeOf(QWidget *widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (auto *route = qobject_cast<Route *>(widget))
            return route;
    }
    return nullptr;
}

// The dialog leaves with the panel that asked: nothing is left to answer.
void closeWith(QObject *context, QWidget *content)
{
    const QPointer<QWidget> guarded(content);
    QObject::connect(context, &QObject::destroyed, content, [guarded] {
        if (Route *route = guarded ? routeOf(guarded) : nullptr)
            route->deleteLater();
    });
}

// "Cancel" beside the dialog's own action; each closes the dialog with what
// its function gives.
QHBoxLayout *buttonRow(QWidget *parent, QWidget *content, const QString &confirmLabel,
                       const QString &confirmKey, std::function<QVariant()> confirmResult)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *cancel = new CVButton(QStringLiteral("Cancel"),
                                [content] { Navigator::of(content)->pop(QVariant()); });
    cancel->setObjectName(QStringLiteral("ai-sidebar-dialog-cancel"));
    cancel->setColour(CV::field(parent));
    auto *confirm = new CVButton(confirmLabel, [content, confirmResult = std::move(confirmResult)] {
        Navigator::of(content)->pop(confirmResult());
    });
    confirm->setObjectName(confirmKey);
    row->addWidget(cancel);
    row->addWidget(confirm);
    return row;
}

QWidget *confirmContent(QWidget *parent, QObject *context, const QString &message)
{
    auto *content = new QWidget(parent);
    content->setObjectName(QStringLiteral("ai-sidebar-confirm-dialog"));
    closeWith(context, content);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    QLabel *text = CV::body(parent).label(message, content);
    text->setObjectName(QStringLiteral("ai-sidebar-dialog-message"));
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
    layout->addSpacing(8);
    layout->addLayout(buttonRow(parent, content, QStringLiteral("OK"),
                                QStringLiteral("ai-sidebar-dialog-ok"), [] { return true; }));
    return content;
}

QWidget *promptContent(QWidget *parent, QObject *context, const QString &defaultValue,
                       const QString &message)
{
    auto *content = new QWidget(parent);
    content->setObjectName(QStringLiteral("ai-sidebar-prompt-dialog"));
    closeWith(context, content);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    CVTextStyle titleStyle = CV::heading(parent);
    titleStyle.size = 20;
    QLabel *title = titleStyle.label(message, content);
    title->setObjectName(QStringLiteral("ai-sidebar-dialog-message"));
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title);
    auto *field = new QLineEdit(defaultValue, content);
    field->setObjectName(QStringLiteral("ai-sidebar-prompt-field"));
    field->setAccessibleName(message);
    layout->addWidget(field);
    layout->addSpacing(8);
    const QPointer<QLineEdit> guardedField(field);
    const auto text
        = [guardedField] { return QVariant(guardedField ? guardedField->text() : QString()); };
    layout->addLayout(buttonRow(parent, content, QStringLiteral("Save"),
                                QStringLiteral("ai-sidebar-dialog-save"), text));
    QObject::connect(field, &QLineEdit::returnPressed, content,
                     [content, text] { Navigator::of(content)->pop(text()); });
    // Once the dialog shows: a widget not yet shown takes no focus.
    QTimer::singleShot(0, field, [guardedField] {
        if (guardedField) {
            guardedField->setFocus();
            guardedField->selectAll();
        }
    });
    return content;
}

} // namespace

QCoro::Task<bool> showAiSidebarConfirmDialog(QWidget *context, QString message)
{
    if (!context || !Navigator::of(context))
        co_return false;
    const QString shown = message.isEmpty() ? QStringLiteral("Continue?") : message;
    const QPointer<QWidget> asker(context);
    // Built before it is awaited: g++ 12 destroys a lambda with captures
    // twice when it is made inside a co_await expression.
    const CVBuilder build = [asker, shown](QWidget *parent) -> QWidget * {
        return confirmContent(parent, asker ? asker.data() : parent, shown);
    };
    QCoro::Task<QVariant> dialog = showCVDialog(context, build);
    const QVariant answer = co_await std::move(dialog);
    co_return answer.toBool();
}

QCoro::Task<std::optional<QString>> showAiSidebarPromptDialog(QWidget *context,
                                                              QString defaultValue, QString message)
{
    if (!context || !Navigator::of(context))
        co_return std::nullopt;
    const QString title = message.isEmpty() ? QStringLiteral("Edit") : message;
    const QPointer<QWidget> asker(context);
    const CVBuilder build = [asker, defaultValue, title](QWidget *parent) -> QWidget * {
        return promptContent(parent, asker ? asker.data() : parent, defaultValue, title);
    };
    QCoro::Task<QVariant> dialog = showCVDialog(context, build);
    const QVariant answer = co_await std::move(dialog);
    if (!answer.isValid())
        co_return std::nullopt;
    const QString entered = answer.toString();
    co_return entered;
}
