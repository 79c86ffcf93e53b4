// The manual page keeps up with the program: every command and option that
// "quilby --help" lists has its entry, and man renders the page without a warning.

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int waitMs = 30000;

QString manualPage()
{
    QFile file(QStringLiteral(QUILBY_MANUAL_PAGE));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// roff prints a "-" only when it is written "\-".
QString roff(QString text)
{
    return text.replace(u'-', u"\\-"_s);
}

} // namespace

class TestManualPage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsEverythingHelpLists_data()
    {
        QTest::addColumn<QString>("entry");
        QProcess help;
        help.start(QStringLiteral(QUILBY_EXECUTABLE), {u"--help"_s});
        QVERIFY(help.waitForFinished(waitMs));
        QCOMPARE(help.exitCode(), 0);

        // Options are "  -h, --help  Text", indented further under the command they belong
        // to; commands, under "Commands:", "  status  Text".
        const QRegularExpression option(u"^ +(?:(-\\w), )?(--[\\w-]+)"_s);
        const QRegularExpression command(u"^  (\\w[\\w-]*)( |$)"_s);
        QStringList entries;
        bool inArguments = false;
        for (const QString& line : QString::fromUtf8(help.readAllStandardOutput()).split(u'\n')) {
            if (!line.startsWith(u' '))
                inArguments = line == u"Arguments:"_s || line == u"Commands:"_s;
            const QRegularExpressionMatch asOption = option.match(line);
            const QRegularExpressionMatch asCommand = command.match(line);
            if (asOption.hasMatch()) {
                entries << asOption.captured(2);
                if (asOption.hasCaptured(1))
                    entries << asOption.captured(1);
            } else if (inArguments && asCommand.hasMatch()) {
                entries << u"quilby "_s + asCommand.captured(1);
            }
        }
        QVERIFY2(entries.size() >= 4, "quilby --help listed no options or commands");
        // A command has its entry under COMMANDS, as ".B quilby status".
        for (const QString& entry : entries)
            QTest::newRow(qPrintable(entry)) << (entry.startsWith(u'-') ? roff(entry) : u".B "_s + roff(entry) + u'\n');
    }

    void listsEverythingHelpLists()
    {
        QFETCH(QString, entry);
        QVERIFY2(manualPage().contains(entry), qPrintable(entry));
    }

    void rendersWithoutWarnings()
    {
        QProcess man;
        man.start(u"man"_s, {u"--warnings"_s, u"-E"_s, u"UTF-8"_s, u"-l"_s, QStringLiteral(QUILBY_MANUAL_PAGE)});
        QVERIFY(man.waitForFinished(waitMs));
        QCOMPARE(man.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(man.readAllStandardError()), QString());
        QVERIFY(man.readAllStandardOutput().contains("quilby - a desktop focus companion"));
    }
};

QTEST_GUILESS_MAIN(TestManualPage)

#include "tst_manual_page.moc"
