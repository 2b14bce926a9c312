#include "app/widgets/cv_confirm_dialog.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_sheet.h"
#include "toolkit/widgets/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const QColor kDestructive(0xC0, 0x39, 0x2B);

} // namespace

QCoro::Task<bool> showCVConfirmDialog(QWidget *context, CVConfirmation question)
{
    // Built before it is awaited: g++ 12 destroys a lambda with captures
    // twice when it is made inside a co_await expression.
    const CVBuilder build = [question](QWidget *parent) {
        auto *content = new QWidget(parent);
        auto *layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        CVTextStyle title = CV::heading(parent);
        title.size = 20;
        layout->addWidget(title.label(question.title, content));
        layout->addWidget(CV::body(parent).label(question.message, content));
        layout->addSpacing(8);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        auto *cancel
            = new CVButton(question.cancelLabel, [content] { Navigator::of(content)->pop(false); });
        cancel->setColour(CV::field(parent));
        if (!question.cancelKey.isEmpty())
            cancel->setObjectName(question.cancelKey);
        auto *confirm
            = new CVButton(question.confirmLabel, [content] { Navigator::of(content)->pop(true); });
        if (!question.confirmKey.isEmpty())
            confirm->setObjectName(question.confirmKey);
        if (question.destructive)
            confirm->setColour(kDestructive);
        buttons->addWidget(cancel);
        buttons->addWidget(confirm);
        layout->addLayout(buttons);
        return content;
    };
    QCoro::Task<QVariant> dialog = showCVDialog(context, build);
    const QVariant answer = co_await std::move(dialog);
    co_return answer.toBool();
}
