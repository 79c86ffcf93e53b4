#include "DialogGallery.h"

#include <QCoreApplication>
#include <QLayout>
#include <QPainter>
#include <QWidget>

#include "AnimationClock.h"
#include "AppApprovalModalView.h"
#include "AppApprovalPanelController.h"
#include "FloatingPanel.h"
#include "PlainTextField.h"
#include "SessionRecapPanelController.h"
#include "SessionRecapView.h"
#include "StickyNotePanelController.h"
#include "StickyNoteView.h"
#include "StoreFixture.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr qreal pixelRatio = 2;
constexpr int wallpaperMargin = 28;

// The widget over a soft wallpaper, with room around it, at twice the resolution.
QImage onWallpaper(QWidget& widget)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (widget.layout())
        widget.layout()->activate();
    const QSize size = widget.size() + QSize(2 * wallpaperMargin, 2 * wallpaperMargin);
    QImage image(QSizeF(QSizeF(size) * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    {
        QPainter painter(&image);
        QLinearGradient wallpaper(0, 0, size.width(), size.height());
        wallpaper.setColorAt(0, QColor(58, 78, 112));
        wallpaper.setColorAt(1, QColor(120, 86, 120));
        painter.fillRect(QRect(QPoint(0, 0), size), wallpaper);
    }
    widget.render(&image, QPoint(wallpaperMargin, wallpaperMargin), QRegion(), QWidget::DrawChildren);
    return image;
}

void startSprint(FocusSessionStore& store)
{
    store.setGoal(u"Ship the onboarding flow for the beta"_s);
    store.setPrimaryAppName(u"Code"_s);
    store.setPrimaryAppBundleID(u"code"_s);
    store.startSession();
}

void renderApproval(StoreFixture& fixture, AnimationClock& clock, WindowSystemHints& hints, const SavePicture& save)
{
    AppApprovalPanelController approval(fixture.store, clock, &hints);
    fixture.store.requestAppApproval(u"Firefox"_s, u"firefox-esr"_s);
    approval.setVisible(true);
    approval.view().reasonField().setText(u"Read the migration guide for the new router"_s);
    save(onWallpaper(approval.panel()), u"approval.png"_s);

    fixture.store.cancelAppApproval();
    fixture.store.setAiBackend(AIBackend::localRulesOnly);
    fixture.store.requestAppApproval(u"LibreOffice Impress — Presentation Software (Flatpak Edition)"_s,
                                     u"org.libreoffice.LibreOffice.impress"_s);
    save(onWallpaper(approval.panel()), u"approval-long-name.png"_s);
    fixture.store.cancelAppApproval();
    fixture.store.setAiBackend(AIBackend::claudeCLI);
}

void renderStickyNote(StoreFixture& fixture, AnimationClock& clock, WindowSystemHints& hints, const SavePicture& save)
{
    StickyNotePanelController sticky(fixture.store, clock, &hints);
    fixture.platform.runningBundleIDs << u"firefox-esr"_s;
    fixture.store.requestAppApproval(u"Firefox"_s, u"firefox-esr"_s);
    fixture.store.submitAppApproval(u"Read the router migration guide before refactoring the auth routes"_s);
    fixture.judge->answer(AIVerdict{true, u"Docs for the task at hand."_s});
    sticky.setVisible(true);
    for (const TempAppHandoffMode mode : allTempAppHandoffModes) {
        fixture.store.setHandoffMode(mode);
        save(onWallpaper(sticky.panel()), u"sticky-note-%1.png"_s.arg(shortLabel(mode).toLower()));
    }
    fixture.store.setHandoffMode(TempAppHandoffMode::quit);
    fixture.store.completeTempAppPass();
    fixture.advance(2s);
}

void renderRecap(StoreFixture& fixture, AnimationClock& clock, WindowSystemHints& hints, const SavePicture& save)
{
    SessionRecapPanelController recap(fixture.store, clock, &hints);
    fixture.advance(25min);
    recap.setVisible(true);
    save(onWallpaper(recap.panel()), u"recap-writing.png"_s);
    fixture.judge->answer(
        u"You held the line on the onboarding flow for a full sprint and kept detours short. Next: wire the "
        "welcome screen to the new account endpoint and test it on a fresh profile."_s);
    save(onWallpaper(recap.panel()), u"recap-written.png"_s);
    fixture.store.closeRecap();
}

} // namespace

void renderDialogs(StoreFixture& fixture, AnimationClock& clock, WindowSystemHints& hints, const SavePicture& save)
{
    startSprint(fixture.store);
    renderApproval(fixture, clock, hints, save);
    renderStickyNote(fixture, clock, hints, save);
    renderRecap(fixture, clock, hints, save);
    fixture.store.resetSession();
}
