#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the warnings logged while it lives, instead of printing them, so a test can
// say how many there were and what they named. One at a time.
class CapturedWarnings final
{
public:
    CapturedWarnings() : m_previous(qInstallMessageHandler(&CapturedWarnings::handle)) { s_current = this; }
    ~CapturedWarnings()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    Q_DISABLE_COPY_MOVE(CapturedWarnings)

    [[nodiscard]] const QStringList& messages() const { return m_messages; }
    // How many warnings contain text.
    [[nodiscard]] qsizetype countContaining(const QString& text) const
    {
        return std::count_if(m_messages.cbegin(), m_messages.cend(),
                             [&](const QString& message) { return message.contains(text); });
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (s_current && (type == QtWarningMsg || type == QtCriticalMsg)) {
            s_current->m_messages << message;
            return;
        }
        if (s_current && s_current->m_previous)
            s_current->m_previous(type, context, message);
    }

    static inline CapturedWarnings* s_current = nullptr;
    QtMessageHandler m_previous;
    QStringList m_messages;
};
