#include "gl/RenderContext.h"
#include "gl/ShaderProgram.h"
#include "model/core/Exception.h"
#include "gl/GLQuery.h"

#include "support/FlatColourShader.h"
#include "support/GLTestFixture.h"

#include <gtest/gtest.h>

namespace {

using ka::RenderContext;

class GLQueryTest : public ka::testing::GLTestFixture
{
};

TEST_F(GLQueryTest, SamplesPassedCountsTheQuadsPixels)
{
    BindTarget(32, 32);
    const auto program = ka::ShaderProgram::Create(ka::testing::FlatColourVertexLines(),
                                                   ka::testing::FlatColourFragmentLines(), {});
    program->SetUniform("u_colour", QColor(Qt::white));
    RenderContext::UseProgram(program);
    RenderContext::SetViewport(QRect(5, 7, 10, 10));
    const auto query = ka::GLQuery::Create(RenderContext::QueryTarget(0));
    EXPECT_NE(query->Name(), 0u);
    EXPECT_EQ(query->Target(), GLenum(GL_SAMPLES_PASSED));
    RenderContext::BeginQuery(query);
    RenderContext::DrawFullScreenQuad();
    RenderContext::EndQuery(query);
    EXPECT_EQ(query->Result(), 100u);
    EXPECT_TRUE(query->ResultAvailable());
    RenderContext::UseProgram({});

    try {
        RenderContext::BeginQuery({});
        ADD_FAILURE() << "empty query accepted";
    } catch (const ka::Exception& e) {
        EXPECT_EQ(e.Code(), 2);
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to begin query with an empty query object"));
    }
    EXPECT_EQ(gl()->glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
