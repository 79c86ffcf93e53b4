/*
 * Takes a snapshot of the session store and turns it into a single JSON object.
 */
#include "app/SessionStatus.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/FocusSessionStore.h"

using namespace Qt::StringLiterals;

QByteArray sessionStatusJson(const FocusSessionStore& store, const QString& platform)
{
    // Stays null when the store names no temporary app, so the key is still present.
    QJsonValue pass = QJsonValue::Null;
    if (store.tempAppName())
        pass = QJsonObject{{u"app"_s, *store.tempAppName()}, {u"reason"_s, store.tempReason()}};
    const QJsonObject status{
        {u"sessionActive"_s, store.sessionActive()},
        {u"face"_s, rawValue(store.faceState())},
        {u"clock"_s, store.formattedDuration()},
        {u"goal"_s, store.goal()},
        {u"primaryApp"_s, store.primaryAppName()},
        {u"alerts"_s, store.distractionAlerts()},
        {u"activePass"_s, pass},
        {u"platform"_s, platform},
    };
    // Compact output has no line breaks, and JSON escapes those inside a goal, so the result stays
    // one line.
    return QJsonDocument(status).toJson(QJsonDocument::Compact);
}
