// The error-log model's rows and the system-state screen's controller over the systems library's
// readouts facade.

#include "errorlogmodel.h"
#include "errorlogscreencontroller.h"

#include "frame/rynsystemslibrary.h"
#include "frame/rynsystemslibraryprivate.h"
#include "systemcontrol/systemdatastorage.h"

#include "messages/errorcode.h"
#include "testsupport.h"
#include "translator.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using Ryn::SystemTypes;

namespace {

// The time is 16 bits wide, so 65535 is the largest value a record can carry.
SystemTypes::ErrorRecord record(quint16 time, SystemTypes::LoggedError code)
{
    SystemTypes::ErrorRecord entry;
    entry.errorTime = time;
    entry.errorCode = code;
    return entry;
}

} // namespace

// Tests the model alone first, then with a translator, and last behind the controller, where the
// log arrives through the library's data storage.
class tst_ErrorLogModel : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests. The controller test takes the data storage from the library
    // instance, so the library must be up by then and may be finalized only after the last test.
    void initTestCase() { Ryn::CRynSystemsLibrary::initialize(); }
    void cleanupTestCase() { Ryn::CRynSystemsLibrary::finalize(); }

    // Codes are stored as int, since QFETCH needs the exact column type; roles() casts them back
    // to the enum.
    void roles_data()
    {
        QTest::addColumn<int>("time");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("pressure low") << 120 << int(SystemTypes::LoggedErrorPressureLow) << "Pressure Too Low";
        QTest::newRow("light hot") << 345 << int(SystemTypes::LoggedErrorLightTempHigh) << "Light Temperature Too High";
        // The largest 16-bit time must come out as 65535 and not as a negative number.
        QTest::newRow("uart 4") << 65535 << int(SystemTypes::LoggedErrorCommunicationUart4) << "Uart Communication Error 4";
        // A code without an alarm text shows an empty message, never a number.
        QTest::newRow("no text") << 7 << int(SystemTypes::LoggedErrorInvalid) << "";
    }

    void roles()
    {
        QFETCH(int, time);
        QFETCH(int, code);
        QFETCH(QString, message);
        CErrorLogModel model;
        model.setErrorRecords({record(quint16(time), SystemTypes::LoggedError(code))});
        QCOMPARE(model.rowCount(), 1);
        const QModelIndex index = model.index(0);
        // The roles start at 256, the value of Qt::UserRole: time, code, then message. The literal
        // numbers pin the order, so inserting a role in between breaks this test.
        QCOMPARE(model.data(index, 256), QVariant(time));
        QCOMPARE(model.data(index, 257), QVariant(code));
        QCOMPARE(model.data(index, 258).toString(), message);
        // 259 is one past the last role. Like the display role and a row that does not exist, it
        // must give an invalid QVariant.
        QVERIFY(!model.data(index, 259).isValid());
        QVERIFY(!model.data(index, Qt::DisplayRole).isValid());
        QVERIFY(!model.data(model.index(1), 256).isValid());
        const QHash<int, QByteArray> names = model.roleNames();
        // Views bind to these names as strings, so a renamed role would not be noticed when
        // compiling.
        QCOMPARE(names.value(256), QByteArray("modelData_ErrorTime"));
        QCOMPARE(names.value(257), QByteArray("modelData_ErrorCode"));
        QCOMPARE(names.value(258), QByteArray("modelData_ErrorMessage"));
    }

    // The alarms are read again in the language chosen while the screen shows them.
    void rowsFollowTheLanguage()
    {
        // Removes the directory and the table in it when the test ends.
        QTemporaryDir dir;
        const QString table = dir.filePath(QStringLiteral("translation.lng"));
        // The first line names the columns, a key and one per language, separated by U+2194. The
        // second gives one message in English and German; the key must match the one the alarm
        // text is looked up by.
        QVERIFY(GvTest::writeFile(table, QStringLiteral("Keys\u2194ENG_USA\u2194DEU_D\n"
                                                        "Halvorstead.Peerscope.App.TranslationHelper.Msg."
                                                        "MsgLoggedErrorPressureLow\u2194Pressure Too Low\u2194Druck zu niedrig\n")
                                             .toUtf8()));
        Quelto::Translation::CTranslator translator;
        QVERIFY(translator.loadTranslationsFromFile(table));
        translator.setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        setErrorCodeTranslator(&translator);
        // Declared after the translator, so it runs before the translator is destroyed, also when
        // a check returns early. Later tests then never meet a pointer to a dead object.
        const auto withdraw = qScopeGuard([] { setErrorCodeTranslator(nullptr); });

        CErrorLogModel model;
        // The first record has no alarm text. It is there to show that the change covers all rows
        // and not just those with a translation.
        model.setErrorRecords({record(3, SystemTypes::LoggedErrorInvalid), record(120, SystemTypes::LoggedErrorPressureLow)});
        // Created after the rows are set, so it counts only what the language change causes.
        QSignalSpy shownAgain(&model, &QAbstractItemModel::dataChanged);
        translator.setCurrentLocale(QLocale(QLocale::German, QLocale::Germany));
        // The new locale is set before the announcement, so whoever reads the texts again on
        // hearing it already gets German.
        announceLanguageChange();
        // A single signal must span rows 0 to 1, rather than one signal for each row.
        QCOMPARE(shownAgain.count(), 1);
        QCOMPARE(shownAgain.at(0).at(0).toModelIndex().row(), 0);
        QCOMPARE(shownAgain.at(0).at(1).toModelIndex().row(), 1);
        QCOMPARE(model.data(model.index(1), 258).toString(), QStringLiteral("Druck zu niedrig"));
    }

    // Every announced log replaces the rows, in the system's order, also when it is the same.
    void controllerFollowsTheReadouts()
    {
        // Writing to the library's own storage stands in for a system that sends its log.
        Ryn::SystemControl::CSystemDataStorage *storage =
            Ryn::CRynSystemsLibraryPrivate::instance()->systemDataStorage();
        const SystemTypes::ErrorRecordList earlier{record(1, SystemTypes::LoggedErrorPressureOK)};
        // Stored before the controller exists, so the controller has to ignore what is already
        // there and not load it at construction.
        storage->setErrorRecordList(earlier);

        CErrorLogScreenController controller;
        QAbstractListModel *model = controller.errorLogModel();
        // What the library held before is another moment's log: empty until the system answers.
        QCOMPARE(model->rowCount(), 0);

        // The model resets as a whole for each log, so the count of resets is the count of logs
        // taken over.
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        const SystemTypes::ErrorRecordList log{record(120, SystemTypes::LoggedErrorPressureLow),
                                               record(345, SystemTypes::LoggedErrorLightTempHigh),
                                               record(512, SystemTypes::LoggedErrorCommunicationUart1)};
        storage->setErrorRecordList(log);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model->rowCount(), 3);
        // The third record is still in the third row: the model keeps the order received and does
        // not sort.
        QCOMPARE(model->data(model->index(2), 256).toInt(), 512);
        QCOMPARE(model->data(model->index(0), 258).toString(), QStringLiteral("Pressure Too Low"));
        // The same list again must raise the count to 2. Skipping equal logs, in the storage or in
        // the controller, would break this.
        storage->setErrorRecordList(log);
        QCOMPARE(resets.count(), 2);
        QCOMPARE(model->rowCount(), 3);
        // An empty log is a valid answer and clears the three rows.
        storage->setErrorRecordList({});
        QCOMPARE(model->rowCount(), 0);

        // Without a connected system a request sends nothing and changes nothing.
        controller.requestErrorLog();
        QCOMPARE(model->rowCount(), 0);
    }
};

// Models and controller are tested without any window, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(tst_ErrorLogModel)

#include "tst_errorlogmodel.moc"
