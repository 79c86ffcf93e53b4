#pragma once

#include <QWidget>

class PaintedButton;

// One blocked domain, with a small button that removes it.
class DomainChip final : public QWidget
{
    Q_OBJECT

public:
    explicit DomainChip(const QString& domain, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(DomainChip)

    [[nodiscard]] const QString& domain() const { return m_domain; }
    [[nodiscard]] PaintedButton& removeButton() const { return *m_removeButton; }

Q_SIGNALS:
    void removeRequested(const QString& domain);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_domain;
    PaintedButton* m_removeButton;
};
