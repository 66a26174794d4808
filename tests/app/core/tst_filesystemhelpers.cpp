/*
 * Exercises the helpers that compose, clean and reserve file names, create and remove media
 * folders, measure folders and free space, and tell media types by suffix. The pure text functions
 * run through one table and one dispatcher, while the rest work on real files inside temporary
 * folders that vanish with their test. Names built from the current minute need care: tests that
 * depend on the exact prefix take it before the call, compare it afterwards and start over if the
 * minute changed. The free space rules are checked with a made-up volume lookup, then once on the
 * real volume.
 */
#include "files/filesystemhelpers.h"
#include "files/filesystemhelpers_p.h"
#include "files/mediafiles.h"

#include "testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

namespace {

// The text that unique names are expected to start with, exact to the minute. Date and time come
// from a single clock reading, so they cannot fall on different sides of midnight.
QString uniquePrefixNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    return now.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('_') + now.toString(QStringLiteral("HH-mm")) +
           QLatin1Char('_');
}

// Creates a file, or empties an existing one, and gives it the wanted length without writing
// content. A failed check here returns from this helper only; the calling test carries on, though
// it is marked as failed.
void touch(const QString &path, qint64 size = 0)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    if (size > 0)
        QVERIFY(file.resize(size));
}

} // namespace

class TestFileSystemHelpers : public QObject
{
    Q_OBJECT

private slots:
    void standardFolders()
    {
        const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
        QCOMPARE(homePath(), home + QLatin1Char('/'));
        QCOMPARE(projectRootPath(), home + QStringLiteral("/Gullyvane-Projects/"));
        QCOMPARE(deprecatedProjectRootPath(), projectRootPath());
        // Just the end is compared here, because the part before it differs between platforms.
        QVERIFY(drawingTemplatesPath().endsWith(QStringLiteral("/DrawingTemplates/")));
        QVERIFY(externalStoragePath().endsWith(QLatin1Char('/')));
        QCOMPARE(photoSubdirectoryName(), QStringLiteral("Photos/"));
        QCOMPARE(videoSubdirectoryName(), QStringLiteral("Videos/"));
    }

    // Each row names a function, its arguments and the result. Functions with one parameter leave
    // b empty, and composing ignores it for them.
    void composing_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("expected");

        // Empty stays empty: adding a slash would turn a missing path into the root folder.
        QTest::newRow("slash: empty") << "withTrailingSlash" << "" << "" << "";
        QTest::newRow("slash: has one") << "withTrailingSlash" << "C:/a/" << "" << "C:/a/";
        QTest::newRow("slash: added") << "withTrailingSlash" << "C:/a" << "" << "C:/a/";
        QTest::newRow("dir: photos") << "buildDirectoryPath" << "C:/p" << "Photos/" << "C:/p/Photos/";
        QTest::newRow("dir: both without slash") << "buildDirectoryPath" << "/p" << "sub" << "/p/sub/";
        // A missing base gives an empty result and not a relative "Photos/", which would land in
        // the current folder.
        QTest::newRow("dir: empty base") << "buildDirectoryPath" << "" << "Photos/" << "";
        QTest::newRow("dir: empty sub") << "buildDirectoryPath" << "/p" << "" << "";
        QTest::newRow("photo dir") << "photoDirectoryPath" << "/p" << "" << "/p/Photos/";
        QTest::newRow("video dir") << "videoDirectoryPath" << "/p/" << "" << "/p/Videos/";
        QTest::newRow("video dir of nothing") << "videoDirectoryPath" << "" << "" << "";
        QTest::newRow("file: joined") << "buildFilePath" << "/p" << "x.jpg" << "/p/x.jpg";
        QTest::newRow("file: no double slash") << "buildFilePath" << "/p/" << "x.jpg" << "/p/x.jpg";
        QTest::newRow("file: empty name") << "buildFilePath" << "/p" << "" << "";
        QTest::newRow("file: empty folder") << "buildFilePath" << "" << "x" << "";
        QTest::newRow("name: plain") << "fileNameFromPath" << "name.jpg" << "" << "name.jpg";
        QTest::newRow("name: folder") << "fileNameFromPath" << "C:/a/" << "" << "";
        QTest::newRow("name: path") << "fileNameFromPath" << "/a/b/c.png" << "" << "c.png";
        QTest::newRow("url: file") << "fileNameFromUrl" << "file:///tmp/a%20b.jpg" << "" << "a b.jpg";
        QTest::newRow("url: http with query") << "fileNameFromUrl" << "http://h/d/x.mp4?x=1" << "" << "x.mp4";
        // The encoded slashes are decoded before the name is cut off: the path becomes
        // "/a/../b.jpg", and what follows the last slash is "b.jpg".
        QTest::newRow("url: encoded separator") << "fileNameFromUrl" << "http://h/a%2F..%2Fb.jpg" << "" << "b.jpg";
        // A last part of "." or ".." names a folder and not a file, so the result is empty, in
        // plain or encoded spelling.
        QTest::newRow("url: dot-dot") << "fileNameFromUrl" << "http://h/a/.." << "" << "";
        QTest::newRow("url: encoded dot-dot") << "fileNameFromUrl" << "http://h/a/%2E%2E" << "" << "";
        QTest::newRow("url: dot") << "fileNameFromUrl" << "http://h/." << "" << "";
        QTest::newRow("rel: below base") << "relativePath" << "C:/data/p/x.jpg" << "C:/data" << "p/x.jpg";
        QTest::newRow("rel: base with slash") << "relativePath" << "C:/data/p/x.jpg" << "C:/data/" << "p/x.jpg";
        QTest::newRow("rel: other folder") << "relativePath" << "C:/other/x.jpg" << "C:/data" << "";
        QTest::newRow("rel: equal to base") << "relativePath" << "C:/data" << "C:/data" << "";
        // The text starts with "C:/data", but the next character is "b" and not a slash, so the
        // file is not below the base.
        QTest::newRow("rel: only a name prefix") << "relativePath" << "C:/database/x.jpg" << "C:/data" << "";
        QTest::newRow("rel: case differs") << "relativePath" << "C:/Data/x.jpg" << "C:/data" << "";
        QTest::newRow("rel url: local") << "relativePathFromUrl" << "file:///data/p/x.jpg" << "/data" << "p/x.jpg";
        // The path part would fit the base, but it belongs to another host, so it has no local
        // relative path.
        QTest::newRow("rel url: remote") << "relativePathFromUrl" << "http://h/data/p/x.jpg" << "/data" << "";
        QTest::newRow("sanitize: nine characters") << "sanitizeFileName" << "a:b/c?.jpg" << "" << "a_b_c_.jpg";
        // Each of the nine characters is replaced by one underscore, so the length of the name
        // stays the same.
        QTest::newRow("sanitize: all") << "sanitizeFileName" << "\"<>|:*?\\/" << "" << "_________";
        QTest::newRow("sanitize: no trimming") << "sanitizeFileName" << " a " << "" << " a ";
        QTest::newRow("sanitize: control characters") << "sanitizeFileName" << QStringLiteral("a\nb\tc\x01")
                                                      << "" << "a_b_c_";
        // A name of just dots would mean a folder, so its dots are replaced too. Dots next to
        // other characters are kept, as the two rows after the next one show.
        QTest::newRow("sanitize: dot-dot") << "sanitizeFileName" << ".." << "" << "__";
        QTest::newRow("sanitize: dot") << "sanitizeFileName" << "." << "" << "_";
        QTest::newRow("sanitize: dots inside kept") << "sanitizeFileName" << "a..b" << "" << "a..b";
        QTest::newRow("sanitize: hidden name kept") << "sanitizeFileName" << ".hidden" << "" << ".hidden";
        // Trimming comes first, then the replacement, then the slash. This order also explains the
        // next rows: blanks trim to nothing and get no slash, and " .. " becomes ".." and then
        // "__/".
        QTest::newRow("sanitize dir: trimmed") << "sanitizeDirectoryName" << "  My:Project " << ""
                                               << "My_Project/";
        QTest::newRow("sanitize dir: blanks") << "sanitizeDirectoryName" << "   " << "" << "";
        QTest::newRow("sanitize dir: dot-dot") << "sanitizeDirectoryName" << " .. " << "" << "__/";
        QTest::newRow("file name: replace suffix") << "buildFileName" << "a/b.png" << "jpg" << "a/b.jpg";
        QTest::newRow("file name: add suffix") << "buildFileName" << "a/b" << "jpg" << "a/b.jpg";
        // The dot belongs to the folder, so "c" counts as having no suffix and gets one added.
        QTest::newRow("file name: dot in folder") << "buildFileName" << "a.b/c" << "jpg" << "a.b/c.jpg";
        // Nothing follows the last dot, so there is no suffix to replace. The new one is added
        // with its own dot, which gives two in a row.
        QTest::newRow("file name: trailing dot") << "buildFileName" << "name." << "jpg" << "name..jpg";
        QTest::newRow("file name: no suffix given") << "buildFileName" << "a/b.png" << "" << "a/b.png";
    }

    void composing()
    {
        QFETCH(QString, function);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, expected);
        QString actual;
        // Picks the function by the name in the row. A name without a branch fails the test, so a
        // mistyped row cannot pass unnoticed; a new function needs a branch here as well as its
        // rows.
        if (function == QLatin1String("withTrailingSlash"))
            actual = withTrailingSlash(a);
        else if (function == QLatin1String("buildDirectoryPath"))
            actual = buildDirectoryPath(a, b);
        else if (function == QLatin1String("photoDirectoryPath"))
            actual = photoDirectoryPath(a);
        else if (function == QLatin1String("videoDirectoryPath"))
            actual = videoDirectoryPath(a);
        else if (function == QLatin1String("buildFilePath"))
            actual = buildFilePath(a, b);
        else if (function == QLatin1String("fileNameFromPath"))
            actual = fileNameFromPath(a);
        else if (function == QLatin1String("fileNameFromUrl"))
            actual = fileNameFromUrl(a);
        else if (function == QLatin1String("relativePath"))
            actual = relativePath(a, b);
        else if (function == QLatin1String("relativePathFromUrl"))
            actual = relativePathFromUrl(a, b);
        else if (function == QLatin1String("sanitizeFileName"))
            actual = sanitizeFileName(a);
        else if (function == QLatin1String("sanitizeDirectoryName"))
            actual = sanitizeDirectoryName(a);
        else if (function == QLatin1String("buildFileName"))
            actual = buildFileName(a, b);
        else
            QFAIL("unknown function");
        QCOMPARE(actual, expected);
    }

    void fileNamesFromPathsKeepsOrder()
    {
        // The folder yields an empty name and is not dropped, so each result keeps the position of
        // its path.
        QCOMPARE(fileNamesFromPaths({QStringLiteral("/a/x"), QStringLiteral("y"), QStringLiteral("/b/")}),
                 QStringList({QStringLiteral("x"), QStringLiteral("y"), QString()}));
    }

    // By its text alone the path would get ".jpg" added, like "a/b" in the table above. It stays
    // as it is because a folder of that name exists.
    void buildFileNameLeavesExistingFolder()
    {
        QTemporaryDir dir;
        QCOMPARE(buildFileName(dir.path(), QStringLiteral("jpg")), dir.path());
    }

    void extractFilePathIsAbsoluteWithSlash()
    {
        QCOMPARE(extractFilePath(QStringLiteral("/a/b/c.jpg")), QStringLiteral("/a/b/"));
        // A bare name is resolved against the current folder, so the result is absolute here too.
        QCOMPARE(extractFilePath(QStringLiteral("c.jpg")), QDir::currentPath() + QLatin1Char('/'));
    }

    // Names from outside, once sanitized, stay inside the folder they are put in.
    void hostileNamesStayInsideRoot_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("dot-dot") << QStringLiteral("..");
        QTest::newRow("dot") << QStringLiteral(".");
        QTest::newRow("three dots") << QStringLiteral("...");
        // The slashes become underscores, which leaves one single name, ".._.._etc_passwd". The
        // dots in it are harmless without separators around them.
        QTest::newRow("parent path") << QStringLiteral("../../etc/passwd");
        QTest::newRow("absolute") << QStringLiteral("/etc/passwd");
        QTest::newRow("backslashes") << QStringLiteral("..\\..\\x");
        QTest::newRow("newline dot-dot") << QStringLiteral("..\n");
        // The length is given because the text contains a zero character, at which a length-free
        // conversion would stop. Eight units are the seven characters of the text and its closing
        // zero.
        QTest::newRow("nul") << QString::fromUtf16(u"a\u0000/../b", 8);
    }

    void hostileNamesStayInsideRoot()
    {
        QFETCH(QString, name);
        // Only text is compared, so this folder does not have to exist.
        const QString root = QStringLiteral("/srv/root/");
        for (const QString &path :
             {buildFilePath(root, sanitizeFileName(name)), buildDirectoryPath(root, sanitizeDirectoryName(name))}) {
            // cleanPath resolves "." and ".." parts and drops the trailing slash of the directory
            // form, so what is left after the root should be one plain name.
            const QString clean = QDir::cleanPath(path);
            // The length check rules out the root itself as a result. The next check rules out
            // anything nested deeper than one level.
            QVERIFY2(clean.startsWith(root) && clean.size() > root.size(), qPrintable(path));
            QVERIFY2(!clean.mid(root.size()).contains(QLatin1Char('/')), qPrintable(path));
        }
    }

    // Number 1 is taken by an upper-case suffix and number 2 by an exact match. Number 3 is taken
    // for png only, so "0003.jpg" is free.
    void uniqueNameIgnoresCaseOfTakenNames()
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            QTemporaryDir dir;
            const QString prefix = uniquePrefixNow();
            touch(dir.filePath(prefix + QStringLiteral("0001.JPG")));
            touch(dir.filePath(prefix + QStringLiteral("0002.jpg")));
            touch(dir.filePath(prefix + QStringLiteral("0003.png")));
            const QString name = createUniqueFileName(dir.path(), QStringLiteral("jpg"), false);
            // If the minute changed during the call, the name may carry a new prefix for which no
            // number is taken, and the comparison would fail for no real reason.
            if (uniquePrefixNow() != prefix)
                continue; // the minute turned over; try again
            QCOMPARE(name, prefix + QStringLiteral("0003.jpg"));
            QVERIFY(!QFile::exists(dir.filePath(name))); // a bare name is only a proposal
            return;
        }
        QFAIL("minute kept turning over");
    }

    void uniqueNameSuffixWithOrWithoutDot()
    {
        QTemporaryDir dir;
        const QString withDot = createUniqueFileName(dir.path(), QStringLiteral(".mp4"), false);
        const QString withoutDot = createUniqueFileName(dir.path(), QStringLiteral("mp4"), false);
        QVERIFY(withDot.endsWith(QStringLiteral("_0001.mp4")));
        // The first ten characters are the date and the last nine are "_0001.mp4". The hour and
        // minute between them are left out, since the two calls may fall into different minutes.
        QCOMPARE(withDot.left(10), withoutDot.left(10));
        QCOMPARE(withDot.right(9), withoutDot.right(9));

        const QString path = createUniqueFileName(dir.path(), QStringLiteral(".mp4"), true);
        QCOMPARE(extractFilePath(path), QDir(dir.path()).absolutePath() + QLatin1Char('/'));
        QVERIFY(path.endsWith(QStringLiteral("_0001.mp4")));
        // The full path is reserved: the next caller gets the next name.
        QVERIFY(QFile::exists(path));
        QCOMPARE(QFileInfo(path).size(), 0);
        const QString next = createUniqueFileName(dir.path(), QStringLiteral("mp4"), true);
        // Number 2 follows the name just reserved. Number 1 is right as well if a new minute has
        // begun, because counting starts again with each prefix.
        QVERIFY(next.endsWith(QStringLiteral("_0002.mp4")) || next.endsWith(QStringLiteral("_0001.mp4")));
        QVERIFY(next != path);
    }

    // There are no entries to collide with, so the first number is proposed. Asking for the full
    // path also gives a path here and not an empty result, even though the folder is absent.
    void uniqueNameInMissingFolderIsFirstCandidate()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("absent"));
        QVERIFY(createUniqueFileName(missing, QStringLiteral("png"), false).endsWith(QStringLiteral("_0001.png")));
        const QString path = createUniqueFileName(missing, QStringLiteral("png"), true);
        QVERIFY(path.startsWith(missing + QLatin1Char('/')));
        QVERIFY(path.endsWith(QStringLiteral("_0001.png")));
    }

    void uniqueNameNeverOverwritesExistingFile()
    {
        QTemporaryDir dir;
        // A file appearing after the listing: the reservation finds it taken and moves on.
        const QString prefix = uniquePrefixNow();
        const QString first = dir.filePath(prefix + QStringLiteral("0001.jpg"));
        QFile file(first);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("photo");
        // Closing writes the five bytes out before the size is checked at the end of the test.
        file.close();
        const QString path = createUniqueFileName(dir.path(), QStringLiteral("jpg"), true);
        // No retry is needed if the minute turns over, as the name then differs anyway. The size
        // of 5 shows that the existing photo was not emptied.
        QVERIFY(path != first);
        QCOMPARE(QFileInfo(first).size(), 5);
    }

    // Four tasks ask for 40 names each in the same folder at the same time. Choosing a name and
    // creating its file must act as one step, or two tasks could be given the same path.
    void racingCapturesGetDistinctFiles()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        const int perThread = 40;
        // The folder path is captured by value, so the tasks share no data of the test besides the
        // folder on disk.
        auto work = [folder, perThread]() {
            QStringList names;
            for (int i = 0; i < perThread; ++i)
                names << createUniqueFileName(folder, QStringLiteral("jpg"), true);
            return names;
        };
        QList<QFuture<QStringList>> futures;
        for (int t = 0; t < 4; ++t)
            futures << QtConcurrent::run(work);
        QSet<QString> all;
        int total = 0;
        for (auto &future : futures) {
            // result() waits for its task, so the folder is complete when its files are counted
            // below.
            for (const QString &name : future.result()) {
                QVERIFY(!name.isEmpty());
                all.insert(name);
                ++total;
            }
        }
        // An equal size means that no name was handed out twice. The next check adds that each
        // name has its file and that nothing else was left in the folder.
        QCOMPARE(all.size(), total);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), total);
    }

    // Numbers 0001 to 9998 are taken and 9999 is free, yet the result is empty: 9998 is the last
    // number tried. The caller has to expect an empty name.
    void uniqueNameGivesUpAfter9998()
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            QTemporaryDir dir;
            const QString prefix = uniquePrefixNow();
            for (int n = 1; n <= 9998; ++n) {
                // The number is padded to four digits, so 7 becomes "0007", as in the generated
                // names.
                QFile file(dir.filePath(prefix + QStringLiteral("%1.jpg").arg(n, 4, 10, QLatin1Char('0'))));
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
            const QString name = createUniqueFileName(dir.path(), QStringLiteral("jpg"), true);
            // Creating this many files takes time, so a change of the minute is more likely here.
            // The new prefix would have all its numbers free.
            if (uniquePrefixNow() != prefix)
                continue;
            QCOMPARE(name, QString());
            return;
        }
        QFAIL("minute kept turning over");
    }

    void uuidName()
    {
        QTemporaryDir dir;
        const QString name = createUniqueUuidFileName(dir.path(), QStringLiteral("xml"), false);
        // A UUID with hyphens and without braces has 36 characters, and ".xml" adds 4.
        QCOMPARE(name.size(), 36 + 4);
        QVERIFY(name.endsWith(QStringLiteral(".xml")));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.xml$"))
                    .match(name)
                    .hasMatch());
        // As with the numbered names, a suffix with a dot gives no second dot, and asking for the
        // full path creates the file.
        const QString path = createUniqueUuidFileName(dir.path(), QStringLiteral(".xml"), true);
        QVERIFY(path.startsWith(QDir(dir.path()).absolutePath() + QLatin1Char('/')));
        QVERIFY(QFile::exists(path));
    }

    void mediaDirectories()
    {
        QTemporaryDir dir;
        // None of the parent folders exists yet, so createMediaDirectories has to make the whole
        // chain.
        const QString project = dir.filePath(QStringLiteral("a/b/project/"));
        QVERIFY(!createMediaDirectories(QString()));
        QVERIFY(createMediaDirectories(project));
        QVERIFY(QFileInfo(project + QStringLiteral("Photos")).isDir());
        QVERIFY(QFileInfo(project + QStringLiteral("Videos")).isDir());
        QVERIFY(createMediaDirectories(project)); // existing folders count as success

        // A plain file stands where a folder would be needed, so the path cannot be created and
        // the call must report it.
        touch(dir.filePath(QStringLiteral("blocker")));
        QVERIFY(!createMediaDirectories(dir.filePath(QStringLiteral("blocker/p/"))));

        // Inside a project folder only while it is there: a folder of a pulled card is not made anew.
        QVERIFY(!createMediaSubdirectories(dir.filePath(QStringLiteral("card/Projects/p/"))));
        // The refusal must leave nothing behind, not even the first folder of the missing path.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("card"))));
        QVERIFY(!createMediaSubdirectories(QString()));
        const QString bare = dir.filePath(QStringLiteral("bare/"));
        QVERIFY(QDir().mkpath(bare));
        QVERIFY(createMediaSubdirectories(bare));
        QVERIFY(QFileInfo(bare + QStringLiteral("Photos")).isDir());
        QVERIFY(QFileInfo(bare + QStringLiteral("Videos")).isDir());
        QVERIFY(createMediaSubdirectories(bare));
    }

    // An empty extraEntry means that nothing is added to the two media folders. In each other row,
    // one additional entry is enough to keep the project folder.
    void removeEmptyMediaDirectories_data()
    {
        QTest::addColumn<QString>("extraEntry");
        QTest::addColumn<bool>("removed");
        QTest::newRow("only empty media folders") << QString() << true;
        QTest::newRow("a photo") << QStringLiteral("Photos/x.jpg") << false;
        QTest::newRow("a video") << QStringLiteral("Videos/x.mp4") << false;
        // Hidden files count as content, so a listing that leaves them out would wrongly take the
        // folder for empty.
        QTest::newRow("a hidden file in photos") << QStringLiteral("Photos/.x") << false;
        QTest::newRow("a third entry") << QStringLiteral("project.xml") << false;
    }

    void removeEmptyMediaDirectories()
    {
        QFETCH(QString, extraEntry);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        const QString project = dir.filePath(QStringLiteral("p/"));
        QVERIFY(createMediaDirectories(project));
        if (!extraEntry.isEmpty())
            touch(project + extraEntry);
        ::removeEmptyMediaDirectories(project);
        QCOMPARE(!QFileInfo::exists(project), removed);
        // In the row with "project.xml" the Photos folder is empty, yet it has to stay. The
        // decision is therefore made for the project as a whole before anything is removed.
        QCOMPARE(!QFileInfo::exists(project + QStringLiteral("Photos")), removed);
    }

    void existence()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Sub")));
        touch(dir.filePath(QStringLiteral("photo.jpg")));
        QVERIFY(subdirectoryExists(dir.path(), QStringLiteral("Sub")));
        // A folder is found whatever the case of its name, and a trailing slash in the question
        // does not matter.
        QVERIFY(subdirectoryExists(dir.path(), QStringLiteral("sub/")));
        // A file of exactly this name counts too, since it would stand in the way of a new folder.
        QVERIFY(subdirectoryExists(dir.path(), QStringLiteral("photo.jpg")));
        QVERIFY(!subdirectoryExists(dir.path(), QStringLiteral("PHOTO.JPG"))); // files only by exact name
        QVERIFY(!subdirectoryExists(dir.path(), QStringLiteral("other")));
        QVERIFY(fileExists(dir.filePath(QStringLiteral("photo.jpg"))));
        // Unlike subdirectoryExists, this ignores the case of file names.
        QVERIFY(fileExists(dir.filePath(QStringLiteral("Photo.JPG"))));
        QVERIFY(!fileExists(dir.filePath(QStringLiteral("photo.png"))));
        QVERIFY(!fileExists(QString()));
    }

    void directorySizeCountsFilesNotLinks()
    {
        QTemporaryDir dir;
        touch(dir.filePath(QStringLiteral("a")), 100);
        touch(dir.filePath(QStringLiteral(".hidden")), 10);
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("s/t")));
        touch(dir.filePath(QStringLiteral("s/t/b")), 1000);
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral(".hiddendir")));
        touch(dir.filePath(QStringLiteral(".hiddendir/c")), 5);
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("link"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("s")), dir.filePath(QStringLiteral("dirlink"))));
        // The sum is 100 + 10 + 1000: the hidden file counts, the 5 bytes inside the hidden folder
        // do not. Following the links would add the sizes of "a" and "s/t/b" a second time.
        QCOMPARE(directorySize(dir.path()), qint64(1110));
        QCOMPARE(directorySize(dir.filePath(QStringLiteral("absent"))), qint64(0));
    }

    // The space is given in megabytes, and the file to copy has 10. With 4 free, overwriting the
    // old file of 7 makes 11, which is enough; without it 4 is too little.
    void freeSpace_data()
    {
        QTest::addColumn<qint64>("available");
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<bool>("expected");
        QTest::newRow("overwritten file frees enough") << qint64(4) << true << true;
        QTest::newRow("not enough without it") << qint64(4) << false << false;
        QTest::newRow("enough anyway") << qint64(11) << false << true;
        QTest::newRow("no space reported") << qint64(0) << false << false;
    }

    void freeSpace()
    {
        QFETCH(qint64, available);
        QFETCH(bool, overwrite);
        QFETCH(bool, expected);
        const qint64 mb = 1024 * 1024;
        QTemporaryDir dir;
        touch(dir.filePath(QStringLiteral("src.mp4")), 10 * mb);
        touch(dir.filePath(QStringLiteral("old.mp4")), 7 * mb);
        // Puts the old file and the new target on one volume and the source file on another. Space
        // freed by overwriting counts for the target because both share the same key.
        const auto lookup = [&](const QString &path) {
            FileSystemHelpersPrivate::VolumeInfo volume;
            volume.key = path.contains(QStringLiteral("/target")) || path.endsWith(QStringLiteral("old.mp4"))
                             ? QStringLiteral("target")
                             : QStringLiteral("source");
            // The source volume reports no space at all, so a row can pass only if the space is
            // checked where the copy is written.
            volume.bytesAvailable = volume.key == QLatin1String("target") ? available * mb : 0;
            return volume;
        };
        const QStringList overwritten =
            overwrite ? QStringList(dir.filePath(QStringLiteral("old.mp4"))) : QStringList();
        QCOMPARE(FileSystemHelpersPrivate::hasEnoughFreeSpace({dir.filePath(QStringLiteral("src.mp4"))},
                                                              {QStringLiteral("/target/new/x.mp4")}, overwritten,
                                                              lookup),
                 expected);
        // With nothing to copy the answer is yes, even in the row where the target has no space.
        QVERIFY(FileSystemHelpersPrivate::hasEnoughFreeSpace({}, {}, overwritten, lookup));
    }

    void freeSpaceOnRealVolume()
    {
        QTemporaryDir dir;
        touch(dir.filePath(QStringLiteral("small")), 10);
        // The folders of the target do not exist yet, so the volume has to be found without them.
        QVERIFY(hasEnoughFreeSpace({dir.filePath(QStringLiteral("small"))},
                                   {dir.filePath(QStringLiteral("not/yet/there/small"))}, {}));
    }

    // The numbers are 1 for png, 2 for jpg and jpeg, 3 for mp4 and 0 for anything else. The case
    // of the suffix does not matter.
    void mediaTypes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("type");
        QTest::newRow("upper-case jpg") << QStringLiteral("IMAGE.JPG") << 2;
        QTest::newRow("jpeg") << QStringLiteral("/a/b.jpeg") << 2;
        QTest::newRow("png") << QStringLiteral("x.Png") << 1;
        QTest::newRow("mp4") << QStringLiteral("clip.MP4") << 3;
        QTest::newRow("url") << QStringLiteral("file:///a/clip.mp4") << 3;
        QTest::newRow("text") << QStringLiteral("notes.txt") << 0;
        // Only the last suffix counts, so the inner ".jpg" does not make this a photo.
        QTest::newRow("archive") << QStringLiteral("archive.jpg.zip") << 0;
        // The whole name is "jpg" without a dot, so it is a name and not a suffix.
        QTest::newRow("no suffix") << QStringLiteral("jpg") << 0;
    }

    void mediaTypes()
    {
        QFETCH(QString, path);
        QFETCH(int, type);
        QCOMPARE(mediaFileType(path), type);
        // Both kinds of photo answer yes here, and type 0 must answer no to both questions.
        QCOMPARE(isPhotoFile(path), type == 1 || type == 2);
        QCOMPARE(isVideoFile(path), type == 3);
    }

    void mediaSuffixesAndFilters()
    {
        QCOMPARE(fileSuffixForMediaType(1), QStringLiteral("png"));
        // Type 2 also covers "jpeg", but going back from the type gives "jpg". Numbers outside 1
        // to 3 give an empty suffix.
        QCOMPARE(fileSuffixForMediaType(2), QStringLiteral("jpg"));
        QCOMPARE(fileSuffixForMediaType(3), QStringLiteral("mp4"));
        QCOMPARE(fileSuffixForMediaType(0), QString());
        QCOMPARE(fileSuffixForMediaType(4), QString());
        // The order is part of the comparison: photo patterns come first, then video. Asking for
        // neither gives an empty list and not a pattern that matches everything.
        QCOMPARE(mediaNameFilters(true, true), QStringList({QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                                                            QStringLiteral("*.png"), QStringLiteral("*.mp4")}));
        QCOMPARE(mediaNameFilters(false, true), QStringList(QStringLiteral("*.mp4")));
        QCOMPARE(mediaNameFilters(false, false), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestFileSystemHelpers)
#include "tst_filesystemhelpers.moc"
