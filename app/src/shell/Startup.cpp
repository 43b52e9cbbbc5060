#include "shell/Startup.h"

#include "common/AppGlobals.h"
#include "common/AppSettings.h"
#include "common/Oem.h"
#include "common/SharedDataFolder.h"
#include "common/StatusMessages.h"
#include "dialogs/MainStatusBar.h"
#include "dialogs/ProgressDialog.h"
#include "dialogs/WidgetPrompt.h"
#include "dialogs/prompt/Prompt.h"
#include "gl/GLFormats.h"
#include "gl/GLInfo.h"
#include "gl/LightingMaps.h"
#include "materials/MaterialTextureBaker.h"
#include "raytrace/SilenceQtMessages.h"
#include "raytrace/loader/Loader.h"
#include "scene/Environment.h"
#include "shell/App.h"
#include "common/Language.h"
#include "shell/MainWin.h"
#include "shell/StartupLog.h"
#include "shell/TransparentSplashScreen.h"
#include "view/RenderView.h"

#include <QDir>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QFontMetrics>
#include <QLibraryInfo>
#include <QNetworkProxyFactory>
#include <QPainter>
#include <QScreen>
#include <QUndoStack>

#include <unistd.h>

namespace ka {

Version ConfigureOpenGL()
{
    const GLInfo info = GetGLInfo();
    const QByteArray text = info.versionText.toUtf8();
    const Version version(text.constData(), Version::StopAtSpace);
    if (version >= Version(3, 2, 0))
        SetDefaultGLVersion(int(version.Major()), int(version.Minor()), info.core);
    return version;
}

bool CheckOpenGLVersion(const Version& version)
{
    if (version >= Version(3, 2, 0))
        return true;
    Prompt::Critical(nullptr, QCoreApplication::translate("ka::App", "Machine Incompatible"),
                     QCoreApplication::translate("ka::App",
                                                 "Unable to start application as machine doesn't support at least "
                                                 "OpenGL 3.2"));
    return false;
}

QPixmap PaintSplashPixmap(const QPixmap& picture)
{
    QPixmap pixmap = picture;
    if (pixmap.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    QFont font(QStringLiteral("Arial"), 8, 50, false);
    painter.setFont(font);
    const QColor grey(98, 98, 98, 255);
    painter.setPen(grey);
    painter.setBrush(QBrush(grey, Qt::SolidPattern));
    const QString versionText =
        QCoreApplication::translate("ka::App", "Version") + QLatin1Char(' ') + QLatin1String(kProgramVersion);
    const int width = QFontMetrics(font).horizontalAdvance(versionText);
    painter.drawText(QPoint(pixmap.width() - 10 - width, 20), versionText);
    const QString product = QCoreApplication::translate("ka::App", "Zuno");
    if (!product.isEmpty())
        painter.drawText(QPoint(10, 20), product);
    return pixmap;
}

void InstallTranslations(App& app, const QString& sharedFolder)
{
    const int index = ReadStartupLanguage(sharedFolder);
    if (index < 0)
        return;
    // Qt's own files come with Qt; a copy in the resources folder takes precedence.
    const QString qtFile = TranslationFilePath(index, 0);
    if (!app.InstallTranslator(qtFile))
        app.InstallTranslator(QLibraryInfo::location(QLibraryInfo::TranslationsPath) + QLatin1Char('/')
                              + QFileInfo(qtFile).fileName());
    app.InstallTranslator(TranslationFilePath(index, 1));
}

void StartEnvironmentMaps()
{
    Environment::InstallDefaultMap();
}

void SetRayTracerLibraryPath()
{
    const QByteArray folder =
        QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QStringLiteral("/../Raytrace")).toUtf8();
    lu::SetLibraryPath(folder.constData());
}

QStringList PathArguments(const QStringList& arguments)
{
    QStringList paths;
    for (int i = 1; i < arguments.size(); ++i) {
        // Qt's own options (-platform, -style ...) never reach here; anything else dashed is not a file.
        if (!arguments[i].isEmpty() && !arguments[i].startsWith(QLatin1Char('-')))
            paths << QFileInfo(arguments[i]).absoluteFilePath();
    }
    return paths;
}

int RunZuno(int argc, char** argv)
{
    // 1. Diagnostics are not shown to users.
    SilenceQtMessages();
    // The web views' engine refuses to start its sandbox for the superuser and ends the process;
    // run as root (containers, build machines), the welcome screen's pages go without it.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

    // 2.-4. OpenGL probe and default surface format, before any Qt GUI object exists.
    const Version glVersion = ConfigureOpenGL();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    // 5. Application object and branding.
    App app(argc, argv);
    // Every question of the program is shown with the toolkit's dialogs from here on.
    WidgetPrompt::Install();
    static Oem oem;
    AppGlobals::SetBranding(&oem);
    QCoreApplication::setApplicationName(oem.String(Oem::ApplicationName));
    QCoreApplication::setOrganizationName(oem.String(Oem::CompanyName));
    QCoreApplication::setOrganizationDomain(oem.String(Oem::CompanyDomain));

    // 6.-7.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);

    // 8. The one settings store.
    static AppSettings settings;
    AppGlobals::SetSettings(&settings);
    // The exporters, the renderer and the model bake labels through the materials library.
    InstallMaterialTextureBaker();

    // 9. Shared data folder and translations.
    InstallTranslations(app, SharedDataFolder());
    // Every shipped library file, the default environment among them, is in place before the main
    // window builds the docks, which read their folders then.
    InstallSharedData(ShippedDataFolder());

    // 10. Refuse machines without OpenGL 3.2.
    if (!CheckOpenGLVersion(glVersion))
        return -1;

    // 11. Splash.
    TransparentSplashScreen splash(PaintSplashPixmap(oem.Image(0)));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        splash.move(screen->availableGeometry().center() - splash.rect().center());
    splash.show();
    QCoreApplication::processEvents();

    // 12. Ray-tracer plug-in folder.
    SetRayTracerLibraryPath();

    // 13.-15. Undo stack, progress driver and status channel, published for the whole program.
    static QUndoStack undoStack;
    AppGlobals::SetUndoStack(&undoStack);
    static ProgressDialog progress;
    AppGlobals::SetProgressDriver(&progress);
    static MainStatusBar statusChannel;
    AppGlobals::SetStatusChannel(&statusChannel);
    // Code below the interface (models, records, files) posts its status texts through this hook.
    SetStatusMessageHandler([](const QString& text, int timeoutMs) { statusChannel.SetMessage(text, timeoutMs); });

    // 16.-17. Main window. It reaches the screen before the lighting maps are made: the view and
    // the lighting editor make theirs from the event loop once it is painted.
    LightingMaps::SetHeld(true);
    auto mainWindow = std::make_unique<MainWin>();
    progress.SetMainWindow(mainWindow.get());
    mainWindow->SetFirstShowTasks(true);
    if (RenderView* view = mainWindow->View())
        StartupLog::Watch(*view);
    mainWindow->show();
    splash.raise(); // stays in front also where no window manager honours the on-top hint

    StartEnvironmentMaps();
    splash.Finish();

    // Files handed over on the command line (the desktop entry's %F) take the road of the
    // desktop's file-open request.
    for (const QString& path : PathArguments(QCoreApplication::arguments()))
        QCoreApplication::postEvent(&app, new QFileOpenEvent(path));

    // 18. Event loop.
    const int result = QApplication::exec();

    // 19. An accepted update is installed by the system's package manager (its page opened when
    // the user accepted it): nothing is started with raised rights here.

    // 20. Tear down: main window first, then (on return) the splash and the application object.
    progress.SetMainWindow(nullptr);
    SetStatusMessageHandler({});
    statusChannel.SetMainWindow(nullptr);
    mainWindow.reset();
    return result;
}

} // namespace ka
