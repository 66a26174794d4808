// The gallery model over its data provider, and the survey gallery's provider over a survey as
// the media change set sees it.

#include "gallerytesting.h"
#include "surveygallerymodeldataprovider.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using namespace GalleryTesting;

namespace {

// Every notification of one model, in the order it arrived, as "<tag>:<what>".
void record(CGalleryModel *model, const QString &tag, QStringList *log)
{
    // The lambdas copy the tag and the log pointer but not the list itself, so the list has to be
    // alive for as long as the model can still send signals. Two models may share one list under
    // different tags, and the entries then show which of them heard a change first.
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, [=] { log->append(tag + ":reset"); });
    // The "about to" signals are logged, not the ones sent after the change, so an entry marks the
    // moment a change is announced. Just the first row goes into the entry; inserting one row or
    // five at row 1 gives the same "insert1".
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted,
                     [=](const QModelIndex &, int first, int) { log->append(tag + QStringLiteral(":insert%1").arg(first)); });
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved,
                     [=](const QModelIndex &, int first, int) { log->append(tag + QStringLiteral(":remove%1").arg(first)); });
    QObject::connect(model, &QAbstractItemModel::dataChanged, [=](const QModelIndex &from, const QModelIndex &to) {
        // QVERIFY returns from the lambda alone, not from the test that caused the signal. An
        // invalid index therefore marks the test as failed and adds no entry, while the test
        // itself runs on.
        QVERIFY(from.isValid() && to.isValid());
        log->append(tag + QStringLiteral(":changed%1-%2").arg(from.row()).arg(to.row()));
    });
}

} // namespace

// Qt Test runs each private slot as a test of its own, in the order declared here. Every test
// builds its own provider and models, so none relies on what another left behind.
class tst_GalleryModel : public QObject
{
    Q_OBJECT

private slots:
    void withoutProviderNothingIsListed();
    void rolesReadTheProvider();
    void sameModelIdChangesNothing();
    void everyAttachedModelHearsEveryChangeInOrder();
    void removingASelectedRowDeselectsItQuietly();
    void resetEmptiesEverySelection();
    void emptyPartitionGetsNoDataChanged();
    void providerSwapAttachesAndDetaches();
    void providerTravelsInAVariant();

    // From here on the tests use the survey provider over a media change set instead of the fake
    // one, so they also cover how rows map to the photos and videos of a survey.
    void surveyRowsAreVideosThenPhotos();
    void statesOnlyWithMatchingLengths();
    void selectedPhotosAndVideos();
    void addAndRemoveThroughTheChangeSet();
    void removeMediaFileFindsItemsAddedThisSession();
    void noSurveyNoItems();
};

// A model may exist before it has a provider, and must then answer as an empty list. Row 0 does
// not exist, so both the selection role and a file role have to give an invalid QVariant, not a
// default such as false or an empty name.
void tst_GalleryModel::withoutProviderNothingIsListed()
{
    CGalleryModel model(nullptr, -1);
    // The tester watches the model's signals and checks the rules of QAbstractItemModel at each
    // change, reporting a breach as a test failure. It is declared after the model, so it is
    // destroyed before it.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.data(model.index(0, 0), CGalleryModel::SelectedRole).isValid());
    QVERIFY(!model.data(model.index(0, 0), CGalleryModel::FileNameRole).isValid());
    QVERIFY(!model.dataProvider());
}

void tst_GalleryModel::rolesReadTheProvider()
{
    auto provider = std::make_shared<FakeProvider>();
    provider->partitions = {{QStringLiteral("a.jpg"), QStringLiteral("b.mp4")}};
    CGalleryModel model(provider, -1);
    // Constructing the model is enough to attach it to its provider; no further call is needed
    // before it hears changes.
    QCOMPARE(provider->attachedModelCount(), 1);
    QCOMPARE(model.rowCount(), 2);
    const QModelIndex second = model.index(1, 0);
    QCOMPARE(model.data(second, CGalleryModel::FileTypeRole).toInt(), int(GalleryTypes::FileTypeVideo));
    QCOMPARE(model.data(second, CGalleryModel::FileNameRole).toString(), QStringLiteral("b.mp4"));
    QCOMPARE(model.data(second, CGalleryModel::FileUrlRole).toUrl(), QUrl::fromLocalFile(QStringLiteral("/media/b.mp4")));
    QCOMPARE(model.data(second, CGalleryModel::FileStateRole).toInt(), int(GalleryTypes::FileStateStoredLocally));
    QCOMPARE(model.data(second, CGalleryModel::SelectedRole).toBool(), false);
    // Rows 0 and 1 exist, so row 2 is the first one past the end and must give no data.
    QVERIFY(!model.data(model.index(2, 0), CGalleryModel::FileNameRole).isValid());
    const QHash<int, QByteArray> names = model.roleNames();
    // The numbers and names are written out instead of taken from the enum. A role inserted in the
    // middle shifts the ones after it, and a renamed role breaks any QML delegate that reads it by
    // name; both fail here. 256 is Qt::UserRole, the first value Qt leaves to applications.
    QCOMPARE(names.value(256), QByteArray("modelData_Selected"));
    QCOMPARE(names.value(257), QByteArray("modelData_FileType"));
    QCOMPARE(names.value(258), QByteArray("modelData_FileName"));
    QCOMPARE(names.value(259), QByteArray("modelData_FileUrl"));
    QCOMPARE(names.value(260), QByteArray("modelData_FileState"));
}

void tst_GalleryModel::sameModelIdChangesNothing()
{
    auto provider = std::make_shared<FakeProvider>();
    CGalleryModel model(provider, 2);
    // The spies are created after the constructor has set id 2, so they count what the later calls
    // send. Setting 2 again must be silent, while going to 0 shows another list and so needs one
    // id signal and one full reset.
    QSignalSpy idChanged(&model, &CGalleryModel::modelIdChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setModelId(2);
    QCOMPARE(idChanged.count(), 0);
    QCOMPARE(reset.count(), 0);
    model.setModelId(0);
    QCOMPARE(idChanged.count(), 1);
    QCOMPARE(reset.count(), 1);
}

void tst_GalleryModel::everyAttachedModelHearsEveryChangeInOrder()
{
    auto provider = std::make_shared<FakeProvider>();
    provider->partitions = {{QStringLiteral("a.jpg")}};
    // The grid is constructed first and so attaches first. The expected log relies on this: for
    // each change the grid's entry comes before the strip's.
    CGalleryModel grid(provider, -1);
    CGalleryModel strip(provider, -1);
    QAbstractItemModelTester gridTester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester stripTester(&strip, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList log;
    record(&grid, QStringLiteral("grid"), &log);
    record(&strip, QStringLiteral("strip"), &log);

    // Traced through: b.jpg goes in after a.jpg, at row 1; removing row 0 leaves b.jpg alone, so
    // the data change covers rows 0 to 0; the reset then replaces the list with two files and
    // sends no insert or remove of its own.
    provider->insert(QStringLiteral("b.jpg"));
    provider->remove(0);
    provider->notifyAllDataChanged();
    provider->reset({QStringLiteral("c.jpg"), QStringLiteral("d.jpg")});
    QCOMPARE(log, QStringList({QStringLiteral("grid:insert1"), QStringLiteral("strip:insert1"),
                               QStringLiteral("grid:remove0"), QStringLiteral("strip:remove0"),
                               QStringLiteral("grid:changed0-0"), QStringLiteral("strip:changed0-0"),
                               QStringLiteral("grid:reset"), QStringLiteral("strip:reset")}));
    QCOMPARE(grid.rowCount(), 2);
    QCOMPARE(strip.rowCount(), 2);
}

void tst_GalleryModel::removingASelectedRowDeselectsItQuietly()
{
    auto provider = std::make_shared<FakeProvider>();
    provider->partitions = {{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")}};
    CGalleryModel first(provider, -1);
    CGalleryModel second(provider, -1);
    first.setSelectedRows({1});
    second.setSelectedRows({1, 2});
    QSignalSpy firstCount(&first, &CGalleryModel::selectionCountChanged);
    QSignalSpy secondCount(&second, &CGalleryModel::selectionCountChanged);
    QSignalSpy changed(&first, &QAbstractItemModel::dataChanged);
    // Row 1 is selected in both models, so one removal in the provider must take it out of each
    // selection, and each model reports its new count once. No dataChanged may come with it, since
    // the row whose selected state changed is gone.
    provider->remove(1);
    QCOMPARE(first.selectedRows(), QSet<int>());
    QCOMPARE(second.selectedRows(), QSet<int>({2}));
    QCOMPARE(firstCount.count(), 1);
    QCOMPARE(secondCount.count(), 1);
    QCOMPARE(changed.count(), 0);
}

void tst_GalleryModel::resetEmptiesEverySelection()
{
    auto provider = std::make_shared<FakeProvider>();
    provider->partitions = {{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}};
    CGalleryModel first(provider, -1);
    CGalleryModel second(provider, -1);
    first.selectAll();
    second.setSelectedRows({0});
    QSignalSpy count(&first, &CGalleryModel::selectionCountChanged);
    // Two rows are selected in the first model, yet the count may be announced just once, as it
    // goes from 2 to 0 in one step. Row numbers from the old list mean nothing in the new one,
    // which has a single row.
    provider->reset({QStringLiteral("x.jpg")});
    QCOMPARE(first.selectionCount(), 0);
    QCOMPARE(second.selectionCount(), 0);
    QCOMPARE(count.count(), 1);
}

// Nothing names a row of an empty partition; the tester fails on an invalid index.
void tst_GalleryModel::emptyPartitionGetsNoDataChanged()
{
    auto provider = std::make_shared<FakeProvider>();
    // The model id picks the partition: id 0 shows the empty list and id 1 the one with a.jpg. A
    // change of all rows runs from 0 to the count minus 1, which for the empty partition would be
    // 0 to -1, so that model has to stay silent while the other reports once.
    provider->partitions = {QStringList(), {QStringLiteral("a.jpg")}};
    CGalleryModel empty(provider, 0);
    CGalleryModel full(provider, 1);
    QAbstractItemModelTester tester(&empty, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy emptyChanged(&empty, &QAbstractItemModel::dataChanged);
    QSignalSpy fullChanged(&full, &QAbstractItemModel::dataChanged);
    provider->notifyAllDataChanged();
    QCOMPARE(emptyChanged.count(), 0);
    QCOMPARE(fullChanged.count(), 1);
}

void tst_GalleryModel::providerSwapAttachesAndDetaches()
{
    auto first = std::make_shared<FakeProvider>();
    auto second = std::make_shared<FakeProvider>();
    second->partitions = {{QStringLiteral("z.jpg")}};
    {
        CGalleryModel model(first, -1);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // Setting the provider the model already has must not reset it, as a reset would cost the
        // view its selection for nothing.
        model.setDataProvider(first);
        QCOMPARE(reset.count(), 0);
        model.setSelectedRows({0});
        model.setDataProvider(second);
        // One swap gives one reset, and the attachment moves along with it: the old provider
        // counts no models, the new one counts one. If the model stayed attached to the old
        // provider, it would go on hearing changes to a list it no longer shows.
        QCOMPARE(reset.count(), 1);
        QCOMPARE(first->attachedModelCount(), 0);
        QCOMPARE(second->attachedModelCount(), 1);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.data(model.index(0, 0), CGalleryModel::FileNameRole).toString(), QStringLiteral("z.jpg"));
    }
    // The model died at the end of the inner block while the provider lives on, so this checks
    // that the destructor detaches. Otherwise the provider would keep a dangling pointer and
    // notify a destroyed model.
    QCOMPARE(second->attachedModelCount(), 0);
}

void tst_GalleryModel::providerTravelsInAVariant()
{
    auto provider = std::make_shared<FakeProvider>();
    const QVariant value = galleryDataProviderToVariant(provider);
    // The variant must hold a pointer to the abstract base although a FakeProvider went in.
    // QVariant finds a custom value by its exact type, so a pointer stored as the derived type
    // would not be found by a reader that asks for the base.
    QCOMPARE(QByteArray(value.typeName()), QByteArray("std::shared_ptr<CAbstractGalleryModelDataProvider>"));
    QCOMPARE(galleryDataProviderFromVariant(value).get(), provider.get());
    // A null provider becomes an invalid variant, not a valid one holding null. On the way back, a
    // variant of another type and an invalid one both give a null pointer, so the caller has one
    // case to check.
    QVERIFY(!galleryDataProviderToVariant(nullptr).isValid());
    QVERIFY(!galleryDataProviderFromVariant(QVariant(42)));
    QVERIFY(!galleryDataProviderFromVariant(QVariant()));
}

void tst_GalleryModel::surveyRowsAreVideosThenPhotos()
{
    const SurveyPtr s = survey(QStringLiteral("MH1"), {QStringLiteral("p0.jpg"), QStringLiteral("p1.png"), QStringLiteral("p2.jpg")},
                               {QStringLiteral("v0.mp4"), QStringLiteral("v1.mp4")});
    auto changeSet = std::make_shared<CSurveyMediaChangeSet>(project(QStringLiteral("P"), {s}));
    auto provider = std::make_shared<CSurveyGalleryModelDataProvider>();
    provider->setBasePath(QStringLiteral("/projects/P/"));
    CGalleryModel model(provider, -1);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Photo states come first in this call and video states second, the reverse of the row order.
    // With two videos, row 3 is photo 3 - 2 = 1, whose state is 1; the states by row are therefore
    // 2, 0 for the videos and then 0, 1, 2. The model is already attached, so the tester also sees
    // the change from no rows to five.
    provider->setMediaSource(changeSet, s, {0, 1, 2}, {2, 0});

    QCOMPARE(model.rowCount(), 5);
    const QStringList names = {QStringLiteral("v0.mp4"), QStringLiteral("v1.mp4"), QStringLiteral("p0.jpg"),
                               QStringLiteral("p1.png"), QStringLiteral("p2.jpg")};
    const QVector<int> types = {2, 2, 1, 1, 1};
    const QVector<int> states = {2, 0, 0, 1, 2};
    for (int row = 0; row < 5; ++row) {
        const QModelIndex index = model.index(row, 0);
        QCOMPARE(model.data(index, CGalleryModel::FileNameRole).toString(), names.at(row));
        QCOMPARE(model.data(index, CGalleryModel::FileTypeRole).toInt(), types.at(row));
        QCOMPARE(model.data(index, CGalleryModel::FileStateRole).toInt(), states.at(row));
    }
    // The URL joins the base path to the path stored in the survey, whereas mediaPath gives the
    // stored path alone, relative to the project.
    QCOMPARE(provider->fileUrl(-1, 0), QUrl::fromLocalFile(QStringLiteral("/projects/P/Videos/v0.mp4")));
    QCOMPARE(provider->fileUrl(-1, 4), QUrl::fromLocalFile(QStringLiteral("/projects/P/Photos/p2.jpg")));
    QCOMPARE(provider->mediaPath(3), QStringLiteral("Photos/p1.png"));
    // Row 1 is a video and so has no photo index, which is reported as -1. Row 2 is the first
    // photo, and photo 2 maps back to row 2 + 2 = 4.
    QCOMPARE(provider->photoIndexOfRow(1), -1);
    QCOMPARE(provider->photoIndexOfRow(2), 0);
    QCOMPARE(provider->rowOfPhotoIndex(2), 4);
}

void tst_GalleryModel::statesOnlyWithMatchingLengths()
{
    const SurveyPtr s = survey(QStringLiteral("MH1"), {QStringLiteral("a.jpg")}, {QStringLiteral("v.mp4")});
    auto changeSet = std::make_shared<CSurveyMediaChangeSet>(project(QStringLiteral("P"), {s}));
    auto provider = std::make_shared<CSurveyGalleryModelDataProvider>();
    CGalleryModel model(provider, -1);
    // Too few states given: the missing ones are unavailable, never "on the tablet".
    provider->setMediaSource(changeSet, s, {}, {});
    QCOMPARE(provider->photoStates(), QVector<int>({GalleryTypes::FileStateNotAvailable}));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Two photo states for a survey with one photo: the whole call is ignored, including the video
    // list whose length does fit, and no signal is sent.
    provider->setFileStates({0, 0}, {0});
    QCOMPARE(changed.count(), 0);
    QCOMPARE(provider->photoStates(), QVector<int>({GalleryTypes::FileStateNotAvailable}));
    provider->setFileStates({0}, {1});
    // Both lists fit now, and a single dataChanged covers rows 0 to 1, video and photo together.
    // Row 0 is the video, so its state is the 1 from the second list.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
    QCOMPARE(changed.first().at(1).toModelIndex().row(), 1);
    QCOMPARE(provider->fileState(-1, 0), GalleryTypes::FileStateStoredRemotely);
}

void tst_GalleryModel::selectedPhotosAndVideos()
{
    const SurveyPtr s = survey(QStringLiteral("MH1"), {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")},
                               {QStringLiteral("v.mp4")});
    auto changeSet = std::make_shared<CSurveyMediaChangeSet>(project(QStringLiteral("P"), {s}));
    CSurveyGalleryModelDataProvider provider;
    provider.setMediaSource(changeSet, s, {0, 0}, {0});
    // The rows are v.mp4, a.jpg, b.jpg. Row 0 is a video and row 7 does not exist, so both are
    // skipped; row 2 is photo 2 - 1 = 1, b.jpg. The video query below likewise passes over the
    // photo at row 2 and the row -1.
    const QVector<SurveyPhotoPtr> photos = provider.selectedPhotos({0, 2, 7});
    QCOMPARE(photos.size(), 1);
    QCOMPARE(photos.first()->path(), QStringLiteral("Photos/b.jpg"));
    const QVector<SurveyVideoPtr> videos = provider.selectedVideos({0, 2, -1});
    QCOMPARE(videos.size(), 1);
    QCOMPARE(videos.first()->path(), QStringLiteral("Videos/v.mp4"));
}

void tst_GalleryModel::addAndRemoveThroughTheChangeSet()
{
    const SurveyPtr s = survey(QStringLiteral("MH1"), {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")},
                               {QStringLiteral("v.mp4")});
    auto changeSet = std::make_shared<CSurveyMediaChangeSet>(project(QStringLiteral("P"), {s}));
    auto provider = std::make_shared<CSurveyGalleryModelDataProvider>();
    CGalleryModel model(provider, -1);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    provider->setMediaSource(changeSet, s, {0, 1}, {0});

    // A new photo goes to the end of the photos, which is also the end of the list, so the
    // existing rows keep their numbers. It counts as stored locally without a state being given.
    provider->addPhoto(QStringLiteral("Photos/new.png"));
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.data(model.index(3, 0), CGalleryModel::FileNameRole).toString(), QStringLiteral("new.png"));
    QCOMPARE(provider->fileState(-1, 3), GalleryTypes::FileStateStoredLocally);
    QCOMPARE(changeSet->addedPhotos().size(), 1);

    // The record is taken from the change set, not built anew, because removal needs the very
    // object the survey holds.
    const SurveyPhotoPtr first = changeSet->surveyPhotos(s).first();
    provider->removePhoto(first);
    QCOMPARE(model.rowCount(), 3);
    // The states were 0, 1 and then 0 for the added photo. Removing the first photo must drop its
    // own entry and leave 1, 0; otherwise the remaining photos would show their neighbours'
    // states.
    QCOMPARE(provider->photoStates(), QVector<int>({1, 0}));
    QCOMPARE(changeSet->removedPhotos(), QVector<SurveyPhotoPtr>({first}));
    // The record itself is untouched until the change set is applied.
    QCOMPARE(s->photos().size(), 2);

    // With the only video gone the photos move up by one, so row 0 is now a photo.
    provider->removeVideo(changeSet->surveyVideos(s).first());
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(provider->fileType(-1, 0), GalleryTypes::FileTypePhoto);
    // Unknown records change nothing.
    provider->removePhoto(std::make_shared<CSurveyPhoto>());
    QCOMPARE(model.rowCount(), 2);
}

// A frame saved from a video a moment ago can be deleted again in the same session.
void tst_GalleryModel::removeMediaFileFindsItemsAddedThisSession()
{
    const SurveyPtr s = survey(QStringLiteral("MH1"), {QStringLiteral("a.jpg")}, {QStringLiteral("v.mp4")});
    auto changeSet = std::make_shared<CSurveyMediaChangeSet>(project(QStringLiteral("P"), {s}));
    CSurveyGalleryModelDataProvider provider;
    provider.setMediaSource(changeSet, s, {0}, {0});
    provider.addPhoto(QStringLiteral("Photos/frame.png"));
    QCOMPARE(provider.count(-1), 3);
    // Lookup is by the path relative to the project, and it has to cover the change set's
    // additions as well as the survey's own files. The count goes from 3 to 2 to 1, and a path
    // that is not found returns false and leaves it at 1.
    QVERIFY(provider.removeMediaFile(QStringLiteral("Photos/frame.png")));
    QCOMPARE(provider.count(-1), 2);
    QVERIFY(provider.removeMediaFile(QStringLiteral("Videos/v.mp4")));
    QCOMPARE(provider.count(-1), 1);
    QVERIFY(!provider.removeMediaFile(QStringLiteral("Photos/none.jpg")));
    QVERIFY(!provider.removeMediaFile(QString()));
    QCOMPARE(provider.count(-1), 1);
}

void tst_GalleryModel::noSurveyNoItems()
{
    const SurveyPtr s = survey(QStringLiteral("MH1"), {QStringLiteral("a.jpg")}, {});
    auto changeSet = std::make_shared<CSurveyMediaChangeSet>(project(QStringLiteral("P"), {s}));
    CSurveyGalleryModelDataProvider provider;
    // A survey and a change set are both needed. Without the survey the list is empty although a
    // state was passed, adding a photo does nothing, and removal fails even for a path that exists
    // in the project.
    provider.setMediaSource(changeSet, nullptr, {0}, {});
    QCOMPARE(provider.count(-1), 0);
    provider.addPhoto(QStringLiteral("Photos/x.jpg"));
    QCOMPARE(provider.count(-1), 0);
    QVERIFY(!provider.removeMediaFile(QStringLiteral("Photos/a.jpg")));
    // The other half missing: a survey without a change set lists nothing either, and the state
    // passed along is not kept, so states and rows still agree in length.
    provider.setMediaSource(nullptr, s, {0}, {});
    QCOMPARE(provider.count(-1), 0);
    QVERIFY(provider.photoStates().isEmpty());
}

// This main creates a QCoreApplication, so the suite runs without a display. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_GalleryModel)
#include "tst_gallerymodel.moc"
