// The private socket server at the process's limit of file descriptors: it must keep its
// socket, take the waiting connection once there is room, and hear new ones after.

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "CapturedWarnings.h"
#include "platform/linux/LocalConnection.h"
#include "platform/linux/PrivateLocalServer.h"

using namespace Qt::StringLiterals;

namespace {

// A client connection made by hand, so it costs this process exactly one descriptor.
int connectTo(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// Takes every descriptor the process may still open, under a lowered limit, and gives
// them back (and the limit) when it goes.
class DescriptorsTaken final
{
public:
    DescriptorsTaken()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        // A low ceiling, so taking everything is quick whatever the machine allows.
        rlimit lowered = m_saved;
        lowered.rlim_cur = std::min<rlim_t>(m_saved.rlim_cur, highestOpen() + 32);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        while (true) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                break;
            m_fds.push_back(fd);
        }
        m_exhausted = errno == EMFILE;
    }
    ~DescriptorsTaken() { release(); }
    Q_DISABLE_COPY_MOVE(DescriptorsTaken)

    [[nodiscard]] bool exhausted() const { return m_exhausted; }
    void release()
    {
        for (const int fd : m_fds)
            ::close(fd);
        m_fds.clear();
        ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }

private:
    static rlim_t highestOpen()
    {
        rlim_t highest = 0;
        const QStringList entries = QDir(u"/proc/self/fd"_s).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        for (const QString& entry : entries)
            highest = std::max<rlim_t>(highest, entry.toULongLong());
        return highest;
    }

    rlimit m_saved{};
    std::vector<int> m_fds;
    bool m_exhausted = false;
};

} // namespace

class TestPrivateLocalServer : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_runtime;
    [[nodiscard]] QString path() const { return m_runtime.path() + u"/quilby/socket"_s; }

private Q_SLOTS:
    void init()
    {
#ifdef __SANITIZE_ADDRESS__
        // The sanitizers check memory through a pipe of their own: with every descriptor
        // taken, each check fails and reads as a fault of ours.
        QSKIP("the sanitizers need file descriptors of their own");
#endif
        qRegisterMetaType<LocalConnection*>();
    }

    void outOfDescriptorsTheSocketStays()
    {
        PrivateLocalServer server;
        QVERIFY2(server.listen(path()), qPrintable(server.errorString()));
        QSignalSpy connected(&server, &PrivateLocalServer::peerConnected);

        // A client connects while the process has no descriptor left to accept it with.
        const int waiting = connectTo(path());
        QVERIFY(waiting >= 0);
        CapturedWarnings warnings;
        {
            DescriptorsTaken taken;
            QVERIFY(taken.exhausted());
            // The server tries, fails, and must not give up its socket.
            QTest::qWait(300);
            QVERIFY(server.isListening());
            QVERIFY(QFile::exists(path()));
            QCOMPARE(connected.size(), 0);
        }
        QCOMPARE(warnings.countContaining(u"waiting for room"_s), 1);

        // With room again, the waiting client is taken, and new ones are heard.
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 5000);
        QLocalSocket next;
        next.connectToServer(path());
        QVERIFY(next.waitForConnected(1000));
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, 5000);
        ::close(waiting);
    }

    void aSecondServerFindsTheFirstStillThere()
    {
        PrivateLocalServer first;
        QVERIFY(first.listen(path()));
        const int waiting = connectTo(path());
        CapturedWarnings warnings;
        {
            DescriptorsTaken taken;
            QTest::qWait(200);
        }
        ::close(waiting);
        // Had the first one closed, this would take over its path beside it.
        PrivateLocalServer second;
        QVERIFY(!second.listen(path()));
        QVERIFY(second.errorString().contains(u"already listening"_s));
    }
};

QTEST_GUILESS_MAIN(TestPrivateLocalServer)
#include "tst_private_local_server.moc"
