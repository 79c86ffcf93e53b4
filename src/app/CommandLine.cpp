#include "app/CommandLine.h"

#include <QCommandLineParser>

using namespace Qt::StringLiterals;

namespace {

struct Word
{
    QString name;
    CommandLine::Command command;
};

const QList<Word> commandWords{
    {u"status"_s, CommandLine::Command::status},   {u"start"_s, CommandLine::Command::start},
    {u"stop"_s, CommandLine::Command::stop},       {u"milestone"_s, CommandLine::Command::milestone},
    {u"history"_s, CommandLine::Command::history},
};

const QList<Word> optionWords{
    {u"-h"_s, CommandLine::Command::help},
    {u"--help"_s, CommandLine::Command::help},
    {u"-v"_s, CommandLine::Command::version},
    {u"--version"_s, CommandLine::Command::version},
    {u"--install-browser-bridge"_s, CommandLine::Command::installBrowserBridge},
    {u"--install-gnome-extension"_s, CommandLine::Command::installGnomeExtension},
};

std::optional<CommandLine::Command> find(const QList<Word>& words, const QString& name)
{
    for (const Word& word : words) {
        if (word.name == name)
            return word.command;
    }
    return std::nullopt;
}

std::optional<int> wholeNumber(const QString& text, int min, int max)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return int(value);
}

CommandLine::Invocation failed(CommandLine::Command command, const QString& error)
{
    CommandLine::Invocation invocation;
    invocation.command = command;
    invocation.error = error;
    return invocation;
}

} // namespace

CommandLine::Invocation CommandLine::parse(const QStringList& arguments)
{
    Invocation invocation;
    if (arguments.isEmpty())
        return invocation;
    const QString& first = arguments.first();
    // Help asked for anywhere, even after a command, is help.
    if (arguments.contains(u"--help"_s) || arguments.contains(u"-h"_s)) {
        invocation.command = Command::help;
        return invocation;
    }

    if (const std::optional<Command> option = find(optionWords, first)) {
        invocation.command = *option;
        if (arguments.size() > 1)
            invocation.error = u"%1 takes nothing more"_s.arg(first);
        return invocation;
    }
    // Any other option belongs to the GUI toolkit when Quilby itself starts.
    if (first.startsWith(u'-'))
        return invocation;

    const std::optional<Command> command = find(commandWords, first);
    if (!command)
        return failed(Command::run, u"unknown command \"%1\""_s.arg(first));
    invocation.command = *command;

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption days(u"days"_s, {}, u"N"_s);
    const QCommandLineOption json(u"json"_s);
    const QCommandLineOption goal(u"goal"_s, {}, u"TEXT"_s);
    const QCommandLineOption app(u"app"_s, {}, u"ID_OR_NAME"_s);
    const QCommandLineOption minutes(u"minutes"_s, {}, u"N"_s);
    const QCommandLineOption open(u"open"_s);
    if (*command == Command::history)
        parser.addOptions({days, json});
    else if (*command == Command::start)
        parser.addOptions({goal, app, minutes, open});
    // The parser wants a program name in front.
    if (!parser.parse(QStringList{u"quilby"_s} + arguments.mid(1)))
        return failed(*command, parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return failed(*command, u"%1 takes no \"%2\""_s.arg(first, parser.positionalArguments().first()));

    if (*command == Command::history) {
        if (parser.isSet(days)) {
            const std::optional<int> value = wholeNumber(parser.value(days), 1, maxHistoryDays);
            if (!value)
                return failed(*command, u"--days takes a whole number from 1 to %1"_s.arg(maxHistoryDays));
            invocation.days = *value;
        }
        invocation.json = parser.isSet(json);
    } else if (*command == Command::start) {
        if (parser.isSet(minutes) && parser.isSet(open))
            return failed(*command, u"--minutes and --open do not go together"_s);
        if (parser.isSet(minutes)) {
            const std::optional<int> value =
                wholeNumber(parser.value(minutes), InstanceProtocol::minMinutes, InstanceProtocol::maxMinutes);
            if (!value) {
                return failed(*command,
                              u"--minutes takes a whole number from %1 to %2"_s.arg(InstanceProtocol::minMinutes)
                                  .arg(InstanceProtocol::maxMinutes));
            }
            invocation.start.minutes = *value;
        }
        invocation.start.openSession = parser.isSet(open);
        if (parser.isSet(goal)) {
            const QString text = parser.value(goal);
            if (text.size() > InstanceProtocol::maxGoalLength)
                return failed(*command, u"--goal is longer than %1 characters"_s.arg(InstanceProtocol::maxGoalLength));
            invocation.start.goal = text;
        }
        if (parser.isSet(app)) {
            const QString text = parser.value(app).trimmed();
            if (text.isEmpty() || text.size() > InstanceProtocol::maxAppLength)
                return failed(*command, u"--app takes an application's identifier or name"_s);
            invocation.start.app = text;
        }
    }
    return invocation;
}

QString CommandLine::helpText()
{
    return uR"(Usage: quilby [COMMAND] [OPTIONS]

Quilby, a desktop focus companion. Without a command Quilby starts, or the Quilby
already running opens its popover.

Commands:
  status                     Print the running session as one line of JSON.
  start                      Lock in, as the popover's button does. What is not
                             given comes from the remembered settings, and what
                             is given is remembered.
    --goal TEXT              the focus goal
    --app ID_OR_NAME         the application to work in, by its desktop-file ID
                             or its name
    --minutes N              a sprint of N minutes, from 1 to 100000
    --open                   an open session, whose clock counts up
  stop                       End the running session; its recap opens.
  milestone                  Mark a milestone in the running session.
  history                    Print the sessions of today and the days before,
                             as a table. Works whether Quilby runs or not.
    --days N                 today and the N-1 days before it (7 unless given)
    --json                   one JSON object per session and line instead

Options:
  --install-browser-bridge   Let Chrome, Chromium, Brave and Firefox tell Quilby
                             their active tab.
  --install-gnome-extension  Install and turn on Quilby's GNOME Shell extension,
                             which lets Quilby see and bring forward the apps on
                             GNOME; it runs after you log out and back in.
  -h, --help                 Show this help.
  -v, --version              Show Quilby's version.

Exit status:
  0  done
  1  Quilby is not running
  2  the command line is not valid (an unknown command or option, bad minutes),
     or QUILBY_PLATFORM names no desktop Quilby knows
  3  no such application is installed or running
  4  already locked in: stop the running session first
  5  not locked in: there is no session to stop or mark
  6  the history cannot be read
  7  the running Quilby refused the request or did not answer
  8  the browser bridge could not be installed
  9  Quilby could not start (the message says why)
  10 the GNOME Shell extension could not be installed

Files:
  ~/.config/quilby/quilby.conf                     the remembered settings
  ~/.local/share/quilby/history.sqlite             the sprint history
  ~/.config/autostart/app.quilby.Quilby.desktop    there while Quilby starts at login
)"_s;
}
