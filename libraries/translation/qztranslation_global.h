/*
 * Exports the library's symbols when QZTRANSLATION_BUILD is defined, and imports them otherwise.
 */
#pragma once

#include <QtGlobal>

#if defined(QZTRANSLATION_BUILD)
#define QZTRANSLATION_EXPORT Q_DECL_EXPORT
#else
#define QZTRANSLATION_EXPORT Q_DECL_IMPORT
#endif
