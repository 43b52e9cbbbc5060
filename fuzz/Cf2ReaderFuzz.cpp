// Feeds arbitrary bytes to the CF2 die-line reader the way a damaged or hostile die-line reaches
// it. Any ka::Exception is a clean refusal; anything else is a finding.

#include "FuzzInputFile.h"

#include "geometry/Cf2Reader.h"
#include "model/core/Exception.h"

namespace {

QString g_path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(ka::fuzzing::DropMessages);
    g_path = ka::fuzzing::InputPath("input.cf2");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ka::fuzzing::WriteInput(g_path, data, size);
    try {
        QVector<QLineF> cut, crease;
        ka::Cf2Reader(g_path).GetLines(cut, crease);
        if (cut.size() + crease.size() > ka::Cf2Reader::kMaxLines)
            std::abort();
    } catch (const ka::Exception&) {
    }
    return 0;
}
