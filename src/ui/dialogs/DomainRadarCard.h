#pragma once

#include <QHash>
#include <QWidget>

class AnimationClock;
class DomainChip;
class FocusSessionStore;
class PaintedButton;
class PlainTextField;
class WrappingFlowLayout;

// The blocked web domains: a field to add one and the list as removable chips.
class DomainRadarCard final : public QWidget
{
    Q_OBJECT

public:
    DomainRadarCard(FocusSessionStore& store, AnimationClock& clock, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(DomainRadarCard)

    [[nodiscard]] QString newDomain() const;
    // Adds what the field holds, cleaned of a web scheme, case and surrounding space.
    void addDomain();
    // Removes every entry equal to domain.
    void removeDomain(const QString& domain);

    [[nodiscard]] PlainTextField& domainField() const { return *m_domainField; }
    [[nodiscard]] PaintedButton& addButton() const { return *m_addButton; }
    // The chip of domain, if one is shown.
    [[nodiscard]] DomainChip* chip(const QString& domain) const;

private:
    void followDomains();

    FocusSessionStore& m_store;
    AnimationClock& m_clock;
    PlainTextField* m_domainField;
    PaintedButton* m_addButton;
    QWidget* m_chipArea;
    WrappingFlowLayout* m_chips;
    QHash<QString, DomainChip*> m_chipsByDomain;
};
