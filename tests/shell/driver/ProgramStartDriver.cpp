// The program's own start, ka::RunZuno as app/main.cpp runs it, with a probe for the start-up tests
// (tests/shell/ProgramLibrariesTest.cpp). When ZUNO_TEST_START_REPORT names a file, the probe waits
// for the Welcome window over the main window, then writes down what the library docks list, opens
// the Shape Modeller and the Shelf Visualiser from the Template Library dock as a user would (the
// shapes, the glass-door chiller), and ends the program. Without the variable it is the program.
#include "shell/driver/StartReport.h"

#include "docks/LightingEditorDockWidget.h"
#include "docks/MaterialDockWidget.h"
#include "docks/ModelLibraryDockWidget.h"
#include "docks/TemplateDockWidget.h"
#include "model/Material.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"
#include "shell/MainWin.h"
#include "shell/Startup.h"
#include "shell/Welcome.h"
#include "templates/ShelfTemplate.h"
#include "templates/modeller/Spinner3DTemplate.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>

#include <functional>

namespace {

// Sanitizer builds on a busy machine start slowly.
constexpr int kProbeTimeoutMs = 240000;

template <class Window>
Window* Shown()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(widget))
            if (window->isVisible())
                return window;
    return nullptr;
}

QStringList ListTexts(const QWidget* owner, const char* name)
{
    QStringList texts;
    if (const auto* list = owner ? owner->findChild<QListWidget*>(QLatin1String(name)) : nullptr)
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
    return texts;
}

class StartProbe : public QObject
{
public:
    explicit StartProbe(QString path) : m_path(std::move(path))
    {
        m_clock.start();
        m_steps = {[this] { return Greeted(); },       [this] { return ListDocks(); },
                   [this] { return OpenTemplate(QStringLiteral("Shape Modeller")); },
                   [this] { return ListShapes(); },   [this] { return OpenTemplate(QStringLiteral("Shelf Visualiser")); },
                   [this] { return ShowChiller(); }};
        QTimer::singleShot(100, this, &StartProbe::Tick);
    }

private:
    void Tick()
    {
        if (m_step < m_steps.size() && m_steps[m_step]())
            ++m_step;
        if (m_step == m_steps.size())
            return Finish(0);
        if (m_clock.elapsed() > kProbeTimeoutMs)
            return Finish(3);
        QTimer::singleShot(100, this, &StartProbe::Tick);
    }

    void Add(const char* kind, const QString& value)
    {
        m_report += QByteArray(kind) + '\t' + value.toUtf8() + '\n';
    }

    // The first start's greeting is on screen over the main window, its docks built long before.
    bool Greeted()
    {
        m_window = Shown<ka::MainWin>();
        return m_window && Shown<ka::Welcome>();
    }

    bool ListDocks()
    {
        if (!m_window)
            return false;
        if (auto* lighting = m_window->findChild<ka::LightingEditorDockWidget*>()) {
            QComboBox* entries = lighting->envComboBox;
            for (int i = 0; i < entries->count(); ++i)
                Add("environment", entries->itemText(i)
                                       + (lighting->IsTemporaryEntry(i) ? QStringLiteral("\ttemporary")
                                                                        : QStringLiteral("\tlibrary")));
        }
        for (const QString& text : ListTexts(m_window->findChild<ka::TemplateDockWidget*>(), "templateListWidget"))
            Add("template", text);
        for (const QString& text : ListTexts(m_window->findChild<ka::ModelLibraryDockWidget*>(), "modelListWidget"))
            Add("model", text);
        if (auto* materials = m_window->findChild<ka::MaterialDockWidget*>()) {
            QListWidget* list = materials->findChild<QListWidget*>(QStringLiteral("materialListWidget"));
            for (int i = 0; list && i < list->count(); ++i) {
                QListWidgetItem* item = list->item(i);
                Add("material", item->text());
                // What the dock's Apply puts on a pack: the file behind its entry, read then.
                if (item->text() == QLatin1String("Clear Glass")) {
                    const QString path = materials->MaterialPath(item);
                    ka::Material glass;
                    try {
                        ka::LoadSingleObject(path, glass);
                        Add("glass", QFileInfo(path).fileName() + QLatin1Char('\t')
                                         + QString::fromLatin1(ka::testing::MaterialFingerprint(glass)));
                    } catch (const ka::Exception& e) {
                        Add("glass", e.Message());
                    }
                }
            }
        }
        return true;
    }

    // A double click on the template's icon in the Template Library dock.
    bool OpenTemplate(const QString& name)
    {
        auto* dock = m_window ? m_window->findChild<ka::TemplateDockWidget*>() : nullptr;
        auto* list = dock ? dock->findChild<QListWidget*>(QStringLiteral("templateListWidget")) : nullptr;
        const QList<QListWidgetItem*> found = list ? list->findItems(name, Qt::MatchExactly) : QList<QListWidgetItem*>();
        if (found.isEmpty()) {
            Add("missing", name);
            return true;
        }
        list->setCurrentItem(found.first());
        QPointer<QListWidget> guarded(list);
        QListWidgetItem* item = found.first();
        // From the event loop: the template's dialog runs a loop of its own.
        QTimer::singleShot(0, this, [guarded, item] {
            if (guarded)
                Q_EMIT guarded->itemDoubleClicked(item);
        });
        return true;
    }

    bool ListShapes()
    {
        auto* modeller = Shown<ka::Spinner3DTemplate>();
        if (!modeller)
            return false;
        for (const QString& text : ListTexts(modeller, "shapesListWidget"))
            Add("shape", text);
        modeller->reject();
        return true;
    }

    bool ShowChiller()
    {
        auto* shelf = Shown<ka::ShelfTemplate>();
        if (Shown<ka::Spinner3DTemplate>() || !shelf)
            return false;
        auto* styles = shelf->findChild<QComboBox*>(QStringLiteral("shelfUnitStyleCombo"));
        const int chiller = styles ? styles->findText(QStringLiteral("Glass Door Chiller Unit")) : -1;
        if (chiller < 0) {
            Add("missing", QStringLiteral("Glass Door Chiller Unit"));
        } else {
            styles->setCurrentIndex(chiller);
            if (const ka::Model* model = shelf->TemplateModel())
                Add("chiller", QString::fromLatin1(ka::testing::ModelFingerprint(*model)));
        }
        shelf->reject();
        return true;
    }

    void Finish(int code)
    {
        if (code != 0)
            Add("timeout", QString::number(m_step));
        QSaveFile file(m_path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(m_report);
            file.commit();
        }
        if (auto* welcome = Shown<ka::Welcome>())
            welcome->reject();
        // The program's own ending: the event loop returns and the start-up routine tears down.
        QCoreApplication::exit(code);
    }

    QString m_path;
    QByteArray m_report;
    QElapsedTimer m_clock;
    QVector<std::function<bool()>> m_steps;
    int m_step = 0;
    QPointer<ka::MainWin> m_window;
};

void StartProbeIfAsked()
{
    const QString path = qEnvironmentVariable(ka::testing::kStartReportEnv);
    if (!path.isEmpty())
        new StartProbe(path);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartProbeIfAsked)

int main(int argc, char** argv)
{
    return ka::RunZuno(argc, argv);
}
