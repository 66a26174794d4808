// The undo stack's history and the signals it sends on every step.

#include "undostack.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Records what was run in one shared log and whether it still lives.
struct Log
{
    QStringList calls;
    int destroyed = 0;
};

// Stands in for a real edit: a run leaves an entry in the log instead of changing anything. The
// log is held as a plain pointer and the destructor still writes to it, so the log must outlive
// each command.
class RecordingCommand : public CUndoCommand
{
public:
    RecordingCommand(Log *log, const QString &name)
        : m_log(log)
        , m_name(name)
    {
    }
    ~RecordingCommand() override { ++m_log->destroyed; }
    void undo() override { m_log->calls.append(QStringLiteral("undo ") + m_name); }
    void redo() override { m_log->calls.append(QStringLiteral("redo ") + m_name); }

private:
    Log *m_log;
    QString m_name;
};

// ops: p push, n push of null, u undo, r redo, c clear.
void run(CUndoStack &stack, Log &log, const QString &ops)
{
    // Letters run from left to right, and a letter without a case is skipped without failing the
    // test.
    for (const QChar op : ops) {
        switch (op.toLatin1()) {
        case 'p':
            // The name is the count before the push plus one, and undone commands still count.
            // After "ppu" the count is 2, so the next push creates command 3, not a second command
            // 2.
            stack.push(std::make_shared<RecordingCommand>(&log, QString::number(stack.count() + 1)));
            break;
        case 'n':
            stack.push(nullptr);
            break;
        case 'u':
            stack.undo();
            break;
        case 'r':
            stack.redo();
            break;
        case 'c':
            stack.clear();
            break;
        default:
            break;
        }
    }
}

} // namespace

class TestUndoStack : public QObject
{
    Q_OBJECT

private slots:
    void signalsOfEachStep_data();
    void signalsOfEachStep();
    void pushAfterUndoReleasesTheUndoneCommands();
    void pushRunsTheCommandOnce();
    void undoAndRedoRunTheRightCommands();
    void clearReleasesEveryCommand();
};

void TestUndoStack::signalsOfEachStep_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("ops");
    // U canUndoChanged, R canRedoChanged, C cleanChanged, in the order sent.
    QTest::addColumn<QString>("signalsSent");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("canUndo");
    QTest::addColumn<bool>("canRedo");

    // The clean state flips whenever the index leaves or reaches 0, here from 0 to 1, hence the C
    // after U and R.
    QTest::newRow("push onto a new stack") << "" << "p" << "URC" << 1 << 1 << true << false;
    QTest::newRow("second push") << "p" << "p" << "UR" << 2 << 2 << true << false;
    QTest::newRow("push of null") << "p" << "n" << "" << 1 << 1 << true << false;
    QTest::newRow("undo back to 0") << "p" << "u" << "URC" << 0 << 1 << false << true;
    QTest::newRow("undo from 3 to 2") << "ppp" << "u" << "UR" << 2 << 3 << true << true;
    QTest::newRow("undo at 0") << "pu" << "u" << "" << 0 << 1 << false << true;
    QTest::newRow("undo of an empty stack") << "" << "u" << "" << 0 << 0 << false << false;
    QTest::newRow("redo at the top") << "pp" << "r" << "" << 2 << 2 << true << false;
    // After "pppuu" the index is 1 of 3, so both undo and redo are possible before and after the
    // step. U and R are expected all the same: they announce a step, not a changed value.
    QTest::newRow("redo from 1 of 3, values unchanged") << "pppuu" << "r" << "UR" << 2 << 3 << true << true;
    QTest::newRow("redo from 0") << "pu" << "r" << "URC" << 1 << 1 << true << false;
    QTest::newRow("clear an empty stack") << "" << "c" << "" << 0 << 0 << false << false;
    // The index is already 0, so the stack was clean and stays clean: U and R are sent for the
    // dropped commands, but no C.
    QTest::newRow("clear after undoing everything") << "ppuu" << "c" << "UR" << 0 << 0 << false << false;
    QTest::newRow("clear with done commands") << "pp" << "c" << "URC" << 0 << 0 << false << false;
    QTest::newRow("push after undo") << "ppu" << "p" << "UR" << 2 << 2 << true << false;
    // Both undone commands are dropped by the push, which leaves one command and index 1.
    QTest::newRow("push after undoing everything") << "ppuu" << "p" << "URC" << 1 << 1 << true << false;
}

void TestUndoStack::signalsOfEachStep()
{
    QFETCH(QString, setup);
    QFETCH(QString, ops);
    QFETCH(QString, signalsSent);
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(bool, canUndo);
    QFETCH(bool, canRedo);

    // The log is declared before the stack, so it is destroyed after it and can still count the
    // commands the stack releases.
    Log log;
    CUndoStack stack;
    run(stack, log, setup);
    QString sent;
    // Connected after the setup has run, so that the string holds just the signals of the step
    // under test.
    connect(&stack, &CUndoStack::canUndoChanged, this, [&sent] { sent += 'U'; });
    connect(&stack, &CUndoStack::canRedoChanged, this, [&sent] { sent += 'R'; });
    connect(&stack, &CUndoStack::cleanChanged, this, [&sent] { sent += 'C'; });
    run(stack, log, ops);
    QCOMPARE(sent, signalsSent);
    QCOMPARE(stack.index(), index);
    QCOMPARE(stack.count(), count);
    QCOMPARE(stack.canUndo(), canUndo);
    QCOMPARE(stack.canRedo(), canRedo);
    QCOMPARE(stack.isClean(), index == 0);
}

void TestUndoStack::pushAfterUndoReleasesTheUndoneCommands()
{
    Log log;
    CUndoStack stack;
    run(stack, log, "ppu");
    // The undone command is still alive here, because a redo would need it.
    QCOMPARE(log.destroyed, 0);
    run(stack, log, "p");
    QCOMPARE(log.destroyed, 1);
    QCOMPARE(stack.count(), 2);
    QVERIFY(!stack.canRedo());
    // The new command was run before the old one was dropped, and only once.
    QCOMPARE(log.calls, (QStringList{"redo 1", "redo 2", "undo 2", "redo 3"}));
}

void TestUndoStack::pushRunsTheCommandOnce()
{
    Log log;
    CUndoStack stack;
    // The test keeps its own reference, so the use count after the push is 2: this one and the
    // stack's.
    auto command = std::make_shared<RecordingCommand>(&log, QStringLiteral("a"));
    stack.push(command);
    QCOMPARE(log.calls, QStringList{"redo a"});
    // The stack shares the command.
    QCOMPARE(command.use_count(), 2L);
}

void TestUndoStack::undoAndRedoRunTheRightCommands()
{
    Log log;
    CUndoStack stack;
    // The index goes 1, 2, 3 with the pushes, then 2, 1, 2, 1, 2. An undo runs the command below
    // the index and a redo the one at it, so the last four steps all concern command 2 except the
    // first undo of 3.
    run(stack, log, "pppuurur");
    QCOMPARE(log.calls, (QStringList{"redo 1", "redo 2", "redo 3", "undo 3", "undo 2", "redo 2", "undo 2",
                                     "redo 2"}));
}

void TestUndoStack::clearReleasesEveryCommand()
{
    // Lives outside the inner block, since the commands still on the stack write to it when the
    // stack is destroyed at the block's end.
    Log log;
    {
        CUndoStack stack;
        run(stack, log, "pppu");
        run(stack, log, "c");
        // Three commands were pushed and one undone; clearing releases the undone one as well. The
        // two pushed afterwards bring the total to 5.
        QCOMPARE(log.destroyed, 3);
        run(stack, log, "pp");
    }
    // And the stack's destruction the rest.
    QCOMPARE(log.destroyed, 5);
}

QTEST_GUILESS_MAIN(TestUndoStack)
#include "tst_undostack.moc"
