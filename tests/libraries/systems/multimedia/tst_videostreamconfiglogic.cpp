/*
 * Runs one check over three stream config logics that refuse every change and whose query has a
 * fixed outcome. A data row names a logic by number and the config its query should give; create()
 * builds it and signal spies count what it emits. The check goes from query to refused change to
 * reset, and each step relies on the state left by the one before.
 */
#include "families/vro/yqavideostreamconfiglogic.h"
#include "multimedia/defaultvideostreamconfiglogic.h"
#include "families/rillcam/xwvideostreamconfiglogic.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace Ryn;
using namespace Ryn::Multimedia;

// Lets value<StreamConfigError>() read the error back from the QVariant a spy stores.
Q_DECLARE_METATYPE(Ryn::MultimediaTypes::StreamConfigError)

class TestVideoStreamConfigLogic : public QObject
{
    Q_OBJECT

    static std::unique_ptr<CAbstractVideoStreamConfigLogic> create(int kind)
    {
        // The numbers must match the "kind" column of the rows; 0 reaches the default logic
        // through the default label.
        switch (kind) {
        case 1:
            return std::make_unique<CYQAVideoStreamConfigLogic>();
        case 2:
            return std::make_unique<CXWVideoStreamConfigLogic>();
        default:
            return std::make_unique<CDefaultVideoStreamConfigLogic>();
        }
    }

private slots:
    // Runs before the data rows, so the type is known by the time a spy records an error.
    void initTestCase() { qRegisterMetaType<MultimediaTypes::StreamConfigError>(); }

    void fixedLogics_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("queriedConfig");
        QTest::newRow("default") << 0 << int(MultimediaTypes::VideoConfigInvalid);
        QTest::newRow("YQA") << 1 << int(MultimediaTypes::VideoConfigPAL25FPS);
        QTest::newRow("XW") << 2 << int(MultimediaTypes::VideoConfig1440P30FPS);
    }

    void fixedLogics()
    {
        QFETCH(int, kind);
        QFETCH(int, queriedConfig);
        // The invalid config in a row stands for a query that fails.
        const bool queryWorks = queriedConfig != MultimediaTypes::VideoConfigInvalid;
        auto logic = create(kind);
        QSignalSpy succeeded(logic.get(), &CAbstractVideoStreamConfigLogic::configQuerySucceeded);
        QSignalSpy changed(logic.get(), &CAbstractVideoStreamConfigLogic::activeConfigChanged);
        QSignalSpy errors(logic.get(), &CAbstractVideoStreamConfigLogic::errorOccurred);
        QSignalSpy progress(logic.get(), &CAbstractVideoStreamConfigLogic::configChangeInProgressChanged);

        QCOMPARE(logic->activeConfig(), MultimediaTypes::VideoConfigInvalid);
        QVERIFY(!logic->supportsConfigChange());

        // Answers arrive within the call; the value changes only once.
        logic->queryConfig();
        logic->queryConfig();
        QCOMPARE(int(logic->activeConfig()), queriedConfig);
        // Both queries report success, but only the first changes the value: 2 and 1. For the
        // default logic it is 0 and 0, with 2 errors.
        QCOMPARE(succeeded.count(), queryWorks ? 2 : 0);
        QCOMPARE(changed.count(), queryWorks ? 1 : 0);
        QCOMPARE(errors.count(), queryWorks ? 0 : 2);
        errors.clear();

        // A change is always refused, whatever is asked.
        for (auto config : {MultimediaTypes::VideoConfigInvalid, MultimediaTypes::VideoConfig1080P30FPS}) {
            logic->changeActiveConfig(config);
            QCOMPARE(errors.count(), 1);
            // takeFirst() also empties the spy, so the count is 1 again in the next round.
            QCOMPARE(errors.takeFirst().at(0).value<MultimediaTypes::StreamConfigError>(),
                     MultimediaTypes::StreamConfigErrorInternal);
        }
        QCOMPARE(int(logic->activeConfig()), queriedConfig);

        changed.clear();
        logic->reset();
        QCOMPARE(logic->activeConfig(), MultimediaTypes::VideoConfigInvalid);
        // The default logic was still at the invalid config, so its reset changes nothing and
        // stays silent.
        QCOMPARE(changed.count(), queryWorks ? 1 : 0);
        // Nothing left to reset: no signal.
        logic->reset();
        QCOMPARE(changed.count(), queryWorks ? 1 : 0);
        QVERIFY(!logic->configChangeInProgress());
        QCOMPARE(progress.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestVideoStreamConfigLogic)
#include "tst_videostreamconfiglogic.moc"
