/*
 * Runs edits and tracks them with an index that also marks the clean state, which is index 0. Each
 * step runs the command first, then moves the index, then signals, so listeners read the new
 * state.
 */
#include "undostack.h"

CUndoStack::CUndoStack(QObject *parent)
    : QObject(parent)
{
}

void CUndoStack::push(const UndoCommandPtr &command)
{
    if (!command)
        return;
    command->redo();
    // With three commands and two undone, the index is 1: the list is cut to one, the new command
    // becomes the second.
    m_commands.resize(m_index);
    m_commands.append(command);
    const bool wasClean = m_index == 0;
    ++m_index;
    announceStep(wasClean);
}

void CUndoStack::undo()
{
    if (m_index == 0)
        return;
    // Our own reference keeps the command alive while it runs, whatever its slots do to the stack.
    const UndoCommandPtr command = m_commands.at(m_index - 1);
    command->undo();
    --m_index;
    announceStep(m_index == 0);
}

void CUndoStack::redo()
{
    if (m_index >= m_commands.size())
        return;
    const UndoCommandPtr command = m_commands.at(m_index);
    command->redo();
    const bool wasClean = m_index == 0;
    ++m_index;
    announceStep(wasClean);
}

void CUndoStack::clear()
{
    if (m_commands.isEmpty())
        return;
    const bool wasClean = m_index == 0;
    m_commands.clear();
    m_index = 0;
    announceStep(!wasClean);
}

void CUndoStack::announceStep(bool cleanStateChanged)
{
    emit canUndoChanged();
    emit canRedoChanged();
    if (cleanStateChanged)
        emit cleanChanged();
}
