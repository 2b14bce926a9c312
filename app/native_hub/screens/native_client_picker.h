#pragma once

#include "app/native_hub/screens/native_client_picker_feed.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QScrollArea;

// "Filter notifications": the dialog in which the user picks the client
// whose notifications the inbox shows, or "All clients" (id "all").
class NativeClientPicker : public QDialog
{
    Q_OBJECT
public:
    struct Inputs
    {
        NativeHubApi api;
        // None while every client is shown.
        std::optional<QString> chosenClientId;
        std::optional<NativeNotificationClientsPage> firstPage;
        std::function<void(const NativeNotificationClient &)> onChosen;
    };

    explicit NativeClientPicker(Inputs inputs, QWidget *parent = nullptr);

    NativeClientPickerFeed &feed() { return *m_feed; }

private:
    void rebuild();
    void choose(const NativeNotificationClient &client);

    Inputs m_inputs;
    NativeClientPickerFeed *m_feed = nullptr;
    QLineEdit *m_search = nullptr;
    QWidget *m_progress = nullptr;
    QScrollArea *m_list = nullptr;
};
