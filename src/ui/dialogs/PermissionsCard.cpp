/*
 * Stacks three permission rows and ties them to the permissions manager. A click on a row's button
 * goes straight to the manager, and the result comes back through its change signals. Each of
 * these ends in follow, which reads all three states again, so it does not matter which one
 * changed. The wording is kept as a copy, because follow needs its labels on every run.
 */
#include "ui/dialogs/PermissionsCard.h"

#include <QVBoxLayout>

#include "sensing/PermissionsManager.h"
#include "ui/dialogs/PermissionRow.h"
#include "ui/dialogs/SetupFormParts.h"

using namespace Qt::StringLiterals;

PermissionsCard::PermissionsCard(PermissionsManager& permissions, QWidget* parent)
    : QWidget(parent), m_permissions(permissions), m_wording(permissions.wording())
{
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(14);
    rows->addWidget(SetupFormParts::sectionHeader(u"hand.raised.fill"_s, m_wording.cardTitle, this));
    m_windowTitles = new PermissionRow(m_wording.windowTitles, this);
    m_browserAutomation = new PermissionRow(m_wording.browserAutomation, this);
    m_screenCapture = new PermissionRow(m_wording.screenCapture, this);
    rows->addWidget(m_windowTitles);
    rows->addWidget(SetupFormParts::divider(0.2, this));
    rows->addWidget(m_browserAutomation);
    rows->addWidget(SetupFormParts::divider(0.2, this));
    rows->addWidget(m_screenCapture);

    connect(m_windowTitles, &PermissionRow::actionRequested, &permissions, &PermissionsManager::requestAccessibility);
    connect(m_browserAutomation, &PermissionRow::actionRequested, &permissions,
            &PermissionsManager::openAutomationSettings);
    connect(m_screenCapture, &PermissionRow::actionRequested, &permissions,
            &PermissionsManager::requestScreenRecording);
    connect(&permissions, &PermissionsManager::accessibilityGrantedChanged, this, &PermissionsCard::follow);
    connect(&permissions, &PermissionsManager::screenRecordingGrantedChanged, this, &PermissionsCard::follow);
    connect(&permissions, &PermissionsManager::browserBridgeConnectedChanged, this, &PermissionsCard::follow);
    // The copy has to be replaced first, since the rows and follow read from it. The closing
    // follow is needed because setWording leaves the button texts alone.
    connect(&permissions, &PermissionsManager::wordingChanged, this, [this] {
        m_wording = m_permissions.wording();
        m_windowTitles->setWording(m_wording.windowTitles);
        m_browserAutomation->setWording(m_wording.browserAutomation);
        m_screenCapture->setWording(m_wording.screenCapture);
        follow();
    });
    // Gives the buttons their first texts, which the rows are created without.
    follow();
}

void PermissionsCard::follow()
{
    // The general pair of labels, used when a row has no label of its own for the state.
    const auto badge = [this](bool granted) { return granted ? m_wording.grantedLabel : m_wording.requestLabel; };
    const bool titles = m_permissions.accessibilityGranted();
    const bool capture = m_permissions.screenRecordingGranted();
    // A missing permission shows the row's own request label if the wording has one, and the
    // general request label otherwise. Once granted, it shows the general granted label.
    m_windowTitles->setState(titles, titles || m_wording.windowTitlesRequestLabel.isEmpty()
                                         ? badge(titles)
                                         : m_wording.windowTitlesRequestLabel);
    const bool bridge = m_permissions.browserBridgeConnected();
    // This row follows the browser connection and has its own label for both states, so the
    // general pair is not used.
    m_browserAutomation->setState(bridge, bridge ? m_wording.browserConnectedLabel : m_wording.browserAutomationLabel);
    m_screenCapture->setState(capture, badge(capture));
}
