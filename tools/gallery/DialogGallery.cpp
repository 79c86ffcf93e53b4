/*
 * Draws the dialogs' pictures by driving their panel controllers against a store fixture whose
 * time and judge are under the gallery's control. The steps share that store and so depend on
 * order: the setup window is drawn first and resets the session, then one sprint carries the
 * approval, the sticky note and the recap. A dialog is put into a state, largely through the
 * store, rendered without its window background, laid on a wallpaper and handed to the output.
 * Bare copies of three panels are kept on the way and joined into one sheet at the end.
 */
#include "DialogGallery.h"

#include <algorithm>

#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include "StoreFixture.h"
#include "sensing/PermissionsManager.h"
#include "ui/animation/AnimationClock.h"
#include "ui/dialogs/AppApprovalModalView.h"
#include "ui/dialogs/AppApprovalPanelController.h"
#include "ui/dialogs/AppPicker.h"
#include "ui/dialogs/FocusSessionCard.h"
#include "ui/dialogs/SessionRecapPanelController.h"
#include "ui/dialogs/SessionRecapView.h"
#include "ui/dialogs/SessionSetupView.h"
#include "ui/dialogs/SessionSetupWindowController.h"
#include "ui/dialogs/StickyNotePanelController.h"
#include "ui/dialogs/StickyNoteView.h"
#include "ui/display/QuilbyView.h"
#include "ui/kit/FloatingPanel.h"
#include "ui/kit/PlainTextField.h"
#include "ui/kit/QuilbyTheme.h"
#include "ui/kit/SymbolGlyph.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr qreal pixelRatio = 2;
constexpr int wallpaperMargin = 28;

// Takes a size in logical pixels and returns a transparent image with twice as many pixels each
// way: 100 by 50 gives 200 by 100. With the device pixel ratio set, a painter on it keeps using
// logical coordinates. The fill is needed because a new QImage holds undefined pixels.
QImage blank(QSize size)
{
    QImage image(QSizeF(QSizeF(size) * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    return image;
}

// The widget as it is on screen now, translucency kept, at twice the resolution.
QImage picture(QWidget& widget)
{
    // Relayouts cascade from the inside out, one turn of the event loop per level.
    for (int turn = 0; turn < 8; ++turn)
        QCoreApplication::processEvents();
    // Sized only now, as the event loop turns above can change the widget's size.
    QImage image = blank(widget.size());
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Pictures laid on a soft, desktop-like wallpaper of the given size.
QImage onWallpaper(QSize size, const QList<std::pair<QImage, QPoint>>& pictures)
{
    QImage image = blank(size);
    QPainter painter(&image);
    QLinearGradient wallpaper(0, 0, size.width(), size.height());
    wallpaper.setColorAt(0, QColor(58, 78, 112));
    wallpaper.setColorAt(1, QColor(120, 86, 120));
    painter.fillRect(QRect(QPoint(0, 0), size), wallpaper);
    for (const auto& [picture, at] : pictures)
        painter.drawImage(at, picture);
    return image;
}

// The widget alone on the wallpaper, with room around it.
QImage onWallpaper(QWidget& widget)
{
    // Taken before widget.size() is read below, since picture() runs the event loop and the widget
    // may still be resized there.
    const QImage shown = picture(widget);
    return onWallpaper(widget.size() + QSize(2 * wallpaperMargin, 2 * wallpaperMargin),
                       {{shown, QPoint(wallpaperMargin, wallpaperMargin)}});
}

// The README's picture of the panels: the approval panel above the recap, the sticky
// note beside them.
QImage panelSheet(const QImage& approval, const QImage& sticky, const QImage& recap)
{
    const QSize approvalSize = approval.deviceIndependentSize().toSize();
    const QSize stickySize = sticky.deviceIndependentSize().toSize();
    const QSize recapSize = recap.deviceIndependentSize().toSize();
    const int left = wallpaperMargin;
    // The right column starts past the wider of the two panels on the left: widths of 300 and 360
    // put it at 28 + 360 + 28 = 416.
    const int right = left + std::max(approvalSize.width(), recapSize.width()) + wallpaperMargin;
    // The height follows the left column alone, so the sticky note must not be taller than the two
    // panels and the gap between them.
    const QSize size(right + stickySize.width() + wallpaperMargin,
                     approvalSize.height() + recapSize.height() + 3 * wallpaperMargin);
    return onWallpaper(size, {{approval, QPoint(left, wallpaperMargin)},
                              {recap, QPoint(left, approvalSize.height() + 2 * wallpaperMargin)},
                              {sticky, QPoint(right, wallpaperMargin)}});
}

// Every glyph the dialogs draw, with its name, for review.
QImage glyphSheet()
{
    constexpr int columns = 8;
    constexpr int cell = 72;
    // Relies on genericSymbol being the last value and on the values running from 0 without gaps.
    constexpr int glyphCount = int(SymbolGlyph::genericSymbol) + 1;
    // Rounds up: 20 glyphs need (20 + 7) / 8 = 3 rows.
    const int rows = (glyphCount + columns - 1) / columns;
    QImage image = blank(QSize(columns * cell, rows * cell));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, columns * cell, rows * cell), QuilbyTheme::cardBottom());
    painter.setFont(QuilbyTheme::font(8));
    for (int i = 0; i < glyphCount; ++i) {
        // Integer division picks the row: glyph 10 lands in column 2, row 1, at (144, 72).
        const QRectF box((i % columns) * cell, (i / columns) * cell, cell, cell);
        paintSymbolGlyph(painter, QRectF(box.center().x() - 14, box.top() + 12, 28, 28), SymbolGlyph(i),
                         QColor(Qt::white));
        painter.setPen(QuilbyTheme::textSecondary());
        painter.drawText(box.adjusted(2, 46, -2, -2), Qt::AlignHCenter | Qt::AlignTop, QString::number(i));
    }
    return image;
}

// A desktop with a handful of applications, some with icons the system has at hand.
void installApplications(FakePlatform& platform)
{
    const QList<std::pair<InstalledAppOption, QString>> apps{
        {{u"code"_s, u"Code"_s, u"/usr/share/applications/code.desktop"_s}, {}},
        {{u"chromium"_s, u"Chromium"_s, u"/usr/share/applications/chromium.desktop"_s},
         u"/usr/share/pixmaps/chromium.png"_s},
        {{u"firefox-esr"_s, u"Firefox ESR"_s, u"/usr/share/applications/firefox-esr.desktop"_s},
         u"/usr/share/icons/hicolor/128x128/apps/firefox-esr.png"_s},
        {{u"org.gnome.Terminal"_s, u"Terminal"_s, u"/usr/share/applications/org.gnome.Terminal.desktop"_s}, {}},
        {{u"obsidian"_s, u"Obsidian"_s, u"/usr/share/applications/obsidian.desktop"_s}, {}},
        {{u"com.slack.Slack"_s, u"Slack"_s, u"/usr/share/applications/com.slack.Slack.desktop"_s}, {}},
    };
    for (const auto& [option, icon] : apps) {
        platform.installed << option;
        platform.locations.insert(option.id, option.path);
        // Icons are keyed by the desktop file's path, not by the id, and are added only if the
        // image file exists on this machine, so the pictures can differ between machines.
        if (QFileInfo::exists(icon))
            platform.icons.insert(option.path, AppIcon{AppIcon::Kind::filePath, icon});
    }
}

// Starts a session with a goal and a primary app set beforehand. Both callers reset the session
// when done, so that the next sprint begins afresh.
void startSprint(FocusSessionStore& store)
{
    store.setGoal(u"Ship the onboarding flow for the beta"_s);
    store.setPrimaryAppName(u"Code"_s);
    store.setPrimaryAppBundleID(u"code"_s);
    store.startSession();
}

// The panels without wallpaper. Each of the three render functions that take this struct fills in
// one picture, and panelSheet needs them all.
struct PanelPictures
{
    QImage approval;
    QImage sticky;
    QImage recap;
};

void renderApproval(StoreFixture& fixture, AnimationClock& clock, WindowSystemHints& hints, const GalleryOutput& output,
                    PanelPictures& pictures)
{
    AppApprovalPanelController approval(fixture.store, clock, &hints);
    fixture.store.requestAppApproval(u"Firefox"_s, u"firefox-esr"_s);
    approval.setVisible(true);
    approval.view().reasonField().setText(u"Read the migration guide for the new router"_s);
    output.save(onWallpaper(approval.panel()), u"approval.png"_s);
    // Rendered a second time without the wallpaper, since the sheet lays the panels on a wallpaper
    // of its own.
    pictures.approval = picture(approval.panel());

    // The first request is withdrawn before the second, which shows a long name with the backend
    // on local rules. The backend is set to claudeCLI afterwards for the panels to come.
    fixture.store.cancelAppApproval();
    fixture.store.setAiBackend(AIBackend::localRulesOnly);
    fixture.store.requestAppApproval(u"LibreOffice Impress — Presentation Software (Flatpak Edition)"_s,
                                     u"org.libreoffice.LibreOffice.impress"_s);
    output.save(onWallpaper(approval.panel()), u"approval-long-name.png"_s);
    fixture.store.cancelAppApproval();
    fixture.store.setAiBackend(AIBackend::claudeCLI);
}

void renderStickyNote(StoreFixture& fixture, AnimationClock& clock, WindowSystemHints& hints,
                      const GalleryOutput& output, PanelPictures& pictures)
{
    StickyNotePanelController sticky(fixture.store, clock, &hints);
    fixture.platform.runningBundleIDs << u"firefox-esr"_s;
    fixture.store.requestAppApproval(u"Firefox"_s, u"firefox-esr"_s);
    fixture.store.submitAppApproval(u"Read the router migration guide before refactoring the auth routes"_s);
    // The fixture's judge answers when told to, so this has to follow the submission that asks for
    // a verdict.
    fixture.judge->answer(AIVerdict{true, u"Docs for the task at hand."_s});
    sticky.setVisible(true);
    for (const TempAppHandoffMode mode : allTempAppHandoffModes) {
        fixture.store.setHandoffMode(mode);
        output.save(onWallpaper(sticky.panel()), u"sticky-note-%1.png"_s.arg(shortLabel(mode).toLower()));
    }
    // Shows the last mode of the loop, as the handoff mode is not changed before the picture.
    pictures.sticky = picture(sticky.panel());
    fixture.store.setHandoffMode(TempAppHandoffMode::quit);
    fixture.store.completeTempAppPass();
    fixture.advance(2s);
}

void renderRecap(StoreFixture& fixture, AnimationClock& clock, WindowSystemHints& hints, const GalleryOutput& output,
                 PanelPictures& pictures)
{
    SessionRecapPanelController recap(fixture.store, clock, &hints);
    // Virtual time, so the 25 minutes cost no waiting. The judge is not answered until after the
    // first picture, which keeps the recap in its writing state.
    fixture.advance(25min);
    recap.setVisible(true);
    if (!GalleryChecks::settleMotion(fixture, recap.panel()))
        output.fail(u"the recap's mascot never rests while the summary is written"_s);
    output.save(onWallpaper(recap.panel()), u"recap-writing.png"_s);
    fixture.judge->answer(
        u"You held the line on the onboarding flow for a full sprint and kept detours short. Next: wire the "
        "welcome screen to the new account endpoint and test it on a fresh profile."_s);
    // The summary written, the mascot turns happy: its hop and its change of eyes end first.
    if (!GalleryChecks::settleMotion(fixture, recap.panel()))
        output.fail(u"the recap's mascot never rests once the summary is written"_s);
    const QuilbyView* mascot = recap.panel().findChild<QuilbyView*>();
    // A missing mascot, other eyes or a fade still under way is reported; the picture is handed on
    // all the same, so it can be looked at.
    if (!mascot || mascot->pose().eyes != QuilbyView::Eyes::happy || mascot->pose().fadingEyes)
        output.fail(u"recap-written: the mascot does not look happy"_s);
    output.save(onWallpaper(recap.panel()), u"recap-written.png"_s);
    pictures.recap = picture(recap.panel());
    fixture.store.closeRecap();
}

void renderSetup(StoreFixture& fixture, AnimationClock& clock, WindowSystemHints& hints, const GalleryOutput& output)
{
    installApplications(fixture.platform);
    fixture.store.setFaceState(QuilbyState::idle);
    fixture.judge->cliPaths.insert(AIBackend::claudeCLI, u"/home/ada/.local/bin/claude"_s);
    fixture.platform.screenCaptureAllowed = false;
    PermissionsManager permissions(fixture.platform, fixture.scheduler);
    SessionSetupWindowController setup(fixture.store, permissions, clock, &hints);
    setup.show();
    QWidget& window = *setup.window();
    GalleryChecks::settleMotion(fixture, window);
    output.save(onWallpaper(window), u"setup-before.png"_s);

    startSprint(fixture.store);
    AppPicker& picker = setup.view()->focusSessionCard().appPicker();
    picker.searchField().setText(u"o"_s);
    GalleryChecks::settleMotion(fixture, window);
    // One rendering saved under two names, so the README's picture is the same as the gallery's.
    const QImage dropdown = onWallpaper(window);
    output.save(dropdown, u"setup-during-dropdown.png"_s);
    output.save(dropdown, u"readme-setup.png"_s);
    picker.submitAppSearch();
    fixture.advance(1s);

    QScrollArea& scroller = setup.view()->scroller();
    scroller.verticalScrollBar()->setValue(scroller.verticalScrollBar()->maximum());
    output.save(onWallpaper(window), u"setup-guardrails.png"_s);
    // Leaves no session behind, as renderDialogs starts its own sprint next.
    fixture.store.resetSession();
    window.close();
}

} // namespace

void renderDialogs(StoreFixture& fixture, AnimationClock& clock, WindowSystemHints& hints, const GalleryOutput& output)
{
    renderSetup(fixture, clock, hints, output);
    // One sprint serves the next three functions. renderRecap moves time on by 25 minutes and
    // closes the recap, so it comes last.
    startSprint(fixture.store);
    PanelPictures pictures;
    renderApproval(fixture, clock, hints, output, pictures);
    renderStickyNote(fixture, clock, hints, output, pictures);
    renderRecap(fixture, clock, hints, output, pictures);
    output.save(panelSheet(pictures.approval, pictures.sticky, pictures.recap), u"readme-panels.png"_s);
    output.save(glyphSheet(), u"glyphs.png"_s);
    fixture.store.resetSession();
}
