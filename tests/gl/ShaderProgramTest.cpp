/*
 * Builds shader programs on a live GL context and checks the results by asking the driver for
 * locations, attached stages and uniform values. Two shared source lists serve the tests on
 * attributes, samplers and uniforms, while the file-based tests first write their shaders into the
 * fixture's folder. The program in use is state held by RenderContext, so each test that uses a
 * program also calls UseProgram({}) afterwards. Failures are caught as ka::Exception and told
 * apart by code and message.
 */
#include "gl/RenderContext.h"
#include "gl/ShaderProgram.h"
#include "gl/VertexArray.h"
#include "gl/VertexBuffer.h"
#include "model/core/Exception.h"

#include "support/FlatColourShader.h"
#include "support/CaughtException.h"
#include "support/GLTestFixture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QVector3D>

namespace {

using ka::RenderContext;
using ka::ShaderProgram;

// All three samplers and u_gain feed o_colour, so the linker has to keep them active and they have
// locations to query. The outputs carry no layout qualifiers, so their numbers have to come from
// the program setup.
const QStringList kFragmentTwoOutputs{
    QStringLiteral("#version 150"), QStringLiteral("in vec2 v_uv;"), QStringLiteral("uniform sampler2D us_a;"),
    QStringLiteral("uniform sampler2D us_b;"), QStringLiteral("uniform sampler2D us_c;"),
    QStringLiteral("uniform float u_gain;"), QStringLiteral("out vec4 o_colour;"), QStringLiteral("out vec4 o_normal;"),
    QStringLiteral("void main() {"),
    QStringLiteral("  o_colour = u_gain * (texture(us_a, v_uv) + texture(us_b, v_uv) + texture(us_c, v_uv));"),
    QStringLiteral("  o_normal = vec4(v_uv, 0.0, 1.0);"), QStringLiteral("}")};

// a_multitexcoord0 stays active because the fragment stage reads v_uv. u_unused is never read,
// which lets the linker drop it.
const QStringList kVertexTexcoord{
    QStringLiteral("#version 150"), QStringLiteral("in vec3 a_vertex;"), QStringLiteral("in vec2 a_multitexcoord0;"),
    QStringLiteral("uniform float u_unused;"), QStringLiteral("out vec2 v_uv;"),
    QStringLiteral("void main() { v_uv = a_multitexcoord0; gl_Position = vec4(a_vertex, 1.0); }")};

class ShaderProgramTest : public ka::testing::GLTestFixture
{
protected:
    // Opens without QIODevice::Text, so the bytes reach the disk unchanged, carriage returns
    // included. The QFile destructor flushes and closes on return, before a caller hands the path
    // to ShaderProgram. Writing an existing name replaces its contents.
    QString WriteFile(const QString& name, const QByteArray& text)
    {
        const QString path = m_folder + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }


    // Reads from the program object, so the program need not be in use. A value still queued in
    // ShaderProgram does not show here. If the name has no active location, GL reports an error
    // and leaves the preset -1.
    float UniformFloat(const QSharedPointer<ShaderProgram>& p, const char* name)
    {
        GLfloat value = -1;
        gl()->glGetUniformfv(p->Name(), gl()->glGetUniformLocation(p->Name(), name), &value);
        return value;
    }

    // For a sampler this gives the unit index, so GL_TEXTURE0 + 1 reads back as 1.
    GLint UniformInt(const QSharedPointer<ShaderProgram>& p, const char* name)
    {
        GLint value = -1;
        gl()->glGetUniformiv(p->Name(), gl()->glGetUniformLocation(p->Name(), name), &value);
        return value;
    }

    // GoogleTest constructs a new fixture object for each test, so this initialiser runs once per
    // test.
    QString m_folder = ka::testing::MakeTempFolder(QStringLiteral("shaders"));
};

TEST_F(ShaderProgramTest, FixedAttributeAndOutputNumbers)
{
    const auto program = ShaderProgram::Create(kVertexTexcoord, kFragmentTwoOutputs, {});
    EXPECT_EQ(gl()->glGetAttribLocation(program->Name(), "a_vertex"), 0);
    // The number goes with the name, not the position: the shader has only two attributes, yet the
    // second sits at 4.
    EXPECT_EQ(gl()->glGetAttribLocation(program->Name(), "a_multitexcoord0"), 4);
    EXPECT_EQ(gl()->glGetFragDataLocation(program->Name(), "o_colour"), 0);
    EXPECT_EQ(gl()->glGetFragDataLocation(program->Name(), "o_normal"), 1);
}

TEST_F(ShaderProgramTest, SamplersGetUnitsInTheOrderAsked)
{
    const auto program = ShaderProgram::Create(kVertexTexcoord, kFragmentTwoOutputs, {});
    EXPECT_EQ(program->GetTextureUnit(QStringLiteral("us_a")), GLenum(GL_TEXTURE0));
    EXPECT_EQ(program->GetTextureUnit(QStringLiteral("us_b")), GLenum(GL_TEXTURE0 + 1));
    // A repeated request returns the unit already given and uses up no new one.
    EXPECT_EQ(program->GetTextureUnit(QStringLiteral("us_a")), GLenum(GL_TEXTURE0));
    // Zero is distinct from GL_TEXTURE0, so an unknown sampler can't be mistaken for the first
    // unit. It takes no unit either, which is why us_c below gets 2 and not 3.
    EXPECT_EQ(program->GetTextureUnit(QStringLiteral("us_missing")), GLenum(0));
    EXPECT_EQ(program->GetTextureUnit(QStringLiteral("us_c")), GLenum(GL_TEXTURE0 + 2));
    RenderContext::UseProgram(program);
    EXPECT_EQ(UniformInt(program, "us_b"), 1);
    EXPECT_EQ(UniformInt(program, "us_c"), 2);
    RenderContext::UseProgram({});
}

TEST_F(ShaderProgramTest, UniformsQueueUntilUseAndMissingOnesFail)
{
    const auto program = ShaderProgram::Create(kVertexTexcoord, kFragmentTwoOutputs, {});
    program->SetUniform("u_gain", 0.25f);
    program->SetUniform("u_gain", 0.75f);
    // Setting the same name twice queues two entries. They are applied in order, so 0.75 replaces
    // 0.25 on use.
    EXPECT_EQ(program->PendingUniformCount(), 2);
    RenderContext::UseProgram(program);
    EXPECT_EQ(program->PendingUniformCount(), 0);
    EXPECT_FLOAT_EQ(UniformFloat(program, "u_gain"), 0.75f);
    // The program is in use now, so the value reaches GL at once, without another UseProgram.
    program->SetUniform("u_gain", 2.0f);
    EXPECT_FLOAT_EQ(UniformFloat(program, "u_gain"), 2.0f);

    // u_unused is declared but optimised away.
    EXPECT_FALSE(program->HasUniform("u_unused"));
    EXPECT_TRUE(program->HasUniform("u_gain"));
    // The program is still in use here, so the name is looked up during the call and the failure
    // surfaces there.
    const ka::Exception missing = ka::testing::CaughtException([&] { program->SetUniform("u_unused", 1.0f); });
    EXPECT_EQ(missing.Code(), 4);
    EXPECT_TRUE(missing.Message().startsWith(QStringLiteral("Unable to locate uniform param u_unused")));
    RenderContext::UseProgram({});
    // Unlike SetUniform, SetUniformArray does not queue: with no program in use it throws, even
    // for an active name. Disable likewise needs its program to be the one in use.
    EXPECT_EQ(ka::testing::CaughtException([&] { program->SetUniformArray("u_gain", {1.0f}); }).Code(), 7);
    EXPECT_EQ(ka::testing::CaughtException([&] { program->Disable(); }).Code(), 6);
}

// Relinking for new attribute names keeps the values and sampler units queued before it.
TEST_F(ShaderProgramTest, RelinkKeepsQueuedUniformsAndSamplerUnits)
{
    const auto program = ShaderProgram::Create(kVertexTexcoord, kFragmentTwoOutputs, {});
    // us_a is never requested, so us_b takes unit 0 and us_c unit 1, whatever the declaration
    // order.
    EXPECT_EQ(program->GetTextureUnit(QStringLiteral("us_b")), GLenum(GL_TEXTURE0));
    EXPECT_EQ(program->GetTextureUnit(QStringLiteral("us_c")), GLenum(GL_TEXTURE0 + 1));
    // List order decides the locations, swapping the defaults of 4 and 0 for 0 and 1. GL applies
    // attribute bindings only at link time, and linking resets uniforms, so sampler units must be
    // written again.
    program->SetAttributes(QStringLiteral("a_multitexcoord0, a_vertex"));
    program->SetUniform("u_gain", 0.5f);
    RenderContext::UseProgram(program);
    EXPECT_EQ(gl()->glGetAttribLocation(program->Name(), "a_multitexcoord0"), 0);
    EXPECT_EQ(gl()->glGetAttribLocation(program->Name(), "a_vertex"), 1);
    EXPECT_FLOAT_EQ(UniformFloat(program, "u_gain"), 0.5f);
    // us_c is the telling one: a sampler lost in the relink would read 0, which is also the right
    // unit for us_b.
    EXPECT_EQ(UniformInt(program, "us_c"), 1);
    RenderContext::UseProgram({});
}

TEST_F(ShaderProgramTest, FilesWithWindowsLineEndingsCompile)
{
    const QString vs = WriteFile(QStringLiteral("crlf.vs"),
                                 "#version 150\r\nin vec3 a_vertex;\r\nvoid main()\r\n{\r\n"
                                 "    gl_Position = vec4(a_vertex, 1.0);\r\n}\r\n");
    const QString fs = WriteFile(QStringLiteral("crlf.fs"),
                                 "#version 150\r\nout vec4 o_colour;\r\nvoid main() { o_colour = vec4(1.0); }\r\n");
    // Create throws when a stage does not compile, so getting past this call already shows that
    // the carriage returns were accepted.
    const auto program = ShaderProgram::Create(vs, fs, QString());
    GLint attached = 0;
    gl()->glGetProgramiv(program->Name(), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 2);
}

TEST_F(ShaderProgramTest, BaseNameFindsTheOptionalGeometryStage)
{
    // The base carries no extension; the stages are found as lines.vs, lines.fs and, if present,
    // lines.gs.
    const QString base = m_folder + QStringLiteral("/lines");
    WriteFile(QStringLiteral("lines.vs"), "#version 150\nin vec3 a_vertex;\nvoid main() { gl_Position = vec4(a_vertex, 1.0); }\n");
    WriteFile(QStringLiteral("lines.fs"), "#version 150\nout vec4 o_colour;\nvoid main() { o_colour = vec4(1.0); }\n");
    GLint attached = 0;
    const auto two = ShaderProgram::Create(base);
    gl()->glGetProgramiv(two->Name(), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 2);
    WriteFile(QStringLiteral("lines.gs"), "#version 150\nlayout(triangles) in;\nlayout(line_strip, max_vertices = 2) out;\n"
                                          "void main() { gl_Position = gl_in[0].gl_Position; EmitVertex();\n"
                                          "gl_Position = gl_in[1].gl_Position; EmitVertex(); EndPrimitive(); }\n");
    // The same base now yields three stages, so the folder is looked at again on each Create.
    const auto three = ShaderProgram::Create(base);
    gl()->glGetProgramiv(three->Name(), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 3);
}

TEST_F(ShaderProgramTest, FailuresCarryTheirCodes)
{
    // The file exists and opens but holds only carriage returns, so it fails for lack of code (4)
    // and not as a missing file (0).
    const QString empty = WriteFile(QStringLiteral("empty.vs"), "\r\r");
    const QString fs = WriteFile(QStringLiteral("plain.fs"),
                                 "#version 150\nout vec4 o_colour;\nvoid main() { o_colour = vec4(1.0); }\n");
    const ka::Exception noCode = ka::testing::CaughtException([&] { ShaderProgram::Create(empty, fs, QString()); });
    EXPECT_EQ(noCode.Code(), 4);
    EXPECT_EQ(noCode.Message(), QStringLiteral("No code available in shader in file ") + empty);

    const QString absent = m_folder + QStringLiteral("/absent.vs");
    const ka::Exception noFile = ka::testing::CaughtException([&] { ShaderProgram::Create(absent, fs, QString()); });
    EXPECT_EQ(noFile.Code(), 0);
    EXPECT_TRUE(noFile.Message().startsWith(QStringLiteral("Not a valid file at location ") + absent));

    const ka::Exception compile = ka::testing::CaughtException([&] {
        ShaderProgram::Create(QStringList{QStringLiteral("#version 150"), QStringLiteral("void main() { nonsense; }")},
                              ka::testing::FlatColourFragmentLines(), {});
    });
    EXPECT_EQ(compile.Code(), 1);
    EXPECT_TRUE(compile.Message().startsWith(QStringLiteral("Error compiling shader : "))) << compile.Message().toStdString();

    // Each stage compiles alone, but the fragment stage defines colour() and no main(), which only
    // linking detects.
    const ka::Exception link = ka::testing::CaughtException([&] {
        ShaderProgram::Create(ka::testing::FlatColourVertexLines(),
                              QStringList{QStringLiteral("#version 150"), QStringLiteral("out vec4 o_colour;"),
                                          QStringLiteral("void colour() { o_colour = vec4(1.0); }")},
                              {});
    });
    EXPECT_EQ(link.Code(), 2);
    EXPECT_TRUE(link.Message().startsWith(QStringLiteral("Error linking shader"))) << link.Message().toStdString();
}

TEST_F(ShaderProgramTest, CameraPositionArrivesUnasked)
{
    BindTarget(4, 4);
    // Both uniforms flow through v_c into o_colour, which keeps them active.
    const auto program = ShaderProgram::Create(
        QStringList{QStringLiteral("#version 150"), QStringLiteral("in vec3 a_vertex;"),
                    QStringLiteral("uniform vec3 u_camerapos;"), QStringLiteral("uniform mat3 u_NormalMatrix;"),
                    QStringLiteral("out vec3 v_c;"),
                    QStringLiteral("void main() { v_c = u_NormalMatrix * u_camerapos; gl_Position = vec4(a_vertex, 1.0); }")},
        QStringList{QStringLiteral("#version 150"), QStringLiteral("in vec3 v_c;"), QStringLiteral("out vec4 o_colour;"),
                    QStringLiteral("void main() { o_colour = vec4(v_c, 1.0); }")},
        {});
    QMatrix4x4 view;
    // The view matrix is the only place the eye position is given. It maps (3, 4, 5) to the
    // origin, so the position has to be recovered from its inverse, hence the tolerance for float
    // rounding below.
    view.lookAt(QVector3D(3, 4, 5), QVector3D(), QVector3D(0, 1, 0));
    RenderContext::SetMatrix(RenderContext::View, view);
    RenderContext::UseProgram(program);
    const auto vb = ka::VertexBuffer::Make("3f", 3, 0);
    RenderContext::Draw(0, ka::VertexArray::Create(vb, ShaderProgram::DefaultAttributes("a_vertex")));
    GLfloat eye[3] = {};
    gl()->glGetUniformfv(program->Name(), gl()->glGetUniformLocation(program->Name(), "u_camerapos"), eye);
    EXPECT_NEAR(eye[0], 3.0f, 1e-4f);
    EXPECT_NEAR(eye[1], 4.0f, 1e-4f);
    EXPECT_NEAR(eye[2], 5.0f, 1e-4f);
    RenderContext::UseProgram({});
}

} // namespace
