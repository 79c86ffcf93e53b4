/*
 * Pins down the rules that decide whether an update is offered: which of two versions is newer,
 * which download addresses are acceptable, and how a feed body becomes a release or nothing. Apart
 * from the check of the default feed, the tests are tables: Qt Test calls the slot whose name ends
 * in _data, then runs its partner once per row. QFETCH picks the row's values by column name, and
 * the function under test is called directly with them, so the rows do not depend on one another.
 */
#include <QTest>

#include "update/DownloadAddress.h"
#include "update/Release.h"
#include "update/UpdateFeed.h"
#include "update/VersionComparison.h"

using namespace Qt::StringLiterals;

using OptionalRelease = std::optional<Release>;

class TestUpdateRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A Linux build must never be offered the macOS disk image of the site's main feed.
    void theDefaultFeedIsTheLinuxOne()
    {
        const UpdateFeed feed;
        QCOMPARE(feed.feedUrl, QUrl(u"https://quilby.app/linux/version.json"_s));
        QVERIFY(feed.allowedDownloadHosts.contains(feed.feedUrl.host()));
    }

    void versionComparison_data()
    {
        // QFETCH finds a column by this text, so a rename has to be made in both slots.
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("newer");

        QTest::newRow("numbers, not text: 1.10 after 1.2") << u"1.10"_s << u"1.2"_s << true;
        QTest::newRow("1.2 before 1.10") << u"1.2"_s << u"1.10"_s << false;
        // Missing pieces count as zero, so 1.2.0 and 1.2 tie, and a tie is not newer in either
        // direction.
        QTest::newRow("trailing zero is the same version") << u"1.2.0"_s << u"1.2"_s << false;
        QTest::newRow("shorter side counts as zero") << u"1.2"_s << u"1.2.0"_s << false;
        QTest::newRow("older patch") << u"1.1.9"_s << u"1.2"_s << false;
        QTest::newRow("extra piece") << u"1.2.1"_s << u"1.2"_s << true;
        QTest::newRow("equal") << u"1.3"_s << u"1.3"_s << false;
        // The piece "0-beta" is not a whole number and counts as 0, which makes 1.0-beta equal to
        // 1 rather than older.
        QTest::newRow("hyphenated piece reads as 0") << u"1.0-beta"_s << u"1"_s << false;
        QTest::newRow("hyphenated piece loses to 1") << u"1.1"_s << u"1.0-beta"_s << true;
        QTest::newRow("leading letter reads as 0") << u"v2.0"_s << u"1.0"_s << false;
        QTest::newRow("leading letter, later piece counts") << u"v2.1"_s << u"0.0"_s << true;
        // With the empty piece dropped this is 1.3, which beats 1.2; read as 1.0.3 it would lose.
        QTest::newRow("empty pieces are dropped") << u"1..3"_s << u"1.2"_s << true;
        QTest::newRow("leading and trailing dots") << u".1.2."_s << u"1.2"_s << false;
        QTest::newRow("empty version is 0") << u""_s << u"0"_s << false;
        QTest::newRow("anything positive beats 0") << u"0.0.1"_s << u"0"_s << true;
        QTest::newRow("explicit plus sign") << u"+2"_s << u"1"_s << true;
        QTest::newRow("negative piece") << u"-1"_s << u"0"_s << false;
        QTest::newRow("lone sign is 0") << u"1.-"_s << u"1.0"_s << false;
        QTest::newRow("two signs are 0") << u"1.+-5"_s << u"1.0"_s << false;
        // A parser that trimmed blanks would read 1.5 and answer true, so the false here pins the
        // strict reading.
        QTest::newRow("whitespace makes a piece 0") << u"1. 5"_s << u"1.0"_s << false;
        QTest::newRow("non-ASCII digits are 0") << u"1.\u0665"_s << u"1.0"_s << false;
        // The largest value a signed 64-bit integer holds. One more, in the next row, no longer
        // fits and is expected to become 0 instead of being clamped, so it loses to 1.
        QTest::newRow("largest 64-bit piece") << u"9223372036854775807"_s << u"1"_s << true;
        QTest::newRow("overflow reads as 0") << u"9223372036854775808"_s << u"1"_s << false;
        QTest::newRow("overflow equals 0") << u"1.99999999999999999999"_s << u"1.0"_s << false;
        QTest::newRow("smallest 64-bit piece") << u"-9223372036854775808"_s << u"0"_s << false;
    }

    void versionComparison()
    {
        QFETCH(QString, candidate);
        QFETCH(QString, current);
        QFETCH(bool, newer);
        QCOMPARE(isVersionNewer(candidate, current), newer);
    }

    void downloadAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("acceptable");

        QTest::newRow("product site") << u"https://quilby.app/download/Quilby-1.3.dmg"_s << true;
        QTest::newRow("code host") << u"https://github.com/quilby/quilby/releases/download/v1.3/Quilby.dmg"_s << true;
        QTest::newRow("query and port") << u"https://quilby.app:443/get?v=1.3#top"_s << true;
        QTest::newRow("plain http") << u"http://quilby.app/Quilby.dmg"_s << false;
        QTest::newRow("other scheme") << u"ftp://quilby.app/Quilby.dmg"_s << false;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false;
        // QUrl lower-cases scheme and host while parsing, so a test of the parsed address alone
        // would let this row and the next pass; the expected refusal depends on the text as
        // written.
        QTest::newRow("upper-case scheme") << u"HTTPS://quilby.app/Quilby.dmg"_s << false;
        QTest::newRow("upper-case host") << u"https://Quilby.app/Quilby.dmg"_s << false;
        QTest::newRow("foreign host") << u"https://example.com/Quilby.dmg"_s << false;
        QTest::newRow("subdomain of an allowed host") << u"https://downloads.quilby.app/Quilby.dmg"_s << false;
        // The whole host has to match: a prefix test would accept this one, and a suffix test the
        // subdomain above.
        QTest::newRow("allowed host as a prefix") << u"https://quilby.app.example.com/Quilby.dmg"_s << false;
        // Everything before the @ is user information, so the host here is example.com.
        QTest::newRow("allowed host as user name") << u"https://quilby.app@example.com/Quilby.dmg"_s << false;
        QTest::newRow("allowed host in the path") << u"https://example.com/quilby.app"_s << false;
        QTest::newRow("no host") << u"https:///Quilby.dmg"_s << false;
        QTest::newRow("no authority") << u"https:quilby.app/Quilby.dmg"_s << false;
        QTest::newRow("leading space") << u" https://quilby.app/Quilby.dmg"_s << false;
        QTest::newRow("not a URL") << u"https://quilby.app:port/"_s << false;
        QTest::newRow("empty") << u""_s << false;
    }

    void downloadAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, acceptable);
        const QSet<QString> hosts{u"quilby.app"_s, u"github.com"_s};
        const std::optional<QUrl> url = acceptableDownloadUrl(address, hosts);
        QCOMPARE(url.has_value(), acceptable);
        // An accepted address has to come back as the same URL, with port, query and fragment
        // included.
        if (url)
            QCOMPARE(*url, QUrl(address));
    }

    void decodeFeed_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<OptionalRelease>("release");

        const Release plain{u"1.3"_s, u"https://quilby.app/Quilby.dmg"_s, std::nullopt};
        Release withNotes = plain;
        withNotes.notes = u"Calmer island."_s;
        Release emptyNotes = plain;
        // Engaged but empty, which differs from plain, where the optional holds nothing. QString()
        // compares equal to an empty string, so it matches "notes":"".
        emptyNotes.notes = QString();

        // The explicit OptionalRelease matters: Qt Test checks the streamed type against the
        // column's, and a bare Release would not match.
        QTest::newRow("without notes") << R"({"version":"1.3","url":"https://quilby.app/Quilby.dmg"})"_ba
                                       << OptionalRelease(plain);
        QTest::newRow("null notes") << R"({"version":"1.3","url":"https://quilby.app/Quilby.dmg","notes":null})"_ba
                                    << OptionalRelease(plain);
        QTest::newRow("notes")
            << R"({"notes":"Calmer island.","url":"https://quilby.app/Quilby.dmg","version":"1.3"})"_ba
            << OptionalRelease(withNotes);
        QTest::newRow("empty notes") << R"({"version":"1.3","url":"https://quilby.app/Quilby.dmg","notes":""})"_ba
                                     << OptionalRelease(emptyNotes);
        QTest::newRow("other members ignored")
            << R"({"version":"1.3","url":"https://quilby.app/Quilby.dmg","sha256":"ab","size":3,"x":{"y":[1]}})"_ba
            << OptionalRelease(plain);
        QTest::newRow("whitespace around")
            << "\n  {\"version\":\"1.3\",\"url\":\"https://quilby.app/Quilby.dmg\"} \n"_ba << OptionalRelease(plain);

        QTest::newRow("empty body") << QByteArray() << OptionalRelease();
        QTest::newRow("not JSON") << "<html>Moved</html>"_ba << OptionalRelease();
        QTest::newRow("truncated") << R"({"version":"1.3","url":"https://quilby.app/Q)"_ba << OptionalRelease();
        QTest::newRow("array") << R"([{"version":"1.3","url":"https://quilby.app/Quilby.dmg"}])"_ba
                               << OptionalRelease();
        QTest::newRow("string") << R"("1.3")"_ba << OptionalRelease();
        QTest::newRow("version missing") << R"({"url":"https://quilby.app/Quilby.dmg"})"_ba << OptionalRelease();
        QTest::newRow("url missing") << R"({"version":"1.3"})"_ba << OptionalRelease();
        // An unquoted 1.3 is a JSON number, and it is refused instead of being turned into text.
        QTest::newRow("version is a number")
            << R"({"version":1.3,"url":"https://quilby.app/Quilby.dmg"})"_ba << OptionalRelease();
        QTest::newRow("version is null") << R"({"version":null,"url":"https://quilby.app/Quilby.dmg"})"_ba
                                         << OptionalRelease();
        QTest::newRow("url is an object")
            << R"({"version":"1.3","url":{"href":"https://quilby.app/"}})"_ba << OptionalRelease();
        // Notes are optional, yet a value of the wrong type rejects the whole release; null, by
        // contrast, counts as no notes.
        QTest::newRow("notes is a number")
            << R"({"version":"1.3","url":"https://quilby.app/Quilby.dmg","notes":7})"_ba << OptionalRelease();
        QTest::newRow("notes is a list")
            << R"({"version":"1.3","url":"https://quilby.app/Quilby.dmg","notes":["a","b"]})"_ba << OptionalRelease();
    }

    void decodeFeed()
    {
        QFETCH(QByteArray, body);
        QFETCH(OptionalRelease, release);
        QCOMPARE(decodeRelease(body), release);
    }
};

// The guiless main sets up a QCoreApplication, so the tests need no display. The moc include below
// is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestUpdateRules)
#include "tst_update_rules.moc"
