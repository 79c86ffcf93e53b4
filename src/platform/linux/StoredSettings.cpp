/*
 * Carries the user's settings between a QSettings file and the FocusSessionStore. load() checks
 * each value on its own, so a bad one costs a warning and leaves that setting as the store had it.
 * Only at its end does it connect the store's change signals, so applying the loaded values
 * schedules no write. After that a change marks the settings dirty and starts one delayed write()
 * of all keys, which flush() brings forward and the destructor asks for. The settings, store and
 * scheduler are used until then, so they must outlive this object.
 */
#include "platform/linux/StoredSettings.h"

#include <algorithm>
#include <functional>
#include <optional>

#include <QDateTime>
#include <QFile>
#include <QSettings>

#include "core/FocusSessionStore.h"

using namespace Qt::StringLiterals;

namespace {

// The keys, inside the settings group.
const QString goalKey = u"goal"_s;
// These strings are the file's format: spelled differently, load() would no longer find values
// already saved.
const QString appNameKey = u"primaryAppName"_s;
const QString appIDKey = u"primaryAppID"_s;
const QString companionKey = u"companionApps"_s;
const QString handoffKey = u"handoffMode"_s;
const QString toolKey = u"aiTool"_s;
const QString visionKey = u"vision"_s;
const QString minutesKey = u"sprintMinutes"_s;
const QString domainsKey = u"blockedDomains"_s;

constexpr QChar replacementCharacter(0xFFFD);

// Text a person could have meant: no control characters but line breaks and tabs, and no
// trace of bytes that were not UTF-8 (they read back as U+FFFD).
bool isCleanText(const QString& text)
{
    for (const QChar c : text) {
        const bool layout = c == u'\n' || c == u'\r' || c == u'\t';
        // One bad character refuses the whole text; nothing is stripped, so what the store gets is
        // what the file held.
        if (c == replacementCharacter || (c.category() == QChar::Other_Control && !layout))
            return false;
    }
    return true;
}

// Why a value is refused, or nothing when it is fine.
using Problem = std::optional<QString>;

// A single text. A hand-written value with a comma reads as a list: it is put back together.
std::optional<QString> textValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    // The list no longer knows the spacing around its commas: {"a", "b"} becomes "a, b", however
    // it was typed.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u", "_s);
    return std::nullopt;
}

// Takes the result of textValue() as it is, so a value of the wrong type is a problem like the
// others. The length counts UTF-16 units, and a text of exactly maxLength passes. The phrases
// returned complete the "is ..." of the warning in load().
Problem checkText(const std::optional<QString>& text, qsizetype maxLength, bool mayBeEmpty)
{
    if (!text)
        return u"not a text"_s;
    if (text->size() > maxLength)
        return u"longer than %1 characters"_s.arg(maxLength);
    if (!isCleanText(*text))
        return u"not valid UTF-8 text"_s;
    if (!mayBeEmpty && text->trimmed().isEmpty())
        return u"empty"_s;
    return std::nullopt;
}

// Read back in the process that wrote them, values keep their types; from the file they
// are texts.
std::optional<bool> flagValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    // " TRUE " and "1" are true, while "yes" is neither, and load() then warns and keeps the
    // current setting.
    const QString text = value.toString().trimmed().toLower();
    if (text == u"true" || text == u"1")
        return true;
    if (text == u"false" || text == u"0")
        return false;
    return std::nullopt;
}

// QSettings writes an empty list as an invalid value, and a list of one as a plain text.
std::optional<QStringList> listValue(const QVariant& value)
{
    if (!value.isValid())
        return QStringList{};
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        // Blank text becomes an empty list, because a list with one blank entry would be refused
        // by load().
        return text.trimmed().isEmpty() ? QStringList{} : QStringList{text};
    }
    return std::nullopt;
}

// Used for warnings only: load() and write() open the group first and then use the bare key.
QString sectionKey(const QString& key)
{
    return QString(StoredSettings::group) + u'/' + key;
}

} // namespace

StoredSettings::StoredSettings(QSettings& settings, FocusSessionStore& store, Scheduler& scheduler, QObject* parent)
    : QObject(parent), m_settings(settings), m_store(store), m_scheduler(scheduler)
{}

StoredSettings::~StoredSettings()
{
    flush();
}

void StoredSettings::warnAboutFile(const QString& problem)
{
    qWarning("Quilby: settings: %s: %s", qPrintable(m_settings.fileName()), qPrintable(problem));
}

void StoredSettings::load()
{
    // A file of bytes, not text, is nobody's settings: it is kept aside for whoever wants
    // it, and Quilby starts from its defaults.
    const QString fileName = m_settings.fileName();
    QFile file(fileName);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            warnAboutFile(u"cannot be read (%1); using the defaults"_s.arg(file.errorString()));
        } else if (file.peek(64 * 1024).contains('\0')) {
            // A zero byte within the first 64 KiB is what marks the file as not text.
            file.close();
            const QString aside =
                fileName + u".damaged-"_s + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
            // QFile::rename() does not overwrite, so an earlier file kept under the same name
            // survives and the move counts as failed.
            const bool moved = QFile::rename(fileName, aside);
            warnAboutFile(moved ? u"is not a settings file; moved to %1, using the defaults"_s.arg(aside)
                                : u"is not a settings file; using the defaults"_s);
            // Drops whatever QSettings made of those bytes, so the reads below find no keys.
            m_settings.clear();
        } else if (m_settings.status() == QSettings::FormatError) {
            // A slip of a hand-edit, such as a group without its closing bracket: what can
            // be read is read, and the rest is gone at the next write.
            warnAboutFile(u"has lines that are not settings; they are ignored"_s);
        }
    }

    m_settings.beginGroup(group);
    const auto warn = [](const QString& key, const QString& problem) {
        qWarning("Quilby: settings: %s is %s; using the default", qPrintable(sectionKey(key)), qPrintable(problem));
    };
    // Tells a missing key, which is passed over silently, from a present one with an invalid
    // value. The saved empty domain list is such a value and must still replace the store's list.
    const auto read = [this](const QString& key) -> std::optional<QVariant> {
        if (!m_settings.contains(key))
            return std::nullopt;
        return m_settings.value(key);
    };

    if (const std::optional<QVariant> value = read(goalKey)) {
        const std::optional<QString> goal = textValue(*value);
        // No problem also means that goal holds a text, so reading it in the else branch is valid.
        // An empty goal is allowed.
        if (const Problem problem = checkText(goal, maxGoalLength, true))
            warn(goalKey, *problem);
        else
            m_store.setGoal(*goal);
    }

    const std::optional<QVariant> appName = read(appNameKey);
    const std::optional<QVariant> appID = read(appIDKey);
    if (appName || appID) {
        // The name and the identifier only mean something together.
        const std::optional<QString> name = appName ? textValue(*appName) : std::nullopt;
        const std::optional<QString> id = appID ? textValue(*appID) : std::nullopt;
        // A half that is absent while the other is there counts as a problem: a name alone gives a
        // warning that primaryAppID is missing.
        const Problem nameProblem = appName ? checkText(name, maxNameLength, false) : Problem(u"missing"_s);
        Problem idProblem = appID ? checkText(id, maxNameLength, false) : Problem(u"missing"_s);
        // The identifier is read only when idProblem is empty, which guarantees that it holds a
        // text.
        if (!idProblem && id->contains(u' '))
            idProblem = u"not an application identifier"_s;
        // Either problem refuses the pair, and only the first is told.
        if (nameProblem)
            warn(appNameKey, *nameProblem);
        else if (idProblem)
            warn(appIDKey, *idProblem);
        else
            m_store.selectPrimaryApp(InstalledAppOption{id->trimmed(), name->trimmed(), {}});
    }

    const auto readFlag = [&](const QString& key, const std::function<void(bool)>& apply) {
        if (const std::optional<QVariant> value = read(key)) {
            if (const std::optional<bool> flag = flagValue(*value))
                apply(*flag);
            else
                warn(key, u"not true or false"_s);
        }
    };
    readFlag(companionKey, [this](bool on) { m_store.setClaudeCodeEnabled(on); });
    readFlag(visionKey, [this](bool on) { m_store.setAiVisionEnabled(on); });

    if (const std::optional<QVariant> value = read(handoffKey)) {
        // write() stores the text of rawValue(), and this is the way back; a text that names no
        // mode leaves the store's mode alone.
        const std::optional<QString> text = textValue(*value);
        if (const std::optional<TempAppHandoffMode> mode =
                text ? tempAppHandoffModeFromRawValue(text->trimmed()) : std::nullopt)
            m_store.setHandoffMode(*mode);
        else
            warn(handoffKey, u"not one of \"Quit App\" and \"Hide App\""_s);
    }

    if (const std::optional<QVariant> value = read(toolKey)) {
        const std::optional<QString> text = textValue(*value);
        if (const std::optional<AIBackend> backend = text ? aiBackendFromRawValue(text->trimmed()) : std::nullopt)
            m_store.setAiBackend(*backend);
        else
            warn(toolKey, u"not one of the AI tools"_s);
    }

    if (const std::optional<QVariant> value = read(minutesKey)) {
        bool isNumber = false;
        int minutes = 0;
        // An Int comes from this same process, a text from the file. "25" gives 25; "25.5", a
        // number too big for int or a value of another type leaves isNumber false.
        if (value->typeId() == QMetaType::Int)
            minutes = value->toInt(&isNumber);
        else if (value->typeId() == QMetaType::QString)
            minutes = value->toString().trimmed().toInt(&isNumber);
        // Must come before the range check: a failed conversion leaves minutes at 0, which would
        // pass as the open session.
        if (!isNumber)
            warn(minutesKey, u"not a whole number of minutes"_s);
        else if (minutes < 0 || minutes > maxMinutes)
            warn(minutesKey, u"outside 0 (open) to %1 minutes"_s.arg(maxMinutes));
        else
            m_store.setTargetDurationMinutes(minutes);
    }

    if (const std::optional<QVariant> value = read(domainsKey)) {
        const std::optional<QStringList> domains = listValue(*value);
        Problem problem;
        if (!domains)
            problem = u"not a list of domains"_s;
        else if (domains->size() > maxDomains)
            problem = u"a list of more than %1 domains"_s.arg(maxDomains);
        else {
            for (const QString& domain : *domains) {
                // Checks length, characters and blankness, not the form of a domain name. One bad
                // entry refuses the whole list.
                if (checkText(domain, maxDomainLength, false)) {
                    problem = u"a list with an entry that is not a domain"_s;
                    break;
                }
            }
        }
        if (problem)
            warn(domainsKey, *problem);
        else
            m_store.setBlockedDomains(*domains);
    }
    // Has to match beginGroup(): write() opens the group again, and its keys would otherwise land
    // in a group inside the group.
    m_settings.endGroup();

    // From here on, every change of a remembered setting is written a moment later.
    for (const auto signal :
         {&FocusSessionStore::goalChanged, &FocusSessionStore::primaryAppNameChanged,
          &FocusSessionStore::primaryAppBundleIDChanged, &FocusSessionStore::claudeCodeEnabledChanged,
          &FocusSessionStore::handoffModeChanged, &FocusSessionStore::aiBackendChanged,
          &FocusSessionStore::aiVisionEnabledChanged, &FocusSessionStore::targetDurationMinutesChanged,
          &FocusSessionStore::blockedDomainsChanged})
        connect(&m_store, signal, this, &StoredSettings::scheduleWrite);
}

void StoredSettings::scheduleWrite()
{
    // Set before the early return, so a change during the wait is also known to flush().
    m_dirty = true;
    // The wait is not restarted, so steady typing cannot put off the write; later changes are
    // included because write() reads the store only when it runs.
    if (m_pendingWrite.isActive())
        return;
    m_pendingWrite = m_scheduler.after(writeDelay, [this] { write(); });
}

void StoredSettings::flush()
{
    // Cancelled first, so the same change is not written twice and no callback is left holding
    // this object when the destructor is done.
    m_pendingWrite.cancel();
    if (m_dirty)
        write();
}

// Saves every key, not just the changed one, so a value that load() refused is replaced by the
// store's own at the first write.
void StoredSettings::write()
{
    m_dirty = false;
    m_settings.beginGroup(group);
    m_settings.setValue(goalKey, m_store.goal());
    m_settings.setValue(appNameKey, m_store.primaryAppName());
    m_settings.setValue(appIDKey, m_store.primaryAppBundleID());
    m_settings.setValue(companionKey, m_store.claudeCodeEnabled());
    m_settings.setValue(handoffKey, rawValue(m_store.handoffMode()));
    m_settings.setValue(toolKey, rawValue(m_store.aiBackend()));
    m_settings.setValue(visionKey, m_store.aiVisionEnabled());
    // Every length below one minute is the open session.
    m_settings.setValue(minutesKey, std::clamp(m_store.targetDurationMinutes(), 0, maxMinutes));
    m_settings.setValue(domainsKey, m_store.blockedDomains());
    m_settings.endGroup();
    // Brings the file up to date now, so that the status read next covers this write.
    m_settings.sync();

    // A FormatError, which load() may have met, does not count as a failed write.
    const bool failed = m_settings.status() == QSettings::AccessError;
    if (failed && !m_toldWriteFailure)
        warnAboutFile(u"cannot be written; changes last until Quilby quits"_s);
    // Remembered so that failures in a row are told once, not at every change.
    m_toldWriteFailure = failed;
}
