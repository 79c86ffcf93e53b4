/*
 * Shows one domain as a capsule with a remove button and fades itself in or out. The button only
 * emits removeRequested(); the chip goes when its owner calls fadeOutAndDelete(). Both fades pass
 * through fadeTo(), which registers with the clock and installs an opacity effect on first need.
 * From then on tick() moves the effect and, once the spring rests, either deletes the chip or
 * drops the effect, depending on m_leaving.
 */
#include "ui/dialogs/DomainChip.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "ui/animation/AnimationClock.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/PaintedButton.h"
#include "ui/kit/QuilbyTheme.h"

using namespace Qt::StringLiterals;
using QuilbyTheme::white;

namespace {

// A domain is typed by the user; a very long one is cut rather than widening the card.
constexpr int longestDomain = 420;

} // namespace

DomainChip::DomainChip(const QString& domain, QWidget* parent) : QWidget(parent), m_domain(domain)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 5, 6, 5);
    row->setSpacing(6);
    const QFont font = QuilbyTheme::monospacedFont(12, QFont::Medium);
    // Line breaks and tabs turn into spaces in the shown text alone; m_domain and the button's
    // accessible name keep the domain as given, so removal still matches the stored entry.
    QString shown = domain;
    shown.replace(u'\n', u' ').replace(u'\r', u' ').replace(u'\t', u' ');
    shown = QFontMetrics(font).elidedText(shown, Qt::ElideMiddle, longestDomain);
    row->addWidget(KitStyle::label(shown, font, white(0.92), this));
    PaintedButton::Look removeLook;
    removeLook.foreground = QuilbyTheme::labelSecondary();
    removeLook.fill = white(0.08);
    removeLook.radius = -1;
    removeLook.glyph = SymbolGlyph::xmark;
    removeLook.glyphSize = 7;
    removeLook.glyphWeight = 1.4;
    removeLook.padding = QMarginsF(4, 4, 4, 4);
    m_removeButton = new PaintedButton({}, removeLook, this);
    m_removeButton->setAccessibleName(u"Remove "_s + domain);
    row->addWidget(m_removeButton);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_removeButton, &PaintedButton::clicked, this, [this] { Q_EMIT removeRequested(m_domain); });
}

DomainChip::~DomainChip()
{
    // m_clock stays null until the first animated fade, so a chip that never faded has no client
    // to remove.
    if (m_clock)
        m_clock->removeClient(m_clientId);
}

double DomainChip::opacity() const
{
    return m_effect ? m_effect->opacity() : 1.0;
}

bool DomainChip::fadeTo(double target, AnimationClock& clock)
{
    // Returning false leaves the opacity untouched and the ending to the caller: fadeIn() has
    // nothing left to do, fadeOutAndDelete() deletes the chip itself.
    if (!isVisible() || clock.prefersReducedMotion())
        return false;
    if (!m_clock) {
        m_clock = &clock;
        m_clientId = clock.addClient([this](AnimatedValue::TimePoint now) { return tick(now); });
    }
    if (!m_effect) {
        m_effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(m_effect);
    }
    // A fade starts at the opposite end, so target 1 begins at 0. The effect is set along with it,
    // or the first frame would still show the old opacity.
    m_fade.snap(1 - target);
    m_effect->setOpacity(1 - target);
    m_fade.animate(target, AnimationCurve::spring(0.25, 0.8), clock.now());
    clock.wake();
    return true;
}

void DomainChip::fadeIn(AnimationClock& clock)
{
    fadeTo(1, clock);
}

void DomainChip::fadeOutAndDelete(AnimationClock& clock)
{
    m_leaving = true;
    // Gone for the pointer at once: a second click cannot remove it twice.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_removeButton->setEnabled(false);
    if (!fadeTo(0, clock)) {
        hide();
        // Deletion is deferred because this call can come from within the remove button's own
        // click.
        deleteLater();
    }
}

std::optional<AnimatedValue::TimePoint> DomainChip::tick(AnimatedValue::TimePoint now)
{
    // A spring can run past its target, hence the clamp to the range an opacity may have.
    if (m_fade.refresh(now) && m_effect)
        m_effect->setOpacity(std::clamp(m_fade.shown(), 0.0, 1.0));
    const std::optional<AnimatedValue::TimePoint> next = m_fade.nextVisibleChange(now);
    if (!next && m_effect) {
        if (m_leaving) {
            hide();
            // Deferred again: this runs inside the clock's callback, which the destructor
            // unregisters.
            deleteLater();
        } else {
            // At rest the chip draws without the effect's offscreen pass.
            setGraphicsEffect(nullptr);
            // Taking the effect off the widget has deleted it, so the pointer is cleared and the
            // next fade makes a new one.
            m_effect = nullptr;
        }
    }
    return next;
}

void DomainChip::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    painter.fillPath(KitStyle::capsule(area), white(0.06));
    KitStyle::strokeInside(painter, area, area.height() / 2, white(0.12), 0.8);
}
