#include "manager/ManagerStartup.h"

#include "manager/HotFolder.h"
#include "manager/RenderManager.h"

#include "common/AppGlobals.h"
#include "common/AppSettings.h"
#include "common/Oem.h"
#include "common/PlatformHelpers.h"
#include "materials/MaterialTextureBaker.h"
#include "raytrace/LumoRenderer.h"
#include "raytrace/SheepNode.h"
#include "raytrace/SilenceQtMessages.h"
#include "raytrace/loader/Loader.h"
#include "raytrace/ui/LumoRenderWidget.h"
#include "raytrace/ui/RenderNodeSecret.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <cstdio>

namespace ka {

namespace {

QString StartupTr(const char* text)
{
    return QCoreApplication::translate("ka::RenderManager", text);
}

// The renderer the program's set-up chose, told about the render nodes when it is the distributed
// one; 0 when that library is not there.
int ConfiguredLibrary()
{
    QSettings* settings = AppGlobals::Settings();
    const int library =
        LumoRenderWidget::ConfiguredRenderer(settings ? settings->value(QStringLiteral("Preferences/lumoLocal"), 1).toInt() : 1);
    if (LumoRenderer::RendererName(library).isEmpty())
        return 0;
    if (settings && (lu::GetLibraryFlags(library) & 1)) {
        SendSheepToRenderer(ReadSheepSettings(*settings));
        SendSheepSecret(RenderNodeSecret::Read());
    }
    return library;
}

} // namespace

int RunRenderManager(int argc, char** argv, const std::atomic<bool>& stop)
{
    SilenceQtMessages();
    // Pictures, fonts and label artwork need the GUI module, not a screen: the manager runs as well
    // from a log-in service or over SSH.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // In a sanitizer build, the leak check at exit leaves the offscreen platform's screens alone.
    KeepOffscreenScreens();
    static Oem oem;
    AppGlobals::SetBranding(&oem);
    QCoreApplication::setApplicationName(oem.String(Oem::ApplicationName));
    QCoreApplication::setOrganizationName(oem.String(Oem::CompanyName));
    QCoreApplication::setOrganizationDomain(oem.String(Oem::CompanyDomain));
    // The program's own settings: its ray-tracer set-up, render nodes and hot folder.
    static AppSettings settings;
    AppGlobals::SetSettings(&settings);
    InstallMaterialTextureBaker();
    // The test suites' stand-in services speak TLS with a certificate of their own, which the
    // manager they start must trust as the suite's own process does.
    if (!qEnvironmentVariableIsEmpty("ZUNO_TEST_CA_FILE")) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(QSslCertificate::fromPath(qEnvironmentVariable("ZUNO_TEST_CA_FILE")));
        QSslConfiguration::setDefaultConfiguration(configuration);
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(StartupTr("Renders the ray-traced stills and movies the program leaves in its hot folder."));
    parser.addHelpOption();
    const QCommandLineOption hotFolderOption(QStringLiteral("hot-folder"),
                                             StartupTr("Watch DIR instead of the hot folder set in the program's preferences."),
                                             QStringLiteral("DIR"));
    parser.addOption(hotFolderOption);
    parser.process(app);

    const QByteArray plugins =
        QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QStringLiteral("/../Raytrace")).toUtf8();
    lu::SetLibraryPath(plugins.constData());
    const int library = ConfiguredLibrary();
    if (library == 0) {
        std::fprintf(stderr, "%s\n", qPrintable(StartupTr("zuno-render-manager: the ray tracer set up in the program was not "
                                                   "found in %1.")
                                                    .arg(QString::fromUtf8(plugins))));
        return 1;
    }
    const HotFolder folder(parser.isSet(hotFolderOption) ? parser.value(hotFolderOption) : HotFolder::DefaultPath());
    QString error;
    if (!folder.Prepare(&error)) {
        std::fprintf(stderr, "zuno-render-manager: %s\n", qPrintable(error));
        return 1;
    }
    RenderManager manager(folder, library, stdout);
    manager.Run([&stop] { return stop.load(); });
    return 0;
}

} // namespace ka
