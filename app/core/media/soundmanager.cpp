/*
 * Provides a click slot that does nothing when called.
 */
#include "media/soundmanager.h"

CSoundManager::CSoundManager(QObject *parent)
    : QObject(parent)
{
}

void CSoundManager::playClickSound()
{
}
