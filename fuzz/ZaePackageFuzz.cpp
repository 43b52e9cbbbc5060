// Zipped Collada packages (".zae") through our unzip, as a project's import opens them: the
// archive extracted into a private temporary folder (`ka::ExtractZae`: every entry checked to stay
// inside it, then the manifest's root document found). The Collada document itself is not fed
// on: Debian's assimp crashes or loops inside its own Collada reader on damaged documents (see
// README.md). A refusal is a ka::Exception that leaves no folder behind; a root document must lie
// inside the folder made for it, and nothing may be written outside the temporary folder.

#include "FuzzInputFile.h"

#include "formats/ZipArchive.h"
#include "model/core/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {
QString g_input;
QString g_temp;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(ka::fuzzing::DropMessages);
    static QTemporaryDir own;
    g_input = ka::fuzzing::InputPath("input.zae");
    // A temporary folder of the run's own: what an extraction leaves there is seen.
    g_temp = own.path() + QStringLiteral("/temp");
    QDir().mkpath(g_temp);
    qputenv("TMPDIR", QFile::encodeName(g_temp));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ka::fuzzing::WriteInput(g_input, data, size);
    QString root;
    try {
        root = ka::ExtractZae(g_input);
    } catch (const ka::Exception&) {
    }
    QDir temp(g_temp);
    const QStringList left = temp.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (root.isEmpty()) {
        if (!left.isEmpty())
            std::abort(); // a refused package left its folder behind
        return 0;
    }
    const QString relative = temp.relativeFilePath(root);
    if (left.size() != 1 || !relative.startsWith(left.first() + QLatin1Char('/')) || relative.contains(QLatin1String("..")))
        std::abort(); // the root document is not inside the one folder made for it
    QDir(temp.filePath(left.first())).removeRecursively();
    return 0;
}
