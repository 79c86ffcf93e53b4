#pragma once

#include <optional>

#include <QList>
#include <QWidget>

#include "core/InstalledAppOption.h"

class AppIconCache;

// The rows of the application dropdown: one per application, with its icon, name and
// identifier and a check mark on the selected one, and, when the search names no listed
// application, a last row that uses the typed name. Rows are painted, and their icons
// loaded, only when they come into view, so a long list opens at once. The keyboard moves
// a highlight through the rows (the search field keeps the focus), and assistive
// technology sees a list whose items are the rows.
class AppOptionList final : public QWidget
{
    Q_OBJECT

public:
    explicit AppOptionList(AppIconCache& icons, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(AppOptionList)

    // customQuery: the typed name offered as a custom application, if any.
    void setRows(QList<InstalledAppOption> options, const QString& selectedID, std::optional<QString> customQuery);

    [[nodiscard]] const QList<InstalledAppOption>& options() const { return m_options; }
    [[nodiscard]] const std::optional<QString>& customQuery() const { return m_customQuery; }
    [[nodiscard]] QString customRowText() const;
    // The row at index, in the list's coordinates; the custom row follows the options.
    [[nodiscard]] QRect rowRect(int index) const;
    [[nodiscard]] int rowCount() const;
    // The row the keyboard is on, or -1.
    [[nodiscard]] int highlighted() const { return m_highlighted; }
    // Moves the highlight by delta rows, staying within the list; from none, Down starts
    // at the first row and Up at the last.
    void moveHighlight(int delta);
    // Chooses the highlighted row as a click would; false when none is highlighted.
    bool chooseHighlighted();
    // What assistive technology reads for a row: its name, and for an application its
    // identifier.
    [[nodiscard]] QString rowName(int row) const;
    [[nodiscard]] QString rowDescription(int row) const;
    [[nodiscard]] bool isRowSelected(int row) const;
    void chooseRow(int row);

    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    // Carries a copy: choosing an option rebuilds the rows, and with them this list.
    void optionChosen(InstalledAppOption option);
    void customChosen();
    void highlightMoved(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] int rowAt(QPointF position) const;
    [[nodiscard]] qreal optionHeight() const;
    [[nodiscard]] qreal customHeight() const;

    AppIconCache& m_icons;
    QList<InstalledAppOption> m_options;
    QString m_selectedID;
    std::optional<QString> m_customQuery;
    int m_pressedRow = -1;
    int m_highlighted = -1;
};
