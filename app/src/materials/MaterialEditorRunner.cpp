/*
 * Keeps one process-wide callback that opens the material editor, and calls it on request. With
 * nothing installed the call yields 0.
 */
#include "materials/MaterialEditorRunner.h"

#include <utility>

namespace ka {

namespace {

MaterialEditorRunner& Installed()
{
    // Built on first use, so it is ready even for a call made during static initialisation.
    static MaterialEditorRunner runner;
    return runner;
}

} // namespace

MaterialEditorRunner SetMaterialEditorRunner(MaterialEditorRunner runner)
{
    return std::exchange(Installed(), std::move(runner));
}

bool HasMaterialEditor()
{
    return bool(Installed());
}

int RunMaterialEditor(const QSharedPointer<Document>& document, Material* material, const QString& libraryFolder,
                      QWidget* parent)
{
    return Installed() ? Installed()(document, material, libraryFolder, parent) : 0;
}

} // namespace ka
