// Where the sockets go: the user's runtime folder when it is fit, else a private fallback
// that is checked before it is trusted.

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "RuntimeFolder.h"

using namespace Qt::StringLiterals;

namespace {

// Gives the nine permission bits of path, or -1 when it can't be examined, so comparing with 0700
// also fails for a missing folder. lstat describes a symbolic link itself instead of what it
// points to.
int modeOf(const QString& path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// mkpath applies the process umask and leaves an existing folder's mode alone, so the chmod
// afterwards is what makes the mode exact. Only the last folder of the path gets it.
bool makeFolder(const QString& path, mode_t mode)
{
    return QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

class TestRuntimeFolder : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    [[nodiscard]] QString base() const { return m_dir.path() + u"/tmp"_s; }
    // Rebuilds the name the tests expect from locate: for effective user 1000 it is
    // tmp/quilby-1000 under the temporary folder. The two must change together.
    [[nodiscard]] QString fallback() const { return base() + u"/quilby-"_s + QString::number(::geteuid()); }

private Q_SLOTS:
    // Runs before every data row, so a fallback made by one row can't satisfy the next. The base
    // is writable by everyone with the sticky bit set, as a shared temporary folder is.
    void init()
    {
        QDir(m_dir.path()).removeRecursively();
        QVERIFY(makeFolder(m_dir.path(), 0700));
        QVERIFY(makeFolder(base(), 01777));
    }

    void theRuntimeFolderWhenItIsFit()
    {
        const QString runtime = m_dir.path() + u"/run"_s;
        QVERIFY(makeFolder(runtime, 0700));
        const RuntimeFolder::Location location = RuntimeFolder::locate(runtime, base());
        QCOMPARE(location.path, runtime + u"/quilby"_s);
        QVERIFY(location.warning.isEmpty());
        QVERIFY(location.error.isEmpty());
        QVERIFY(!QFileInfo::exists(fallback()));
    }

    void theFallbackWhenItIsNot_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<QString>("why");

        QTest::newRow("not set") << QString() << u"not set"_s;
        QTest::newRow("relative") << u"run"_s << u"not an absolute path"_s;
        // The words in capitals are placeholders. Data functions run before init, which empties
        // the temporary folder, so the test body has to make the real folders.
        QTest::newRow("missing") << u"MISSING"_s << u"cannot be read"_s;
        QTest::newRow("open to others") << u"OPEN"_s << u"not a private folder"_s;
        // 108 bytes is all a socket address holds.
        QTest::newRow("too long") << u"LONG"_s << u"too long"_s;
    }

    void theFallbackWhenItIsNot()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, why);
        if (runtime == u"MISSING") {
            runtime = m_dir.path() + u"/gone"_s;
        } else if (runtime == u"OPEN") {
            runtime = m_dir.path() + u"/open"_s;
            QVERIFY(makeFolder(runtime, 0755));
        } else if (runtime == u"LONG") {
            // A name of 100 letters is still one the file system accepts, and the folder is
            // private, which leaves the length of the whole path as the only ground for refusing
            // it.
            runtime = m_dir.path() + u'/' + QString(100, u'r');
            QVERIFY(makeFolder(runtime, 0700));
        }

        const RuntimeFolder::Location location = RuntimeFolder::locate(runtime, base());
        QCOMPARE(location.path, fallback());
        QVERIFY2(location.warning.contains(why), qPrintable(location.warning));
        QVERIFY(location.warning.contains(fallback()));
        QVERIFY(location.error.isEmpty());
        // Nothing in this test makes the fallback, so the mode also shows that locate created it.
        QCOMPARE(modeOf(fallback()), 0700);
    }

    void aFallbackLeftOpenIsMadePrivate()
    {
        // A fallback that already belongs to the user but is open to others is repaired and used,
        // not refused.
        QVERIFY(makeFolder(fallback(), 0777));
        const RuntimeFolder::Location location = RuntimeFolder::locate({}, base());
        QVERIFY(location.error.isEmpty());
        QCOMPARE(modeOf(fallback()), 0700);
    }

    void anUnfitFallbackIsRefused_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("why");
        QTest::newRow("a symbolic link to a folder") << u"link"_s << u"symbolic link"_s;
        QTest::newRow("a file") << u"file"_s << u"not a folder"_s;
        QTest::newRow("another user's folder") << u"foreign"_s << u"another user"_s;
        QTest::newRow("too long a base") << u"long"_s << u"too long"_s;
    }

    void anUnfitFallbackIsRefused()
    {
        QFETCH(QString, what);
        QFETCH(QString, why);
        QString fallbackBase = base();
        if (what == u"link") {
            // Someone else got there first and points the name at a folder of their choosing.
            const QString elsewhere = m_dir.path() + u"/elsewhere"_s;
            // The target is private and the user's own, so a check that followed the link would
            // accept it. Only looking at the link itself gives the expected refusal.
            QVERIFY(makeFolder(elsewhere, 0700));
            QVERIFY(QFile::link(elsewhere, fallback()));
        } else if (what == u"file") {
            QFile file(fallback());
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (what == u"foreign") {
            // Skips this row alone; the other rows need no special rights.
            if (::geteuid() != 0)
                QSKIP("handing a folder to another user needs root");
            QVERIFY(makeFolder(fallback(), 0700));
            QCOMPARE(::chown(QFile::encodeName(fallback()).constData(), 65534, 65534), 0);
        } else {
            fallbackBase = m_dir.path() + u'/' + QString(100, u'b');
            QVERIFY(makeFolder(fallbackBase, 0700));
        }

        const RuntimeFolder::Location location = RuntimeFolder::locate({}, fallbackBase);
        QVERIFY2(location.error.contains(why), qPrintable(location.error));
        // With both places unfit, the error also says why the runtime folder was passed over, and
        // the warning stays empty.
        QVERIFY(location.error.contains(u"XDG_RUNTIME_DIR is not set"_s));
        QVERIFY(location.warning.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRuntimeFolder)
#include "tst_runtime_folder.moc"
