#pragma once

#include <optional>

#include <QAbstractButton>

#include "core/AIBackend.h"
#include "ui/animation/AnimatedValue.h"

class AnimationClock;

// One AI tool the user may pick as the judge: its symbol, name and whether its
// executable was found (and where), or for local rules what they offer.
class BackendOptionButton final : public QAbstractButton
{
    Q_OBJECT

public:
    BackendOptionButton(AIBackend backend, AnimationClock& clock, QWidget* parent = nullptr);
    ~BackendOptionButton() override;
    Q_DISABLE_COPY_MOVE(BackendOptionButton)

    [[nodiscard]] AIBackend backend() const { return m_backend; }
    // Chosen or not; the row's colours follow with a spring unless it is hidden or the
    // desktop asks for less motion.
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    // How far the row is drawn as chosen, 0 to 1.
    [[nodiscard]] double selection() const { return std::clamp(m_selection.shown(), 0.0, 1.0); }
    // Where the tool was found; nothing while it is not found.
    void setFoundPath(std::optional<QString> path);
    // The line under the name.
    [[nodiscard]] QString statusText() const;

    [[nodiscard]] static QString symbolName(AIBackend backend);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    [[nodiscard]] bool hitButton(const QPoint& position) const override;

private:
    AIBackend m_backend;
    AnimationClock& m_clock;
    int m_clientId;
    bool m_selected = false;
    AnimatedValue m_selection{0, 0.02};
    std::optional<QString> m_foundPath;
};
