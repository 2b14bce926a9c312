// What nearly every test program's translation unit includes besides the
// libraries' own set; compiled once for all test programs.
#pragma once

#ifdef __cplusplus
#include "corvessen_pch.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>
#endif
