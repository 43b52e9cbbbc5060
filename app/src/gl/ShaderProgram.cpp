/*
 * Builds GLSL programs from files or source lines, links them with fixed attribute and output
 * locations, and feeds their uniforms. Create makes the stage objects and runs Link, which also
 * notes where the matrix and camera uniforms are so that SetAutomaticUniforms can fill them before
 * a draw. The SetUniform overloads end in Submit, which sends the value at once while m_active is
 * set and otherwise queues it in m_pending for Enable. New attribute or output names only set bits
 * in m_relink; Enable then relinks before it makes the program current and flushes the queue.
 */
#include "gl/ShaderProgram.h"

#include "gl/FragmentShader.h"
#include "gl/GeometryShader.h"
#include "gl/RenderContext.h"
#include "gl/VertexShader.h"
#include "model/core/Exception.h"

#include <QColor>
#include <QCoreApplication>
#include <QFileInfo>
#include <QIODevice>
#include <QMatrix4x4>
#include <QOpenGLFunctions_3_2_Core>
#include <QVector2D>
#include <QVector3D>
#include <QVector4D>

#include <cstring>
#include <vector>

namespace ka {

namespace {

QString ProgramText(const char* key)
{
    return QCoreApplication::translate("ka::ShaderProgram", key);
}

// Size of the log buffers on the stack. OpenGL cuts a longer log to fit, including the terminating
// null, so the message may end early.
constexpr int kShaderLogSize = 2048;

// The matrix and camera uniforms every program may have; the position is the index used below.
const char* const kAutomaticUniforms[] = {
    "u_ModelViewProjectionMatrix", "u_ViewProjectionMatrix", "u_ViewMatrix",  "u_NormalMatrix",
    "u_ModelViewMatrix",           "u_ModelMatrix",          "u_ModelNormalMatrix", "u_TextureMatrix0",
    "u_camerapos",                 "u_ViewNormalMatrix",     "u_ProjectionMatrix",
};
// Link stores an entry's index and SetAutomaticUniforms switches on it, so inserting or reordering
// names means changing the case labels there as well.
constexpr int kAutomaticUniformCount = int(sizeof(kAutomaticUniforms) / sizeof(kAutomaticUniforms[0]));

void CheckShaderType(GLenum type)
{
    if (type != GL_FRAGMENT_SHADER && type != GL_VERTEX_SHADER && type != GL_GEOMETRY_SHADER)
        throw Exception(ProgramText("Invalid shader type %1").arg(uint(type)), 0);
}

// Returns a shader name that the caller owns. The pointers refer into the byte arrays of sources,
// which stay alive through the call, and OpenGL copies the text. With no length array each string
// is read up to its terminating null.
GLuint CompileSources(QOpenGLFunctions_3_2_Core& gl, GLenum type, const QList<QByteArray>& sources)
{
    const GLuint shader = gl.glCreateShader(type);
    std::vector<const char*> pointers;
    pointers.reserve(size_t(sources.size()));
    for (const QByteArray& s : sources)
        pointers.push_back(s.constData());
    gl.glShaderSource(shader, GLsizei(pointers.size()), pointers.data(), nullptr);
    gl.glCompileShader(shader);
    GLint status = GL_FALSE;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        char log[kShaderLogSize] = {};
        GLsizei length = 0;
        gl.glGetShaderInfoLog(shader, kShaderLogSize, &length, log);
        // Nothing else holds the name yet, so it is deleted before the throw, but after the log
        // has been read from it.
        gl.glDeleteShader(shader);
        throw Exception(ProgramText("Error compiling shader : %1").arg(QString::fromUtf8(log, length)), 1);
    }
    return shader;
}

// Empty parts are kept, so a name's position, which becomes its location, still counts the gaps:
// in "a,,b" the name b has position 2.
QStringList SplitNames(const QString& names)
{
    QStringList parts = names.split(QLatin1Char(','));
    for (QString& part : parts)
        part = part.trimmed();
    return parts;
}

} // namespace

// Link binds each name to its position here and DefaultAttributes returns the same positions, so
// the two agree as long as both read this list. Moving a name changes the location of every
// program that uses the defaults.
const QStringList& ShaderProgram::DefaultAttributeNames()
{
    static const QStringList names = QStringLiteral(
                                         "a_vertex,a_normal,a_colour0,a_colour1,a_multitexcoord0,a_multitexcoord1,"
                                         "a_multitexcoord2,a_multitexcoord3,a_multitexcoord4,a_tangent,a_binomial,"
                                         "a_weight")
                                         .split(QLatin1Char(','));
    return names;
}

const QStringList& ShaderProgram::DefaultOutputNames()
{
    // o_normal is bound too: the scene passes read it from their second draw buffer.
    static const QStringList names{QStringLiteral("o_colour"), QStringLiteral("o_normal")};
    return names;
}

// Turns names into attribute locations, keeping their order and any repeats: "a_vertex, a_colour0,
// a_tangent" gives 0, 2, 9. A name outside the default list throws, and so does an empty part.
QVector<uchar> ShaderProgram::DefaultAttributes(const QString& names)
{
    QVector<uchar> result;
    for (const QString& part : names.split(QLatin1Char(','))) {
        const int index = DefaultAttributeNames().indexOf(part.trimmed());
        if (index < 0)
            KA_THROW(ProgramText("Unable to identify default attribute %1").arg(part), 8);
        result.append(uchar(index));
    }
    return result;
}

GLuint ShaderProgram::CompileShader(QIODevice& stream, GLenum type)
{
    CheckShaderType(type);
    QOpenGLFunctions_3_2_Core& gl = RenderContext::GL();
    // Starts with one open line. Each newline closes it and opens the next, so "a\r\nb" becomes
    // "a\n" and "b", and text ending in a newline leaves a harmless empty string last.
    QStringList lines{QString()};
    char c = 0;
    while (stream.getChar(&c)) {
        if (c == '\r')
            continue;
        // Bytes are taken as Latin-1 and later written as UTF-8: ASCII passes unchanged, while a
        // byte such as 0xE9 turns into two.
        lines.last().append(QChar::fromLatin1(c));
        if (c == '\n')
            lines.append(QString());
    }
    // True only if no character was kept. A lone newline already makes two entries and goes on to
    // the compiler.
    if (lines.size() == 1 && lines.first().isEmpty())
        throw Exception(ProgramText("No code available in shader"), 4);
    QList<QByteArray> sources;
    for (const QString& line : qAsConst(lines))
        sources.append(line.toUtf8());
    return CompileSources(gl, type, sources);
}

GLuint ShaderProgram::CompileShader(const QStringList& lines, GLenum type)
{
    CheckShaderType(type);
    QOpenGLFunctions_3_2_Core& gl = RenderContext::GL();
    QList<QByteArray> sources;
    for (const QString& line : lines) {
        QByteArray text = line.toUtf8();
        // OpenGL joins the strings without a separator, so a line lacking its newline would run
        // into the next one; a #version directive, for instance, has to end its line.
        if (!text.endsWith('\n'))
            text.append('\n');
        sources.append(text);
    }
    return CompileSources(gl, type, sources);
}

// A missing geometry file becomes an empty name, which the overload below takes as a program of
// two stages.
QSharedPointer<ShaderProgram> ShaderProgram::Create(const QString& baseName)
{
    const QString geometry = baseName + QStringLiteral(".gs");
    return Create(baseName + QStringLiteral(".vs"), baseName + QStringLiteral(".fs"),
                  QFileInfo::exists(geometry) ? geometry : QString());
}

QSharedPointer<ShaderProgram> ShaderProgram::Create(const QString& vertexFile, const QString& fragmentFile,
                                                    const QString& geometryFile)
{
    auto* program = new ShaderProgram;
    // Takes ownership before any step that can throw, so a stage that fails to compile or a failed
    // link still destroys the half-built program.
    QSharedPointer<ShaderProgram> guard(program);
    program->m_vertex = VertexShader::Create(vertexFile);
    program->m_fragment = FragmentShader::Create(fragmentFile);
    if (!geometryFile.isEmpty())
        program->m_geometry = GeometryShader::Create(geometryFile);
    // This full set of flags is what attaches the stages. Later relinks carry only the binding
    // bits, since attaching a shader twice is an OpenGL error.
    program->Link(LinkAll);
    return guard;
}

QSharedPointer<ShaderProgram> ShaderProgram::Create(const QStringList& vertexLines, const QStringList& fragmentLines,
                                                    const QStringList& geometryLines)
{
    auto* program = new ShaderProgram;
    QSharedPointer<ShaderProgram> guard(program);
    program->m_vertex = VertexShader::Create(vertexLines);
    program->m_fragment = FragmentShader::Create(fragmentLines);
    if (!geometryLines.isEmpty())
        program->m_geometry = GeometryShader::Create(geometryLines);
    program->Link(LinkAll);
    return guard;
}

ShaderProgram::~ShaderProgram()
{
    Release();
}

// Called by the destructor and after a failed link. The OpenGL calls are skipped when GLIfCurrent
// returns null, but the name and the bookkeeping are cleared either way. The name becomes 0, so
// Enable, Disable and GetTextureUnit throw from then on.
void ShaderProgram::Release()
{
    if (m_name != 0) {
        if (QOpenGLFunctions_3_2_Core* gl = RenderContext::GLIfCurrent()) {
            for (const ShaderStage* stage : {static_cast<const ShaderStage*>(m_vertex.data()),
                                             static_cast<const ShaderStage*>(m_fragment.data()),
                                             static_cast<const ShaderStage*>(m_geometry.data())}) {
                if (stage)
                    gl->glDetachShader(m_name, stage->Name());
            }
            gl->glDeleteProgram(m_name);
        }
        m_name = 0;
    }
    m_samplers.clear();
    m_pending.clear();
    m_automatic.clear();
    m_relink = 0;
    m_active = false;
}

// Attribute and output names are bound before the link they take effect in, and every link is
// checked, so a program never runs with locations other than the fixed ones.
void ShaderProgram::Link(uint flags)
{
    QOpenGLFunctions_3_2_Core& gl = RenderContext::GL();
    // A relink reuses the program object, so the value of Name() stays valid across it.
    if (m_name == 0)
        m_name = gl.glCreateProgram();
    if ((flags & AttachVertex) && m_vertex)
        gl.glAttachShader(m_name, m_vertex->Name());
    if ((flags & AttachFragment) && m_fragment)
        gl.glAttachShader(m_name, m_fragment->Name());
    if ((flags & AttachGeometry) && m_geometry)
        gl.glAttachShader(m_name, m_geometry->Name());
    // Names that the shaders do not use are no error, so the whole list can be bound to any
    // program. Bindings persist in the program object, which is why a relink for outputs alone
    // keeps the attribute locations.
    if (flags & BindAttributes) {
        const QStringList& names = m_attributes.isEmpty() ? DefaultAttributeNames() : m_attributes;
        for (int i = 0; i < names.size(); ++i)
            gl.glBindAttribLocation(m_name, GLuint(i), names.at(i).toLatin1().constData());
    }
    if (flags & BindOutputs) {
        const QStringList& names = m_outputs.isEmpty() ? DefaultOutputNames() : m_outputs;
        for (int i = 0; i < names.size(); ++i)
            gl.glBindFragDataLocation(m_name, GLuint(i), names.at(i).toLatin1().constData());
    }
    gl.glLinkProgram(m_name);
    GLint status = GL_FALSE;
    gl.glGetProgramiv(m_name, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        char log[kShaderLogSize] = {};
        GLsizei length = 0;
        gl.glGetProgramInfoLog(m_name, kShaderLogSize, &length, log);
        // Deletes the program, so the log has to be read first.
        Release();
        KA_THROW(ProgramText("Error linking shader %1").arg(QString::fromUtf8(log, length)), 2);
    }

    // A link moves uniform locations and resets every uniform value: find the automatic uniforms
    // again, re-resolve queued values by name and queue the sampler units once more.
    m_automatic.clear();
    GLint active = 0;
    gl.glGetProgramiv(m_name, GL_ACTIVE_UNIFORMS, &active);
    for (GLint i = 0; i < active; ++i) {
        char name[1024] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl.glGetActiveUniform(m_name, GLuint(i), sizeof(name), &length, &size, &type, name);
        for (int k = 0; k < kAutomaticUniformCount; ++k) {
            if (std::strcmp(name, kAutomaticUniforms[k]) == 0) {
                // The loop index i numbers the active uniforms and is not a location, so the
                // location is asked for by name. Uniforms that the linker dropped do not show up
                // here and cost nothing per draw.
                m_automatic.append(qMakePair(k, int(gl.glGetUniformLocation(m_name, name))));
                break;
            }
        }
    }
    // A name that is gone after the link gets -1, and Enable skips it.
    for (PendingUniform& u : m_pending)
        u.location = Location(u.name.constData());
    for (auto it = m_samplers.cbegin(); it != m_samplers.cend(); ++it) {
        // A sampler uniform takes the unit's index, not the enum: GL_TEXTURE2 is stored as 2. The
        // map itself is left alone, so units already handed to callers remain right.
        const qint32 unit = qint32(it.value() - GL_TEXTURE0);
        const QByteArray name = it.key().toLatin1();
        // Submit throws for an unknown name, so a sampler that the new link dropped is passed over
        // here.
        if (Location(name.constData()) != -1)
            Submit(name.constData(), &unit, 0, 1);
    }
    m_relink = 0;
}

// Asks OpenGL each time instead of caching, so the answer fits the latest link. It is -1 for an
// empty program and for a uniform the linker removed.
GLint ShaderProgram::Location(const char* name) const
{
    return m_name == 0 ? -1 : RenderContext::GL().glGetUniformLocation(m_name, name);
}

bool ShaderProgram::HasUniform(const char* name) const
{
    return Location(name) != -1;
}

void ShaderProgram::Enable()
{
    if (m_name == 0)
        KA_THROW(ProgramText("Can't enable empty shader program"), 3);
    // Has to come before the flush: Link refreshes the queued locations and may add sampler units
    // to the queue.
    if (m_relink)
        Link(m_relink);
    QOpenGLFunctions_3_2_Core& gl = RenderContext::GL();
    gl.glUseProgram(m_name);
    m_active = true;
    // Sent in the order queued, so if a uniform was set twice the later value wins. glUniform
    // calls act on the current program, hence after glUseProgram.
    const QList<PendingUniform> pending = m_pending;
    m_pending.clear();
    for (const PendingUniform& u : pending) {
        if (u.location != -1)
            Apply(u.location, u);
    }
}

void ShaderProgram::Disable()
{
    if (m_name == 0)
        KA_THROW(ProgramText("Can't disable empty shader program"), 5);
    if (!m_active)
        KA_THROW(ProgramText("Can't disable non active shader program"), 6);
    RenderContext::GL().glUseProgram(0);
    m_active = false;
}

// Writes to whichever program is current, so it may run only while this one is. The kind picks how
// the raw words are read and the count picks the call; a pair without a case does nothing.
void ShaderProgram::Apply(GLint location, const PendingUniform& u)
{
    QOpenGLFunctions_3_2_Core& gl = RenderContext::GL();
    const auto* f = reinterpret_cast<const GLfloat*>(u.words);
    const auto* i = reinterpret_cast<const GLint*>(u.words);
    const auto* w = reinterpret_cast<const GLuint*>(u.words);
    switch (u.kind) {
    case 1:
        switch (u.count) {
        case 1: gl.glUniform1f(location, f[0]); break;
        case 2: gl.glUniform2f(location, f[0], f[1]); break;
        case 3: gl.glUniform3f(location, f[0], f[1], f[2]); break;
        case 4: gl.glUniform4f(location, f[0], f[1], f[2], f[3]); break;
        // GL_FALSE means no transpose: Qt's constData is already column-major, as OpenGL expects.
        case 9: gl.glUniformMatrix3fv(location, 1, GL_FALSE, f); break;
        case 16: gl.glUniformMatrix4fv(location, 1, GL_FALSE, f); break;
        default: break;
        }
        break;
    case 0:
        switch (u.count) {
        case 1: gl.glUniform1i(location, i[0]); break;
        case 2: gl.glUniform2i(location, i[0], i[1]); break;
        case 3: gl.glUniform3i(location, i[0], i[1], i[2]); break;
        case 4: gl.glUniform4i(location, i[0], i[1], i[2], i[3]); break;
        default: break;
        }
        break;
    case 2:
        switch (u.count) {
        case 1: gl.glUniform1ui(location, w[0]); break;
        case 2: gl.glUniform2ui(location, w[0], w[1]); break;
        case 3: gl.glUniform3ui(location, w[0], w[1], w[2]); break;
        case 4: gl.glUniform4ui(location, w[0], w[1], w[2], w[3]); break;
        default: break;
        }
        break;
    default:
        break;
    }
}

// A missing uniform throws even when the value would only be queued, so callers test optional ones
// with HasUniform first.
void ShaderProgram::Submit(const char* name, const void* words, int kind, int count)
{
    const GLint location = Location(name);
    if (location == -1)
        KA_THROW(ProgramText("Unable to locate uniform param %1").arg(QString::fromLatin1(name)), 4);
    PendingUniform u;
    u.name = QByteArray(name);
    u.location = location;
    u.kind = kind;
    u.count = count;
    // Copies the values, as the caller's array may be gone by the next Enable. Components are 4
    // bytes and words holds 16, so a count of 16, a 4 x 4 matrix, fills all 64 bytes and is the
    // maximum.
    std::memcpy(u.words, words, size_t(count) * 4);
    if (m_active)
        Apply(location, u);
    else
        m_pending.append(u);
}

void ShaderProgram::SetUniform(const char* name, float value)
{
    Submit(name, &value, 1, 1);
}

void ShaderProgram::SetUniform(const char* name, const QVector2D& value)
{
    const float v[] = {value.x(), value.y()};
    Submit(name, v, 1, 2);
}

void ShaderProgram::SetUniform(const char* name, const QVector3D& value)
{
    const float v[] = {value.x(), value.y(), value.z()};
    Submit(name, v, 1, 3);
}

void ShaderProgram::SetUniform(const char* name, const QVector4D& value)
{
    const float v[] = {value.x(), value.y(), value.z(), value.w()};
    Submit(name, v, 1, 4);
}

// Maps 0 to 255 onto 0 to 1, so 51 becomes 0.2. Colour is not multiplied by alpha.
void ShaderProgram::SetUniform(const char* name, const QColor& value)
{
    const float v[] = {value.red() / 255.0f, value.green() / 255.0f, value.blue() / 255.0f, value.alpha() / 255.0f};
    Submit(name, v, 1, 4);
}

// Without this overload a Qt colour constant would promote to int and be sent as an integer
// uniform.
void ShaderProgram::SetUniform(const char* name, Qt::GlobalColor value)
{
    SetUniform(name, QColor(value));
}

void ShaderProgram::SetUniform(const char* name, int value)
{
    Submit(name, &value, 0, 1);
}

void ShaderProgram::SetUniform(const char* name, unsigned int value)
{
    Submit(name, &value, 2, 1);
}

void ShaderProgram::SetUniform(const char* name, const QGenericMatrix<3, 3, float>& value)
{
    Submit(name, value.constData(), 1, 9);
}

void ShaderProgram::SetUniform(const char* name, const QMatrix4x4& value)
{
    Submit(name, value.constData(), 1, 16);
}

// Cannot be queued, because a pending entry holds 16 words at most, while the array may have any
// length.
void ShaderProgram::SetUniformArray(const char* name, const QVector<float>& values)
{
    if (!m_active)
        KA_THROW(ProgramText("Shader must be active to set an array uniform %1").arg(QString::fromLatin1(name)), 7);
    const GLint location = Location(name);
    if (location == -1)
        KA_THROW(ProgramText("Unable to locate uniform param %1").arg(QString::fromLatin1(name)), 4);
    RenderContext::GL().glUniform1fv(location, GLsizei(values.size()), values.constData());
}

GLenum ShaderProgram::GetTextureUnit(const QString& samplerName)
{
    if (m_name == 0)
        KA_THROW(ProgramText("Can't get texture unit on empty shader program"), 3);
    const auto found = m_samplers.constFind(samplerName);
    if (found != m_samplers.cend())
        return found.value();
    const QByteArray name = samplerName.toLatin1();
    // A missing sampler is not remembered and uses up no unit. The result 0 cannot be mistaken for
    // a unit, since GL_TEXTURE0 is not zero.
    if (Location(name.constData()) == -1)
        return 0;
    // The count before the insert is the next free index: the first sampler gets 0, the second 1.
    // The uniform receives that index, the caller the matching enum.
    const qint32 n = qint32(m_samplers.size());
    const GLenum unit = GLenum(GL_TEXTURE0 + n);
    m_samplers.insert(samplerName, unit);
    Submit(name.constData(), &n, 0, 1);
    return unit;
}

// Writes straight to OpenGL without the queue, so the program has to be current. Only the uniforms
// found by the last link are computed.
void ShaderProgram::SetAutomaticUniforms()
{
    QOpenGLFunctions_3_2_Core& gl = RenderContext::GL();
    const QMatrix4x4& p = RenderContext::GetMatrix(RenderContext::Projection);
    const QMatrix4x4& v = RenderContext::GetMatrix(RenderContext::View);
    const QMatrix4x4& m = RenderContext::GetMatrix(RenderContext::Model);
    for (const QPair<int, int>& entry : qAsConst(m_automatic)) {
        const GLint location = entry.second;
        switch (entry.first) {
        // Reads from right to left: model, then view, then projection.
        case 0: gl.glUniformMatrix4fv(location, 1, GL_FALSE, (p * v * m).constData()); break;
        case 1: gl.glUniformMatrix4fv(location, 1, GL_FALSE, (p * v).constData()); break;
        case 2: gl.glUniformMatrix4fv(location, 1, GL_FALSE, v.constData()); break;
        // The inverse transpose of the upper 3 x 3 part, which keeps normals perpendicular to
        // surfaces under uneven scaling.
        case 3: gl.glUniformMatrix3fv(location, 1, GL_FALSE, (v * m).normalMatrix().constData()); break;
        case 4: gl.glUniformMatrix4fv(location, 1, GL_FALSE, (v * m).constData()); break;
        case 5: gl.glUniformMatrix4fv(location, 1, GL_FALSE, m.constData()); break;
        case 6: gl.glUniformMatrix3fv(location, 1, GL_FALSE, m.normalMatrix().constData()); break;
        case 7:
            gl.glUniformMatrix4fv(location, 1, GL_FALSE, RenderContext::GetTextureMatrix(0).constData());
            break;
        case 8: {
            // The camera sits at the origin of view space, so the inverse view matrix takes that
            // point to world space. A view that shifts by (0, 0, -5) gives the eye (0, 0, 5).
            const QVector3D eye = v.inverted().map(QVector3D());
            gl.glUniform3f(location, eye.x(), eye.y(), eye.z());
            break;
        }
        case 9: gl.glUniformMatrix3fv(location, 1, GL_FALSE, v.normalMatrix().constData()); break;
        case 10: gl.glUniformMatrix4fv(location, 1, GL_FALSE, p.constData()); break;
        default: break;
        }
    }
}

// Replaces the default list; a name's position becomes its location. Nothing changes in OpenGL
// until the next Enable relinks.
void ShaderProgram::SetAttributes(const QString& names)
{
    m_attributes = SplitNames(names);
    m_relink |= BindAttributes;
}

void ShaderProgram::SetOutputs(const QString& names)
{
    m_outputs = SplitNames(names);
    // Adds its bit and keeps any other, so changing both lists before an Enable costs one link.
    m_relink |= BindOutputs;
}

} // namespace ka
