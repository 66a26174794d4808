#pragma once

#include <QObject>
#include <QVector>

#include <memory>

// One edit that can be undone and done again.
class CUndoCommand
{
public:
    virtual ~CUndoCommand() = default;
    virtual void undo() = 0;
    virtual void redo() = 0;
};

using UndoCommandPtr = std::shared_ptr<CUndoCommand>;

// The history of edits: commands below the index are done, those from the index up undone. A push
// runs its command at once and drops the undone ones. No merging, no size limit. Unlike
// QUndoStack, undo and redo report canUndoChanged and canRedoChanged on every step, changed or not.
class CUndoStack : public QObject
{
    Q_OBJECT

public:
    explicit CUndoStack(QObject *parent = nullptr);

    void push(const UndoCommandPtr &command);
    void undo();
    void redo();
    void clear();

    bool canUndo() const { return m_index > 0; }
    bool canRedo() const { return m_index < m_commands.size(); }
    bool isClean() const { return m_index == 0; }
    int index() const { return m_index; }
    int count() const { return m_commands.size(); }

signals:
    void cleanChanged();
    void canUndoChanged();
    void canRedoChanged();

private:
    // Every step tells both abilities, changed or not, then the clean state when it changed.
    void announceStep(bool cleanStateChanged);

    QVector<UndoCommandPtr> m_commands;
    int m_index = 0;
};
