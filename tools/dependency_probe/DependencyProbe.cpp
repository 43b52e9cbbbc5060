// Compiles against and links every outside library the program uses, and calls one function of
// each, so a missing or broken package shows at build time rather than in a later feature.

#include <CL/opencl.hpp>
#include <FreeImage.h>
#include <GL/glu.h>
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#include <assimp/Importer.hpp>
#include <assimp/version.h>
#include <dxflib/dl_dxf.h>
#include <hpdf.h>
#include <stb/stb_truetype.h>
#include <tbb/parallel_for.h>
#include <tinyxml2.h>
#include <zip.h>
#include <zlib.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
#include <mupdf/fitz.h>
}

#include <QApplication>
#include <QtConcurrent>
#include <QNetworkAccessManager>
#include <QPrinter>
#include <QSvgRenderer>
#include <QWebEngineProfile>
#include <QDomDocument>
#include <QGLFormat>

#include <atomic>
#include <cstdio>

int main()
{
    std::atomic<int> sum{0};
    tbb::parallel_for(0, 4, [&](int i) { sum += i; });
    OpenMesh::TriMesh_ArrayKernelT<> mesh;
    mesh.add_vertex(OpenMesh::Vec3f(0, 0, 0));
    tinyxml2::XMLDocument xml;
    xml.Parse("<a/>");
    DL_Dxf dxf;
    HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
    HPDF_Free(pdf);
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED);
    fz_drop_context(ctx);
    std::vector<cl::Platform> platforms;
    cl::Platform::get(&platforms);
    stbtt_fontinfo font {};
    (void)font;
    std::printf("zlib %s, libzip %s, assimp %u.%u, FreeImage %s, libavcodec %u, GLU %s, sws %u, %d mesh vertices, "
                "%zu OpenCL platforms, tbb sum %d, xml %d, Qt %s\n",
                zlibVersion(), zip_libzip_version(), aiGetVersionMajor(), aiGetVersionMinor(), FreeImage_GetVersion(),
                avcodec_version(), reinterpret_cast<const char*>(gluErrorString(GLU_INVALID_ENUM)), swscale_version(),
                int(mesh.n_vertices()), platforms.size(), sum.load(), int(xml.ErrorID()), qVersion());
    QDomDocument dom;
    QGLFormat glFormat;
    (void)glFormat;
    (void)dxf;
    return 0;
}
