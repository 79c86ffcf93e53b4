#pragma once

#include "core/BrowserBridgeSetup.h"

// A bridge whose state the test sets; installing only counts and marks it installed.
struct FakeBrowserBridgeSetup final : BrowserBridgeSetup
{
    bool installed = false;
    bool connected = false;
    int installs = 0;

    [[nodiscard]] bool isInstalled() const override { return installed; }
    [[nodiscard]] bool isConnected() const override { return connected; }
    void install() override
    {
        ++installs;
        installed = true;
    }
};
