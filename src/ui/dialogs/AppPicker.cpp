/*
 * Lets the user choose the primary application by searching, from a list or by typing a name. The
 * search text drives everything: each change filters the store's applications and hands the
 * matches, plus a possible custom name, to the dropdown. A choice goes to the store first, then
 * the search is cleared and the dropdown closed. The icon and name beside the field are not set by
 * the choice itself but follow the store's signals, so changes made elsewhere show up as well. The
 * keyboard focus stays in the search field, whose event filter passes list keys on to the rows.
 */
#include "ui/dialogs/AppPicker.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "core/FocusSessionStore.h"
#include "ui/dialogs/AppDropdown.h"
#include "ui/dialogs/AppIconCache.h"
#include "ui/dialogs/AppOptionList.h"
#include "ui/dialogs/SetupFormParts.h"
#include "ui/kit/FieldFrame.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/PaintedButton.h"
#include "ui/kit/PaintedLayer.h"
#include "ui/kit/PillLabel.h"
#include "ui/kit/PlainTextField.h"
#include "ui/kit/QuilbyTheme.h"

using namespace Qt::StringLiterals;
using QuilbyTheme::white;

namespace {

// Names from outside can be long; the chip beside the search field stays compact.
constexpr qreal longestCurrentName = 140;
// While the search field shows its hint, the hint reads in full and the chip gives way,
// down to a few letters.
constexpr qreal shortestCurrentName = 28;
// Also part of the width calculation in fitCurrentName(), so the layout and that sum must use the
// same value.
constexpr int searchRowSpacing = 8;

PaintedButton::Look chevronLook(bool open)
{
    PaintedButton::Look look;
    look.foreground = QuilbyTheme::labelSecondary();
    look.fill = white(0.06);
    look.radius = 6;
    look.glyph = open ? SymbolGlyph::chevronUp : SymbolGlyph::chevronDown;
    look.glyphSize = 10;
    look.glyphWeight = 1.1;
    look.padding = QMarginsF(7, 7, 7, 7);
    return look;
}

// Leading and trailing spaces and tabs only, as a typed name is judged before the store
// trims it further.
QString withoutSpacesAndTabs(const QString& text)
{
    // Narrower than query(), which trims all white space: " \tTerm " becomes "Term", but a line
    // break at either end would stay.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text.at(start) == u' ' || text.at(start) == u'\t'))
        ++start;
    while (end > start && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(start, end - start);
}

} // namespace

AppPicker::AppPicker(FocusSessionStore& store, AnimationClock& clock, QWidget* parent)
    : QWidget(parent), m_store(store), m_icons(std::make_unique<AppIconCache>(store))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* captions = new QHBoxLayout;
    captions->addWidget(SetupFormParts::caption(u"Primary Allowed App"_s, this));
    captions->addStretch(1);
    captions->addWidget(
        KitStyle::label(u"Search or type any app"_s, QuilbyTheme::font(11), QuilbyTheme::labelTertiary(), this));
    column->addLayout(captions);

    auto* body = new QVBoxLayout;
    body->setSpacing(8);
    auto* searchRow = new FieldFrame(FieldFrame::Style::recessed, 12, QMargins(12, 9, 12, 9), this);
    searchRow->row().setSpacing(searchRowSpacing);
    m_currentIcon = new PaintedLayer(
        [this](QPainter& painter, const QRectF& area) { m_icons->paint(painter, area, m_store.primaryAppBundleID()); },
        searchRow);
    m_currentIcon->setFixedSize(24, 24);
    searchRow->row().addWidget(m_currentIcon);
    m_searchField = new PlainTextField(u"Search or type app name (e.g. Terminal, Claude)..."_s,
                                       QuilbyTheme::font(13.5, QFont::Medium), searchRow);
    // The filter sees clicks and keys before the field does, which lets the arrows drive the list
    // instead of the text cursor.
    m_searchField->installEventFilter(this);
    searchRow->row().addWidget(m_searchField, 1);
    PaintedButton::Look clearLook;
    clearLook.foreground = QuilbyTheme::labelSecondary();
    clearLook.glyph = SymbolGlyph::xmarkCircleFill;
    clearLook.glyphSize = 14;
    clearLook.padding = QMarginsF(2, 2, 2, 2);
    m_clearButton = new PaintedButton({}, clearLook, searchRow);
    m_clearButton->setAccessibleName(u"Clear search"_s);
    m_clearButton->hide();
    searchRow->row().addWidget(m_clearButton);
    PillLabel::Look nameLook;
    nameLook.font = QuilbyTheme::font(11.5, QFont::DemiBold);
    nameLook.foreground = white(0.95);
    nameLook.fill = white(0.14);
    nameLook.rim = white(0.18);
    nameLook.rimWidth = 0.8;
    nameLook.padding = QMarginsF(8, 4, 8, 4);
    nameLook.maxTextWidth = longestCurrentName;
    m_currentName = new PillLabel({}, nameLook, searchRow);
    m_searchRow = searchRow;
    searchRow->row().addWidget(m_currentName);
    m_chevronButton = new PaintedButton({}, chevronLook(false), searchRow);
    m_chevronButton->setAccessibleName(u"Show applications"_s);
    searchRow->row().addWidget(m_chevronButton);
    body->addWidget(searchRow);

    m_dropdown = new AppDropdown(*m_icons, clock, this);
    body->addWidget(m_dropdown);
    column->addLayout(body);

    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_clearButton->setVisible(!text.isEmpty());
        fitCurrentName();
        // Only typing opens the dropdown. Emptying the field leaves it as it is, so startOver()
        // can clear the text without opening it again.
        if (!text.isEmpty() && !isAppDropdownOpen())
            setDropdownOpen(true);
        updateRows();
    });
    connect(m_searchField, &QLineEdit::returnPressed, this, &AppPicker::submitAppSearch);
    connect(m_clearButton, &PaintedButton::clicked, m_searchField, &QLineEdit::clear);
    connect(m_chevronButton, &PaintedButton::clicked, this, [this] { setDropdownOpen(!isAppDropdownOpen()); });
    connect(&m_dropdown->list(), &AppOptionList::optionChosen, this, &AppPicker::choose);
    connect(&m_dropdown->list(), &AppOptionList::customChosen, this, &AppPicker::chooseCustom);
    connect(&store, &FocusSessionStore::availableAppsChanged, this, [this] {
        // Dropped before anything repaints, or the rows and the current icon would be drawn from
        // the old pixmaps.
        m_icons->clear();
        updateRows();
        m_currentIcon->update();
    });
    connect(&store, &FocusSessionStore::primaryAppBundleIDChanged, this, [this] {
        // The rows are set again to move the check mark to the new application.
        updateRows();
        updateCurrent();
    });
    connect(&store, &FocusSessionStore::primaryAppNameChanged, this, &AppPicker::updateCurrent);
    // The signals report only later changes, so the initial state is filled in by hand.
    updateRows();
    updateCurrent();
}

AppPicker::~AppPicker() = default;

QString AppPicker::appSearchText() const
{
    return m_searchField->text();
}

bool AppPicker::isAppDropdownOpen() const
{
    return m_dropdown->isOpen();
}

QString AppPicker::query() const
{
    return m_searchField->text().trimmed();
}

QList<InstalledAppOption> AppPicker::filteredApps() const
{
    const QString search = query();
    if (search.isEmpty())
        return m_store.availableApps();
    QList<InstalledAppOption> matches;
    for (const InstalledAppOption& option : m_store.availableApps()) {
        // The identifier counts too, so an application can be found by a part of it that its name
        // lacks.
        if (option.name.contains(search, Qt::CaseInsensitive) || option.id.contains(search, Qt::CaseInsensitive))
            matches << option;
    }
    return matches;
}

std::optional<QString> AppPicker::customName() const
{
    const QString search = query();
    if (search.isEmpty())
        return std::nullopt;
    // Only a full match of the name, in any case, withdraws the custom row: with Terminal listed,
    // "term" still offers one and "terminal" does not. Searching the filtered list is enough, as
    // an equal name also contains the search.
    for (const InstalledAppOption& option : filteredApps()) {
        if (option.name.compare(search, Qt::CaseInsensitive) == 0)
            return std::nullopt;
    }
    return search;
}

void AppPicker::setDropdownOpen(bool open)
{
    // Every opening and closing goes through here, so the arrow and its spoken name stay in step
    // with the dropdown.
    m_dropdown->setOpen(open);
    m_chevronButton->setLook(chevronLook(open));
    m_chevronButton->setAccessibleName(open ? u"Hide applications"_s : u"Show applications"_s);
}

void AppPicker::choose(InstalledAppOption option) // NOLINT(performance-unnecessary-value-param)
{
    // The store's signal may replace the rows during this call; the option is held by value and
    // does not depend on them.
    m_store.selectPrimaryApp(option);
    startOver();
}

void AppPicker::chooseCustom()
{
    // The name comes from the search field, so it has to be read before startOver() clears it.
    if (const std::optional<QString> name = customName())
        m_store.selectCustomPrimaryAppName(*name);
    startOver();
}

void AppPicker::submitAppSearch()
{
    const QList<InstalledAppOption> matches = filteredApps();
    // A listed application wins over the typed name: "term" with Terminal as first match selects
    // Terminal. The text is used as a custom name only when nothing matches.
    if (!matches.isEmpty())
        m_store.selectPrimaryApp(matches.first());
    else if (!withoutSpacesAndTabs(m_searchField->text()).isEmpty())
        m_store.selectCustomPrimaryAppName(m_searchField->text());
    startOver();
}

void AppPicker::startOver()
{
    // Clearing a filled field emits textChanged, which brings back the unfiltered rows for the
    // next opening.
    m_searchField->clear();
    setDropdownOpen(false);
}

void AppPicker::updateRows()
{
    m_dropdown->list().setRows(filteredApps(), m_store.primaryAppBundleID(), customName());
    // Has to follow setRows(), because the dropdown takes its height from the new rows.
    m_dropdown->rowsChanged();
}

void AppPicker::updateCurrent()
{
    m_currentName->setText(m_store.primaryAppName());
    m_currentName->setToolTip(m_store.primaryAppName());
    m_currentName->setAccessibleName(m_store.primaryAppName());
    m_currentIcon->update();
    // A different name can change the room the chip asks for, so its limit is set again along with
    // the text.
    fitCurrentName();
}

void AppPicker::fitCurrentName()
{
    // Stays at the longest width once something is typed, as the hint is then gone, and while the
    // row has no width yet.
    qreal room = longestCurrentName;
    const QMargins padding = m_searchRow->row().contentsMargins();
    const int row = m_searchRow->width() - padding.left() - padding.right();
    if (m_searchField->text().isEmpty() && row > 0) {
        // QLineEdit keeps a couple of points clear on each side of its text.
        const qreal hint = QFontMetricsF(m_searchField->font()).horizontalAdvance(m_searchField->placeholderText()) + 6;
        // Icon, field, name and arrow have three gaps between them; the 16 is the chip's own
        // padding of 8 on each side.
        const qreal others = m_currentIcon->width() + m_chevronButton->sizeHint().width() + 3 * searchRowSpacing + 16;
        // With a row of 456, others at 88 and a hint of 300, the name gets 68. A result of 10
        // would be raised to 28, one of 200 lowered to 140.
        room = std::clamp(std::floor(row - others - hint), shortestCurrentName, longestCurrentName);
    }
    m_currentName->setMaxTextWidth(room);
}

void AppPicker::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitCurrentName();
}

bool AppPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_searchField)
        return QWidget::eventFilter(watched, event);
    // The press is not consumed, so the field still takes the focus and places its cursor.
    if (event->type() == QEvent::MouseButtonPress && !isAppDropdownOpen())
        setDropdownOpen(true);
    // A handled key stops here. An unhandled Return travels on to the field, whose returnPressed
    // then runs submitAppSearch().
    if (event->type() == QEvent::KeyPress && handleListKey(*static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool AppPicker::handleListKey(const QKeyEvent& event)
{
    // The search field keeps the focus; the arrows move through the rows below it.
    AppOptionList& list = m_dropdown->list();
    switch (event.key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        // A single arrow press on a closed dropdown both opens it and moves the highlight.
        if (!isAppDropdownOpen())
            setDropdownOpen(true);
        list.moveHighlight(event.key() == Qt::Key_Down ? 1 : -1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The row the keyboard is on; without one, the search as typed.
        return isAppDropdownOpen() && list.chooseHighlighted();
    case Qt::Key_Escape:
        // With the dropdown already closed, Escape is passed on, so it keeps its usual meaning for
        // the field and the widgets around it.
        if (!isAppDropdownOpen())
            return false;
        setDropdownOpen(false);
        return true;
    default:
        return false;
    }
}
