#include "test_environment.h"

#include <gtest/gtest.h>

#ifdef KOVINTA_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    test_env::setUpProcessEnvironment();
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
