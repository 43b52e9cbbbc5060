/*
 * Stores a float colour property in an assimp material, reads it back through ReadMaterialColour
 * and compares the result with a table of expected colours.
 */
#include "model/ReadMaterialColour.h"

#include <assimp/material.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ReadMaterialColourTest, ValuesBecomeColours)
{
    const struct
    {
        const char* name;
        std::vector<float> values;
        // How many values the caller asks for, which may differ from the number stored in the
        // property.
        unsigned int count;
        // Fractions are scaled by 255 and cut off, not rounded: 0.5 gives 127.5 and then 127. Up
        // to 1.1 a value still passes as a fraction, so 1.05 clamps to 255; next to 1.2 it is read
        // as a byte and becomes 1.
        QColor expected;
    } cases[] = {
        {"fractions with alpha", {0.5f, 0.25f, 1.0f, 0.5f}, 4, QColor(127, 63, 255, 127)},
        {"fractions clamped", {-0.5f, 1.05f, 0.2f}, 3, QColor(0, 255, 51)},
        {"byte values", {128.0f, 64.0f, 32.0f}, 3, QColor(128, 64, 32)},
        {"one byte value marks all", {1.05f, 0.5f, 1.2f}, 3, QColor(1, 0, 1)},
        {"alpha above 1.1 dropped", {200.0f, 100.0f, 50.0f, 2.0f}, 4, QColor(200, 100, 50, 255)},
        {"fractions, alpha dropped", {0.2f, 0.4f, 0.6f, 5.0f}, 4, QColor(51, 102, 153, 255)},
        {"byte values out of range", {-5.0f, 2.0f, 300.0f}, 3, QColor(0, 2, 255)},
        {"grey", {0.5f}, 1, QColor(127, 127, 127)},
        {"two values", {0.1f, 0.2f}, 2, QColor(255, 255, 255)},
        {"asked for fewer", {0.0f, 0.0f, 0.0f, 0.0f}, 3, QColor(0, 0, 0)},
        // The property's length, not the buffer, sets what is asked for: never more than four.
        {"longer than the buffer", {0.0f, 1.0f, 0.0f, 1.0f, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, 16, QColor(0, 255, 0)},
    };
    for (const auto& c : cases) {
        aiMaterial material;
        // ai_real is float or double depending on how assimp was built, so the values are copied
        // into its type.
        std::vector<ai_real> values(c.values.begin(), c.values.end());
        material.AddProperty(values.data(), unsigned(values.size()), "$clr.diffuse", 0, 0);
        const QColor colour = ka::ReadMaterialColour(&material, "$clr.diffuse", 0, 0, c.count);
        EXPECT_EQ(colour, c.expected) << c.name << " got " << colour.name(QColor::HexArgb).toStdString();
    }

    aiMaterial empty;
    EXPECT_EQ(ka::ReadMaterialColour(&empty, "$clr.diffuse", 0, 0, 3), QColor(255, 255, 255)) << "missing property";
}

} // namespace
