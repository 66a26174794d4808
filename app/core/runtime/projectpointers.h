#pragma once

#include <QMetaType>
#include <QVector>

#include <memory>

// Shared-ownership pointers to the project records. The records themselves belong to the
// project store; the shell only holds and compares these pointers. Include this header
// rather than repeating the declarations (a second Q_DECLARE_METATYPE would not compile).
class CSurveyProject;
class CSurvey;
class CGeoManhole;

using SurveyProjectPtr = std::shared_ptr<CSurveyProject>;
using SurveyPtr = std::shared_ptr<CSurvey>;
using ManholeList = QVector<CGeoManhole>;
using ManholeListPtr = std::shared_ptr<ManholeList>;

Q_DECLARE_METATYPE(SurveyProjectPtr)
Q_DECLARE_METATYPE(SurveyPtr)
Q_DECLARE_METATYPE(ManholeListPtr)
