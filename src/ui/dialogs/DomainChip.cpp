#include "DomainChip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "DialogStyle.h"
#include "PaintedButton.h"
#include "QuilbyTheme.h"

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
    const QFont font = DialogStyle::monospacedFont(12, QFont::Medium);
    QString shown = domain;
    shown.replace(u'\n', u' ').replace(u'\r', u' ').replace(u'\t', u' ');
    shown = QFontMetrics(font).elidedText(shown, Qt::ElideMiddle, longestDomain);
    row->addWidget(DialogStyle::label(shown, font, white(0.92), this));
    PaintedButton::Look removeLook;
    removeLook.foreground = DialogStyle::secondaryText();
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

void DomainChip::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    painter.fillPath(DialogStyle::capsule(area), white(0.06));
    DialogStyle::strokeInside(painter, area, area.height() / 2, white(0.12), 0.8);
}
