/*
 * Checks how storage requests are signed and judged, against results fixed in advance.
 * stringToSign() builds the text, sign() turns it into a Base64 signature, and verify() gives a
 * verdict on a received request. Both tables share one key, date, token and client id, so the
 * signature of the first table serves in the second.
 */
#include "storagesignature.h"

#include <QtTest>

using namespace Gv::Simulators;

namespace {
// All three are part of the signed text, so changing one makes the literal signatures in both
// tables wrong.
const QByteArray Date = "Tue, 05 Mar 2024 14:03:09 GMT";
const QByteArray Token = "{3f2504e0-4f89-11d3-9a0c-0305e82c3301}";
const QByteArray Client = "client-123";
} // namespace

class TestStorageSignature : public QObject
{
    Q_OBJECT

private slots:
    void knownVectors_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("signature");

        // The rows built with stringToSign() also depend on its separators and order, while the
        // RFC rows hand sign() a plain message. If only the former fail, the cause is more likely
        // in stringToSign() than in the hashing.
        QTest::newRow("bucket PUT") << QByteArray("s3cr3t-key")
                                    << StorageSignature::stringToSign("PUT", Date, Token, Client, "api/bucket/mybucket")
                                    << QByteArray("GB+E74g8PEpQX9qu3pjWpl7hBT7bOr7gaA6kbi0QxxE=");
        QTest::newRow("webdav GET") << QByteArray(
            "s3cr3t-key") << StorageSignature::stringToSign("GET", Date, Token, Client, "webdav/b/Video/Sec/a.mp4")
                                    << QByteArray("tI7IhMpw1s/0XGH2pVr3ycupgqb55HcVoAlTZys6Py0=");
        QTest::newRow("empty key") << QByteArray()
                                   << StorageSignature::stringToSign("PUT", Date, Token, Client, "api/bucket/mybucket")
                                   << QByteArray("4B03eoQlgPZuETr0WyZT0RlZ7xd34qxs7cM3I0phujw=");
        // RFC 4231 test cases 2 and 6 (a key longer than the block is hashed first).
        QTest::newRow("RFC 4231 case 2") << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
                                         << QByteArray("W9zBRr9gdU5qBCQmCJV1x1oAPwidJzmDnexYuWTsOEM=");
        // 131 bytes exceed the 64-byte block of SHA-256.
        QTest::newRow("RFC 4231 case 6") << QByteArray(131, char(0xaa))
                                         << QByteArray("Test Using Larger Than Block-Size Key - Hash Key First")
                                         << QByteArray("YOQxWR7gtn8Niiaqy/W3f44LxiE3KMUUBUYEDw7jf1Q=");
    }

    void knownVectors()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, signature);
        QCOMPARE(StorageSignature::sign(key, message), signature);
        // A 32-byte digest is 44 characters in Base64: 11 groups of four, the last one padded with
        // a single equals sign.
        QCOMPARE(signature.size(), 44);
    }

    void stringToSignHasFiveLinesAndNoTrailingBreak()
    {
        const QByteArray text = StorageSignature::stringToSign("GET", Date, Token, Client, "api/bucket/b");
        QCOMPARE(text, QByteArray("GET\n" + Date + '\n' + Token + '\n' + Client + "\napi/bucket/b"));
    }

    void verdicts_data()
    {
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<QByteArray>("clientId");
        QTest::addColumn<QByteArray>("date");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("verdict");

        // Taken from the bucket PUT row above, so it holds for that verb, date and path only. Each
        // later row changes the authorization, client id, date or path and names the verdict that
        // must result.
        const QByteArray good = "QueltoService GB+E74g8PEpQX9qu3pjWpl7hBT7bOr7gaA6kbi0QxxE=";
        using V = StorageSignature::Verdict;
        QTest::newRow("valid") << good << Client << Date << QByteArray("api/bucket/mybucket") << 900 << int(V::Valid);
        QTest::newRow("other path") << good << Client << Date << QByteArray("api/bucket/other") << 900
                                    << int(V::Mismatch);
        QTest::newRow("leading slash") << good << Client << Date << QByteArray("/api/bucket/mybucket") << 900
                                       << int(V::Mismatch);
        QTest::newRow("missing") << QByteArray() << Client << Date << QByteArray("api/bucket/mybucket") << 900
                                 << int(V::Missing);
        // The scheme is still recognised with a second blank, so the request fails on its
        // signature and not as malformed.
        QTest::newRow("two blanks") << QByteArray("QueltoService  GB+E74g8PEpQX9qu3pjWpl7hBT7bOr7gaA6kbi0QxxE=")
                                    << Client << Date << QByteArray("api/bucket/mybucket") << 900 << int(V::Mismatch);
        QTest::newRow("other scheme") << QByteArray("Bearer abc") << Client << Date << QByteArray("api/bucket/mybucket")
                                      << 900 << int(V::Malformed);
        QTest::newRow("other client") << good << QByteArray("client-124") << Date << QByteArray("api/bucket/mybucket")
                                      << 900 << int(V::WrongClient);
        // The test's clock stands at 14:05:00, which is 111 seconds after the valid date and 3711
        // after this one; the window is 900. The date is signed too, so OutsideWindow instead of
        // Mismatch shows that the time is judged before the signature.
        QTest::newRow("stale date") << good << Client << QByteArray("Tue, 05 Mar 2024 13:03:09 GMT")
                                    << QByteArray("api/bucket/mybucket") << 900 << int(V::OutsideWindow);
        QTest::newRow("unreadable date") << good << Client << QByteArray("2024-03-05T14:03:09Z")
                                         << QByteArray("api/bucket/mybucket") << 900 << int(V::NoDate);
        // A window of 0 turns the time check off: this date gets past it at an age of 110 seconds,
        // then fails because the signature covers another second.
        QTest::newRow("no window, other date") << good << Client << QByteArray("Tue, 05 Mar 2024 14:03:10 GMT")
                                               << QByteArray("api/bucket/mybucket") << 0 << int(V::Mismatch);
    }

    void verdicts()
    {
        QFETCH(QByteArray, authorization);
        QFETCH(QByteArray, clientId);
        QFETCH(QByteArray, date);
        QFETCH(QByteArray, path);
        QFETCH(int, window);
        QFETCH(int, verdict);
        // The braces fill the fields by position, so this order has to follow the declaration of
        // Request.
        StorageSignature::Request request{"PUT", date, Token, clientId, authorization, path};
        const QDateTime now(QDate(2024, 3, 5), QTime(14, 5, 0), Qt::UTC);
        QCOMPARE(int(StorageSignature::verify(request, Client, "s3cr3t-key", now, window)), verdict);
    }

    void constantTimeEquals()
    {
        QVERIFY(StorageSignature::constantTimeEquals("abc", "abc"));
        QVERIFY(StorageSignature::constantTimeEquals("", ""));
        QVERIFY(!StorageSignature::constantTimeEquals("abc", "abd"));
        QVERIFY(!StorageSignature::constantTimeEquals("abc", "abcd"));
        QVERIFY(!StorageSignature::constantTimeEquals("abc", ""));
    }

    void httpDatesAreEnglishWhateverTheLocale()
    {
        // A default-constructed QLocale takes the current default, so it has to be made before
        // setDefault() to have something to put back.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QDateTime time(QDate(2024, 3, 5), QTime(14, 3, 9), Qt::UTC);
        QCOMPARE(StorageSignature::formatHttpDate(time), Date);
        QCOMPARE(StorageSignature::parseHttpDate(Date), time);
        QVERIFY(!StorageSignature::parseHttpDate("Di, 05 Mär 2024 14:03:09 GMT").isValid());
        QVERIFY(!StorageSignature::parseHttpDate("Tue, 05 Mar 2024 14:03:09").isValid());
        QLocale::setDefault(saved);
    }
};

QTEST_GUILESS_MAIN(TestStorageSignature)
#include "tst_storagesignature.moc"
