#pragma once

#include <optional>

#include <QAbstractButton>

#include "AIBackend.h"

// One AI tool the user may pick as the judge: its symbol, name and whether its
// executable was found (and where), or for local rules what they offer.
class BackendOptionButton final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit BackendOptionButton(AIBackend backend, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(BackendOptionButton)

    [[nodiscard]] AIBackend backend() const { return m_backend; }
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }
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
    bool m_selected = false;
    std::optional<QString> m_foundPath;
};
