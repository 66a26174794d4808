/*
 * Checks that edits to a project's surveys, photos and videos are held in a change set and can be
 * undone or applied. Two schemes are covered: the survey tests write to the live survey and undo
 * from a copy taken by beginSurveyEdit(), while the media tests work on a copy and reach the live
 * survey through commitEditedSurveys(). init() rebuilds the shared project, with one survey and
 * one photo, before every test, so no edit leaks into the next one.
 */
#include "changesets.h"

#include <QtTest>

class TestProjectChangeSets : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void createThenDeleteLeavesNoTrace();
    void deleteProjectSurvey();
    void beginEditKeepsFirstCopyAndDiscardRestores();
    void dropUnchangedEdits();
    // Qt Test finds this by its _data suffix and runs lengthComparison() once per row.
    void lengthComparison_data();
    void lengthComparison();
    void mediaEditsStayOnCopies();
    void addedThenRemovedPhoto();
    void clearKeepsCopies();
    void commitKeepsMediaFiledMeanwhile();

private:
    SurveyProjectPtr m_project;
    SurveyPtr m_survey;
};

void TestProjectChangeSets::init()
{
    m_project = std::make_shared<CSurveyProject>(QStringLiteral("P"), QStringLiteral("en_US"), 1);
    m_survey = std::make_shared<CSurvey>();
    m_survey->addPhoto(std::make_shared<CSurveyPhoto>(QStringLiteral("Photos/a.jpg"), QString(), 1, 2, 3));
    m_project->addSurvey(m_survey);
}

void TestProjectChangeSets::createThenDeleteLeavesNoTrace()
{
    CSurveyChangeSet set(m_project);
    QCOMPARE(set.type(), 1);
    const SurveyPtr created = set.createSurvey();
    // The new survey shows in the set's view only; the project still holds one survey at the end
    // of the test.
    QCOMPARE(set.surveys(), (QVector<SurveyPtr>{m_survey, created}));
    set.deleteSurvey(created);
    // Deleting a survey the set itself created cancels the creation, so it appears in neither
    // list.
    QVERIFY(set.createdSurveys().isEmpty());
    QVERIFY(set.deletedSurveys().isEmpty());
    QCOMPARE(set.surveys(), QVector<SurveyPtr>{m_survey});
    QCOMPARE(m_project->surveys().size(), 1);
}

void TestProjectChangeSets::deleteProjectSurvey()
{
    CSurveyChangeSet set(m_project);
    set.deleteSurvey(m_survey);
    QCOMPARE(set.deletedSurveys(), QVector<SurveyPtr>{m_survey});
    QVERIFY(set.surveys().isEmpty());
    // The deletion is only recorded, so the project keeps the survey although the set's view is
    // already empty.
    QCOMPARE(m_project->surveys(), QVector<SurveyPtr>{m_survey});
}

void TestProjectChangeSets::beginEditKeepsFirstCopyAndDiscardRestores()
{
    m_survey->setManholeName(QStringLiteral("M0"));
    m_survey->setComment(QStringLiteral("c0"));
    m_survey->setInspectedLength(4.5);
    const QDateTime date = m_survey->date();
    CSurveyChangeSet set(m_project);
    set.beginSurveyEdit(m_survey);
    m_survey->setManholeName(QStringLiteral("M1"));
    // The second call comes after the name became M1. It must not replace the first copy, or the
    // discard below would restore M1 instead of M0.
    set.beginSurveyEdit(m_survey);
    m_survey->setComment(QStringLiteral("c1"));
    m_survey->setType(3);
    m_survey->setDirection(2);
    m_survey->setInspectedLength(9);
    m_survey->setDate(date.addDays(1));
    QCOMPARE(set.uneditedCopy(m_survey)->id(), m_survey->id());
    set.discardChanges();
    QCOMPARE(m_survey->manholeName(), QStringLiteral("M0"));
    QCOMPARE(m_survey->comment(), QStringLiteral("c0"));
    // Type and direction were not set before the edit, so 1 is what a new survey starts with.
    QCOMPARE(m_survey->type(), 1);
    QCOMPARE(m_survey->direction(), 1);
    QCOMPARE(m_survey->inspectedLength(), 4.5);
    QCOMPARE(m_survey->date(), date);

    set.beginSurveyEdit(SurveyPtr());
    const SurveyPtr created = set.createSurvey();
    set.beginSurveyEdit(created);
    QCOMPARE(set.editedSurveyCount(), 1);
}

void TestProjectChangeSets::dropUnchangedEdits()
{
    m_survey->setInspectedLength(12.5);
    auto changed = std::make_shared<CSurvey>();
    m_project->addSurvey(changed);
    CSurveyChangeSet set(m_project);
    set.beginSurveyEdit(m_survey);
    set.beginSurveyEdit(changed);
    changed->setComment(QStringLiteral("new"));
    set.dropUnchangedEdits();
    // A null copy means the survey no longer counts as edited.
    QVERIFY(!set.uneditedCopy(m_survey));
    QVERIFY(set.uneditedCopy(changed));
}

void TestProjectChangeSets::lengthComparison_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same") << 10.0 << 10.0 << true;
    // The two doubles really differ, so this row needs a tolerance; 10.001 in the next row must
    // lie outside it.
    QTest::newRow("within 1e-12") << 10.0 << 10.0 + 1e-12 << true;
    QTest::newRow("different") << 10.0 << 10.001 << false;
    // A relative tolerance shrinks to nothing at zero, and equality still has to hold.
    QTest::newRow("zero") << 0.0 << 0.0 << true;
}

void TestProjectChangeSets::lengthComparison()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(bool, equal);
    CSurvey first;
    first.setInspectedLength(a);
    // Starting from a copy leaves the length as the only field that can decide the result.
    CSurvey second(first);
    second.setInspectedLength(b);
    QCOMPARE(first.isEqual(second), equal);
}

void TestProjectChangeSets::mediaEditsStayOnCopies()
{
    CSurveyMediaChangeSet set(m_project);
    QCOMPARE(set.type(), 2);
    const SurveyPhotoPtr photo = m_survey->photos().first();
    QCOMPARE(set.surveyPhotos(m_survey), m_survey->photos());
    // Before the first edit there is no copy, and the set hands out the live survey itself.
    QCOMPARE(set.effectiveSurvey(m_survey), m_survey);
    set.removePhoto(m_survey, photo);
    QVERIFY(set.surveyPhotos(m_survey).isEmpty());
    QCOMPARE(m_survey->photos(), QVector<SurveyPhotoPtr>{photo});
    const SurveyVideoPtr video = set.addVideo(m_survey);
    QVERIFY(video->path().isEmpty());
    QCOMPARE(set.surveyVideos(m_survey), QVector<SurveyVideoPtr>{video});
    QVERIFY(m_survey->videos().isEmpty());

    set.commitEditedSurveys();
    QVERIFY(m_survey->photos().isEmpty());
    // The commit files the same video object that addVideo() returned, so pointers held by a
    // caller stay valid.
    QCOMPARE(m_survey->videos(), QVector<SurveyVideoPtr>{video});
}

void TestProjectChangeSets::addedThenRemovedPhoto()
{
    CSurveyMediaChangeSet set(m_project);
    const SurveyPhotoPtr photo = set.addPhoto(m_survey);
    // NaN marks a position that is not set, since 0 is a real longitude. It is unequal to itself,
    // hence isnan().
    QVERIFY(std::isnan(photo->longitude()));
    set.removePhoto(m_survey, photo);
    // Unlike a created and deleted survey, the photo stays in both lists.
    QCOMPARE(set.addedPhotos(), QVector<SurveyPhotoPtr>{photo});
    QCOMPARE(set.removedPhotos(), QVector<SurveyPhotoPtr>{photo});
    set.commitEditedSurveys();
    QVERIFY(!m_survey->photos().contains(photo));
}

void TestProjectChangeSets::clearKeepsCopies()
{
    CSurveyMediaChangeSet set(m_project);
    set.removePhoto(m_survey, m_survey->photos().first());
    set.clearMediaChanges();
    QVERIFY(set.removedPhotos().isEmpty());
    // Clearing empties the lists but not the copy, which still lacks the photo.
    QVERIFY(set.surveyPhotos(m_survey).isEmpty());
}

void TestProjectChangeSets::commitKeepsMediaFiledMeanwhile()
{
    // A capture filed into the survey while a gallery holds its copy must survive the gallery's commit.
    CSurveyMediaChangeSet set(m_project);
    const SurveyPhotoPtr old = m_survey->photos().first();
    set.removePhoto(m_survey, old);
    auto captured = std::make_shared<CSurveyPhoto>(QStringLiteral("Photos/new.jpg"), QString(), 0, 0, 0);
    // The copy dates from the removal above and lacks this photo. Replacing the live list by the
    // copy's would lose it, so the commit has to apply the removal alone: old and captured become
    // captured.
    m_survey->addPhoto(captured);
    set.commitEditedSurveys();
    QCOMPARE(m_survey->photos(), QVector<SurveyPhotoPtr>{captured});
}

QTEST_GUILESS_MAIN(TestProjectChangeSets)
#include "tst_projectchangesets.moc"
