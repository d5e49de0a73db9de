#include <QApplication>
#include <gtest/gtest.h>

// The input-method tests run on the offscreen platform with the tests' own input method, which Qt loads by
// name from the tests' plugin folder when the application starts.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_IM_MODULE", "quorveltest");
    qputenv("QT_PLUGIN_PATH", QUORVEL_TEST_PLUGINS);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
