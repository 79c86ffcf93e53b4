#pragma once

#include <QWidget>

#include "ui/animation/AnimatedValue.h"

class AnimationClock;
class AppIconCache;
class AppOptionList;
class QScrollArea;

// The list of applications below the picker's search row, at most 210 points tall and
// scrolling beyond. It unfolds from the search row when opened and folds back when
// closed, pushing the rows below it down and up again.
class AppDropdown final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int tallest = 210;

    AppDropdown(AppIconCache& icons, AnimationClock& clock, QWidget* parent = nullptr);
    ~AppDropdown() override;
    Q_DISABLE_COPY_MOVE(AppDropdown)

    [[nodiscard]] AppOptionList& list() const { return *m_list; }
    [[nodiscard]] QScrollArea& scroller() const { return *m_scroller; }

    // Unfolds or folds; folded, the dropdown is hidden and takes no room.
    void setOpen(bool open);
    [[nodiscard]] bool isOpen() const { return m_open; }
    // Takes the list's new height after its rows changed.
    void rowsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] int fullHeight() const;
    void follow();
    void placeContent();
    std::optional<AnimatedValue::TimePoint> tick(AnimatedValue::TimePoint now);

    AnimationClock& m_clock;
    int m_clientId;
    AppOptionList* m_list;
    QScrollArea* m_scroller;
    bool m_open = false;
    AnimatedValue m_reveal;
};
