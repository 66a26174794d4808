// The camera gallery's model: day sections newest first, files of a day by name, the selection
// across sections (by date, by file), and the media view's removals keeping days in place with
// selections landing on the files shown.

#include "remotegallerymodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using Ryn::Multimedia::CRemoteFileInfo;
namespace RemoteMediaTypes = Ryn::RemoteMediaTypes;

namespace {

// The URL is made from the name alone, so a later call with the same name and a null time gives
// the same URL. The removal tests use this to name a file they listed earlier.
CRemoteFileInfo file(const QString &name, const QDateTime &time,
                     RemoteMediaTypes::FileType type = RemoteMediaTypes::FileTypePhoto)
{
    return CRemoteFileInfo(name, QStringLiteral("http://192.72.1.1/SD/DCIM/100MEDIA/") + name, time, 1000, type);
}

// Local time keeps the date as written in every time zone, so at(5, 1, 23, 59) belongs to 1 May.
// The year is fixed at 2024, which the expected dates below repeat.
QDateTime at(int month, int day, int hour, int minute)
{
    return QDateTime(QDate(2024, month, day), QTime(hour, minute), Qt::LocalTime);
}

// Reads a section through count() and fileName() in row order, so comparing the result checks both
// the content and the sorting. An empty section gives an empty list.
QStringList names(const CRemoteGalleryModelDataProvider &provider, int section)
{
    QStringList result;
    for (int row = 0; row < provider.count(section); ++row)
        result << provider.fileName(section, row);
    return result;
}

// The names are sorted here, so the tests do not depend on the order in which selectedFiles()
// returns them. Expected lists must therefore be written in sorted order.
QStringList selectedNames(const CRemoteGalleryModelDataProvider &provider)
{
    QStringList result;
    for (const CRemoteFileInfo &info : provider.selectedFiles())
        result << info.fileName();
    result.sort();
    return result;
}

} // namespace

class tst_RemoteGalleryModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void daysNewestFirstFilesByName();
    void upperCaseSortsFirst();
    void emptyTable();
    void rolesAndTypes();
    void selectFilesOfDateKeepsOtherDays();
    void setSelectedFileIndicesReplacesOnlyTheirDays();
    void removingTheOnlyFileOfADayKeepsTheDay();
    void selectionsAfterARemovalLandOnTheShownFiles();
    void removeByUnknownUrlChangesNothing();
    void fileStatesOfAnotherLengthAreIgnored();
    void newListEmptiesSelectionAndPendingDeletions();

private:
    void fill(const QVector<CRemoteFileInfo> &files);

    // Shared, because the section model and the separate CGalleryModel objects in some tests are
    // built on the same provider.
    std::shared_ptr<CRemoteGalleryModelDataProvider> m_provider;
    // Owned by the fixture: init() creates it and cleanup() deletes it.
    CRemoteGallerySectionModel *m_sections = nullptr;
};

// Runs before each test function, so no list, selection or pending deletion carries over from one
// test to the next.
void tst_RemoteGalleryModel::init()
{
    // Section titles are formatted dates. Fixing the default locale makes them independent of the
    // machine's settings, and the expected texts are built with the same default.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_provider = std::make_shared<CRemoteGalleryModelDataProvider>();
    m_sections = new CRemoteGallerySectionModel(m_provider);
    // The link goes both ways: the section model takes the provider in its constructor, so the
    // provider can be told of it only afterwards.
    m_provider->setSectionModel(m_sections);
}

void tst_RemoteGalleryModel::cleanup()
{
    // The provider is unlinked first, so that it does not keep a pointer to the model deleted on
    // the next line.
    m_provider->setSectionModel(nullptr);
    delete m_sections;
    m_provider.reset();
    QLocale::setDefault(QLocale::c());
}

void tst_RemoteGalleryModel::fill(const QVector<CRemoteFileInfo> &files)
{
    // States are matched to files by position, so the vector gets one entry for each file.
    m_provider->setFileList(files, QVector<int>(files.size(), GalleryTypes::FileStateStoredRemotely));
}

// The three files give two sections: 2 May with a.mp4 and b.jpg, then 1 May with a.jpg. A file at
// 23:59 still counts to its own day.
void tst_RemoteGalleryModel::daysNewestFirstFilesByName()
{
    // Attached before the list is filled, so the model's change signals during fill() are checked
    // too, and violations fail the test.
    QAbstractItemModelTester tester(m_sections, QAbstractItemModelTester::FailureReportingMode::QtTest);
    fill({file(QStringLiteral("b.jpg"), at(5, 2, 10, 0)), file(QStringLiteral("a.jpg"), at(5, 1, 23, 59)),
          file(QStringLiteral("a.mp4"), at(5, 2, 8, 0), RemoteMediaTypes::FileTypeVideo)});
    QCOMPARE(m_sections->rowCount(), 2);
    QCOMPARE(names(*m_provider, 0), (QStringList{QStringLiteral("a.mp4"), QStringLiteral("b.jpg")}));
    QCOMPARE(names(*m_provider, 1), QStringList{QStringLiteral("a.jpg")});
    QCOMPARE(m_sections->data(m_sections->index(0), CRemoteGallerySectionModel::SectionNameRole).toString(),
             QLocale().toString(QDate(2024, 5, 2), QLocale::LongFormat));
    QCOMPARE(m_sections->data(m_sections->index(1), CRemoteGallerySectionModel::SectionItemCountRole).toInt(), 1);
    // The role hands out the day's own list model as a QAbstractListModel pointer. A variant
    // holding another type would give null here, which the next check catches.
    auto *day = m_sections->data(m_sections->index(0), CRemoteGallerySectionModel::GalleryModelRole)
                    .value<QAbstractListModel *>();
    QVERIFY(day);
    QCOMPARE(day->rowCount(), 2);
    // Both vectors follow the order of the list passed in, not the display order. b.jpg came first
    // and is shown in section 0, row 1; a.jpg in section 1, row 0; a.mp4 in section 0, row 0.
    QCOMPARE(m_provider->sectionOfFile(), (QVector<int>{0, 1, 0}));
    QCOMPARE(m_provider->rowOfFile(), (QVector<int>{1, 0, 0}));
}

// Names compare by character code, where "B" comes before "a". Neither a comparison that ignores
// case nor one by time (10:00 before 11:00) would give this order.
void tst_RemoteGalleryModel::upperCaseSortsFirst()
{
    fill({file(QStringLiteral("a.jpg"), at(5, 2, 10, 0)), file(QStringLiteral("B.jpg"), at(5, 2, 11, 0))});
    QCOMPARE(names(*m_provider, 0), (QStringList{QStringLiteral("B.jpg"), QStringLiteral("a.jpg")}));
}

void tst_RemoteGalleryModel::emptyTable()
{
    fill({});
    QCOMPARE(m_sections->rowCount(), 0);
    // Section 0 does not exist here. Reads outside the table must give neutral values, since views
    // may ask for them.
    QCOMPARE(m_provider->count(0), 0);
    QCOMPARE(m_provider->fileState(0, 0), GalleryTypes::FileStateNotAvailable);
    QVERIFY(m_provider->selectedFileUrls().isEmpty());
}

void tst_RemoteGalleryModel::rolesAndTypes()
{
    // The names are already in sorted order, so row and list position are the same for these
    // files.
    const QVector<CRemoteFileInfo> files{file(QStringLiteral("p.jpg"), at(5, 2, 10, 0)),
                                         file(QStringLiteral("v.mp4"), at(5, 2, 11, 0), RemoteMediaTypes::FileTypeVideo),
                                         file(QStringLiteral("x.bin"), at(5, 2, 12, 0), RemoteMediaTypes::FileTypeUnknown)};
    m_provider->setFileList(files, {GalleryTypes::FileStateStoredLocally, GalleryTypes::FileStateStoredRemotely, 7});
    QCOMPARE(m_provider->fileType(0, 0), GalleryTypes::FileTypePhoto);
    QCOMPARE(m_provider->fileType(0, 1), GalleryTypes::FileTypeVideo);
    QCOMPARE(m_provider->fileType(0, 2), GalleryTypes::FileTypeInvalid);
    QCOMPARE(m_provider->fileState(0, 0), GalleryTypes::FileStateStoredLocally);
    // A state that is no state reads as not available.
    QCOMPARE(m_provider->fileState(0, 2), GalleryTypes::FileStateNotAvailable);
    QCOMPARE(m_provider->fileUrl(0, 1), QUrl(files.at(1).fileUrl()));
    // There is one section, so section 3 is out of range and gives an empty URL.
    QCOMPARE(m_provider->fileUrl(3, 0), QUrl());
    // Role number and name are written out as literals, so changing either one fails here.
    QCOMPARE(m_sections->roleNames().value(256), QByteArray("modelData_GalleryModel"));
}

void tst_RemoteGalleryModel::selectFilesOfDateKeepsOtherDays()
{
    fill({file(QStringLiteral("a.jpg"), at(5, 1, 9, 0)), file(QStringLiteral("b.jpg"), at(5, 2, 9, 0)),
          file(QStringLiteral("c.jpg"), at(5, 2, 10, 0))});
    // Section 1 is the older day, 1 May, so this selects a.jpg.
    m_sections->galleryModel(1)->setSelectedRows({0});
    // Created after the first selection, so it records just the signals of the calls that follow.
    QSignalSpy count(m_sections, &CRemoteGallerySectionModel::selectionCountChanged);
    m_sections->selectFilesOfDate(QDate(2024, 5, 2));
    QCOMPARE(selectedNames(*m_provider), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    QVERIFY(!count.isEmpty());
    // No file was taken on this date. The call must leave the three selected files as they are
    // instead of clearing them.
    m_sections->selectFilesOfDate(QDate(2024, 6, 1));
    QCOMPARE(m_sections->selectionCount(), 3);
}

// The indices count through the list given to fill(), not through sections or rows. With
// everything selected, {0, 2} names a.jpg and c.jpg, so b.jpg loses its selection because it
// shares a day with c.jpg.
void tst_RemoteGalleryModel::setSelectedFileIndicesReplacesOnlyTheirDays()
{
    fill({file(QStringLiteral("a.jpg"), at(5, 1, 9, 0)), file(QStringLiteral("b.jpg"), at(5, 2, 9, 0)),
          file(QStringLiteral("c.jpg"), at(5, 2, 10, 0)), file(QStringLiteral("d.jpg"), at(5, 3, 10, 0))});
    m_sections->selectAll();
    QCOMPARE(m_sections->selectionCount(), 4);
    // Files of 1 and 2 May: their days hold exactly those; 3 May keeps d.jpg.
    m_sections->setSelectedFileIndices({0, 2});
    QCOMPARE(selectedNames(*m_provider), (QStringList{"a.jpg", "c.jpg", "d.jpg"}));
}

void tst_RemoteGalleryModel::removingTheOnlyFileOfADayKeepsTheDay()
{
    fill({file(QStringLiteral("a.jpg"), at(5, 1, 9, 0)), file(QStringLiteral("b.jpg"), at(5, 2, 9, 0)),
          file(QStringLiteral("c.jpg"), at(5, 3, 9, 0)), file(QStringLiteral("d.jpg"), at(5, 3, 10, 0))});
    // A second model on section 1, which holds b.jpg of 2 May. It has its own selection and must
    // follow the provider's removals without going through the section model.
    CGalleryModel strip(m_provider, 1);
    strip.selectAll();
    QSignalSpy reset(&strip, &QAbstractItemModel::modelReset);
    m_provider->removeFileByUrl(file(QStringLiteral("b.jpg"), QDateTime()).fileUrl());
    QCOMPARE(reset.count(), 1);
    QCOMPARE(strip.selectionCount(), 0);
    // The emptied day keeps its place and title. If it were dropped, 1 May would move from section
    // 2 to 1 and models bound to a section number would show another day.
    QCOMPARE(m_provider->sectionCount(), 3);
    QCOMPARE(m_provider->count(1), 0);
    QCOMPARE(m_provider->sectionTitle(1), QLocale().toString(QDate(2024, 5, 2), QLocale::LongFormat));
    QCOMPARE(names(*m_provider, 2), QStringList{"a.jpg"});
    QCOMPARE(m_provider->pendingDeletionUrls(), QStringList{file(QStringLiteral("b.jpg"), QDateTime()).fileUrl()});
    // One of several files of a day: the day stays with one file less.
    m_provider->removeFileByUrl(file(QStringLiteral("c.jpg"), QDateTime()).fileUrl());
    QCOMPARE(names(*m_provider, 0), QStringList{"d.jpg"});
    QCOMPARE(m_provider->pendingDeletionUrls().size(), 2);
}

void tst_RemoteGalleryModel::selectionsAfterARemovalLandOnTheShownFiles()
{
    fill({file(QStringLiteral("a.jpg"), at(5, 1, 9, 0)), file(QStringLiteral("b.jpg"), at(5, 2, 9, 0)),
          file(QStringLiteral("c.jpg"), at(5, 3, 9, 0)), file(QStringLiteral("e.jpg"), at(5, 1, 10, 0))});
    m_provider->removeFileByUrl(file(QStringLiteral("b.jpg"), QDateTime()).fileUrl());
    // The files of 1 May now sit in section 2, behind the kept empty day.
    m_sections->selectFilesOfDate(QDate(2024, 5, 1));
    QCOMPARE(selectedNames(*m_provider), (QStringList{"a.jpg", "e.jpg"}));
    QCOMPARE(m_sections->galleryModel(2)->selectionCount(), 2);
    QCOMPARE(m_sections->galleryModel(0)->selectionCount(), 0);
    m_sections->clearSelection();
    // The position is looked up by name, so the test does not rely on how a removal renumbers
    // files().
    int c = -1;
    const QVector<CRemoteFileInfo> files = m_provider->files();
    for (int i = 0; i < files.size(); ++i) {
        if (files.at(i).fileName() == QLatin1String("c.jpg"))
            c = i;
    }
    m_sections->setSelectedFileIndices({c});
    QCOMPARE(m_provider->selectedFileUrls(), QStringList{file(QStringLiteral("c.jpg"), QDateTime()).fileUrl()});
}

// The URL matches no listed file, so there must be no reset, no pending deletion and no change to
// the list.
void tst_RemoteGalleryModel::removeByUnknownUrlChangesNothing()
{
    fill({file(QStringLiteral("a.jpg"), at(5, 1, 9, 0))});
    CGalleryModel strip(m_provider, 0);
    QSignalSpy reset(&strip, &QAbstractItemModel::modelReset);
    m_provider->removeFileByUrl(QStringLiteral("http://192.72.1.1/SD/other.jpg"));
    QCOMPARE(reset.count(), 0);
    QVERIFY(m_provider->pendingDeletionUrls().isEmpty());
    QCOMPARE(m_provider->files().size(), 1);
}

void tst_RemoteGalleryModel::fileStatesOfAnotherLengthAreIgnored()
{
    fill({file(QStringLiteral("a.jpg"), at(5, 1, 9, 0)), file(QStringLiteral("b.jpg"), at(5, 1, 10, 0))});
    // One state for two files. The whole vector is ignored, even though its entry would fit a.jpg.
    m_provider->setFileStates({GalleryTypes::FileStateStoredLocally});
    QCOMPARE(m_provider->fileState(0, 0), GalleryTypes::FileStateStoredRemotely);
    m_provider->setFileStates({GalleryTypes::FileStateStoredLocally, GalleryTypes::FileStateStoredLocally});
    QCOMPARE(m_provider->fileState(0, 1), GalleryTypes::FileStateStoredLocally);
}

void tst_RemoteGalleryModel::newListEmptiesSelectionAndPendingDeletions()
{
    fill({file(QStringLiteral("a.jpg"), at(5, 1, 9, 0)), file(QStringLiteral("b.jpg"), at(5, 1, 10, 0))});
    m_sections->selectAll();
    m_provider->removeFileByUrl(file(QStringLiteral("a.jpg"), QDateTime()).fileUrl());
    // Selecting again after the removal leaves b.jpg as the one selected file, so there is
    // something for the new list to clear.
    m_sections->selectAll();
    QCOMPARE(m_sections->selectionCount(), 1);
    QSignalSpy count(m_sections, &CRemoteGallerySectionModel::selectionCountChanged);
    // The new list contains b.jpg again, under the same URL, and its selection still must not
    // carry over.
    fill({file(QStringLiteral("b.jpg"), at(5, 1, 10, 0))});
    QCOMPARE(m_sections->selectionCount(), 0);
    QVERIFY(!count.isEmpty());
    QVERIFY(m_provider->pendingDeletionUrls().isEmpty());
}

QTEST_GUILESS_MAIN(tst_RemoteGalleryModel)
#include "tst_remotegallerymodel.moc"
