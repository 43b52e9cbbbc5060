/*
 * Forwards label baking to a function registered at run time and kept in one process-wide pointer.
 */
#include "model/ExportMaterial.h"

#include "model/core/Exception.h"

#include <QCoreApplication>

#include <atomic>

namespace ka {

namespace {

// Atomic, so registering and baking may happen on different threads.
std::atomic<ExportMaterialBaker> g_baker{nullptr};

} // namespace

Material BakeExportMaterial(const Material& base, const Label& label, int mode, bool back, unsigned int flags,
                            const QVector<NodeModifier>& modifiers, const QSize& size)
{
    // Loaded once, so the null check and the call see the same pointer even if another thread
    // unregisters it in between.
    const ExportMaterialBaker baker = g_baker.load();
    if (!baker)
        KA_THROW(QCoreApplication::translate("Model", "No label material baker is registered "
                                                      "(ka::GenerateExportMaterial of the materials library)"),
                 0);
    return baker(base, label, mode, back, flags, modifiers, size);
}

void SetExportMaterialBaker(ExportMaterialBaker baker)
{
    g_baker.store(baker);
}

ExportMaterialBaker CurrentExportMaterialBaker()
{
    return g_baker.load();
}

} // namespace ka
