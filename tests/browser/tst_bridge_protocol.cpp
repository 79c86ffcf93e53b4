/*
 * Tests the protocol between the browser extensions and Quilby's bridge: splitting a byte stream
 * into frames, parsing a frame's payload into a tab report, and deciding which callers may use the
 * bridge. These three are table driven, with the rows in the _data method before each test. A last
 * test compares the IDs compiled into the protocol with the extensions' own manifests.
 */
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "BridgeProtocol.h"
#include "FrameDecoder.h"

using namespace Qt::StringLiterals;
using BridgeProtocol::Refusal;
using BridgeProtocol::TabReport;

namespace {

// A bare length header in the machine's own byte order. Unlike BridgeProtocol::frame it can
// announce a length that no body matches, such as 0 or 0xFFFFFFFF.
QByteArray header(quint32 length)
{
    return QByteArray(reinterpret_cast<const char*>(&length), sizeof(length));
}

// Splits a frame as finely as possible, so the decoder has to keep partial headers and bodies from
// one read to the next.
QList<QByteArray> bytewise(const QByteArray& bytes)
{
    QList<QByteArray> pieces;
    for (const char byte : bytes)
        pieces << QByteArray(1, byte);
    return pieces;
}

// Everything the decoder hands out, as "frame:<payload>" or "refused:<reason>".
QStringList drain(FrameDecoder& decoder)
{
    QStringList items;
    // An empty result means that the decoder needs more bytes before it can hand out another item,
    // so the loop ends there and not at the end of the stream.
    while (const auto item = decoder.next()) {
        if (const auto* payload = std::get_if<QByteArray>(&*item))
            items << u"frame:"_s + QString::fromUtf8(*payload);
        else
            items << u"refused:"_s + BridgeProtocol::describe(std::get<Refusal>(*item));
    }
    return items;
}

QJsonObject readManifest(const QString& path)
{
    // A file that cannot be opened gives an empty object, as does one that is not JSON, so the
    // comparisons in the test fail on missing values.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class TestBridgeProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each piece stands for one read from the stream. The expected items are listed in order over
    // all reads, and midFrame says whether the stream stopped with a frame unfinished.
    void framing_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("midFrame");

        const QByteArray one = BridgeProtocol::frame("{\"a\":1}");
        const QByteArray two = BridgeProtocol::frame("[2]");
        const QString tooLong = u"refused:"_s + BridgeProtocol::describe(Refusal::tooLong);
        const QString empty = u"refused:"_s + BridgeProtocol::describe(Refusal::emptyMessage);

        QTest::newRow("one frame in one read") << QList<QByteArray>{one} << QStringList{u"frame:{\"a\":1}"_s} << false;
        QTest::newRow("one byte per read") << bytewise(one) << QStringList{u"frame:{\"a\":1}"_s} << false;
        QTest::newRow("two frames in one read")
            << QList<QByteArray>{one + two} << QStringList{u"frame:{\"a\":1}"_s, u"frame:[2]"_s} << false;
        // The first read carries all of the first frame and two of the four header bytes of the
        // second.
        QTest::newRow("a read ending inside the second header")
            << QList<QByteArray>{one + two.first(2), two.sliced(2)} << QStringList{u"frame:{\"a\":1}"_s, u"frame:[2]"_s}
            << false;
        // A zero length is refused but has no body to skip, so the very next byte starts a new
        // header.
        QTest::newRow("zero length, then a frame")
            << QList<QByteArray>{header(0) + two} << QStringList{empty, u"frame:[2]"_s} << false;
        // One byte over the limit, sent as 10 bytes, then 100000, then the rest. It must be
        // refused once, not once per read, and skipped exactly, or the frame behind it would be
        // lost. The slices need a limit of at least 100009 bytes.
        const QByteArray longBody(BridgeProtocol::maxMessageBytes + 1, 'x');
        QTest::newRow("over the limit is skipped, even in pieces")
            << QList<QByteArray>{header(quint32(longBody.size())) + longBody.first(10), longBody.sliced(10, 100000),
                                 longBody.sliced(100010) + two}
            << QStringList{tooLong, u"frame:[2]"_s} << false;
        // The refusal comes from the header alone, without waiting for the body. The decoder still
        // counts as inside the frame, since the announced bytes are yet to be skipped.
        QTest::newRow("over the limit, body not arrived yet")
            << QList<QByteArray>{header(0xFFFFFFFF)} << QStringList{tooLong} << true;
        const QByteArray fullBody(BridgeProtocol::maxMessageBytes, 'y');
        QTest::newRow("exactly the limit is taken")
            << QList<QByteArray>{header(quint32(fullBody.size())) + fullBody + two}
            << QStringList{u"frame:"_s + QString::fromLatin1(fullBody), u"frame:[2]"_s} << false;
        // A cut stream produces no item of its own; only isMidFrame tells it apart from a clean
        // end.
        QTest::newRow("stream cut inside a body")
            << QList<QByteArray>{one.first(one.size() - 1)} << QStringList{} << true;
        QTest::newRow("stream cut inside a header") << QList<QByteArray>{one.first(3)} << QStringList{} << true;
        QTest::newRow("nothing at all") << QList<QByteArray>{} << QStringList{} << false;
    }

    void framing()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QStringList, expected);
        QFETCH(bool, midFrame);

        FrameDecoder decoder;
        QStringList items;
        for (const QByteArray& piece : pieces) {
            // Draining after every piece, as a reader of a live stream would, also covers calls to
            // next() while a frame is incomplete.
            decoder.append(piece);
            items << drain(decoder);
        }
        QCOMPARE(items, expected);
        QCOMPARE(decoder.isMidFrame(), midFrame);
    }

    void tabReports_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<std::optional<Refusal>>("refusal");
        QTest::addColumn<TabReport>("report");

        // ok and refused build the last two columns of a row together, so a row expects either a
        // report or a refusal; the half that does not apply stays empty.
        const auto ok = [](const QString& url, const QString& title) {
            return std::tuple{std::optional<Refusal>{}, TabReport{url, title}};
        };
        const auto refused = [](Refusal refusal) { return std::tuple{std::optional{refusal}, TabReport{}}; };
        const auto row = [](const char* name, const QByteArray& payload,
                            std::tuple<std::optional<Refusal>, TabReport> r) {
            QTest::newRow(name) << payload << std::get<0>(r) << std::get<1>(r);
        };

        row("plain", "{\"url\":\"https://example.org/a\",\"title\":\"A page\"}",
            ok(u"https://example.org/a"_s, u"A page"_s));
        row("other fields are ignored", "{\"url\":\"u\",\"title\":\"\",\"favicon\":3}", ok(u"u"_s, QString()));
        row("escapes and non-Latin text", "{\"url\":\"x\",\"title\":\"\\u00e9t\\u00e9 \\ud83d\\ude00 \\\"q\\\"\"}",
            ok(u"x"_s, u"été 😀 \"q\""_s));
        row("empty", "", refused(Refusal::emptyMessage));
        row("invalid UTF-8 byte", "{\"url\":\"x\",\"title\":\"\xff\"}", refused(Refusal::invalidUtf8));
        row("encoded surrogate", "{\"url\":\"x\",\"title\":\"\xed\xa0\x80\"}", refused(Refusal::invalidUtf8));
        row("overlong encoding", "{\"url\":\"\xc0\xaf\",\"title\":\"\"}", refused(Refusal::invalidUtf8));
        // This payload is also incomplete JSON; expecting invalidUtf8 fixes the order of the
        // checks, encoding before syntax.
        row("character cut at the end", "{\"url\":\"x\",\"title\":\"\xc3", refused(Refusal::invalidUtf8));
        row("not JSON", "url=x", refused(Refusal::invalidJson));
        row("JSON cut short", "{\"url\":\"x\",\"title\":", refused(Refusal::invalidJson));
        row("array", "[\"x\",\"y\"]", refused(Refusal::notAnObject));
        row("url is a number", "{\"url\":5,\"title\":\"t\"}", refused(Refusal::wrongType));
        row("title is null", "{\"url\":\"x\",\"title\":null}", refused(Refusal::wrongType));
        row("title is an object", "{\"url\":\"x\",\"title\":{\"a\":\"b\"}}", refused(Refusal::wrongType));
        row("title missing", "{\"url\":\"x\"}", refused(Refusal::wrongType));
        row("url missing", "{\"title\":\"t\"}", refused(Refusal::wrongType));
        // Blanks alone are not JSON either, so this row shows that the length is checked first.
        row("too long", QByteArray(BridgeProtocol::maxMessageBytes + 1, ' '), refused(Refusal::tooLong));

        // These rows are built by tabReportMessage and read back by parseTabReport, so they check
        // the two together, whichever of them does the cutting.
        const auto reportOf = [](const QString& url, const QString& title) {
            return BridgeProtocol::tabReportMessage(TabReport{url, title});
        };
        // 20 characters and 9000 more make 9020 bytes, of which the first 8192 are kept.
        const QString longUrl = u"https://example.org/"_s + QString(9000, u'a');
        row("long address cut to 8 KiB", reportOf(longUrl, u"t"_s), ok(longUrl.first(8192), u"t"_s));
        // 5000 characters take 10000 bytes; 8192 / 2 leaves 4096 of them.
        const QString accents(5000, u'é'); // two bytes each
        row("long title cut between characters", reportOf(u"x"_s, accents), ok(u"x"_s, accents.first(4096)));
        // The leading "a" shifts every emoji off a multiple of four, so the limit falls inside
        // one. After that byte 8191 remain, room for 2047 whole emoji, or 8189 bytes in all. An
        // emoji is two QChars, hence first(2 * 2047).
        QString emoji;
        for (int i = 0; i < 2100; ++i)
            emoji += u"😀"_s; // four bytes each
        row("never inside a four-byte character", reportOf(u"x"_s, u"a"_s + emoji),
            ok(u"x"_s, u"a"_s + emoji.first(2 * 2047)));
        // Both texts are at their limit at once, and the message must still be accepted whole.
        const QString exact(8192, u'b');
        row("exactly 8 KiB is kept", reportOf(exact, exact), ok(exact, exact));
    }

    void tabReports()
    {
        QFETCH(QByteArray, payload);
        QFETCH(std::optional<Refusal>, refusal);
        QFETCH(TabReport, report);

        const auto parsed = BridgeProtocol::parseTabReport(payload);
        if (refusal) {
            QVERIFY(std::holds_alternative<Refusal>(parsed));
            QCOMPARE(std::get<Refusal>(parsed), *refusal);
        } else {
            QVERIFY(std::holds_alternative<TabReport>(parsed));
            const auto& got = std::get<TabReport>(parsed);
            QCOMPARE(got.url, report.url);
            QCOMPARE(got.title, report.title);
            // The limit counts UTF-8 bytes, not QChars, so the size is taken after conversion.
            QVERIFY(got.url.toUtf8().size() <= BridgeProtocol::maxTextBytes);
            QVERIFY(got.title.toUtf8().size() <= BridgeProtocol::maxTextBytes);
        }
    }

    // The arguments are those a browser passes when it starts a native messaging host: Chromium
    // gives the extension's origin, Firefox the path of the host manifest and then the add-on's
    // ID.
    void callers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("allowed");

        QTest::newRow("our extension in a Chromium browser")
            << QStringList{u"chrome-extension://eipfediihccoaomchgmeggkianelfhem/"_s} << true;
        QTest::newRow("another extension")
            << QStringList{u"chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/"_s} << false;
        // The origin has to match as a whole; a correct ID in a slightly different form is not
        // enough.
        QTest::newRow("our ID without the trailing slash")
            << QStringList{u"chrome-extension://eipfediihccoaomchgmeggkianelfhem"_s} << false;
        QTest::newRow("our add-on in Firefox")
            << QStringList{u"/home/u/.mozilla/native-messaging-hosts/app.quilby.browser_bridge.json"_s,
                           u"browser-bridge@quilby.app"_s}
            << true;
        QTest::newRow("another add-on") << QStringList{u"/m.json"_s, u"other@example.org"_s} << false;
        QTest::newRow("started by hand") << QStringList{} << false;
    }

    void callers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, allowed);
        QCOMPARE(BridgeProtocol::isAllowedCaller(arguments), allowed);
    }

    // Chromium derives the extension's ID from the key in its manifest: the host and the
    // installed manifests must name that same ID, or the browser never connects.
    void manifestsMatchTheIDs()
    {
        const QJsonObject chromium = readManifest(QStringLiteral(QUILBY_CHROMIUM_EXTENSION_DIR "/manifest.json"));
        const QByteArray key = QByteArray::fromBase64(chromium.value("key"_L1).toString().toLatin1());
        // An empty key would still hash to a well-formed ID, so a missing key is caught here,
        // where the cause is plain.
        QVERIFY(!key.isEmpty());
        // The ID is the first 32 hex digits of the key's SHA-256, with 0 to f written as a to p: a
        // digest that starts with 48f5 gives an ID that starts with eipf.
        const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().first(32);
        QString id;
        for (const char hexDigit : digest)
            id += QChar(u'a' + QByteArray(1, hexDigit).toInt(nullptr, 16));
        QCOMPARE(id, QString(BridgeProtocol::chromiumExtensionID));

        // Firefox derives nothing: the manifest states the add-on's ID outright. If a level is
        // missing, the chain ends in an empty string and the comparison fails.
        const QJsonObject firefox = readManifest(QStringLiteral(QUILBY_FIREFOX_EXTENSION_DIR "/manifest.json"));
        const QString addonID = firefox.value("browser_specific_settings"_L1)
                                    .toObject()
                                    .value("gecko"_L1)
                                    .toObject()
                                    .value("id"_L1)
                                    .toString();
        QCOMPARE(addonID, QString(BridgeProtocol::firefoxAddonID));

        // Arrays compare by content and order, so a permission added to, dropped from or moved
        // within either manifest fails the test until this list is changed too.
        const QJsonArray permissions{u"tabs"_s, u"nativeMessaging"_s};
        QCOMPARE(chromium.value("permissions"_L1).toArray(), permissions);
        QCOMPARE(firefox.value("permissions"_L1).toArray(), permissions);
    }
};

QTEST_GUILESS_MAIN(TestBridgeProtocol)
#include "tst_bridge_protocol.moc"
