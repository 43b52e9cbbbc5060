#pragma once

// The label baking belongs to the materials library, above the model, the exporters and the
// renderer: the test programs of those folders bake with this baker, which records what each
// caller asks for and returns the base material named after the label with " baked".

#include "model/ExportMaterial.h"
#include "model/Label.h"

#include <QSize>
#include <QString>
#include <QVector>

namespace ka::testing {

struct BakeCall
{
    QString label;
    int mode;
    bool back;
    unsigned int flags;
    int modifiers;
    QSize size;
};

inline QVector<BakeCall>& BakeCalls()
{
    static QVector<BakeCall> calls;
    return calls;
}

inline Material RecordingBaker(const Material& base, const Label& label, int mode, bool back, unsigned int flags,
                               const QVector<NodeModifier>& modifiers, const QSize& size)
{
    BakeCalls().append({label.name, mode, back, flags, modifiers.size(), size});
    Material baked = base;
    baked.SetName(label.name + QStringLiteral(" baked"));
    return baked;
}

/// Registers the recording baker (and empties the record) for the scope's life.
class RecordingBakerScope
{
public:
    RecordingBakerScope() : m_previous(CurrentExportMaterialBaker())
    {
        SetExportMaterialBaker(&RecordingBaker);
        BakeCalls().clear();
    }
    ~RecordingBakerScope() { SetExportMaterialBaker(m_previous); }
    RecordingBakerScope(const RecordingBakerScope&) = delete;
    RecordingBakerScope& operator=(const RecordingBakerScope&) = delete;

private:
    ExportMaterialBaker m_previous;
};

} // namespace ka::testing
