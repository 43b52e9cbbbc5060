#include "gl/GLInfo.h"
#include "gl/MaterialShaderGenerator.h"
#include "gl/RenderContext.h"
#include "gl/ShaderProgram.h"
#include "gl/VertexArray.h"
#include "gl/VertexBuffer.h"
#include "model/Material.h"
#include "model/Mesh.h"

#include "support/CaughtException.h"
#include "support/FlatColourShader.h"
#include "support/GLTestFixture.h"
#include "support/GoldenImage.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGenericMatrix>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVector3D>

#include <clocale>
#include <cmath>
#include <functional>
#include <string>

namespace {

using ka::Material;
using ka::MaterialShaderGenerator;
using ka::Mesh;
using ka::RenderContext;
using ka::ShaderProgram;
using Source = Material::ColourSource;
using Properties = QMap<QString, QVariant>;

QImage Pixels(int width = 4, int height = 4)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(90, 160, 220, 200));
    return image;
}

// A material with every channel unset and every flag off.
Material Blank()
{
    Material m;
    for (int i = 0; i < Material::kChannelCount; ++i)
        m.sources[i] = Source();
    m.useDiffuseMapAlpha = m.twosided = m.seamlessu = false;
    return m;
}

Source Textured(int set, int images = 1)
{
    Source s(QVector<QImage>(images, Pixels()), 0);
    s.textureenabled = true;
    s.uvindex = set;
    return s;
}

struct Kind
{
    const char* name;
    std::function<void(Material&)> make;
    /// Texts the fragment stage must hold and must not hold.
    QStringList present;
    QStringList absent;
    int lenticular = 0; ///< expected "us_lent" property, 0 for none
    bool coordinates = false; ///< the two-stage variant carries coordinate varyings
    bool onSetsOnly = false;  ///< present and absent hold only on a mesh with coordinate sets
};

const QVector<Kind>& Kinds()
{
    static const QVector<Kind> kinds = {
        {"no valid channel", [](Material&) {},
         {"\tconst vec4\tu_diff = vec4( 0.000000, 0.000000, 0.000000, 1.000000 );", "\tconst float\tu_opac = 1.000000;",
          "\tconst float\tu_shin = 0.000000;", "\tconst float\tu_roug = 0.000000;", "\tif ( l_diff.a == 0.0 )"},
         {"\tu_diff;", "\tu_spec;", "\tu_shin;", "\tu_opac;", "\tu_roug;", "u_contdiff"}},
        {"diffuse colour", [](Material& m) { m.sources[0] = Source(QColor(200, 100, 50)); },
         {"uniform vec4\tu_diff;", "\tvec4 l_diff = u_diff;"}, {"const vec4\tu_diff"}},
        {"diffuse value", [](Material& m) { m.sources[0] = Source(0.5f); },
         {"uniform float\tu_diff;", "\tvec4 l_diff = vec4( u_diff, u_diff, u_diff, 1.f );"}, {}},
        {"textured diffuse set 0", [](Material& m) { m.sources[0] = Textured(0); },
         {"uniform sampler2D\tus_diff;", "\tvec4 u_diff = texture( us_diff, "}, {}, 0, true},
        {"textured diffuse set 2", [](Material& m) { m.sources[0] = Textured(2); }, {"\tus_diff;"}, {}, 0, true},
        {"textured diffuse, two images", [](Material& m) { m.sources[0] = Textured(0, 2); },
         {"uniform sampler2D\tus_diff;"}, {"us_diff["}, 0, true},
        {"normal map", [](Material& m) { m.sources[2] = Textured(0); }, {"uniform sampler2D\tus_norm;"}, {}, 0, true},
        {"roughness", [](Material& m) { m.sources[6] = Source(0.3f); }, {"uniform float\tu_roug;"}, {"const float\tu_roug"}, 0, true},
        {"shininess holding a colour", [](Material& m) { m.sources[3] = Source(QColor(128, 128, 128)); },
         {"uniform float\tu_shin;"}, {"uniform vec4\tu_shin;"}},
        {"opacity textured", [](Material& m) { m.sources[4] = Textured(0); },
         {"uniform sampler2D\tus_opac;", "\tif ( l_opac == 0.0 )", "uniform vec4\tu_contdiff;"}, {}, 0, true},
        {"opacity from diffuse alpha",
         [](Material& m) {
             m.sources[0] = Textured(0);
             m.sources[4] = Source(0.5f);
             m.useDiffuseMapAlpha = true;
         },
         {"\tfloat u_opac = texture( us_diff, "}, {"uniform float\tu_opac;", "u_contdiff", "const float\tu_opac"}, 0, true, true},
        {"diffuse alpha without a texture",
         [](Material& m) {
             m.sources[0] = Source(QColor(10, 20, 30));
             m.useDiffuseMapAlpha = true;
         },
         {"const float\tu_opac"}, {"us_diff"}},
        {"refraction 0",
         [](Material& m) {
             m.sources[4] = Source(0.5f);
             m.sources[5] = Source(0.0f);
         },
         {"uniform float\tu_refr;", "uniform vec4\tu_contdiff;"}, {"eta", "refr )", "u_refr > 0.0"}},
        {"refraction 0.5",
         [](Material& m) {
             m.sources[4] = Source(0.5f);
             m.sources[5] = Source(0.5f);
         },
         {"\tfloat eta = 1.00029 / ( 1.00029 + ( u_refr * .65 ) );", "\tif ( u_refr > 0.0 ) {"}, {}},
        {"holographic, one image",
         [](Material& m) {
             m.sources[12] = Textured(0);
             m.sources[12].heightmapScale = 2.0f;
         },
         {"uniform sampler2D\tus_holo;", "\tl_diff *= GetHolographic( ", "uniform float\tu_holoscale;"}, {}, 0, true},
        {"holographic, two images", [](Material& m) { m.sources[12] = Textured(0, 2); },
         {"uniform sampler2D\tus_holo[2];", "texture( us_holo[1], "}, {}, 0, true},
        {"lenticular, one image", [](Material& m) { m.sources[13] = Textured(0); },
         {"uniform sampler2D\tus_lent;", "\tl_diff = u_lent;"}, {"GetLenticular"}, 1, true},
        {"lenticular, five images", [](Material& m) { m.sources[13] = Textured(0, 5); },
         {"uniform sampler2D\tus_lent[5];", "GetLenticular( "}, {}, 5, true},
        {"two-sided",
         [](Material& m) {
             m.sources[0] = Source(QColor(200, 100, 50));
             m.twosided = true;
         },
         {"\tworldspaceNormal = ( dot( worldspaceNormal, worldspaceIncident ) < 0. ) ? worldspaceNormal : -worldspaceNormal;"}, {}},
        {"seamless u",
         [](Material& m) {
             m.sources[0] = Textured(0);
             m.seamlessu = true;
         },
         {}, {}, 0, true},
        {"contents", [](Material& m) { m.sources[4] = Source(0.4f); },
         {"uniform vec4\tu_contspec;", "uniform float\tu_contopac;"}, {}},
    };
    return kinds;
}

struct Layout
{
    const char* name;
    QVector<quint32> counts;
    bool weights;
};

const QVector<Layout> kLayouts = {
    {"no UV", {}, false}, {"one set", {2}, false}, {"sets 0 and 2", {2, 0, 3}, false}, {"weights", {2}, true}};

// Label meshes always carry set 0.
bool MsgHasNoSets(const Layout& layout, bool geometry)
{
    return layout.counts.isEmpty() && !geometry;
}

Mesh MakeMesh(const Layout& layout)
{
    Mesh mesh;
    mesh.numUVComponents = layout.counts;
    mesh.uvqflags = QVector<qint32>(layout.counts.size(), 0);
    if (layout.weights)
        mesh.weights = {0.0f, 1.0f, 0.5f};
    return mesh;
}

// Sets a uniform the program kept; unused ones are folded away by the compiler.
template <typename T>
void SetIfPresent(const QSharedPointer<ShaderProgram>& program, const char* name, const T& value)
{
    if (program->HasUniform(name))
        program->SetUniform(name, value);
}

bool Contains(const QStringList& lines, const QString& text)
{
    return lines.join(QLatin1Char('\n')).contains(text);
}

QString Joined(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

class MaterialShaderGeneratorTest : public ka::testing::GLTestFixture
{
protected:
    void TearDown() override
    {
        MaterialShaderGenerator::OverrideTextureUnits(-1);
        GLTestFixture::TearDown();
    }
};

// Every material kind a file can hold, on every mesh layout, in every draw mode and both variants,
// builds on Mesa and passes the reference compiler; the declarations follow the renderer's contract.
TEST_F(MaterialShaderGeneratorTest, EveryKindCompilesAndLinks)
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("glslangValidator"));
    ASSERT_FALSE(validator.isEmpty()) << "glslangValidator is missing (scripts/setup installs glslang-tools)";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QMap<QByteArray, QString> files; // text hash -> file, so each distinct stage is checked once
    QMap<QString, QString> fileRow;
    auto stageFile = [&](const QStringList& lines, const char* ext, const QString& row) {
        const QByteArray text = Joined(lines).toUtf8();
        const QByteArray key = QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex() + ext;
        if (!files.contains(key)) {
            const QString path = folder.path() + QLatin1Char('/') + QString::fromLatin1(key);
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text);
            files.insert(key, path);
            fileRow.insert(path, row);
        }
    };

    for (const Kind& kind : Kinds()) {
        Material material = Blank();
        kind.make(material);
        for (const Layout& layout : kLayouts) {
            const Mesh mesh = MakeMesh(layout);
            for (int mode : {0, 1, 2, 4}) {
                for (bool geometry : {false, true}) {
                    const QString row = QStringLiteral("%1 / %2 / mode %3 / %4")
                                            .arg(QLatin1String(kind.name), QLatin1String(layout.name))
                                            .arg(mode)
                                            .arg(geometry ? QStringLiteral("geometry") : QStringLiteral("two-stage"));
                    SCOPED_TRACE(row.toStdString());
                    const int flags = geometry ? MaterialShaderGenerator::GeometryFlags(mode)
                                               : MaterialShaderGenerator::TwoStageFlags(mesh, material, mode);
                    Properties properties;
                    const QStringList vs = MaterialShaderGenerator::VertexSource(mesh, material, flags);
                    const QStringList gs =
                        geometry ? MaterialShaderGenerator::GeometrySource(mesh, material, flags) : QStringList();
                    const QStringList fs = MaterialShaderGenerator::FragmentSource(mesh, material, flags, properties);

                    if (!kind.onSetsOnly || !MsgHasNoSets(layout, geometry)) {
                        for (const QString& text : kind.present)
                            EXPECT_TRUE(Contains(fs, text)) << text.toStdString();
                        for (const QString& text : kind.absent)
                            EXPECT_FALSE(Contains(fs, text)) << text.toStdString();
                    }
                    EXPECT_EQ(properties.value(QStringLiteral("us_lent"), 0).toInt(), kind.lenticular);
                    // The contract's fixed names.
                    for (const char* text : {"uniform samplerCube\tus_ambSpec;", "uniform samplerCube\tus_ambDiff;",
                                             "uniform samplerCube\tus_background;", "uniform sampler2D\tus_noise;",
                                             "uniform mat3\tu_envRotation;", "uniform float\tu_brightness;",
                                             "uniform float\tu_contrast;", "uniform float\tu_diffuseBrightness;",
                                             "uniform vec3\tu_tint;", "uniform vec4\tu_ambient;", "out vec4\to_colour;"})
                        EXPECT_TRUE(Contains(fs, QString::fromLatin1(text))) << text;
                    EXPECT_TRUE(Contains(vs, QStringLiteral("uniform vec4\tu_contentsclip;")));
                    EXPECT_EQ(Contains(vs, QStringLiteral("uniform mat4\tu_ViewProjectionMatrix;")), layout.weights);
                    EXPECT_EQ(Contains(vs, QStringLiteral("uniform mat4\tu_weightMatrix;")), layout.weights);
                    EXPECT_EQ(Contains(vs, QStringLiteral("u_ModelViewProjectionMatrix")), !layout.weights);
                    EXPECT_EQ(Contains(vs, QStringLiteral("uniform mat3\tu_ViewNormalMatrix;")), mode == 4);
                    EXPECT_EQ(Contains(fs, QStringLiteral("out vec4\to_normal;")), mode == 4);
                    EXPECT_EQ(Contains(fs, QStringLiteral("uniform sampler2DRect\tus_opaquedepth;")), mode == 1 || mode == 2);
                    EXPECT_EQ(Contains(fs, QStringLiteral("uniform sampler2DRect\tus_peeldepth;")), mode == 2);
                    if (!geometry) {
                        const bool uv = kind.coordinates && !layout.counts.isEmpty();
                        EXPECT_EQ(Contains(vs, QStringLiteral("out vec2\tv_uv0;")), uv);
                        EXPECT_EQ(Contains(vs, QStringLiteral("u_TextureMatrix0 * vec4( a_multitexcoord0.x")), uv);
                        EXPECT_EQ(Contains(vs, QStringLiteral("a_multitexcoord0;")), !layout.counts.isEmpty());
                        if (!kind.coordinates) {
                            EXPECT_FALSE(Contains(vs, QStringLiteral("a_tangent")));
                        }
                        if (QLatin1String(kind.name) == QLatin1String("textured diffuse set 2")) {
                            EXPECT_EQ(Contains(fs, QStringLiteral("uniform samplerCube\tus_diff;")), layout.counts.size() == 3);
                        }
                        if (QLatin1String(kind.name) == QLatin1String("seamless u") && uv) {
                            EXPECT_TRUE(Contains(vs, QStringLiteral("\tv_uv0.s = fract( v_uv0.s );")));
                            EXPECT_TRUE(Contains(fs, QStringLiteral("in float\tv_u0;")));
                            EXPECT_TRUE(Contains(fs, QStringLiteral("texture( us_diff, l_uv0 )")));
                        }
                    }

                    QSharedPointer<ShaderProgram> program;
                    const ka::Exception error = ka::testing::CaughtException([&] {
                        program = geometry ? MaterialShaderGenerator::CreateGeometryProgram(mesh, material, mode)
                                           : MaterialShaderGenerator::CreateProgram(mesh, material, mode);
                    });
                    ASSERT_EQ(error.Code(), -1) << error.Message().toStdString() << "\n"
                                                << Joined(vs).toStdString() << Joined(gs).toStdString()
                                                << Joined(fs).toStdString();
                    EXPECT_EQ(program->Properties().value(QStringLiteral("us_lent"), 0).toInt(), kind.lenticular);
                    EXPECT_TRUE(program->HasUniform("u_tint"));
                    stageFile(vs, ".vert", row);
                    if (geometry)
                        stageFile(gs, ".geom", row);
                    stageFile(fs, ".frag", row);
                }
            }
        }
    }

    // The reference compiler, in batches of distinct stage texts.
    const QStringList paths = files.values();
    for (int first = 0; first < paths.size(); first += 100) {
        QProcess process;
        process.start(validator, paths.mid(first, 100));
        ASSERT_TRUE(process.waitForFinished(120000));
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
        if (process.exitCode() != 0) {
            for (const QString& path : paths.mid(first, 100)) {
                if (output.contains(QStringLiteral("ERROR: ") + path))
                    ADD_FAILURE() << "rejected: " << fileRow.value(path).toStdString();
            }
        }
    }
}

// Texts whose exact form the renderer and the machines depend on.
TEST(MaterialShaderGeneratorText, LenticularBudgetAndForms)
{
    const ka::GLInfo saved = ka::GetGLInfo();
    Mesh mesh = MakeMesh(kLayouts[1]);
    Material material = Blank();
    material.sources[0] = Textured(0);
    material.sources[1] = Textured(0);
    material.sources[13] = Textured(0, 5);

    MaterialShaderGenerator::OverrideTextureUnits(16);
    Properties properties;
    QStringList fs;
    // Whatever the renderer, the images are read with constant indices (four lines per image).
    for (const char* renderer : {"Mesa llvmpipe", "amd radeon", "AMD Radeon"}) {
        ka::GLInfo info = saved;
        info.renderer = QString::fromLatin1(renderer);
        info.extensions = QStringList{QStringLiteral("GL_ARB_gpu_shader5")};
        ka::OverrideGLInfo(info);
        properties.clear();
        fs = MaterialShaderGenerator::FragmentSource(mesh, material, 0, properties);
        SCOPED_TRACE(renderer);
        EXPECT_EQ(properties.value(QStringLiteral("us_lent")).toInt(), 5);
        EXPECT_TRUE(Contains(fs, QStringLiteral("uniform sampler2D\tus_lent[5];")));
        EXPECT_TRUE(fs.contains(QStringLiteral("\tfloat\timageSel = normaliseImageSel * 4.;")));
        EXPECT_TRUE(fs.contains(QStringLiteral("\tint\thighIndex = clamp( lowIndex + 1, 0, 4 );")));
        EXPECT_EQ(fs.count(QStringLiteral("\t\tfinalColour += ( texture( us_lent[4], uv ) * blendFactor );")), 1);
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(fs.contains(QStringLiteral("\tif ( lowIndex == %1 )").arg(i)));
        EXPECT_FALSE(Contains(fs, QStringLiteral("us_lent[lowIndex]")));
    }
    ka::OverrideGLInfo(saved);

    // Units for 4 fixed samplers, 2 images, the work unit, the peel pass's two depth samplers and one
    // lenticular image: one image, sampled without the function.
    MaterialShaderGenerator::OverrideTextureUnits(4 + 2 + 1 + 2 + 1);
    properties.clear();
    fs = MaterialShaderGenerator::FragmentSource(mesh, material, 8, properties);
    EXPECT_EQ(properties.value(QStringLiteral("us_lent")).toInt(), 1);
    EXPECT_TRUE(fs.contains(QStringLiteral("uniform sampler2D\tus_lent;")));
    EXPECT_TRUE(fs.contains(QStringLiteral("\tvec4 u_lent = texture( us_lent, v_uv0 );")));
    EXPECT_FALSE(Contains(fs, QStringLiteral("GetLenticular")));
    // No units left at all still samples one image rather than none.
    MaterialShaderGenerator::OverrideTextureUnits(2);
    fs = MaterialShaderGenerator::FragmentSource(mesh, material, 8, properties);
    EXPECT_EQ(properties.value(QStringLiteral("us_lent")).toInt(), 1);
    MaterialShaderGenerator::OverrideTextureUnits(-1);
}

TEST(MaterialShaderGeneratorText, RefractionAndLayerFlags)
{
    const Mesh mesh = MakeMesh(kLayouts[0]);
    Material material = Blank();
    material.sources[5] = Source(0.5f);
    Properties properties;
    QStringList fs = MaterialShaderGenerator::FragmentSource(mesh, material, 4 | 8, properties);
    EXPECT_TRUE(fs.contains(QStringLiteral("\tfloat eta = 1.00029 / ( 1.00029 + ( u_refr * .65 ) );")));
    EXPECT_TRUE(fs.contains(QStringLiteral("\tvec3 refr = u_envRotation * refract( worldspaceIncident, worldspaceNormal, eta );")));
    // The ratio the formula gives for 0.5.
    EXPECT_NEAR(1.00029 / (1.00029 + 0.5 * .65), 1.00029 / 1.32529, 1e-12);
    const QString text = Joined(fs);
    EXPECT_TRUE(text.contains(QStringLiteral("\tif ( gl_FragCoord.z > texture( us_opaquedepth, gl_FragCoord.xy ).r )\n\t\tdiscard;")));
    EXPECT_TRUE(text.contains(QStringLiteral("\tif ( gl_FragCoord.z <= texture( us_peeldepth, gl_FragCoord.xy ).r )\n\t\tdiscard;")));
    EXPECT_EQ(text.count(QStringLiteral("* finalAlpha, 1.0 - finalAlpha );")), 2);
    EXPECT_FALSE(text.contains(QStringLiteral("* finalAlpha, finalAlpha );")));

    // Geometry variant with contents: the replacement block follows the discard test.
    material = Blank();
    material.sources[4] = Source(0.5f);
    const QString label = Joined(MaterialShaderGenerator::FragmentSource(MakeMesh(kLayouts[1]), material,
                                                                          MaterialShaderGenerator::GeometryFlags(0), properties));
    const int discard = label.indexOf(QStringLiteral("\tif ( l_diff.a == 0.0 )"));
    const int block = label.indexOf(QStringLiteral("u_opac < 0.8 ) {\n\t\tl_spec = u_contspec;"));
    EXPECT_GT(discard, 0);
    EXPECT_GT(block, discard);
    EXPECT_FALSE(label.contains(QStringLiteral("mix( l_spec, u_contspec")));
}

// A comma-decimal locale neither breaks the text nor is touched.
TEST_F(MaterialShaderGeneratorTest, CommaDecimalLocale)
{
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "de_DE.UTF-8 is missing (scripts/setup makes it)";
    char probe[32];
    std::snprintf(probe, sizeof probe, "%f", 0.5);
    EXPECT_STREQ(probe, "0,500000");
    const Mesh mesh = MakeMesh(kLayouts[0]);
    const Material material = Blank();
    Properties properties;
    const QStringList fs = MaterialShaderGenerator::FragmentSource(mesh, material, 0, properties);
    EXPECT_TRUE(fs.contains(QStringLiteral("\tconst float\tu_opac = 1.000000;")));
    const ka::Exception error =
        ka::testing::CaughtException([&] { MaterialShaderGenerator::CreateProgram(mesh, material, 0); });
    EXPECT_EQ(error.Code(), -1) << error.Message().toStdString();
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "de_DE.UTF-8");
    std::setlocale(LC_NUMERIC, before.c_str());
}

TEST_F(MaterialShaderGeneratorTest, FailedProgramDumpsOnlyWhenDebugging)
{
    const QString folder = MaterialShaderGenerator::DebugDumpFolder();
    QDir(folder).removeRecursively();
    const QStringList vs = ka::testing::FlatColourVertexLines();
    const QStringList broken{QStringLiteral("#version 150"), QStringLiteral("out vec4 o_colour;"),
                             QStringLiteral("void main() { o_colour = undeclared_name; }")};
    auto build = [&](const QStringList& gs) {
        return ka::testing::CaughtException([&] { MaterialShaderGenerator::Build(vs, gs, broken, {}); });
    };

    qunsetenv("ZUNO_DEBUG");
    ka::Exception error = build({});
    EXPECT_EQ(error.Code(), 1);
    EXPECT_TRUE(error.Message().contains(QStringLiteral("Error compiling shader : "))) << error.Message().toStdString();
    EXPECT_TRUE(error.Message().contains(QStringLiteral("undeclared_name"))) << error.Message().toStdString();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/temp.fs")));

    qputenv("ZUNO_DEBUG", "1");
    error = build({});
    EXPECT_EQ(error.Code(), 1);
    QFile vertexDump(folder + QStringLiteral("/temp.vs"));
    ASSERT_TRUE(vertexDump.open(QIODevice::ReadOnly));
    EXPECT_EQ(vertexDump.readAll(), (vs.join(QStringLiteral("\n\r")) + QStringLiteral("\n\r")).toUtf8());
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/temp.fs")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/temp.gs")));
    EXPECT_EQ(QFile::permissions(folder) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    // A link named temp.fs is left alone and its target untouched.
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.path() + QStringLiteral("/victim.txt");
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    QFile::remove(folder + QStringLiteral("/temp.fs"));
    ASSERT_TRUE(QFile::link(victim, folder + QStringLiteral("/temp.fs")));
    const QStringList gs{QStringLiteral("#version 150"), QStringLiteral("layout(triangles) in;"),
                         QStringLiteral("layout(triangle_strip, max_vertices = 3) out;"),
                         QStringLiteral("void main() { EndPrimitive(); }")};
    error = build(gs);
    EXPECT_EQ(error.Code(), 1);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/temp.gs")));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/temp.fs")).isSymLink());
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));
    qunsetenv("ZUNO_DEBUG");
    QDir(folder).removeRecursively();
}

// Drawing: a screen-filling quad at z = -0.5 seen from the origin, normal +z, with constant environment cube maps.
class MaterialShaderPixelTest : public MaterialShaderGeneratorTest
{
protected:
    static constexpr int kSize = 8;

    void SetUp() override
    {
        MaterialShaderGeneratorTest::SetUp();
        if (HasFatalFailure())
            return;
        BindTarget(kSize, kSize);
        gl()->glClearColor(0, 0, 0, 0);
        gl()->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl()->glDisable(GL_DEPTH_TEST);
        for (int type : {RenderContext::Projection, RenderContext::View, RenderContext::Model})
            RenderContext::SetMatrix(type, QMatrix4x4());
    }

    void TearDown() override
    {
        RenderContext::UseProgram({});
        if (m_cube)
            gl()->glDeleteTextures(1, &m_cube);
        MaterialShaderGeneratorTest::TearDown();
    }

    // One cube map of grey g on every face, bound to every environment sampler; the remaining
    // samplers get units of their own so no two sampler types share one.
    void BindEnvironment(const QSharedPointer<ShaderProgram>& program, int grey)
    {
        BindEnvironment(program, QVector<QColor>(6, QColor(grey, grey, grey)));
    }

    /// Faces in GL order (+x, -x, +y, -y, +z, -z), one texel each.
    void BindEnvironment(const QSharedPointer<ShaderProgram>& program, const QVector<QColor>& faces)
    {
        gl()->glGenTextures(1, &m_cube);
        gl()->glBindTexture(GL_TEXTURE_CUBE_MAP, m_cube);
        for (int face = 0; face < 6; ++face) {
            const QColor& c = faces[face];
            const uchar texel[4] = {uchar(c.red()), uchar(c.green()), uchar(c.blue()), 255};
            gl()->glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        }
        gl()->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl()->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl()->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, 0);
        for (const char* name : {"us_ambSpec", "us_ambDiff", "us_background"}) {
            const GLenum unit = program->GetTextureUnit(QString::fromLatin1(name));
            if (unit != 0)
                RenderContext::BindTexture(GL_TEXTURE_CUBE_MAP, m_cube, unit);
        }
        program->GetTextureUnit(QStringLiteral("us_noise"));
        SetIfPresent(program, "u_envRotation", QGenericMatrix<3, 3, float>());
    }

    // Triangles in "3f3f2f" (position, normal, coordinates of set 0).
    void Draw(const QVector<QVector3D>& positions, const QVector<float>& u)
    {
        const auto vb = ka::VertexBuffer::Make("3f3f2f", positions.size(), 0);
        vb->Lock(0, 0, ka::VertexBuffer::ToEnd);
        for (int i = 0; i < positions.size(); ++i) {
            vb->Add(positions[i]);
            vb->Add(QVector3D(0, 0, 1));
            vb->Add(u[i], 0.5f);
        }
        vb->Unlock();
        RenderContext::Draw(0, ka::VertexArray::Create(
                                   vb, ShaderProgram::DefaultAttributes(QStringLiteral("a_vertex,a_normal,a_multitexcoord0"))));
    }

    void DrawQuad()
    {
        Draw({{-1, -1, -0.5f}, {1, -1, -0.5f}, {1, 1, -0.5f}, {-1, -1, -0.5f}, {1, 1, -0.5f}, {-1, 1, -0.5f}}, {0, 1, 1, 0, 1, 0});
    }

    GLuint m_cube = 0;
};

TEST_F(MaterialShaderPixelTest, DiffuseColourUnderConstantEnvironment)
{
    Material material = Blank();
    const QColor d(200, 100, 50);
    material.sources[0] = Source(d);
    material.sources[1] = Source(Qt::black);
    material.sources[3] = Source(0.0f);
    const Mesh mesh = MakeMesh(kLayouts[0]);
    const auto program = MaterialShaderGenerator::CreateProgram(mesh, material, 0);
    RenderContext::UseProgram(program);
    const int grey = 102;
    const float b = 0.1f;
    BindEnvironment(program, grey);
    SetIfPresent(program, "u_diff", d);
    SetIfPresent(program, "u_spec", QColor(Qt::black));
    SetIfPresent(program, "u_shin", 0.0f);
    SetIfPresent(program, "u_brightness", 0.0f);
    SetIfPresent(program, "u_contrast", 1.0f);
    SetIfPresent(program, "u_diffuseBrightness", b);
    SetIfPresent(program, "u_tint", QVector3D(0, 0, 0));
    DrawQuad();
    const QImage image = ReadPixels(kSize, kSize);
    const double g = grey / 255.0;
    const double factor = g * (1 - (0.5 + b)) + 0.5 + b; // mix(g, 1, 0.5 + b)
    const QColor pixel = image.pixelColor(kSize / 2, kSize / 2);
    EXPECT_NEAR(pixel.red(), d.red() * factor, 1.0);
    EXPECT_NEAR(pixel.green(), d.green() * factor, 1.0);
    EXPECT_NEAR(pixel.blue(), d.blue() * factor, 1.0);
    EXPECT_EQ(pixel.alpha(), 255);
}

TEST_F(MaterialShaderPixelTest, NoValidChannelShowsTheTint)
{
    const auto program = MaterialShaderGenerator::CreateProgram(MakeMesh(kLayouts[0]), Blank(), 0);
    RenderContext::UseProgram(program);
    BindEnvironment(program, 200);
    SetIfPresent(program, "u_brightness", 0.0f);
    SetIfPresent(program, "u_contrast", 1.0f);
    SetIfPresent(program, "u_diffuseBrightness", 0.0f);
    SetIfPresent(program, "u_tint", QVector3D(0.2f, 0.4f, 0.6f));
    DrawQuad();
    const QColor pixel = ReadPixels(kSize, kSize).pixelColor(1, 6);
    EXPECT_NEAR(pixel.red(), 0.2 * 255, 1.0);
    EXPECT_NEAR(pixel.green(), 0.4 * 255, 1.0);
    EXPECT_NEAR(pixel.blue(), 0.6 * 255, 1.0);
    EXPECT_EQ(pixel.alpha(), 255);
}

TEST_F(MaterialShaderPixelTest, NormalOutputGoesToTheSecondAttachment)
{
    GLuint frameBuffer = 0;
    GLuint buffers[3] = {};
    gl()->glGenFramebuffers(1, &frameBuffer);
    gl()->glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    gl()->glGenRenderbuffers(3, buffers);
    for (int i = 0; i < 3; ++i) {
        gl()->glBindRenderbuffer(GL_RENDERBUFFER, buffers[i]);
        gl()->glRenderbufferStorage(GL_RENDERBUFFER, i < 2 ? GL_RGBA8 : GL_DEPTH24_STENCIL8, kSize, kSize);
        gl()->glFramebufferRenderbuffer(GL_FRAMEBUFFER, i < 2 ? GL_COLOR_ATTACHMENT0 + i : GL_DEPTH_STENCIL_ATTACHMENT,
                                        GL_RENDERBUFFER, buffers[i]);
    }
    const GLenum drawBuffers[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    gl()->glDrawBuffers(2, drawBuffers);
    ASSERT_EQ(gl()->glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    gl()->glClear(GL_COLOR_BUFFER_BIT);

    const auto program = MaterialShaderGenerator::CreateProgram(MakeMesh(kLayouts[0]), Blank(), 4);
    RenderContext::UseProgram(program);
    BindEnvironment(program, 128);
    SetIfPresent(program, "u_contrast", 1.0f);
    SetIfPresent(program, "u_tint", QVector3D(0, 0, 0));
    DrawQuad();
    gl()->glReadBuffer(GL_COLOR_ATTACHMENT1);
    const QColor normal = ReadPixels(kSize, kSize).pixelColor(3, 3);
    EXPECT_NEAR(normal.red(), 127.5, 1.0);
    EXPECT_NEAR(normal.green(), 127.5, 1.0);
    EXPECT_EQ(normal.blue(), 255);
    EXPECT_EQ(normal.alpha(), 255);
    RenderContext::UseProgram({});
    gl()->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl()->glDeleteRenderbuffers(3, buffers);
    gl()->glDeleteFramebuffers(1, &frameBuffer);
}

// A shaded sphere: diffuse and glossy specular light from an environment with six face colours.
TEST_F(MaterialShaderPixelTest, GlossySphereMatchesGolden)
{
    constexpr int size = 48;
    BindTarget(size, size);
    gl()->glClearColor(0, 0, 0, 0);
    gl()->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl()->glEnable(GL_DEPTH_TEST);
    QMatrix4x4 projection;
    projection.perspective(40.0f, 1.0f, 1.0f, 10.0f);
    QMatrix4x4 view;
    view.translate(0, 0, -3);
    RenderContext::SetMatrix(RenderContext::Projection, projection);
    RenderContext::SetMatrix(RenderContext::View, view);

    Material material = Blank();
    material.sources[0] = Source(QColor(180, 140, 90));
    material.sources[1] = Source(QColor(90, 90, 90));
    material.sources[3] = Source(0.6f);
    const auto program = MaterialShaderGenerator::CreateProgram(MakeMesh(kLayouts[0]), material, 0);
    RenderContext::UseProgram(program);
    BindEnvironment(program, {QColor(230, 60, 40), QColor(40, 200, 220), QColor(255, 255, 255), QColor(30, 30, 30),
                              QColor(120, 120, 120), QColor(40, 60, 230)});
    SetIfPresent(program, "u_diff", material.sources[0].colour);
    SetIfPresent(program, "u_spec", material.sources[1].colour);
    SetIfPresent(program, "u_shin", 0.6f);
    SetIfPresent(program, "u_brightness", 0.0f);
    SetIfPresent(program, "u_contrast", 1.2f);
    SetIfPresent(program, "u_diffuseBrightness", 0.0f);
    SetIfPresent(program, "u_tint", QVector3D(0, 0, 0));

    // A UV sphere of radius 1, its normals the positions.
    constexpr int rings = 16;
    constexpr int segments = 24;
    auto point = [](int ring, int segment) {
        const float theta = float(M_PI) * ring / rings;
        const float phi = 2.0f * float(M_PI) * segment / segments;
        return QVector3D(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
    };
    QVector<QVector3D> positions;
    for (int r = 0; r < rings; ++r) {
        for (int g = 0; g < segments; ++g) {
            positions << point(r, g) << point(r + 1, g) << point(r + 1, g + 1) << point(r, g) << point(r + 1, g + 1)
                      << point(r, g + 1);
        }
    }
    const auto vb = ka::VertexBuffer::Make("3f3f", positions.size(), 0);
    vb->Lock(0, 0, ka::VertexBuffer::ToEnd);
    for (const QVector3D& p : positions) {
        vb->Add(p);
        vb->Add(p);
    }
    vb->Unlock();
    RenderContext::Draw(0, ka::VertexArray::Create(vb, ShaderProgram::DefaultAttributes(QStringLiteral("a_vertex,a_normal"))));
    EXPECT_TRUE(ka::testing::MatchesGolden(ReadPixels(size, size), QStringLiteral("gl"), QStringLiteral("material-sphere"), 2, 8));
}

// A label triangle with a vertex at u = 1000 lies outside the label and is dropped.
TEST_F(MaterialShaderPixelTest, GeometryVariantDropsTrianglesOutsideTheLabel)
{
    for (float u : {1000.0f, 999.9f}) {
        gl()->glClear(GL_COLOR_BUFFER_BIT);
        const auto program = MaterialShaderGenerator::CreateGeometryProgram(MakeMesh(kLayouts[1]), Blank(), 0);
        RenderContext::UseProgram(program);
        BindEnvironment(program, 0);
        SetIfPresent(program, "u_contrast", 1.0f);
        SetIfPresent(program, "u_tint", QVector3D(1, 1, 1));
        Draw({{-1, -1, -0.5f}, {3, -1, -0.5f}, {-1, 3, -0.5f}}, {u, 0.5f, 0.5f});
        const QImage image = ReadPixels(kSize, kSize);
        int lit = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                lit += qAlpha(image.pixel(x, y)) != 0;
        EXPECT_EQ(lit, u == 1000.0f ? 0 : kSize * kSize) << u;
        RenderContext::UseProgram({});
        gl()->glDeleteTextures(1, &m_cube);
        m_cube = 0;
    }
}

} // namespace
