#include "app/saved_tabs/saved_tabs_dialogs.h"
#include "app/saved_tabs/saved_tabs_form_field.h"
#include "app/widgets/cv_sheet.h"
#include "toolkit/widgets/navigator.h"

#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

QCoro::Task<std::optional<QString>> showSavedTabsNameDialog(QWidget *context, QString title,
                                                            QString initialName)
{
    auto result = std::make_shared<std::optional<QString>>();
    const CVBuilder build = [result, title, initialName](QWidget *parent) {
        auto *frame = new SavedTabsDialogFrame(title, 400, parent);
        auto *layout = new QVBoxLayout(frame->body());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *name
            = new SavedTabsFormField(QStringLiteral("Set name"), initialName, 100, frame->body());
        layout->addWidget(name);
        const auto save = [frame, name, result] {
            name->setError(SavedTabsDialogRules::requiredName(name->text()));
            if (name->error())
                return;
            *result = name->text().trimmed();
            Navigator::of(frame)->maybePop(true);
        };
        frame->setOnSave(save);
        QObject::connect(name->edit(), &QLineEdit::returnPressed, frame, save);
        QTimer::singleShot(0, name->edit(), [edit = name->edit()] { edit->setFocus(); });
        return frame;
    };
    QCoro::Task<QVariant> dialog = showCVDialog(context, build);
    co_await std::move(dialog);
    std::optional<QString> chosen = *result;
    co_return chosen;
}
