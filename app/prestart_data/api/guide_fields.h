#pragma once

#include <QString>

// How a checklist is filled in, as the platform's sync sends it and the
// offline cache keeps it.
struct GuideSettings
{
    bool signatureRequired = false;
    bool nominateObserver = false;
    bool randomiseQuestions = false;
    bool allowHoursUpdate = false;
    bool requireHoursUpdate = false;
    bool requireKilometersUpdate = false;
    QString meterTypeToUpdateKms = QStringLiteral("none");
    bool isOnHireChecklist = false;

    bool operator==(const GuideSettings &) const = default;
};

// Calls `visit(name, field)` for each setting in order. The platform's
// member and the cache's column share the name, so the sync's reader, the
// cache's writer and its reader all walk this one list.
template<typename Settings, typename Visit> void visitGuideSettings(Settings &settings, Visit visit)
{
    visit("signature_required", settings.signatureRequired);
    visit("nominate_observer", settings.nominateObserver);
    visit("randomise_questions", settings.randomiseQuestions);
    visit("allow_hours_update", settings.allowHoursUpdate);
    visit("require_hours_update", settings.requireHoursUpdate);
    visit("require_kilometers_update", settings.requireKilometersUpdate);
    visit("meter_type_to_update_kms", settings.meterTypeToUpdateKms);
    visit("is_on_hire_checklist", settings.isOnHireChecklist);
}

// A question's switches the same way, for a question as the sync reads it
// and as the cache keeps it.
template<typename Question, typename Visit>
void visitQuestionSwitches(Question &question, Visit visit)
{
    visit("required_to_be_yes", question.requiredToBeYes);
    visit("no_still_operates", question.noStillOperates);
    visit("image_required_for_yes_response", question.imageRequiredForYesResponse);
    visit("generate_work_order_on_failure", question.generateWorkOrderOnFailure);
}
