// The drawing-object manager, the list-model template with the object model, and the colour model.

#include "drawingobjectmanager.h"
#include "drawingobjectmodels.h"
#include "messages/errorcode.h"
#include "photoeditortestsupport.h"
#include "translator.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// An id of -1 marks an object that has no id yet, and addObject() gives it one. Any other value
// makes an object that already carries its id, which is what setObjects() is given.
DrawingObjectPtr rectangleWithId(int id)
{
    return makeDrawingObject(CDrawingObject::Rectangle, id, 0, 0, 10, 10, 0, Qt::red, Qt::blue, 1);
}

// The ids come back in list order, so comparing the result checks the order of the objects as well
// as which ones are there.
QVector<int> ids(const QVector<DrawingObjectPtr> &objects)
{
    QVector<int> result;
    for (const DrawingObjectPtr &object : objects)
        result.append(object->id());
    return result;
}

// Counts the calls of the reset hook and checks it runs inside the reset.
class HookModel : public CAbstractListModel<QVector<int>, int>
{
public:
    QVariant data(const QModelIndex &, int) const override { return QVariant(); }
    void itemsAboutToBeReset() override
    {
        ++hookCalls;
        countInHook = rowCount();
    }
    int hookCalls = 0;
    // A row count is never negative, so -1 still tells a hook that never ran from one that ran on
    // an empty list.
    int countInHook = -1;
};

// createIndex() is protected in Qt's models and does no range check. Going through it lets a test
// hand data() row -1 or a row equal to the count, and data() has to reject them itself.
class ProbeModel : public CDrawingObjectModel
{
public:
    QModelIndex indexAt(int row) const { return createIndex(row, 0); }
};

} // namespace

class TestPhotoEditorModels : public QObject
{
    Q_OBJECT

private slots:
    void idsHandedOut_data();
    void idsHandedOut();
    void addIgnoresObjectsWithAnId();
    void restore_data();
    void restore();
    void removeAnnouncesOnlyHeldObjects();
    void setObjectsAnnouncesNothing();
    void objectModelData_data();
    void objectModelData();
    void objectModelRowsAndSignals();
    void removeItemNotInListSendsNothing();
    void resetHookRunsInsideTheReset();
    void colorModel();
    void colorNamesAreTranslated();
};

// ops: "aN" adds N new objects, "sI,J,K" sets objects with these ids, "rI" removes id I.
void TestPhotoEditorModels::idsHandedOut_data()
{
    QTest::addColumn<QStringList>("ops");
    QTest::addColumn<QVector<int>>("newIds");
    QTest::newRow("fresh manager counts from 0") << QStringList{"a3"} << QVector<int>{0, 1, 2};
    // The counter starts at 0 and skips ids in use: 0 to 3 are held, so 4 and 5 go out, 6 is held,
    // and the third new object gets 7.
    QTest::newRow("after setObjects 0,1,2,3,6") << QStringList{"s0,1,2,3,6", "a3"} << QVector<int>{4, 5, 7};
    // Five adds give 0 to 4. Removing 2 leaves a gap that stays open, because the counter only
    // moves forward, so the next id is 5.
    QTest::newRow("a removed id is not reused") << QStringList{"a5", "r2", "a1"} << QVector<int>{0, 1, 2, 3, 4, 5};
    // The first three adds give 0, 1, 2. setObjects() then replaces them with id 5 alone and
    // numbering restarts, so 0 and 1 are handed out a second time.
    QTest::newRow("setObjects starts the counter again") << QStringList{"a3", "s5", "a2"}
                                                         << QVector<int>{0, 1, 2, 0, 1};
    // Id 0 is below the loaded ones and free, so it goes first; 1 and 2 are held, so the next is
    // 3.
    QTest::newRow("ids of a template with a gap") << QStringList{"s1,2", "a2"} << QVector<int>{0, 3};
}

void TestPhotoEditorModels::idsHandedOut()
{
    QFETCH(QStringList, ops);
    QFETCH(QVector<int>, newIds);
    CDrawingObjectManager manager;
    QVector<int> handedOut;
    for (const QString &op : ops) {
        const QString arg = op.mid(1);
        if (op.startsWith('a')) {
            for (int i = 0; i < arg.toInt(); ++i) {
                DrawingObjectPtr object = rectangleWithId(-1);
                manager.addObject(object);
                // The id is read back through the pointer passed in, so this relies on addObject()
                // writing the new id into that same object.
                handedOut.append(object->id());
            }
        } else if (op.startsWith('s')) {
            QVector<DrawingObjectPtr> objects;
            for (const QString &id : arg.split(','))
                objects.append(rectangleWithId(id.toInt()));
            manager.setObjects(objects);
        } else if (op.startsWith('r')) {
            manager.removeObjectById(arg.toInt());
        }
    }
    // The list gathers the ids of all "a" steps, including those handed out before an "s" or "r"
    // step, so the expected row must name them all.
    QCOMPARE(handedOut, newIds);
}

void TestPhotoEditorModels::addIgnoresObjectsWithAnId()
{
    CDrawingObjectManager manager;
    QSignalSpy added(&manager, &CDrawingObjectManager::objectAdded);
    manager.addObject(rectangleWithId(3));
    QCOMPARE(added.count(), 0);
    QCOMPARE(manager.count(), 0);
}

void TestPhotoEditorModels::restore_data()
{
    QTest::addColumn<bool>("idTaken");
    QTest::addColumn<bool>("restored");
    QTest::newRow("free id") << false << true;
    QTest::newRow("id taken by another object") << true << false;
}

void TestPhotoEditorModels::restore()
{
    QFETCH(bool, idTaken);
    QFETCH(bool, restored);
    CDrawingObjectManager manager;
    DrawingObjectPtr first = rectangleWithId(-1);
    manager.addObject(first); // id 0
    // The removed object keeps its id 0, and that is the id restoreObject() has to put it back
    // under.
    manager.removeObject(first);
    if (idTaken)
        manager.setObjects({rectangleWithId(0)});
    // The spy starts after the first addObject(), so it counts only what the restores announce.
    QSignalSpy added(&manager, &CDrawingObjectManager::objectAdded);
    manager.restoreObject(first);
    // Null must be ignored in both rows, so the expected count of 1 or 0 comes from the call above
    // alone.
    manager.restoreObject(nullptr);
    QCOMPARE(added.count(), restored ? 1 : 0);
    // The pointers are compared, not the ids: when the id is taken, object(0) is another rectangle
    // with the same id and the same geometry.
    QCOMPARE(manager.object(0) == first, restored);
    // A refused restore must not renumber the object either.
    QCOMPARE(first->id(), 0);
}

void TestPhotoEditorModels::removeAnnouncesOnlyHeldObjects()
{
    CDrawingObjectManager manager;
    DrawingObjectPtr object = rectangleWithId(-1);
    manager.addObject(object);
    QSignalSpy removed(&manager, &CDrawingObjectManager::objectRemoved);
    // Three ways to name something not held: an unknown id, a null pointer, and an object that was
    // never added.
    manager.removeObjectById(7);
    manager.removeObject(nullptr);
    manager.removeObject(rectangleWithId(9));
    QCOMPARE(removed.count(), 0);
    manager.removeObject(object);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(0).value<DrawingObjectPtr>(), object);
    // Id 0 was in use until a moment ago; removing it a second time must not announce it again.
    manager.removeObjectById(0);
    QCOMPARE(removed.count(), 1);
}

void TestPhotoEditorModels::setObjectsAnnouncesNothing()
{
    CDrawingObjectManager manager;
    manager.addObject(rectangleWithId(-1));
    QSignalSpy added(&manager, &CDrawingObjectManager::objectAdded);
    QSignalSpy removed(&manager, &CDrawingObjectManager::objectRemoved);
    manager.setObjects({rectangleWithId(4), rectangleWithId(8)});
    // Neither count can be negative, so a sum of 0 means both are 0.
    QCOMPARE(added.count() + removed.count(), 0);
    QCOMPARE(manager.count(), 2);
    QVERIFY(manager.object(8));
    QVERIFY(!manager.object(0));
}

void TestPhotoEditorModels::objectModelData_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("valid");
    // 256 is Qt::UserRole, the first value Qt leaves to applications, and the single role this
    // model names. 257 and the display role must give an invalid QVariant even for a good row.
    QTest::newRow("first row") << 0 << 256 << true;
    QTest::newRow("last row") << 1 << 256 << true;
    QTest::newRow("row -1") << -1 << 256 << false;
    QTest::newRow("row = count") << 2 << 256 << false;
    QTest::newRow("role 257") << 0 << 257 << false;
    QTest::newRow("display role") << 0 << int(Qt::DisplayRole) << false;
}

void TestPhotoEditorModels::objectModelData()
{
    QFETCH(int, row);
    QFETCH(int, role);
    QFETCH(bool, valid);
    ProbeModel model;
    // This list keeps the pointers that were put in, to compare with what data() returns.
    const QVector<DrawingObjectPtr> objects{rectangleWithId(0), rectangleWithId(1)};
    model.setItems(objects);
    // An index made for any row, as a view could hand back a stale one.
    const QVariant direct = model.data(model.indexAt(row), role);
    QCOMPARE(direct.isValid(), valid);
    // objects.at() is reached only for a valid row; rows -1 and 2 would be out of its range.
    if (valid)
        QCOMPARE(direct.value<QObject *>(), static_cast<QObject *>(objects.at(row).get()));
}

void TestPhotoEditorModels::objectModelRowsAndSignals()
{
    CDrawingObjectModel model;
    QCOMPARE(model.roleNames(), (QHash<int, QByteArray>{{256, "modelData_Object"}}));
    DrawingObjectPtr a = rectangleWithId(0);
    DrawingObjectPtr b = rectangleWithId(1);
    DrawingObjectPtr c = rectangleWithId(2);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.appendItem(a);
    model.appendItem(b);
    model.appendItem(c);
    QCOMPARE(inserted.count(), 3);
    // The arguments of rowsInserted are parent, first and last, so at(1) is the first new row: 2
    // for the third append, which shows that items go to the end.
    QCOMPARE(inserted.last().at(1).toInt(), 2);
    // 161 is selectable (1) + enabled (32) + never has children (128).
    QCOMPARE(int(model.flags(model.index(1, 0))), 161);
    model.removeItem(b);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.last().at(1).toInt(), 1);
    QCOMPARE(ids(model.items()), (QVector<int>{0, 2}));
    model.setItems({c});
    // One reset in all: it comes from setItems(), so the appends and the removal before it went
    // through row signals.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(), 1);
}

void TestPhotoEditorModels::removeItemNotInListSendsNothing()
{
    CDrawingObjectModel model;
    model.setItems({rectangleWithId(0)});
    // The "about to" signals come before a change, so watching them also catches a removal that
    // was begun and not carried out.
    QSignalSpy aboutToRemove(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
    QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy layout(&model, &QAbstractItemModel::layoutAboutToBeChanged);
    model.removeItem(rectangleWithId(0)); // same id, another object
    model.removeItem(nullptr);
    QCOMPARE(aboutToRemove.count() + aboutToReset.count() + layout.count(), 0);
    QCOMPARE(model.rowCount(), 1);
}

void TestPhotoEditorModels::resetHookRunsInsideTheReset()
{
    HookModel model;
    QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset);
    model.setItems({1, 2, 3});
    QCOMPARE(model.hookCalls, 1);
    // The hook sees the old contents: the model was empty before setItems(), so it counts 0
    // although three items are on their way.
    QCOMPARE(model.countInHook, 0);
    QCOMPARE(aboutToReset.count(), 1);
    QCOMPARE(model.rowCount(), 3);
}

void TestPhotoEditorModels::colorModel()
{
    CColorModel model;
    model.setColors(photoEditorColors(), photoEditorColorNames());
    QCOMPARE(model.rowCount(), 10);
    QCOMPARE(model.roleNames(),
             (QHash<int, QByteArray>{{256, "modelData_Color"}, {257, "modelData_Name"}}));
    const QColor none = model.data(model.index(0, 0), 256).value<QColor>();
    QVERIFY(none.isValid());
    // The first entry is fully transparent but still a valid QColor, so "no colour" can be picked
    // like the others.
    QCOMPARE(none.alpha(), 0);
    QCOMPARE(model.data(model.index(0, 0), 257).toString(), QStringLiteral("None"));
    QCOMPARE(model.data(model.index(8, 0), 256).value<QColor>(), QColor(0, 0, 0x80));
    QCOMPARE(model.data(model.index(8, 0), 257).toString(), QStringLiteral("Blue"));
    QCOMPARE(model.data(model.index(3, 0), 256).value<QColor>(), QColor(0xFF, 0x80, 0));
    // Row 9 is the last of the ten, so the row is good and it is role 258, one past the two named
    // roles, that must be refused.
    QVERIFY(!model.data(model.index(9, 0), 258).isValid());
    QVERIFY(!model.data(model.index(0, 0), Qt::DisplayRole).isValid());
    QCOMPARE(int(model.flags(model.index(2, 0))), 161);
    // The colours are made once and shared.
    QCOMPARE(photoEditorColors().constData(), photoEditorColors().constData());
}

void TestPhotoEditorModels::colorNamesAreTranslated()
{
    QTemporaryDir dir;
    const QString table = dir.filePath(QStringLiteral("translation.lng"));
    // The columns are split by U+2194: the key, then one column for each locale named in the
    // header. Only the red entry has a row here.
    QVERIFY(PhotoEditorTest::writeFile(table, QStringLiteral("Keys\u2194ENG_USA\u2194DEU_D\n"
                                                             "Halvorstead.Peerscope.App.PhotoEditorScreen.Txt."
                                                             "ColorRed\u2194Red\u2194Rot\n")
                                                  .toUtf8()));
    Quelto::Translation::CTranslator translator;
    QVERIFY(translator.loadTranslationsFromFile(table));
    translator.setCurrentLocale(QLocale(QLocale::German, QLocale::Germany));
    setMessageTranslator(&translator);
    const QVector<QString> names = photoEditorColorNames();
    // The translator is a local and its pointer is held globally. It is taken back before the
    // comparisons, because a failed QCOMPARE returns at once and would leave the pointer dangling.
    setMessageTranslator(nullptr);
    QCOMPARE(names.at(4), QStringLiteral("Rot"));
    // White has no row in the table, so it keeps its built-in English name.
    QCOMPARE(names.at(1), QStringLiteral("White"));
}

// The guiless main makes a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestPhotoEditorModels)
#include "tst_photoeditormodels.moc"
