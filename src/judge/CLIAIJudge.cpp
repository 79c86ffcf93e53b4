/*
 * Answers four kinds of question about a focus session: whether a reason justifies opening an app,
 * whether a browser tab fits the task, a closing recap and a nudge to get going. Each request is
 * either answered by fixed local rules or made into a prompt for a command line tool, which
 * runCLI() finds and starts with a time limit. The answer comes through the handler, and each
 * request has its own fallback for when the tool gives no reply, so callers get a usable verdict
 * or text and no error. Answers made here go through the scheduler even when there is nothing to
 * wait for.
 */
#include "judge/CLIAIJudge.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <type_traits>
#include <utility>

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include "judge/VerdictReply.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// One limit per kind of request, handed by runCLI() to the runner.
constexpr Scheduler::Duration appReasonTimeLimit = 8s;
constexpr Scheduler::Duration browserTabTimeLimit = 8s;
constexpr Scheduler::Duration recapTimeLimit = 12s;
constexpr Scheduler::Duration unstickTimeLimit = 10s;
// Local rules take a moment, so that an approval does not flash past unread.
constexpr Scheduler::Duration localRulesThinkingTime = 450ms;

// Reasons that give themselves away, whatever the tool might say about them.
constexpr std::array distractionWords{u"bored",         u"scroll", u"twitter", u"tiktok", u"instagram",
                                      u"procrastinate", u"meme",   u"netflix", u"game"};

// The words are looked for anywhere in the text, also inside longer ones: "Scrolling the docs"
// matches through "scroll". Only the reason is lowered, so entries in the list must be lower case.
bool soundsLikeDistraction(const QString& reason)
{
    const QString lowered = reason.toLower();
    return std::any_of(distractionWords.begin(), distractionWords.end(),
                       [&lowered](const char16_t* word) { return lowered.contains(QStringView(word)); });
}

// The prompt has to stay a single list element, which makes it one argument whatever quotes,
// spaces or line breaks it holds.
QStringList toolArguments(AIBackend backend, const QString& prompt)
{
    switch (backend) {
    case AIBackend::claudeCLI:
        return {u"-p"_s, prompt, u"--output-format"_s, u"text"_s};
    case AIBackend::agyCLI:
        return {u"-p"_s, prompt};
    case AIBackend::opencodeCLI:
        return {u"run"_s, prompt};
    case AIBackend::localRulesOnly:
        break;
    }
    // Reached for local rules, which have no program to start; the public methods answer those
    // before they get to runCLI().
    return {};
}

// Texts from outside go into the prompts as they are, without any escaping: the prompt is
// one argument of its own and never passes through a shell.
QString appReasonPrompt(const QString& desktop, const QString& goal, const QString& targetApp, const QString& reason)
{
    // The reply goes to parseVerdictReply(), so the format asked for here must change together
    // with that parser. browserTabPrompt() asks for the same two forms.
    return u"You are Quilby, a strict but fair "_s + desktop + u" focus companion.\nUser's current focus goal: \"" +
           goal + u"\"\nUser wants to temporarily open app: \"" + targetApp + u"\"\nUser's stated reason: \"" + reason +
           u"\"\n\nDecide if this reason genuinely supports their focus goal.\n"
           u"Reply ONLY in this exact single-line format:\n"
           u"APPROVE: <short 5-8 word encouraging note>\nor\nDENY: <short 5-8 word nudge back to focus>";
}

QString browserTabPrompt(const QString& desktop, const QString& goal, const QString& tempReason, const QString& url,
                         const QString& title)
{
    // tempReason is the task the browser was approved for. The tab is judged against it as well as
    // the goal, so a page that serves only the task can still pass.
    return u"You are Quilby, a "_s + desktop + u" focus companion.\nUser's focus goal: \"" + goal +
           u"\"\nApproved browser task: \"" + tempReason + u"\"\nCurrent browser tab title: \"" + title +
           u"\"\nCurrent browser URL: \"" + url +
           u"\"\n\nIs this tab directly helpful for their goal/task, or is it a distraction?\n"
           u"Reply ONLY in this exact single-line format:\n"
           u"APPROVE: <short 5-8 word note>\nor\nDENY: <short 5-8 word distraction callout>";
}

QString recapPrompt(const QString& desktop, const QString& goal, const QString& durationFormatted,
                    const QString& alerts, const QString& eventsSummary)
{
    // The reply is handed on as it comes, with no parsing, so the limits on length and markup
    // exist only as wording in this prompt.
    return u"You are Quilby, a crisp, encouraging "_s + desktop +
           u" focus companion.\nThe user just finished a focus sprint.\n"
           u"Goal: \"" +
           goal + u"\"\nTime focused: " + durationFormatted + u"\nDistraction alerts triggered: " + alerts +
           u"\nRecent session events:\n" + eventsSummary +
           u"\n\nWrite a concise 2-sentence recap:\n1) Acknowledge their sprint and focus discipline.\n"
           u"2) Suggest one sharp, concrete next step.\nKeep it under 45 words. Plain text only, no markdown.";
}

QString unstickPrompt(const QString& desktop, const QString& goal, const QString& activeApp, const QString& windowTitle,
                      const QString& browserURL)
{
    // Title and URL are added only when there is one, so the tool sees no empty labels. An editor
    // with an open file and no browser gives "Active app: Editor | Window title: notes.txt".
    QString context = u"Active app: "_s + activeApp;
    if (!windowTitle.isEmpty())
        context += u" | Window title: "_s + windowTitle;
    if (!browserURL.isEmpty())
        context += u" | Browser URL: "_s + browserURL;
    return u"You are Quilby, a sharp "_s + desktop +
           u" focus coach. The user clicked \"Unstick Me\" because they feel stuck or "
           u"tempted to drift.\nGoal: \"" +
           goal + u"\"\nCurrent context: " + context +
           u"\n\nGive a punchy 1-2 sentence tactical nudge to get them moving again in the next 2 minutes. "
           u"Keep it under 32 words. Plain text only, no markdown.";
}

} // namespace

// Answer is deduced from the handler alone. type_identity_t keeps the last parameter out of the
// deduction, so a string expression or std::nullopt can be passed and is converted to the
// handler's type. Both are moved into the task, which owns them until it runs.
template<typename Answer>
void CLIAIJudge::answerAfter(Scheduler::Duration delay, QObject* receiver, std::function<void(Answer)> handler,
                             std::type_identity_t<Answer> answer)
{
    m_scheduler.after(delay, receiver, [handler = std::move(handler), answer = std::move(answer)] { handler(answer); });
}

// Only puts the path together; nothing is created here. The generic cache location carries no
// application name, hence the folder of its own.
QString CLIAIJudge::defaultWorkRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u"/quilby/tools"_s;
}

CLIAIJudge::CLIAIJudge(Scheduler& scheduler, CLIToolFolders folders, const QString& workRoot,
                       const QString& desktopName)
    : m_scheduler(scheduler), m_folders(std::move(folders)), m_desktopName(desktopName), m_runner(scheduler, workRoot)
{}

void CLIAIJudge::evaluateAppReason(AIBackend backend, const QString& goal, const QString& targetApp,
                                   const QString& reason, QObject* receiver, VerdictHandler handler)
{
    // Tested before the backend is looked at, so these reasons are refused with every backend and
    // no tool is started for them.
    if (soundsLikeDistraction(reason)) {
        answerAfter(0ms, receiver, std::move(handler),
                    AIVerdict{false, u"Sounds like a distraction — stay locked in!"_s});
        return;
    }
    // The word test above is the whole of the local check: a reason that passed it is approved.
    if (backend == AIBackend::localRulesOnly) {
        answerAfter(localRulesThinkingTime, receiver, std::move(handler),
                    AIVerdict{true, u"Approved for "_s + targetApp});
        return;
    }
    runCLI(backend, appReasonPrompt(m_desktopName, goal, targetApp, reason), appReasonTimeLimit, receiver,
           [handler = std::move(handler)](std::optional<QString> reply) {
               // Without a reply the app is allowed, so a tool that is not installed does not lock
               // the user out of their apps. The true given to the parser is the same verdict as
               // this fallback; evaluateBrowserTab() uses false in both places.
               handler(reply ? parseVerdictReply(*reply, true) : AIVerdict{true, u"Allowed (local fallback)"_s});
           });
}

void CLIAIJudge::evaluateBrowserTab(AIBackend backend, const QString& goal, const QString& tempReason,
                                    const QString& url, const QString& title, QObject* receiver, VerdictHandler handler)
{
    // Local rules refuse each tab they are asked about, without looking at its URL or title.
    if (backend == AIBackend::localRulesOnly) {
        answerAfter(0ms, receiver, std::move(handler), AIVerdict{false, u"Blocked distraction site"_s});
        return;
    }
    runCLI(backend, browserTabPrompt(m_desktopName, goal, tempReason, url, title), browserTabTimeLimit, receiver,
           [handler = std::move(handler)](std::optional<QString> reply) {
               // The opposite of the app request: without a reply the tab counts as off task.
               handler(reply ? parseVerdictReply(*reply, false) : AIVerdict{false, u"Off-task tab detected"_s});
           });
}

void CLIAIJudge::generateSessionRecap(AIBackend backend, const QString& goal, const QString& durationFormatted,
                                      qint64 distractionAlerts, const QString& eventsSummary, QObject* receiver,
                                      TextHandler handler)
{
    // Made into text once, for the local recap, the fallback and the prompt alike.
    const QString alerts = QString::number(distractionAlerts);
    if (backend == AIBackend::localRulesOnly) {
        answerAfter(0ms, receiver, std::move(handler),
                    u"You locked in for "_s + durationFormatted + u" on \"" + goal + u"\" with " + alerts +
                        u" distraction alert(s). Take a quick breather, then pick your next concrete step.");
        return;
    }
    // Built before the tool starts and moved into the callback. The parameters are references that
    // may be gone by the time the reply comes, so the callback must own its text.
    QString fallback = u"Sprint complete ("_s + durationFormatted + u") on \"" + goal + u"\" with " + alerts +
                       u" alert(s). Review what you shipped and queue up the next small milestone.";
    runCLI(backend, recapPrompt(m_desktopName, goal, durationFormatted, alerts, eventsSummary), recapTimeLimit,
           receiver,
           [handler = std::move(handler), fallback = std::move(fallback)](const std::optional<QString>& reply) {
               handler(reply.value_or(fallback));
           });
}

void CLIAIJudge::generateUnstickNudge(AIBackend backend, const QString& goal, const QString& activeApp,
                                      const QString& windowTitle, const QString& browserURL, QObject* receiver,
                                      TextHandler handler)
{
    if (backend == AIBackend::localRulesOnly) {
        answerAfter(0ms, receiver, std::move(handler),
                    u"Break \""_s + goal + u"\" into one 5-minute action right now inside " + activeApp +
                        u" — write the smallest working piece first.");
        return;
    }
    // Like the recap's fallback, this is complete before the tool runs and holds its own copy of
    // goal and app name.
    QString fallback =
        u"Pick the tiniest next step for \""_s + goal + u"\" in " + activeApp + u" and work on it for just 2 minutes.";
    // The window title and URL go only into the prompt; the local answer and the fallback name
    // just the goal and the app.
    runCLI(backend, unstickPrompt(m_desktopName, goal, activeApp, windowTitle, browserURL), unstickTimeLimit, receiver,
           [handler = std::move(handler), fallback = std::move(fallback)](const std::optional<QString>& reply) {
               handler(reply.value_or(fallback));
           });
}

// The first candidate that fits wins, so the order of the folder list decides between several
// installed copies. The search is made afresh for each request, so a tool installed while the
// program runs is found the next time.
std::optional<QString> CLIAIJudge::resolveCLIPath(AIBackend backend) const
{
    // The executable test follows symbolic links; the path handed back is the candidate itself.
    for (const QString& candidate : m_folders.candidates(backend)) {
        const QFileInfo info(candidate);
        // Folders usually carry the executable permission too, so that test alone would accept a
        // folder with the tool's name.
        if (info.isFile() && info.isExecutable())
            return candidate;
    }
    return std::nullopt;
}

// The handler gets either the tool's reply or nothing, and turning nothing into an answer is left
// to the caller. A tool that is not found takes that same path, so callers need no case of their
// own for it.
void CLIAIJudge::runCLI(AIBackend backend, const QString& prompt, Scheduler::Duration timeLimit, QObject* receiver,
                        CLIRunner::ReplyHandler handler)
{
    const std::optional<QString> program = resolveCLIPath(backend);
    if (!program) {
        // Answer is named outright here, and std::nullopt is converted to it. The delay of 0 still
        // hands the callback to the scheduler, as with the other answers made in this class.
        answerAfter<std::optional<QString>>(0ms, receiver, std::move(handler), std::nullopt);
        return;
    }
    // The environment is read again for each run and passed through m_folders, so the tool starts
    // with what childEnvironment() returns and not with the plain system environment.
    m_runner.run(*program, toolArguments(backend, prompt),
                 m_folders.childEnvironment(QProcessEnvironment::systemEnvironment()), timeLimit, receiver,
                 std::move(handler));
}
