#pragma once
#include "platform/statements/program.h"
#include "platform/statements/services.h"

#include <QApplication>
#include <QTest>

// A QtTest main for window tests: the suite's look, and the program's
// title and version as the given deliverable has them.
#define ZORVA_TEST_MAIN(TestClass, ...)                 \
    int main(int argc, char** argv)                     \
    {                                                   \
        QApplication app(argc, argv);                   \
        QApplication::setQuitOnLastWindowClosed(false); \
        zorva::applySuiteLook();                        \
        zorva::app() = zorva::AppInfo{__VA_ARGS__};     \
        TestClass tc;                                   \
        QTEST_SET_MAIN_SOURCE_PATH                      \
        return QTest::qExec(&tc, argc, argv);           \
    }
