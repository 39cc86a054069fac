// The window tests run in a QApplication. Test discovery lists the tests at build time, where there may be no
// display at all: the list is answered before the application is created.

#include "tests/support/PrivateTrash.h"
#include "window/qt/QtTranslation.h"

#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    std::setlocale(LC_ALL, "");
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const kalmo::test::PrivateTrash trash;
    // Qt wants a private runtime folder; a test machine may not have one.
    std::string runtimeDir;
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        runtimeDir = (std::filesystem::temp_directory_path() / "kalmo-runtime-XXXXXX").string();
        if (::mkdtemp(runtimeDir.data()) != nullptr) {
            setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
        }
    }
    int result = 0;
    {
        QApplication application(argc, argv);
        // As the program does: Qt's own dialogs in German.
        kalmo::InstallQtTranslation(application);
        result = RUN_ALL_TESTS();
    }
    if (!runtimeDir.empty()) {
        std::filesystem::remove_all(runtimeDir);
    }
    return result;
}
