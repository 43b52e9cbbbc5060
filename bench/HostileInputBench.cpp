// Hostile inputs: every file the readers' tables refuse or read (PDF pages, CxF spectra, .zae
// packages, CF2 and DXF drawings, OBJ faces, keyed archives), made by the same independent python
// scripts, each read once through the program's entry point. Each row gives the processor time
// and the peak memory above the process's size before the read ("peak_MB", the tests' own
// measure), what it wrote ("written_MB"), and "within" is 1 when it stays inside 2 s and 256 MB.

#include "BenchTiming.h"

#include "artwork/PdfDocument.h"
#include "artwork/PdfPage.h"
#include "formats/CxfReader.h"
#include "formats/ZipArchive.h"
#include "geometry/Cf2Reader.h"
#include "geometry/DxfImporter.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "model/UVDataWriter.h"
#include "model/core/Exception.h"
#include "carton/records/CartonEdge.h"
#include "support/ResourceCost.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

namespace {

// One folder for the whole run: main has the scripts write into it and Read takes its files from
// it. Being a local static, it is made on the first call and removed with its contents at exit.
QTemporaryDir& Fixtures()
{
    static QTemporaryDir dir;
    return dir;
}

void Read(benchmark::State& state, const QString& file, const std::function<void(const QString&)>& read)
{
    const QString path = Fixtures().path() + QLatin1Char('/') + file;
    for (auto _ : state) {
        // The try block sits inside the measured call, so the cost of throwing and unwinding
        // counts and a refused file still gets its figures. An exception of another type is not
        // caught here.
        const ka::testing::Cost cost = ka::testing::Measure([&] {
            try {
                read(path);
            } catch (const ka::Exception&) {
                // A refusal is what most rows end in.
            }
        });
        // Milliseconds to the seconds the library expects: 1500 becomes 1.5.
        state.SetIterationTime(double(cost.ms) / 1000.0);
        state.counters["peak_MB"] = double(cost.peakKb) / 1024.0;
        state.counters["written_MB"] = double(cost.written) / (1 << 20);
        // Both limits are strict: 1999 ms with 262143 KB gives 1, while 2000 ms or 262144 KB gives
        // 0. A negative peak gives 0 as well, so it can't pass for a small one.
        state.counters["within"] = cost.ms < 2000 && cost.peakKb >= 0 && cost.peakKb < 256 * 1024 ? 1 : 0;
    }
}

// Takes page 1 through six operations in a row, so the row's cost is their sum. A refusal while
// opening the document or getting the page goes up to the catch in Read.
void ReadPdf(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    // Declared before page, so the buffer is destroyed after it however the function is left.
    const QByteArray bytes = file.readAll();
    const auto page = ka::PdfPage::Get(ka::PdfDocument::OpenFromMemory(bytes.constData(), bytes.size()), 1);
    if (!page)
        return;
    // Each operation has its own catch: if GetContentBounds refuses the page, GetSpotColours and
    // the rest still run and are still measured.
    const auto pass = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const ka::Exception&) {
        }
    };
    pass([&] { page->GetContentBounds(); });
    pass([&] { page->GetSpotColours(); });
    pass([&] { ka::PdfPage::ExtractPaths(page, {}); });
    pass([&] { page->Rasterise(QRectF(), false, false, false, 10); });
    pass([&] {
        QImage image;
        page->RenderToImage(QRectF(), 72, image, true, false);
    });
    pass([&] { page->RenderSeparation(QStringLiteral("Gold"), QRectF(), true, false, 72); });
}

void ReadZae(const QString& path)
{
    // The folder that directly holds the returned path is deleted with everything in it, and that
    // removal is part of the measured cost.
    const QString root = ka::ExtractZae(path);
    QDir(QFileInfo(root).absolutePath()).removeRecursively();
}

void ReadCf2(const QString& path)
{
    QVector<QLineF> cut, crease;
    ka::Cf2Reader(path).GetLines(cut, crease);
}

void ReadDxf(const QString& path)
{
    ka::DxfImporter importer;
    importer.ReadFile(path, true, true, nullptr);
    importer.CreateEdges(1.0f);
}

// The table row picks the record type, not the file's ending: project.zun and uv.uvw both load as
// UVDataWriter.
template <typename Record>
void ReadArchive(const QString& path)
{
    Record record;
    ka::LoadSingleObject(path, record);
}

// read is a plain function pointer, so a lambda in the table can't capture anything. file is both
// the name under the fixtures folder and the benchmark's name.
struct Row
{
    const char* script;
    const char* file;
    void (*read)(const QString&);
};

const Row kRows[] = {
    {"artwork/hostile_pdfs.py", "forms.pdf", ReadPdf},
    {"artwork/hostile_pdfs.py", "annots.pdf", ReadPdf},
    {"artwork/hostile_pdfs.py", "saves.pdf", ReadPdf},
    {"artwork/hostile_pdfs.py", "deep.pdf", ReadPdf},
    {"artwork/hostile_pdfs.py", "ok.pdf", ReadPdf},
    {"formats/hostile_cxf.py", "spectrum.cxf", [](const QString& p) { ka::CxfReader reader(p); }},
    {"formats/hostile_cxf.py", "values.cxf", [](const QString& p) { ka::CxfReader reader(p); }},
    {"formats/hostile_cxf.py", "ok.cxf", [](const QString& p) { ka::CxfReader reader(p); }},
    {"formats/hostile_zae.py", "bomb.zae", ReadZae},
    {"formats/hostile_zae.py", "entries.zae", ReadZae},
    {"formats/hostile_zae.py", "ok.zae", ReadZae},
    {"geometry/hostile_drawings.py", "placed.cf2", ReadCf2},
    {"geometry/hostile_drawings.py", "ok.cf2", ReadCf2},
    {"geometry/hostile_drawings.py", "control.dxf", ReadDxf},
    {"geometry/hostile_drawings.py", "fit.dxf", ReadDxf},
    {"geometry/hostile_drawings.py", "limit.dxf", ReadDxf},
    {"geometry/hostile_drawings.py", "ok.dxf", ReadDxf},
    {"model/hostile_models.py", "corners.obj", [](const QString& p) { ka::Model model(p, false); }},
    {"model/hostile_models.py", "polygons.obj", [](const QString& p) { ka::Model model(p, false); }},
    {"model/hostile_models.py", "ok.obj", [](const QString& p) { ka::Model model(p, false); }},
    {"model/hostile_archives.py", "project.zun", ReadArchive<ka::UVDataWriter>},
    {"model/hostile_archives.py", "uv.uvw", ReadArchive<ka::UVDataWriter>},
    {"model/hostile_archives.py", "small.uvw", ReadArchive<ka::UVDataWriter>},
    {"model/hostile_archives.py", "meshes.mdl", ReadArchive<ka::Model>},
    {"model/hostile_archives.py", "two.mdl", ReadArchive<ka::Model>},
    {"model/hostile_archives.py", "nested.zun", ReadArchive<ka::UVDataWriter>},
};

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which chooses its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool listing = ka::bench::ListingOnly(argc, argv);
    QStringList scripts;
    for (const Row& row : kRows) {
        const QString script = QStringLiteral(ZUNO_SOURCE_DIR "/tests/") + QLatin1String(row.script);
        // The 26 rows share six scripts, and each runs once, before any timing. A listing skips
        // them but still registers every row. A script that can't start also gives a nonzero
        // result and ends the program.
        if (!listing && !scripts.contains(script)) {
            scripts << script;
            if (QProcess::execute(QStringLiteral("/usr/bin/python3"), {script, Fixtures().path()}) != 0)
                return 1;
        }
        // The lambda holds its own copy of row because it is called from RunSpecified, after this
        // loop has ended. Manual time makes the library report what Read sets.
        benchmark::RegisterBenchmark(row.file, [row](benchmark::State& state) { Read(state, QLatin1String(row.file), row.read); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return ka::bench::RunSpecified(argc, argv);
}
