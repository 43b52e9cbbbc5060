#include "artwork/PdfTestWriter.h"
#include "artwork/PdfDocument.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace ka::testing {

int PdfTestWriter::Reserve()
{
    m_bodies.append(QByteArray("null"));
    return m_bodies.size();
}

int PdfTestWriter::Add(const QByteArray& body)
{
    m_bodies.append(body);
    return m_bodies.size();
}

void PdfTestWriter::Set(int number, const QByteArray& body)
{
    m_bodies[number - 1] = body;
}

int PdfTestWriter::AddStream(const QByteArray& entries, const QByteArray& data)
{
    return Add("<< " + entries + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
               "\nendstream");
}

QByteArray PdfTestWriter::Finish(int root) const
{
    QByteArray out("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
    QVector<int> offsets;
    for (int i = 0; i < m_bodies.size(); ++i) {
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + m_bodies[i] + "\nendobj\n";
    }
    const int xref = out.size();
    out += "xref\n0 " + QByteArray::number(m_bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (int offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(m_bodies.size() + 1) + " /Root " + QByteArray::number(root) +
           " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QByteArray PdfWithPages(PdfTestWriter& writer, const QVector<PdfTestPage>& pages, const QByteArray& catalogExtra)
{
    const int root = writer.Reserve();
    const int tree = writer.Reserve();
    QByteArray kids;
    for (const PdfTestPage& page : pages) {
        const int content = writer.AddStream(page.contentEntries, page.content);
        const int number = writer.Add("<< /Type /Page /Parent " + QByteArray::number(tree) + " 0 R /MediaBox " +
                                      page.mediaBox + " /Resources " + page.resources + " /Contents " +
                                      QByteArray::number(content) + " 0 R " + page.extra + " >>");
        kids += QByteArray::number(number) + " 0 R ";
    }
    writer.Set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>");
    writer.Set(root, "<< /Type /Catalog /Pages " + QByteArray::number(tree) + " 0 R " + catalogExtra + " >>");
    return writer.Finish(root);
}

QByteArray OnePagePdf(const QByteArray& content, const QByteArray& resources, const QByteArray& mediaBox)
{
    PdfTestWriter writer;
    PdfTestPage page;
    page.content = content;
    page.resources = resources;
    page.mediaBox = mediaBox;
    return PdfWithPages(writer, {page});
}

bool QpdfAccepts(const QByteArray& pdf, QString* output)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("check.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return false;
    file.close();
    QProcess qpdf;
    qpdf.setProcessChannelMode(QProcess::MergedChannels);
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    if (!qpdf.waitForFinished(30000))
        return false;
    if (output)
        *output = QString::fromLocal8Bit(qpdf.readAll());
    return qpdf.exitStatus() == QProcess::NormalExit && qpdf.exitCode() == 0;
}

QSharedPointer<PdfPage> CheckedFirstPage(const QByteArray& pdf)
{
    QString report;
    EXPECT_TRUE(QpdfAccepts(pdf, &report)) << report.toStdString();
    return PdfPage::Get(PdfDocument::OpenFromMemory(pdf.constData(), pdf.size()), 1);
}

QByteArray PageOfLines(int count, const QByteArray& width)
{
    PdfTestWriter writer;
    PdfTestPage page;
    page.mediaBox = "[0 0 612 792]";
    page.content = width + " w\n";
    page.content.reserve(count * 20);
    for (int i = 0; i < count; ++i)
        page.content += "0 " + QByteArray::number(i % 792) + " m 612 " + QByteArray::number((i * 7) % 792) + " l S\n";
    return PdfWithPages(writer, {page});
}

QByteArray PageOfGlyphShapes(int count)
{
    PdfTestWriter writer;
    PdfTestPage page;
    page.mediaBox = "[0 0 612 792]";
    page.content = "0 g\n";
    page.content.reserve(count * 60);
    const int perRow = 187;
    for (int i = 0; i < count; ++i) {
        const double x = 6 + (i % perRow) * 3.2, y = 780 - ((i / perRow) % 195) * 4;
        const double corners[8] = {x, y, x + 2.4, y + 0.3, x + 2.2, y + 3.4, x + 0.2, y + 3.1};
        for (int k = 0; k < 8; ++k)
            page.content += QByteArray::number(corners[k], 'f', 1) + (k == 1 ? " m " : k % 2 ? " l " : " ");
        page.content += "h f\n";
    }
    return PdfWithPages(writer, {page});
}

} // namespace ka::testing
