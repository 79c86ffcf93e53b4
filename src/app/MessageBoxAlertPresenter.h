#pragma once

#include "update/DownloadOpener.h"
#include "update/UpdateAlertPresenter.h"

// The update checker's alerts as message boxes, and its downloads in the default browser.
class MessageBoxAlertPresenter final : public UpdateAlertPresenter, public DownloadOpener
{
public:
    int runModal(const UpdateAlert& alert) override;
    void openInBrowser(const QUrl& address) override;
};
