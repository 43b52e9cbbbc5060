#include "gl/IndexBuffer.h"
#include "gl/RenderContext.h"
#include "gl/ShaderProgram.h"
#include "gl/VertexArray.h"
#include "gl/VertexBuffer.h"
#include "model/core/Exception.h"

#include "support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <QVector2D>

#include <cstring>
#include <vector>

namespace {

using ka::Exception;
using ka::IndexBuffer;
using ka::VertexArray;
using ka::VertexBuffer;

TEST(VertexFormatTest, ParsesComponentsAndStride)
{
    struct Case
    {
        const char* format;
        std::vector<int> bytes;
        GLenum type;
        int stride;
    };
    const Case cases[] = {
        {"3f3f2f", {12, 12, 8}, GL_FLOAT, 32},
        {"4b", {4}, GL_UNSIGNED_BYTE, 4},
        {"1f", {4}, GL_FLOAT, 4},
        {"2f2f4f", {8, 8, 16}, GL_FLOAT, 32},
    };
    for (const Case& c : cases) {
        QVector<VertexBuffer::Component> components;
        int stride = -1;
        VertexBuffer::ParseFormat(c.format, components, stride);
        ASSERT_EQ(components.size(), int(c.bytes.size())) << c.format;
        for (int i = 0; i < components.size(); ++i) {
            EXPECT_EQ(components[i].bytes, c.bytes[size_t(i)]) << c.format;
            EXPECT_EQ(components[i].type, c.type) << c.format;
        }
        EXPECT_EQ(stride, c.stride) << c.format;
    }
}

TEST(VertexFormatTest, MalformedFormatsGiveExactMessages)
{
    struct Case
    {
        const char* format;
        const char* message;
    };
    const Case cases[] = {
        {nullptr, "Vertex format is empty"},
        {"", "Vertex format is empty"},
        {"3", "Unexpected end of format 3, expected type"},
        {"3f2", "Unexpected end of format 3f2, expected type"},
        {"5f", "Found data size 5 in format 5f, character 0, expected val 1->4"},
        {"xf", "Found data size 0 in format xf, character 0, expected val 1->4"},
        {"3x", "Unexpected component type x, expected either f == float or b == byte in format 3x, character 1"},
    };
    for (const Case& c : cases) {
        QVector<VertexBuffer::Component> components;
        int stride = 0;
        try {
            VertexBuffer::ParseFormat(c.format, components, stride);
            ADD_FAILURE() << "no failure for " << (c.format ? c.format : "null");
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message().toStdString(), c.message);
            EXPECT_EQ(e.Code(), 0);
        }
    }
}

class VertexBufferTest : public ka::testing::GLTestFixture
{
protected:
    QByteArray ReadBuffer(GLuint name, int bytes)
    {
        QByteArray data(bytes, '\0');
        gl()->glBindBuffer(GL_COPY_READ_BUFFER, name);
        gl()->glGetBufferSubData(GL_COPY_READ_BUFFER, 0, bytes, data.data());
        gl()->glBindBuffer(GL_COPY_READ_BUFFER, 0);
        return data;
    }

    template <typename F>
    static int CodeOf(F f)
    {
        try {
            f();
        } catch (const Exception& e) {
            return e.Code();
        }
        return -1;
    }
};

TEST_F(VertexBufferTest, WholeLockTakesExactlyItsVertices)
{
    const auto vb = VertexBuffer::Make("2f", 4, 0);
    vb->Lock(0, 0, VertexBuffer::ToEnd);
    for (int i = 0; i < 4; ++i)
        vb->Add(float(i), float(-i));
    try {
        vb->Add(9.0f, 9.0f);
        ADD_FAILURE() << "fifth vertex accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Code(), 3);
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Buffer overrun"))) << e.Message().toStdString();
    }
    vb->Unlock();
    const QByteArray data = ReadBuffer(vb->Name(), 32);
    const auto* f = reinterpret_cast<const float*>(data.constData());
    EXPECT_EQ(f[6], 3.0f);
    EXPECT_EQ(f[7], -3.0f);
}

TEST_F(VertexBufferTest, SetCountsFromTheStartOfTheLockedRange)
{
    const auto vb = VertexBuffer::Make("2f", 10, 0);
    vb->Lock(0, 2, VertexBuffer::ToEnd);
    vb->Set(7, QVector2D(5.0f, 6.0f));
    EXPECT_EQ(CodeOf([&] { vb->Set(8, 1.0f, 1.0f); }), 3);
    vb->Unlock();
    const QByteArray data = ReadBuffer(vb->Name(), 80);
    const auto* f = reinterpret_cast<const float*>(data.constData());
    EXPECT_EQ(f[18], 5.0f);
    EXPECT_EQ(f[19], 6.0f);
}

TEST_F(VertexBufferTest, LockStateAndRangeFailures)
{
    const float initial[] = {1, 2, 3, 4, 5, 6, 7, 8};
    const auto vb = VertexBuffer::Make("2f", 4, initial, 0);
    EXPECT_EQ(CodeOf([&] { vb->Unlock(); }), 2);
    EXPECT_EQ(CodeOf([&] { vb->Add(1.0f); }), 2);
    EXPECT_EQ(CodeOf([&] { vb->Set(0, 1.0f); }), 2);
    // A range past the storage is refused before anything is mapped.
    EXPECT_EQ(CodeOf([&] { vb->Lock(3, 2, 3); }), 3);
    EXPECT_FALSE(vb->IsLocked());

    // Read-write keeps what lies outside the written vertex.
    vb->Lock(3, 1, 1);
    EXPECT_EQ(CodeOf([&] { vb->Lock(3, 0, 1); }), 1);
    vb->Set(0, 20.0f, 30.0f);
    vb->Unlock();
    const QByteArray data = ReadBuffer(vb->Name(), 32);
    const auto* f = reinterpret_cast<const float*>(data.constData());
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_EQ(f[2], 20.0f);
    EXPECT_EQ(f[3], 30.0f);
    EXPECT_EQ(f[4], 5.0f);
    EXPECT_EQ(f[7], 8.0f);
}

TEST_F(VertexBufferTest, IndexBufferRangesOfBothSizes)
{
    const auto small = IndexBuffer::Create(false, 3, false);
    try {
        small->Add(65535u);
        ADD_FAILURE() << "unlocked add accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("IndexBuffer::Add buffer isn't locked"));
        EXPECT_EQ(e.Code(), 2);
    }
    small->Lock(0, 0, 4294967295LL);
    small->Add(65535u);
    try {
        small->Add(65536u);
        ADD_FAILURE() << "65536 accepted in a 16-bit buffer";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Code(), 4);
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Add index too large for element size")));
    }
    small->Add(ushort(7));
    small->Add(quint64(65535));
    EXPECT_EQ(CodeOf([&] { small->Add(ushort(1)); }), 3);
    small->Unlock();
    EXPECT_EQ(CodeOf([&] { small->Unlock(); }), 2);
    const QByteArray shorts = ReadBuffer(small->Name(), 6);
    const auto* s = reinterpret_cast<const quint16*>(shorts.constData());
    EXPECT_EQ(s[0], 65535);
    EXPECT_EQ(s[1], 7);
    EXPECT_EQ(s[2], 65535);

    const auto wide = IndexBuffer::Create(true, 2, true);
    wide->Lock(0, 0, 4294967295LL);
    EXPECT_EQ(CodeOf([&] { wide->Lock(0, 0, 1); }), 1);
    wide->Add(ushort(65535));
    EXPECT_EQ(CodeOf([&] { wide->Add(quint64(4294967296ULL)); }), 4);
    wide->Add(quint64(4294967295ULL));
    wide->Unlock();
    const QByteArray ints = ReadBuffer(wide->Name(), 8);
    const auto* i = reinterpret_cast<const quint32*>(ints.constData());
    EXPECT_EQ(i[0], 65535u);
    EXPECT_EQ(i[1], 4294967295u);
}

TEST_F(VertexBufferTest, VertexArraySlotsAndIndexSelection)
{
    const auto vb = VertexBuffer::Make("3f3f2f", 3, 0);
    try {
        VertexArray::Create(vb, QVector<uchar>{0, 1});
        ADD_FAILURE() << "two attributes accepted for three components";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Component order size mismatch")));
        EXPECT_EQ(e.Code(), 0);
    }

    const auto empty = VertexArray::Create();
    EXPECT_FALSE(empty->SetVertexBuffer(6, vb, {0, 1, 4}, 0));
    EXPECT_TRUE(empty->SetVertexBuffer(2, vb, {0, 1, 4}, 0));
    ASSERT_EQ(empty->Bindings().size(), 3);
    EXPECT_TRUE(empty->Bindings()[0].buffer.isNull());
    EXPECT_TRUE(empty->Bindings()[1].buffer.isNull());
    EXPECT_FALSE(empty->RemoveVertexBuffer(3));

    const auto ib = IndexBuffer::Create(false, 3, false);
    const auto va = VertexArray::Create(vb, {0, 1, 4}, ib, 0);
    EXPECT_FALSE(va->SetIndexBuffer(1));
    EXPECT_EQ(va->ActiveIndexBuffer(), 0);
    EXPECT_EQ(va->ActiveIndexBufferObject(), ib);
    va->SetIndexBufferAt(2, ib);
    EXPECT_TRUE(va->SetIndexBuffer(1));
    EXPECT_TRUE(va->ActiveIndexBufferObject().isNull());

    const auto clone = VertexArray::Clone(va);
    EXPECT_NE(clone->Name(), va->Name());
    EXPECT_EQ(clone->Dirty(), 3);
    EXPECT_EQ(clone->ActiveIndexBuffer(), 1);
}

TEST_F(VertexBufferTest, BindEnablesExactlyTheNamedAttributes)
{
    const auto positions = VertexBuffer::Make("3f3f2f", 3, 0);
    const auto weights = VertexBuffer::Make("1f", 3, 0);
    const auto va = VertexArray::Create(positions, ka::ShaderProgram::DefaultAttributes("a_vertex,a_normal,a_multitexcoord0"));
    va->AddVertexBuffer(weights, ka::ShaderProgram::DefaultAttributes("a_weight"), 0);
    auto enabled = [&](GLuint attribute) {
        GLint on = 0;
        gl()->glGetVertexAttribiv(attribute, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
        return on != 0;
    };
    va->Bind();
    for (GLuint a = 0; a < GLuint(VertexArray::AttributeLimit()); ++a)
        EXPECT_EQ(enabled(a), a == 0 || a == 1 || a == 4 || a == 11) << "attribute " << a;
    GLint stride = -1;
    gl()->glGetVertexAttribiv(11, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    EXPECT_EQ(stride, 0);
    gl()->glGetVertexAttribiv(4, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    EXPECT_EQ(stride, 32);
    void* offset = nullptr;
    gl()->glGetVertexAttribPointerv(4, GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
    EXPECT_EQ(quintptr(offset), quintptr(24));
    EXPECT_EQ(va->Dirty(), 0);

    EXPECT_TRUE(va->RemoveVertexBuffer(1));
    va->Bind();
    EXPECT_FALSE(enabled(11));
    EXPECT_TRUE(enabled(4));
    va->Unbind();
    EXPECT_EQ(gl()->glGetError(), GLenum(GL_NO_ERROR));
}

TEST(DefaultAttributesTest, NamesMapToTheirFixedNumbers)
{
    EXPECT_EQ(ka::ShaderProgram::DefaultAttributes(QStringLiteral("a_vertex, a_normal ,a_multitexcoord0")),
              (QVector<uchar>{0, 1, 4}));
    EXPECT_EQ(ka::ShaderProgram::DefaultAttributes(QStringLiteral("a_weight,a_tangent,a_binomial")),
              (QVector<uchar>{11, 9, 10}));
    try {
        ka::ShaderProgram::DefaultAttributes(QStringLiteral("a_vertex, a_bogus"));
        ADD_FAILURE() << "unknown attribute accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Code(), 8);
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Unable to identify default attribute  a_bogus")))
            << e.Message().toStdString();
    }
}

} // namespace
