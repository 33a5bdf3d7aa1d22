// The main() of window tests: one QApplication for the whole run, then every test.
#include "common/platform/NumberLocale.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    dorvant::KeepNumbersLocaleIndependent();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
