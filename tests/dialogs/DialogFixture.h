#pragma once

#include <QCoreApplication>
#include <QEvent>

#include "StoreFixture.h"
#include "ui/animation/AnimationClock.h"
#include "windowing/WindowSystemHints.h"

// A desktop whose compositor blends translucent windows, so panels stay unshaped.
class CompositingDesktop final : public WindowSystemHints
{
public:
    [[nodiscard]] bool isCompositing() override { return true; }
    void setBlurBehind(QWindow& /*window*/, const QRegion& /*region*/) override {}
    void keepOnEveryDesktop(QWindow& /*window*/) override {}
    void activate(QWindow& /*window*/) override {}
};

// A store on virtual time, and the animation clock the dialogs run their timed steps on.
struct DialogFixture : StoreFixture
{
    // The desktop asks for motion unless a test says otherwise.
    bool reduceMotion = false;
    AnimationClock clock{scheduler, [this] { return reduceMotion; }};
    CompositingDesktop desktop;

    // Lets pending relayouts happen, as the event loop would before the next paint. They
    // cascade from the inside out, a turn of the loop per level; nothing here waits.
    static void settle()
    {
        for (int turn = 0; turn < 8; ++turn)
            QCoreApplication::processEvents();
    }

    // A detour to app that the judge approved: its pass is active and the note is due.
    void approveDetour(const QString& app, const QString& bundleID, const QString& reason)
    {
        platform.runningBundleIDs << bundleID;
        store.requestAppApproval(app, bundleID);
        store.submitAppApproval(reason);
        judge->answer(AIVerdict{true, {}});
    }
};
