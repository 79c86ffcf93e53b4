#pragma once

#include "update/UpdateAlert.h"

// Shows the update checker's alerts; the application fills it with a message box.
class UpdateAlertPresenter
{
public:
    virtual ~UpdateAlertPresenter() = default;

    // Brings Quilby to the front, shows the alert modally and returns once the user has
    // closed it: the index in alert.buttons of the button pressed, or -1 when the alert
    // was closed another way. Parts of the texts come from the release feed, so they
    // are shown as plain text, never interpreted as markup.
    virtual int runModal(const UpdateAlert& alert) = 0;
};
