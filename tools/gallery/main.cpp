// quilby-gallery DIR: renders every surface of the display in its characteristic states
// to PNG files in DIR, offscreen, for review and for the README.

#include <cmath>
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include "DialogGallery.h"
#include "FakeFeedFetcher.h"
#include "GalleryChecks.h"
#include "PictureChecks.h"
#include "StoreFixture.h"
#include "ui/animation/AnimationClock.h"
#include "ui/display/DynamicIslandPanelController.h"
#include "ui/display/DynamicIslandView.h"
#include "ui/display/MenuBarPopoverView.h"
#include "ui/display/QuilbyColors.h"
#include "ui/display/QuilbyView.h"
#include "update/DownloadOpener.h"
#include "update/UpdateAlertPresenter.h"
#include "update/UpdateChecker.h"
#include "windowing/WindowSystemHints.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qreal pixelRatio = 2;

// Holds the output folder and the verdict of the run. A problem sets a flag that is never cleared,
// and rendering goes on, so one run can report several problems.
class Gallery final
{
public:
    explicit Gallery(QDir folder) : m_folder(std::move(folder)) {}

    [[nodiscard]] bool failed() const { return m_failed; }

    void fail(const QString& problem)
    {
        std::fprintf(stderr, "quilby-gallery: %s\n", qPrintable(problem));
        m_failed = true;
    }

    // The callbacks hold this Gallery's address, so they must not be used after it is gone.
    [[nodiscard]] GalleryOutput output()
    {
        return {[this](const QImage& image, const QString& name) { save(image, name); },
                [this](const QString& problem) { fail(problem); }};
    }

    // Renders widget (without a window background, so translucency stays) at twice the
    // resolution, optionally over a backdrop.
    [[nodiscard]] static QImage render(QWidget& widget, const QColor& backdrop = Qt::transparent)
    {
        // The widget's size is in logical pixels, the image's in device pixels: a 300 by 80 widget
        // gives 600 by 160. With the ratio set, render() scales the widget to fill the image.
        QImage image((QSizeF(widget.size()) * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(pixelRatio);
        image.fill(backdrop);
        // DrawChildren without DrawWindowBackground: the backdrop shows wherever the widget paints
        // nothing.
        widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    void save(const QImage& image, const QString& name)
    {
        const QString path = m_folder.filePath(name);
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "quilby-gallery: cannot write %s\n", qPrintable(path));
            m_failed = true;
            return;
        }
        std::printf("%s\n", qPrintable(name));
    }

private:
    QDir m_folder;
    bool m_failed = false;
};

// Pictures show the windows as a compositing desktop blends them: unshaped.
class CompositedDesktop final : public WindowSystemHints
{
public:
    [[nodiscard]] bool isCompositing() override { return true; }
    void setBlurBehind(QWindow& /*window*/, const QRegion& /*region*/) override {}
    void keepOnEveryDesktop(QWindow& /*window*/) override {}
    void activate(QWindow& /*window*/) override {}
};

// The gallery never checks for updates; it only shows what the checker's states look like.
class SilentAlerts final : public UpdateAlertPresenter
{
public:
    int runModal(const UpdateAlert& /*alert*/) override { return -1; }
};

class NoBrowser final : public DownloadOpener
{
public:
    void openInBrowser(const QUrl& /*address*/) override {}
};

struct IslandText
{
    QString title;
    QString subtitle;
};

// What the store typically shows in each state.
IslandText islandText(QuilbyState state)
{
    // No default case, so a compiler can warn when a state is added without a text; the empty text
    // below is for values that match no case.
    switch (state) {
    case QuilbyState::idle:
        return {u"Quilby is ready to lock in"_s, u"Click Quilby to start a focus session"_s};
    case QuilbyState::listening:
        return {u"Quilby is listening"_s, u"Why do you need Firefox right now?"_s};
    case QuilbyState::thinking:
        return {u"Checking reason for Firefox..."_s, u"Asking Claude CLI"_s};
    case QuilbyState::happy:
        return {u"Approved: Firefox"_s, u"Sticky note pinned. Check it off when done."_s};
    case QuilbyState::mad:
        return {u"Hold up — off-task!"_s, u"reddit.com is on your blocked list"_s};
    case QuilbyState::speaking:
        return {u"Locked in on Code"_s, u"Ship the onboarding flow for the beta"_s};
    }
    return {};
}

void renderMascots(Gallery& gallery, AnimationClock& clock)
{
    for (const qreal size : {28.0, 36.0, 46.0, 48.0}) {
        for (const QuilbyState state : allQuilbyStates) {
            // A new view for each picture, so no fade or motion from the previous state is carried
            // over.
            QuilbyView mascot(clock, size);
            mascot.setState(state);
            const QImage picture = Gallery::render(mascot);
            const QString name = u"mascot-%1-%2.png"_s.arg(int(size)).arg(rawValue(state));
            gallery.save(picture, name);
            // Each state in its own colour: the body below the eyes.
            const QRectF square = mascot.mascotRect();
            // A point 51% across and 66% down the mascot. For a square of 48 at the origin that is
            // (24.48, 31.68), which at twice the resolution is pixel (49, 63).
            const QPointF body(square.left() + 0.51 * square.width(), square.top() + 0.66 * square.height());
            const QColor shown = picture.pixelColor((body * pixelRatio).toPoint());
            const QColor expected = QuilbyColors::bodyColor(state);
            if (std::abs(shown.red() - expected.red()) > 2 || std::abs(shown.green() - expected.green()) > 2 ||
                std::abs(shown.blue() - expected.blue()) > 2)
                gallery.fail(name + u": the body is "_s + shown.name() + u", not "_s + expected.name());
        }
    }
}

// Puts a state and its typical texts straight into the store, without running a session. The
// island is repositioned last, once the texts and the expansion are set. The caller still has to
// let the motion settle before taking a picture.
void showInIsland(StoreFixture& fixture, DynamicIslandPanelController& island, QuilbyState state, bool expanded)
{
    const IslandText text = islandText(state);
    fixture.store.setFaceState(state);
    fixture.store.setIslandTitle(text.title);
    fixture.store.setIslandSubtitle(text.subtitle);
    fixture.store.setIslandExpanded(expanded);
    island.reposition();
}

// Every text of the expanded island stands out from the pill by 4.5:1 at least, over a
// dark window and over a white one.
void checkIslandTexts(Gallery& gallery, DynamicIslandPanelController& island, QuilbyState state)
{
    const DynamicIslandView& view = island.view();
    for (const QColor& behind : {QColor(24, 24, 27), QColor(Qt::white)}) {
        const QImage picture = Gallery::render(island.panel(), behind);
        for (const QRectF& area : {view.titleRect(), view.subtitleRect(), view.tagRect()}) {
            // The text areas are in logical pixels; they are doubled and then rounded outwards, so
            // no edge pixel is cut off. An area from x = 10.3 to 30.7 becomes 20.6 to 61.4 and
            // covers pixels 20 to 61. The view's coordinates are used as the panel's, which holds
            // as long as the view starts at the panel's top left.
            const QRect pixels = QRectF(area.topLeft() * pixelRatio, area.size() * pixelRatio).toAlignedRect();
            const double ratio = PictureChecks::textContrast(picture, pixels);
            // Compared unrounded but printed with two decimals, so a failing 4.496 is reported as
            // 4.50.
            if (ratio < 4.5)
                gallery.fail(
                    u"island %1 over %2: a text at %3:1"_s.arg(rawValue(state), behind.name()).arg(ratio, 0, 'f', 2));
        }
    }
}

void renderIslands(Gallery& gallery, StoreFixture& fixture, AnimationClock& clock)
{
    CompositedDesktop desktop;
    DynamicIslandPanelController island(fixture.store, clock, &desktop);
    // Shown (offscreen), so the pictures are taken as the island rests on screen.
    island.show();
    // One island passes through the states in turn, so the change from the previous look has to
    // end before each picture.
    for (const QuilbyState state : allQuilbyStates) {
        for (const bool expanded : {false, true}) {
            showInIsland(fixture, island, state, expanded);
            if (!GalleryChecks::settleMotion(fixture, island.panel()))
                gallery.fail(u"the island's mascot never rests when "_s + rawValue(state));
            gallery.save(Gallery::render(island.panel()),
                         u"island-%1-%2.png"_s.arg(rawValue(state), expanded ? u"expanded"_s : u"collapsed"_s));
            if (expanded)
                checkIslandTexts(gallery, island, state);
        }
    }

    // The README's picture: the island's main looks over a desktop-like background.
    const QList<std::pair<QuilbyState, bool>> looks{{QuilbyState::idle, false},
                                                    {QuilbyState::listening, true},
                                                    {QuilbyState::thinking, true},
                                                    {QuilbyState::mad, true}};
    // The pictures are kept until their sizes are known: the sheet is as wide as the widest and as
    // high as their sum.
    QList<QImage> pictures;
    int width = 0;
    int height = 0;
    for (const auto& [state, expanded] : looks) {
        showInIsland(fixture, island, state, expanded);
        // The result is not looked at here, because the loop above already reports a mascot that
        // does not rest.
        GalleryChecks::settleMotion(fixture, island.panel());
        pictures << Gallery::render(island.panel());
        width = std::max(width, island.panel().width());
        height += island.panel().height();
    }
    // int(pixelRatio) is exact for 2; a fractional ratio would be cut here. The sheet needs no
    // fill of its own, as the wallpaper covers it whole.
    QImage sheet(QSize(width, height) * int(pixelRatio), QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(pixelRatio);
    {
        // The painter lives in its own block, so painting has ended when the sheet is saved.
        QPainter painter(&sheet);
        QLinearGradient wallpaper(0, 0, width, height);
        wallpaper.setColorAt(0, QColor(58, 78, 112));
        wallpaper.setColorAt(1, QColor(120, 86, 120));
        painter.fillRect(QRectF(0, 0, width, height), wallpaper);
        qreal y = 0;
        for (const QImage& picture : std::as_const(pictures)) {
            const QSizeF size = picture.deviceIndependentSize();
            painter.drawImage(QPointF((width - size.width()) / 2, y), picture);
            y += size.height();
        }
    }
    gallery.save(sheet, u"readme-island.png"_s);
    fixture.store.setIslandExpanded(false);
}

QImage renderPopover(Gallery& gallery, MenuBarPopoverView& popover, StoreFixture& fixture)
{
    // The mascot's change of face finishes, and no blink is caught, before the picture.
    if (!GalleryChecks::settleMotion(fixture, popover))
        gallery.fail(u"the popover's mascot never rests"_s);
    // Wrapped texts learn their width from one layout pass and their height from the next.
    for (int pass = 0; pass < 3; ++pass) {
        popover.layout()->activate();
        // Delivers the pending layout requests of all widgets at once, so that the next pass works
        // with the sizes this one produced.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    return Gallery::render(popover);
}

void renderPopovers(Gallery& gallery, StoreFixture& fixture, AnimationClock& clock)
{
    // The settings live in a temporary folder, so the user's own are neither read nor changed.
    // Declared ahead of the settings, the folder is removed after they are gone.
    QTemporaryDir settingsFolder;
    QSettings settings(settingsFolder.filePath(u"quilby.conf"_s), QSettings::IniFormat);
    FakeFeedFetcher updateFetcher;
    SilentAlerts alerts;
    NoBrowser browser;
    UpdateChecker checker(fixture.scheduler, updateFetcher, settings, alerts, browser);
    FocusSessionStore& store = fixture.store;
    MenuBarPopoverView popover(store, checker, clock);
    // Shown (offscreen) so its layout follows each change as it would on screen.
    popover.show();

    store.setFaceState(QuilbyState::idle);
    store.setGoal(u"Ship the onboarding flow for the beta"_s);
    store.setPrimaryAppName(u"Code"_s);
    store.setActiveAppName(u"Code"_s);
    const QImage standby = renderPopover(gallery, popover, fixture);
    gallery.save(standby, u"popover-standby.png"_s);

    // The session fields are set one by one instead of starting a session, which fixes the time
    // shown: 7 * 60 + 12 = 432 seconds, or 7:12.
    store.setSessionActive(true);
    store.setSecondsElapsed(7 * 60 + 12);
    store.setFaceState(QuilbyState::idle);
    gallery.save(renderPopover(gallery, popover, fixture), u"popover-session.png"_s);

    // A pass is put together from its fields, with no request or verdict; clearing the name
    // further down takes it away again.
    store.setTempAppName(u"Firefox"_s);
    store.setTempReason(u"Read the OAuth docs for the login step"_s);
    store.setActiveAppName(u"Firefox"_s);
    store.setHandoffMode(TempAppHandoffMode::hide);
    const QImage pass = renderPopover(gallery, popover, fixture);
    gallery.save(pass, u"popover-pass.png"_s);

    store.setTempAppName(std::nullopt);
    store.setActiveAppName(u"Code"_s);
    store.setUnstickMessage(
        u"Write the one failing test for the login redirect first, then make it pass before touching the styling."_s);
    gallery.save(renderPopover(gallery, popover, fixture), u"popover-nudge.png"_s);

    store.setUnstickMessage({});
    store.setSessionActive(false);
    store.setSecondsElapsed(0);
    // Set directly on the checker, without asking it to look for an update. The nudge and the
    // session are cleared first, so the update appears on a popover that is standing by.
    checker.setStatus(UpdateStatus::available(Release{u"0.2.0"_s, u"https://quilby.app/download"_s, std::nullopt}));
    gallery.save(renderPopover(gallery, popover, fixture), u"popover-update.png"_s);

    checker.setStatus(UpdateStatus::checking());
    gallery.save(renderPopover(gallery, popover, fixture), u"popover-checking.png"_s);

    // The README's picture: standing by, and locked in with a pass.
    const int gap = 24;
    // The widths of the two pictures count device pixels, so the gap of 24 is doubled to 48 here.
    QImage sheet(
        QSize(standby.width() + pass.width() + int(gap * pixelRatio), std::max(standby.height(), pass.height())),
        QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(pixelRatio);
    sheet.fill(Qt::transparent);
    {
        QPainter painter(&sheet);
        painter.drawImage(QPointF(0, 0), standby);
        // The painter works in logical pixels: a standby picture 640 pixels wide puts the second
        // one at 640 / 2 + 24 = 344.
        painter.drawImage(QPointF(standby.width() / pixelRatio + gap, 0), pass);
    }
    gallery.save(sheet, u"readme-popover.png"_s);
}

} // namespace

int main(int argc, char* argv[])
{
    // Must come before QApplication is constructed, which picks the platform plugin. A value
    // already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: quilby-gallery DIR\n");
        return 2;
    }
    QDir folder(arguments.at(1));
    // mkpath(".") creates the folder itself with any missing parents, and succeeds if it is there
    // already.
    if (!folder.mkpath(u"."_s)) {
        std::fprintf(stderr, "quilby-gallery: cannot create %s\n", qPrintable(arguments.at(1)));
        return 1;
    }

    Gallery gallery(folder);
    // One fixture for the whole run, so what a renderer leaves in the store is seen by the next.
    StoreFixture fixture;
    // Every picture shows motion settled, whatever this desktop prefers.
    AnimationClock clock(fixture.scheduler, [] { return false; });
    renderMascots(gallery, clock);
    renderIslands(gallery, fixture, clock);
    renderPopovers(gallery, fixture, clock);
    CompositedDesktop desktop;
    renderDialogs(fixture, clock, desktop, gallery.output());
    // A failed picture does not stop the ones after it; the exit code is 1 if anything failed,
    // while wrong usage ends with 2 above.
    return gallery.failed() ? 1 : 0;
}
