/*
 * Answers a tab read from the reports the server already holds, so done is called before
 * readActiveTab() returns. The application in front ties the two sides together: its bundle ID
 * must match the request, and its process ID picks the report. News from the server is passed
 * straight on as this class's own signal.
 */
#include "platform/linux/BridgeTabReader.h"

#include "core/Platform.h"
#include "platform/linux/BrowserBridgeServer.h"

using namespace Qt::StringLiterals;

BridgeTabReader::BridgeTabReader(const BrowserBridgeServer& server, Platform& platform, QObject* parent)
    : QObject(parent), m_server(server), m_platform(platform), m_supportedBrowserBundleIDs{
                                                                   u"com.apple.Safari"_s,
                                                                   u"com.google.Chrome"_s,
                                                                   u"com.google.Chrome.canary"_s,
                                                                   u"company.thebrowser.Browser"_s,
                                                                   u"com.brave.Browser"_s,
                                                                   u"chromium"_s,
                                                                   u"chromium-browser"_s,
                                                                   u"google-chrome"_s,
                                                                   u"brave-browser"_s,
                                                                   u"firefox"_s,
                                                                   u"firefox-esr"_s,
                                                               }
{
    connect(&server, &BrowserBridgeServer::tabReported, this, &BridgeTabReader::tabReported);
}

void BridgeTabReader::readActiveTab(const QString& bundleID, Done done)
{
    // Another window may have come to the front since the caller chose bundleID. Without the
    // comparison, a request for "firefox" could be answered with the tab of a Chromium window.
    const std::optional<FrontmostApplication> front = m_platform.frontmostApplication();
    if (!m_supportedBrowserBundleIDs.contains(bundleID) || !front || front->bundleID != bundleID) {
        done(std::nullopt);
        return;
    }
    const auto report = m_server.latestReport(front->processID);
    // A browser that has reported nothing gives the same empty answer as an unsupported one.
    done(report ? std::optional{BrowserTab{report->url, report->title}} : std::nullopt);
}
