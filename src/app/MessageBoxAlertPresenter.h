#pragma once

#include "DownloadOpener.h"
#include "UpdateAlertPresenter.h"

// The update checker's alerts as message boxes, and its downloads in the default browser.
class MessageBoxAlertPresenter final : public UpdateAlertPresenter, public DownloadOpener
{
public:
    int runModal(const UpdateAlert& alert) override;
    void openInBrowser(const QUrl& address) override;
};
