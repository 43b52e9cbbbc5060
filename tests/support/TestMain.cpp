// Shared main of every test program: one QApplication per run, with settings, XDG folders and the
// shared data folder in a temporary folder, the process-wide objects published as start-up does,
// and every prompt answered by script.

#include "support/RecordingBaker.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "support/ThreadAllowance.h"

#include "common/AppGlobals.h"
#include "common/AppSettings.h"
#include "common/Oem.h"
#include "common/PlatformHelpers.h"
#include "common/SharedDataFolder.h"
#include "dialogs/MainStatusBar.h"
#include "dialogs/ProgressDialog.h"
#include "dialogs/WidgetPrompt.h"
#include "dialogs/prompt/Prompt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QUndoStack>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <memory>

namespace ka::testing {
void SetTestRoot(const QString& root);
}

// A test program may build its own application object (the shell's tests use the program's own).
QApplication* ZunoCreateTestApplication(int& argc, char** argv) __attribute__((weak));
// Present in the test programs that link the materials library: the label baking, registered as
// start-up registers it.
extern "C" void ZunoInstallMaterialTextureBaker() __attribute__((weak));

namespace {

// Fails a test that showed prompts nobody scripted an answer for, then clears the script.
class PromptCheck : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override { ka::testing::ScriptedPrompts::Instance().Reset(); }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        auto& prompts = ka::testing::ScriptedPrompts::Instance();
        if (prompts.Unexpected() > 0) {
            QString titles;
            for (const ka::MessageRequest& m : prompts.Messages())
                titles += QStringLiteral(" [%1: %2]").arg(m.title, m.text);
            ADD_FAILURE() << prompts.Unexpected() << " unexpected prompt(s) with no scripted answer:"
                          << titles.toStdString();
        }
        prompts.Reset();
    }
};

// Mesa's software driver is unloaded when the display connection closes (and, with some Mesa
// builds, right after the xcb platform's GL probe), before the leak check runs: the block it keeps
// would then show under no library name and leaks.supp could not match it. Loaded here before the
// application object, and never unloaded, it keeps its name.
void KeepGlDriverLoaded()
{
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
}

void SetEnv(const char* name, const QString& value)
{
    qputenv(name, value.toLocal8Bit());
}

} // namespace

// Sanitizer defaults for test programs, so a plain ctest run behaves like scripts/test. Leak checking
// stays on: CTest hands every test tests/support/leaks.supp (LSAN_OPTIONS) for the outside libraries'
// own leaks, so what remains is ours.
// The runtime's __tls_get_addr interceptor (GCC 12, clang 14) takes a dynamic TLS block that happens
// to start 16 bytes into a page for one with an old glibc header and reads a bogus range from before
// it; the leak check's tracer then faults scanning that range ("Tracer caught signal 11") at exit.
// Whether it happens depends only on where malloc puts the block, so it follows the heap layout (the
// length of the clone's path is enough to bring it on). Without the interceptor, glibc's dynamic TLS
// blocks are still scanned: they are allocations of the dynamic loader, which the leak check treats
// as reachable and looks through.
extern "C" const char* __asan_default_options()
{
    return "detect_odr_violation=0:intercept_tls_get_addr=0";
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/zuno-test-XXXXXX"));
    if (!root.isValid())
        return 2;
    const QString base = root.path();
    for (const char* sub : {"config", "data", "cache", "runtime", "shared"})
        QDir().mkpath(base + QLatin1Char('/') + QLatin1String(sub));
    QFile::setPermissions(base + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    SetEnv("XDG_CONFIG_HOME", base + QStringLiteral("/config"));
    SetEnv("XDG_DATA_HOME", base + QStringLiteral("/data"));
    SetEnv("XDG_CACHE_HOME", base + QStringLiteral("/cache"));
    SetEnv("XDG_RUNTIME_DIR", base + QStringLiteral("/runtime"));
    SetEnv(ka::kSharedDataFolderEnv, base + QStringLiteral("/shared"));
    // The programs the tests start (render-scene, the render node, the program itself) have no such
    // defaults of their own: the same interceptor setting reaches them through the environment.
    QByteArray sanitizerOptions = qgetenv("ASAN_OPTIONS");
    if (!sanitizerOptions.contains("intercept_tls_get_addr")) {
        if (!sanitizerOptions.isEmpty())
            sanitizerOptions += ':';
        qputenv("ASAN_OPTIONS", sanitizerOptions + "intercept_tls_get_addr=0");
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, base + QStringLiteral("/config"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, base + QStringLiteral("/config"));
    ka::testing::SetTestRoot(base);

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    KeepGlDriverLoaded();
    std::unique_ptr<QApplication> app(ZunoCreateTestApplication ? ZunoCreateTestApplication(argc, argv)
                                                                 : new QApplication(argc, argv));
    // The offscreen platform never deletes its screens; matching such leaks against the
    // suppressions means symbolising their stacks, which costs every test process a fifth of a
    // second: marked as kept on purpose, they are never reported (nor is anything they own).
    ka::KeepOffscreenScreens();

    // The process-wide objects, as start-up publishes them.
    static ka::Oem oem;
    QCoreApplication::setApplicationName(oem.String(ka::Oem::ApplicationName));
    QCoreApplication::setOrganizationName(oem.String(ka::Oem::CompanyName));
    QCoreApplication::setOrganizationDomain(oem.String(ka::Oem::CompanyDomain));
    ka::AppGlobals::SetBranding(&oem);
    static ka::AppSettings settings;
    ka::AppGlobals::SetSettings(&settings);
    static QUndoStack undoStack;
    ka::AppGlobals::SetUndoStack(&undoStack);
    static ka::ProgressDialog progress;
    ka::AppGlobals::SetProgressDriver(&progress);
    static ka::MainStatusBar statusChannel;
    ka::AppGlobals::SetStatusChannel(&statusChannel);

    // Programs below the materials library bake with the recording baker: their tests are about
    // what they ask for and do with the material, not about the baking.
    if (ZunoInstallMaterialTextureBaker)
        ZunoInstallMaterialTextureBaker();
    else
        ka::SetExportMaterialBaker(&ka::testing::RecordingBaker);

    ka::WidgetPrompt::Install();
    ka::Prompt::SetHandler(&ka::testing::ScriptedPrompts::Instance());
    ::testing::UnitTest::GetInstance()->listeners().Append(new PromptCheck);

    // Two worker threads per test process (ka::testing::ThreadAllowance): CTest runs a process on
    // each core, and with more workers the physics' many short parallel loops spend more processor
    // time waiting for one another than working.
    ka::testing::ThreadAllowance::CapProcess();

    const int result = RUN_ALL_TESTS();
    ka::testing::ThreadAllowance::ReleaseProcess();
    ka::Prompt::SetHandler(nullptr);

    return result;
}
