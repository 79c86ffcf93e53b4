/*
 * Edits the store's list of blocked domains through a text field and shows the entries as chips.
 * The store owns the list: addDomain() and removeDomain() write a new list to it, and its
 * blockedDomainsChanged signal leads to followDomains(), which brings the chips in line, so
 * changes made elsewhere show up too. m_chipsByDomain holds the chips of listed domains; those
 * fading out have left it and delete themselves.
 */
#include "ui/dialogs/DomainRadarCard.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/FocusSessionStore.h"
#include "ui/dialogs/DomainChip.h"
#include "ui/dialogs/SetupFormParts.h"
#include "ui/kit/FieldFrame.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/PaintedButton.h"
#include "ui/kit/PlainTextField.h"
#include "ui/kit/QuilbyTheme.h"
#include "ui/kit/WrappingFlowLayout.h"

using namespace Qt::StringLiterals;
using QuilbyTheme::white;

DomainRadarCard::DomainRadarCard(FocusSessionStore& store, AnimationClock& clock, QWidget* parent)
    : QWidget(parent), m_store(store), m_clock(clock)
{
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(14);
    rows->addWidget(SetupFormParts::sectionHeader(u"safari"_s, u"BROWSER DISTRACTION RADAR"_s, this));

    auto* input = new QHBoxLayout;
    input->setSpacing(8);
    auto* domainFrame = new FieldFrame(FieldFrame::Style::recessed, 10, QMargins(12, 9, 12, 9), this);
    m_domainField = new PlainTextField(u"Add blocked domain (e.g., nytimes.com)"_s, QuilbyTheme::font(13), domainFrame);
    domainFrame->row().addWidget(m_domainField);
    input->addWidget(domainFrame, 1);
    PaintedButton::Look addLook;
    addLook.font = QuilbyTheme::font(12.5, QFont::DemiBold);
    addLook.foreground = white(0.95);
    addLook.fill = white(0.1);
    addLook.rim = white(0.16);
    addLook.rimWidth = 1;
    addLook.radius = 10;
    addLook.padding = QMarginsF(14, 9, 14, 9);
    m_addButton = new PaintedButton(u"Add"_s, addLook, this);
    input->addWidget(m_addButton);
    rows->addLayout(input);

    m_chipArea = new QWidget(this);
    m_chips = new WrappingFlowLayout(8, m_chipArea);
    rows->addWidget(m_chipArea);

    const auto followField = [this] { m_addButton->setEnabled(!m_domainField->text().trimmed().isEmpty()); };
    connect(m_domainField, &QLineEdit::textChanged, this, followField);
    connect(m_domainField, &QLineEdit::returnPressed, this, &DomainRadarCard::addDomain);
    connect(m_addButton, &PaintedButton::clicked, this, &DomainRadarCard::addDomain);
    connect(&store, &FocusSessionStore::blockedDomainsChanged, this, &DomainRadarCard::followDomains);
    // No signal has come yet, so both followers run once by hand to set the button and the chips
    // to the current state.
    followField();
    followDomains();
}

QString DomainRadarCard::newDomain() const
{
    return m_domainField->text();
}

void DomainRadarCard::addDomain()
{
    // Lower case comes first because the removals below are case-sensitive; a scheme typed in
    // capitals is caught as well.
    QString domain = m_domainField->text().trimmed().toLower();
    domain.remove(u"https://"_s);
    domain.remove(u"http://"_s);
    // Blank input or a bare scheme ends here, and the field keeps its text.
    if (domain.isEmpty())
        return;
    if (!m_store.blockedDomains().contains(domain))
        m_store.setBlockedDomains(m_store.blockedDomains() + QStringList{domain});
    // The field is cleared even when the domain was already listed and nothing was added.
    m_domainField->clear();
}

void DomainRadarCard::removeDomain(const QString& domain)
{
    // The argument may refer to the string inside a chip that this change removes; it stays valid
    // during the call because chips are deleted later, not at once.
    QStringList domains = m_store.blockedDomains();
    domains.removeAll(domain);
    m_store.setBlockedDomains(domains);
}

DomainChip* DomainRadarCard::chip(const QString& domain) const
{
    // Null when the domain has no chip; one that is fading out no longer counts.
    return m_chipsByDomain.value(domain);
}

void DomainRadarCard::followDomains()
{
    // Chips are identified by their domain: those still listed stay, in the list's order.
    QHash<QString, DomainChip*> previous = std::exchange(m_chipsByDomain, {});
    // Deleting the layout item leaves its chip alive, since the widget belongs to m_chipArea.
    // Emptying the layout lets the loop below add the chips again in the list's order.
    while (QLayoutItem* item = m_chips->takeAt(0))
        delete item;
    for (const QString& domain : m_store.blockedDomains()) {
        // A domain listed twice gets one chip, at its first position.
        if (m_chipsByDomain.contains(domain))
            continue;
        // Taking a chip out of previous marks it as kept. With a and b shown and b and c listed, b
        // is reused, c is created, and a stays behind in previous to fade out.
        DomainChip* chip = previous.take(domain);
        const bool added = !chip;
        if (added) {
            chip = new DomainChip(domain, m_chipArea);
            connect(chip, &DomainChip::removeRequested, this, &DomainRadarCard::removeDomain);
        }
        m_chips->addWidget(chip);
        // Showing comes before fadeIn(), which skips the fade for a chip that is not visible.
        // Chips made while the card itself is still hidden therefore appear without one.
        chip->show();
        if (added)
            chip->fadeIn(m_clock);
        m_chipsByDomain.insert(domain, chip);
    }
    // A removed chip fades out where it stood, outside the layout, while the rest close up.
    for (DomainChip* gone : std::as_const(previous))
        gone->fadeOutAndDelete(m_clock);
    m_chips->invalidate();
    // Chips may now wrap into more or fewer rows, so the surrounding layout is told to ask for the
    // area's size again.
    m_chipArea->updateGeometry();
}
