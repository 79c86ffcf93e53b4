#pragma once

#include <optional>
#include <variant>

#include <QByteArray>
#include <QString>

// What the command line and the running Quilby say to each other over the instance socket.
// A request is one line: a word, and for "start" a space and a JSON object. The answer is
// one line: "ok" to "show", the session's JSON to "status", and to the commands a JSON
// object {"ok": true, "message"} or {"ok": false, "error", "message"}. A line that is none
// of these is answered "error: ..." and never acted on.
namespace InstanceProtocol {

inline constexpr QByteArrayView show = "show";
inline constexpr QByteArrayView status = "status";
inline constexpr QByteArrayView start = "start";
inline constexpr QByteArrayView stop = "stop";
inline constexpr QByteArrayView milestone = "milestone";

// Sprint lengths the command line accepts, in minutes.
inline constexpr int minMinutes = 1;
inline constexpr int maxMinutes = 100'000;
// The longest goal and application a request may carry, in characters.
inline constexpr qsizetype maxGoalLength = 10'000;
inline constexpr qsizetype maxAppLength = 512;

// What `quilby start` asks for; what is not given comes from the running Quilby's settings.
struct StartRequest
{
    std::optional<QString> goal;
    std::optional<QString> app;
    // Set: that many minutes. openSession: the open session. Neither: as set.
    std::optional<int> minutes;
    bool openSession = false;

    friend bool operator==(const StartRequest&, const StartRequest&) = default;
};

enum class Error {
    alreadyLockedIn,
    notLockedIn,
    noSuchApp,
    badRequest,
    starting,
};
[[nodiscard]] QString rawValue(Error error);
[[nodiscard]] std::optional<Error> errorFromRawValue(QStringView raw);

struct Answer
{
    std::optional<Error> error;
    QString message;

    friend bool operator==(const Answer&, const Answer&) = default;
};

[[nodiscard]] QByteArray startLine(const StartRequest& request);
// The request in a "start" line's JSON, or why it is not one.
[[nodiscard]] std::variant<StartRequest, QString> parseStart(QByteArrayView json);

[[nodiscard]] QByteArray answerLine(const Answer& answer);
// Nothing when the line is not an answer to a command.
[[nodiscard]] std::optional<Answer> parseAnswer(QByteArrayView line);

} // namespace InstanceProtocol
