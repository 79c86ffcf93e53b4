/*
 * Presents the painted rows to assistive technology as children of a list, although no widget or
 * QObject stands behind them. A factory creates the list's interface, which in turn creates row
 * interfaces on demand and keeps their ids by position. Rows store no text or state: each query
 * goes back to the AppOptionList, so new contents need no new interfaces. Pressing a row takes the
 * same path as a click on it.
 */
#include "ui/dialogs/AppOptionListAccessible.h"

#include "ui/dialogs/AppOptionList.h"

using namespace Qt::StringLiterals;

namespace {

// One row of the list, by its position: it reads whatever the list shows there now.
class RowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    RowAccessible(const AppOptionListAccessible* list, int row) : m_list(list), m_row(row) {}

    // Row interfaces outlive a shrinking list: after it drops to three rows, the one for row 4 is
    // invalid until the list is long enough again.
    [[nodiscard]] bool isValid() const override { return m_list->isValid() && m_row < m_list->childCount(); }
    [[nodiscard]] QObject* object() const override { return nullptr; }
    [[nodiscard]] QWindow* window() const override { return m_list->window(); }
    // Rows are created from the const child(), so the list is held as const, while Qt's signature
    // wants a mutable parent.
    [[nodiscard]] QAccessibleInterface* parent() const override { return const_cast<AppOptionListAccessible*>(m_list); }
    [[nodiscard]] QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
    [[nodiscard]] QAccessibleInterface* focusChild() const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
    [[nodiscard]] QRect rect() const override { return m_list->rowRect(m_row); }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::ListItem; }

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            return m_list->list()->rowName(m_row);
        case QAccessible::Description:
            return m_list->list()->rowDescription(m_row);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text /*kind*/, const QString& /*text*/) override {}

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state;
        state.selectable = true;
        state.focusable = true;
        state.selected = m_list->list()->isRowSelected(m_row);
        // Follows the highlight and not the widget focus, which stays in the search field while
        // the arrows move through the rows.
        state.focused = m_list->list()->highlighted() == m_row;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the action interface is the second base class, so its address differs
        // from that of the object, and Qt receives it as a bare void pointer.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    [[nodiscard]] QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            m_list->list()->chooseRow(m_row);
    }
    [[nodiscard]] QStringList keyBindingsForAction(const QString& /*action*/) const override { return {}; }

private:
    const AppOptionListAccessible* m_list;
    int m_row;
};

QAccessibleInterface* appOptionListFactory(const QString& className, QObject* object)
{
    // Qt asks its factories by class name, so this string must match the name of the widget class.
    // A null result lets it go on looking.
    if (className == u"AppOptionList"_s && object && object->isWidgetType())
        return new AppOptionListAccessible(static_cast<AppOptionList*>(object));
    return nullptr;
}

} // namespace

AppOptionListAccessible::AppOptionListAccessible(AppOptionList* list) : QAccessibleWidget(list, QAccessible::List)
{}

AppOptionListAccessible::~AppOptionListAccessible()
{
    // The rows have no QObject whose destruction would remove them from Qt's accessibility cache,
    // so they are removed here. They also point back to this list.
    for (const QAccessible::Id id : std::as_const(m_rows))
        QAccessible::deleteAccessibleInterface(id);
}

void AppOptionListAccessible::install()
{
    // The static initialiser runs once per process, however many lists are constructed.
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(appOptionListFactory);
        return true;
    }();
}

AppOptionList* AppOptionListAccessible::list() const
{
    return static_cast<AppOptionList*>(widget());
}

int AppOptionListAccessible::childCount() const
{
    return list()->rowCount();
}

QAccessibleInterface* AppOptionListAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // Fills every position up to the index, so that position and row number stay equal: with only
    // row 0 made, asking for row 3 creates 1, 2 and 3.
    while (m_rows.size() <= index)
        m_rows << QAccessible::registerAccessibleInterface(new RowAccessible(this, int(m_rows.size())));
    return QAccessible::accessibleInterface(m_rows.at(index));
}

int AppOptionListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Both limits are needed: m_rows can be shorter than the list, as rows are made on demand, or
    // longer after the list has shrunk.
    for (int i = 0; i < m_rows.size() && i < childCount(); ++i) {
        if (QAccessible::accessibleInterface(m_rows.at(i)) == child)
            return i;
    }
    return -1;
}

QAccessibleInterface* AppOptionListAccessible::focusChild() const
{
    // Without a highlight the index is -1, for which child() returns null.
    return child(list()->highlighted());
}

QAccessibleInterface* AppOptionListAccessible::childAt(int x, int y) const
{
    for (int i = 0; i < childCount(); ++i) {
        if (rowRect(i).contains(x, y))
            return child(i);
    }
    return nullptr;
}

QRect AppOptionListAccessible::rowRect(int row) const
{
    const QRect local = list()->rowRect(row);
    // The accessibility layer works in screen coordinates, so childAt() can compare its point with
    // this directly.
    return QRect(list()->mapToGlobal(local.topLeft()), local.size());
}
