#pragma once

#include <QAccessibleWidget>
#include <QList>

class AppOptionList;

// What assistive technology sees of the application dropdown: a list whose items are its
// painted rows, read by name and identifier, with the current primary application
// selected and the keyboard's row focused. Each row can be pressed to choose it.
class AppOptionListAccessible final : public QAccessibleWidget
{
public:
    explicit AppOptionListAccessible(AppOptionList* list);
    ~AppOptionListAccessible() override;
    Q_DISABLE_COPY_MOVE(AppOptionListAccessible)

    // Makes the accessibility layer use this for every AppOptionList; once is enough.
    static void install();

    [[nodiscard]] int childCount() const override;
    [[nodiscard]] QAccessibleInterface* child(int index) const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override;
    [[nodiscard]] QAccessibleInterface* focusChild() const override;
    [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override;

    [[nodiscard]] AppOptionList* list() const;
    // A row's frame on the screen.
    [[nodiscard]] QRect rowRect(int row) const;

private:
    // The rows' interfaces by position, made when first asked for.
    mutable QList<QAccessible::Id> m_rows;
};
