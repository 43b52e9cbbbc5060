// The byte stream of an artwork-editor connection: cut into chunks of the sizes the input's first
// bytes give, fed to the framer, and every message it hands out dispatched on its code as the link
// dispatches it, into the document's label exchange: version, label set (artwork update), new
// label (added on the selected node), distortion-grid request (answered for the document's one
// flat label, whose identifier it takes, and written back as the link writes it).

#include "FuzzInputFile.h"

#include "artwork/EditorMessageFramer.h"
#include "common/StatusMessages.h"
#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"
#include "model/SurfaceTestModels.h"
#include "model/ByteBuffer.h"
#include "model/DistortionGridRequest.h"
#include "model/EditorLabelPacket.h"
#include "model/EditorMessageCodes.h"

#include <QApplication>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// The document's operations may tell the user something (an effect layer whose spot colour went);
// a message box would wait for ever here, so every prompt is answered at once.
class AnsweringPrompts : public ka::PromptHandler
{
public:
    int Message(const ka::MessageRequest& request) override
    {
        return request.customButtons.isEmpty() ? int(ka::PromptButton::Ok) : -1;
    }
    QStringList Files(const ka::FileRequest&, QString*) override { return {}; }
    int Dialog(QDialog&) override { return 0; } // no dialog belongs to the exchange; refuse any
};

// One document for the whole run (making one is slow), put back for every input: a 100 x 50 label
// mapped at its size onto a flat mesh, the node carrying it selected.
ka::Document& FuzzedDocument()
{
    static ka::Document document(false);
    static const ka::Model flat = [] {
        ka::Model model =
            ka::testing::SingleNodeModel({ka::testing::GridMesh(9, 5, QVector3D(0, 0, 0), QVector2D(100, 50), true)});
        model.labels.append(ka::Label(QStringLiteral("Flat"), ka::Label::BaseArtwork, 100, 50));
        model.nodes[0].baseArtworkIndex = 0;
        return model;
    }();
    document.models = {flat};
    const uint node = uint(flat.nodes[0].Id());
    document.SetSelection({node}, {node});
    document.editorVersionMinor = 0;
    return document;
}

void DispatchFuzzedMessage(ka::Document& document, const QByteArray& message)
{
    ka::ByteBuffer buffer(1024, 1024);
    buffer.SetData(message.constData(), uint(message.size()));
    qint32 code = 0;
    if (!buffer.GetInt32(code))
        return;
    if (code == ka::EditorCode::kVern) {
        qint32 major = 0, minor = 0;
        if (buffer.GetInt32(major) && buffer.GetInt32(minor) && major >= 1 && major <= 5) {
            document.editorVersionMajor = uint(major);
            document.editorVersionMinor = uint(minor);
        }
    } else if (code == ka::EditorCode::kZuno) {
        document.UpdateArtworkFromEditor(buffer, QStringLiteral("fuzz"), 2, false);
    } else if (code == ka::EditorCode::kNewl) {
        uint added = 0;
        // Labels pile up over one input; a few are enough to exercise the add.
        if (document.models[0].labels.size() < 16)
            document.AddLabelsFromEditor(buffer, &added, 2);
        buffer.Rewind();
        document.WriteLabelDataSet(buffer, true);
    } else if (code == ka::EditorCode::kDstd) {
        ka::DistortionGridRequest request;
        request.Read(buffer);
        QVector<QPointF> points;
        // The link answers up to 1000 x 1000 points; fewer keep the fuzzer quick.
        if (quint64(request.columns) * request.rows <= 64 * 64)
            document.LabelDistortionGrid(document.models[0].labels[0].id, request.columns, request.rows,
                                         QRectF(request.x1, request.y1, request.x2 - request.x1, request.y2 - request.y1),
                                         int(request.style), float(request.influence) / 100.0f, points);
        request.points.clear();
        for (const QPointF& p : points)
            request.points.push_back({float(p.x()), float(p.y())});
        buffer.Rewind();
        buffer.PutInt32(ka::EditorCode::kDstd);
        request.Write(buffer);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(ka::fuzzing::DropMessages);
    static int argc = 1;
    static char name[] = "fuzz_editor_framer";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    ka::SetStatusMessageHandler([](const QString&, int) {});
    static AnsweringPrompts prompts;
    ka::Prompt::SetHandler(&prompts);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    ka::Document* document = &FuzzedDocument();
    document->editorVersionMajor = 1 + data[0] % 5;
    const int chunkScale = 1 + data[1];
    ka::Document* target = document;
    ka::EditorMessageFramer framer([target] { return int(target->editorVersionMajor); }, 1 << 20);
    size_t at = 2;
    int step = 0;
    while (at < size) {
        const size_t chunk = std::min(size - at, size_t(1 + (data[at] * chunkScale + step++) % 4096));
        const bool held = framer.Append(reinterpret_cast<const char*>(data) + at, int(chunk));
        at += chunk;
        if (!held)
            continue;
        QByteArray message;
        for (;;) {
            const auto result = framer.Next(message);
            if (result == ka::EditorMessageFramer::Result::NeedMore)
                break;
            if (result == ka::EditorMessageFramer::Result::Message)
                DispatchFuzzedMessage(*document, message);
        }
    }
    return 0;
}
