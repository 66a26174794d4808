/*
 * Checks the file system helper that QML calls, both the set of methods it exposes and what they
 * return. The name rules are tested on plain strings, while the tests that create files and
 * folders work in a temporary directory that is removed afterwards. Each test builds its own
 * helper, so none depends on another having run first.
 */
#include "files/filesystemhelpers.h"
#include "files/qmlfilesystemhelper.h"

#include <QDir>
#include <QMetaMethod>
#include <QTemporaryDir>
#include <QTest>

class TestQmlFileSystemHelper : public QObject
{
    Q_OBJECT

private slots:
    void invokablesInOrder()
    {
        // The order counts as well as the names: adding, removing or moving an invokable means
        // changing this list too.
        const QStringList expected = {
            "createUniquePhotoFileName", "createUniqueVideoFileName", "fileSuffixForPhotoFormat",
            "sanitizePictureFileName", "sanitizeVideoFileName", "fileNameFromUrl", "fileNameFromPath",
            "extractFilePath", "createDirectory", "isValidFolderName", "queryExternalStoragePath", "queryProjectRootPath",
            "queryBrowsableRootPath", "queryDeprecatedProjectRootPath", "queryDisplayedStoragePath",
            "getPhotosFromFileNames", "fileUrlToLocalFile", "fileExists", "buildFileName"};
        const QMetaObject &meta = CQmlFileSystemHelper::staticMetaObject;
        QStringList actual;
        // Starting at methodOffset() leaves out what QObject itself contributes, such as destroyed
        // and deleteLater.
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            actual << QString::fromLatin1(meta.method(i).name());
        QCOMPARE(actual, expected);
    }

    void suffixes_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("png") << 0 << "png";
        QTest::newRow("jpeg") << 1 << "jpg";
        // A format number that is not known falls back to png.
        QTest::newRow("unknown") << 7 << "png";
    }

    void suffixes()
    {
        QFETCH(int, format);
        QFETCH(QString, suffix);
        CQmlFileSystemHelper helper;
        QCOMPARE(helper.fileSuffixForPhotoFormat(format), suffix);
    }

    void sanitizers()
    {
        CQmlFileSystemHelper helper;
        // Outer blanks go and the suffix follows the format, so .png becomes .jpg for format 1;
        // the folder part and its colon stay.
        QCOMPARE(helper.sanitizePictureFileName(QStringLiteral("  C:/x/shot.png "), 1), QStringLiteral("C:/x/shot.jpg"));
        QCOMPARE(helper.sanitizePictureFileName(QStringLiteral("a:b"), 0), QStringLiteral("a:b.png"));
        // A name of blanks only stays empty instead of becoming a bare ".mp4".
        QCOMPARE(helper.sanitizeVideoFileName(QStringLiteral("   ")), QString());
        QCOMPARE(helper.sanitizeVideoFileName(QStringLiteral("clip")), QStringLiteral("clip.mp4"));
    }

    void fixedAnswers()
    {
        CQmlFileSystemHelper helper;
        QCOMPARE(helper.queryBrowsableRootPath(), QString());
        // The helper answers empty here, although the free function of similar name returns the
        // project root.
        QCOMPARE(helper.queryDeprecatedProjectRootPath(), QString());
        QCOMPARE(deprecatedProjectRootPath(), projectRootPath());
        QCOMPARE(helper.queryProjectRootPath(), projectRootPath());
        QCOMPARE(helper.queryDisplayedStoragePath(QStringLiteral("/a/b")), QStringLiteral("/a/b"));
        // Suffixes match in either case and the input order is kept; the video and the name
        // without a suffix drop out.
        QCOMPARE(helper.getPhotosFromFileNames({"a.jpg", "b.mp4", "c.PNG", "d.jpeg", "e"}),
                 QStringList({"a.jpg", "c.PNG", "d.jpeg"}));
        QCOMPARE(helper.fileUrlToLocalFile(QUrl(QStringLiteral("file:///a/b%20c.jpg"))), QStringLiteral("/a/b c.jpg"));
    }

    void uniqueNamesAndFolders()
    {
        QTemporaryDir dir;
        CQmlFileSystemHelper helper;
        const QString photo = helper.createUniquePhotoFileName(dir.path(), 1, true);
        QVERIFY(photo.endsWith(QStringLiteral("_0001.jpg")));
        QVERIFY(QFile::exists(photo));
        // The photo numbered 0001 in the same folder does not push the video to 0002.
        QVERIFY(helper.createUniqueVideoFileName(dir.path(), false).endsWith(QStringLiteral("_0001.mp4")));
        QVERIFY(helper.createDirectory(dir.filePath(QStringLiteral("x/y"))));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("x/y"))).isDir());
        QVERIFY(!helper.createDirectory(QString()));
        // Only the file name stays in upper case, since the folder's own spelling is put back; the
        // lookup must therefore ignore the case of the name.
        QVERIFY(helper.fileExists(photo.toUpper().replace(dir.path().toUpper(), dir.path())));
    }
};

QTEST_GUILESS_MAIN(TestQmlFileSystemHelper)
#include "tst_qmlfilesystemhelper.moc"
