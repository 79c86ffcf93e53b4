/*
 * Answers GET requests with a reply fed by a child process. Output gathers in the reply's buffer
 * and is announced with readyRead(); the caller draws it out through readData(). The child's exit,
 * a failed start or abort() then finishes the reply, and the isFinished() checks let only the
 * first of these count.
 */
#include "update/SubprocessNetworkAccess.h"

#include <algorithm>
#include <cstring>

#include <QNetworkReply>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace {

// The child's standard output, read as a reply; its exit status is the answer's status.
class SubprocessReply final : public QNetworkReply
{
public:
    SubprocessReply(const QString& program, const QStringList& arguments, const QNetworkRequest& request,
                    QObject* parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        // Unbuffered, so that bytes stay in m_body until the caller reads them.
        QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);

        m_process.setProgram(program);
        m_process.setArguments(arguments + QStringList{request.url().toString(QUrl::FullyEncoded)});
        m_process.setStandardInputFile(QProcess::nullDevice());
        // The child explains a failure on its standard error; here only whether it failed
        // matters, and an offline machine would otherwise log one every few hours.
        m_process.setStandardErrorFile(QProcess::nullDevice());
        connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] {
            m_body += m_process.readAllStandardOutput();
            Q_EMIT readyRead();
        });
        connect(&m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus exitStatus) {
            // Picks up output that no earlier readyRead brought in, before the end is announced.
            m_body += m_process.readAllStandardOutput();
            if (exitStatus == QProcess::NormalExit && exitCode == 0) {
                // Set before the signals below, so that their listeners can already read the
                // status.
                setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
                if (!m_body.isEmpty())
                    Q_EMIT readyRead();
                finish();
            } else {
                fail(QNetworkReply::UnknownNetworkError, u"the fetch did not succeed"_s);
            }
        });
        connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            // Qt sends no finished() for a child that failed to start, so this is the only word of
            // it. Other errors, a crash among them, are left to the handler above.
            if (error == QProcess::FailedToStart)
                fail(QNetworkReply::UnknownNetworkError, m_process.errorString());
        });
        // Later, as a reply from the network would: whoever asked connects to the reply
        // first, even when the child cannot start at all.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // A reply aborted before this turn is already finished, and its child is never
                // started.
                if (!isFinished())
                    m_process.start();
            },
            Qt::QueuedConnection);
    }

    ~SubprocessReply() override { stopChild(); }
    Q_DISABLE_COPY_MOVE(SubprocessReply)

    void abort() override
    {
        if (isFinished())
            return;
        // Stopped first, so that the killed child cannot report a failure of its own; the caller
        // hears only of the cancellation.
        stopChild();
        fail(QNetworkReply::OperationCanceledError, u"Operation canceled"_s);
    }

    [[nodiscard]] bool isSequential() const override { return true; }
    // The base class adds what QIODevice itself holds, such as bytes put back by ungetChar().
    [[nodiscard]] qint64 bytesAvailable() const override { return m_body.size() + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Hands out at most what is there: with 10 bytes held and 4 asked for, 4 are copied and
        // removed and 6 remain. An empty buffer gives 0, which means nothing yet rather than the
        // end.
        const qint64 count = std::min<qint64>(maxSize, m_body.size());
        std::memcpy(data, m_body.constData(), size_t(count));
        m_body.remove(0, count);
        return count;
    }

private:
    void stopChild()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // Disconnected before the kill, because waitForFinished() can deliver finished() while it
        // waits. The wait blocks this thread for a second at most.
        m_process.disconnect(this);
        m_process.kill();
        m_process.waitForFinished(1000);
    }

    void fail(QNetworkReply::NetworkError code, const QString& why)
    {
        // Keeps a second failure from replacing the error already reported.
        if (isFinished())
            return;
        setError(code, why);
        Q_EMIT errorOccurred(code);
        finish();
    }

    void finish()
    {
        if (isFinished())
            return;
        setFinished(true);
        Q_EMIT finished();
    }

    QProcess m_process;
    QByteArray m_body;
};

} // namespace

SubprocessNetworkAccess::SubprocessNetworkAccess(QString program, QStringList arguments, QObject* parent)
    : QNetworkAccessManager(parent), m_program(std::move(program)), m_arguments(std::move(arguments))
{}

QNetworkReply* SubprocessNetworkAccess::createRequest(Operation operation, const QNetworkRequest& request,
                                                      QIODevice* outgoingData)
{
    if (operation != GetOperation)
        return QNetworkAccessManager::createRequest(operation, request, outgoingData);
    return new SubprocessReply(m_program, m_arguments, request, this);
}
