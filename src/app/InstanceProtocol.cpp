#include "app/InstanceProtocol.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

constexpr std::array allErrors{InstanceProtocol::Error::alreadyLockedIn, InstanceProtocol::Error::notLockedIn,
                               InstanceProtocol::Error::noSuchApp, InstanceProtocol::Error::badRequest,
                               InstanceProtocol::Error::starting};

// Line breaks and tabs are text; other control characters are not.
bool hasControlCharacters(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.category() == QChar::Other_Control && c != u'\t' && c != u'\n' && c != u'\r';
    });
}

} // namespace

QString InstanceProtocol::rawValue(Error error)
{
    switch (error) {
    case Error::alreadyLockedIn:
        return u"already-locked-in"_s;
    case Error::notLockedIn:
        return u"not-locked-in"_s;
    case Error::noSuchApp:
        return u"no-such-app"_s;
    case Error::badRequest:
        return u"bad-request"_s;
    case Error::starting:
        return u"starting"_s;
    }
    return {};
}

std::optional<InstanceProtocol::Error> InstanceProtocol::errorFromRawValue(QStringView raw)
{
    for (const Error error : allErrors) {
        if (rawValue(error) == raw)
            return error;
    }
    return std::nullopt;
}

QByteArray InstanceProtocol::startLine(const StartRequest& request)
{
    QJsonObject json;
    if (request.goal)
        json.insert(u"goal"_s, *request.goal);
    if (request.app)
        json.insert(u"app"_s, *request.app);
    if (request.minutes)
        json.insert(u"minutes"_s, *request.minutes);
    if (request.openSession)
        json.insert(u"open"_s, true);
    return start.toByteArray() + ' ' + QJsonDocument(json).toJson(QJsonDocument::Compact);
}

std::variant<InstanceProtocol::StartRequest, QString> InstanceProtocol::parseStart(QByteArrayView json)
{
    // Strict UTF-8: a request is never guessed at.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(json);
    if (decoder.hasError())
        return u"not UTF-8"_s;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return u"not a JSON object"_s;
    const QJsonObject object = document.object();

    StartRequest request;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        if (key == u"goal") {
            if (!value.isString() || value.toString().size() > maxGoalLength || hasControlCharacters(value.toString()))
                return u"\"goal\" is not a goal"_s;
            request.goal = value.toString();
        } else if (key == u"app") {
            const QString app = value.toString().trimmed();
            if (!value.isString() || app.isEmpty() || app.size() > maxAppLength || hasControlCharacters(app))
                return u"\"app\" is not an application"_s;
            request.app = app;
        } else if (key == u"minutes") {
            const double minutes = value.toDouble(-1);
            if (!value.isDouble() || minutes < minMinutes || minutes > maxMinutes || minutes != std::floor(minutes))
                return u"\"minutes\" is not a sprint length"_s;
            request.minutes = int(minutes);
        } else if (key == u"open") {
            if (value != QJsonValue(true))
                return u"\"open\" is not true"_s;
            request.openSession = true;
        } else {
            return u"unknown field"_s;
        }
    }
    if (request.minutes && request.openSession)
        return u"both \"minutes\" and \"open\""_s;
    return request;
}

QByteArray InstanceProtocol::answerLine(const Answer& answer)
{
    QJsonObject json{{u"ok"_s, !answer.error.has_value()}, {u"message"_s, answer.message}};
    if (answer.error)
        json.insert(u"error"_s, rawValue(*answer.error));
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

std::optional<InstanceProtocol::Answer> InstanceProtocol::parseAnswer(QByteArrayView line)
{
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue ok = object.value(u"ok"_s);
    const QJsonValue message = object.value(u"message"_s);
    if (!ok.isBool() || !message.isString())
        return std::nullopt;
    Answer answer{std::nullopt, message.toString()};
    if (!ok.toBool()) {
        answer.error = errorFromRawValue(object.value(u"error"_s).toString());
        if (!answer.error)
            return std::nullopt;
    }
    return answer;
}
