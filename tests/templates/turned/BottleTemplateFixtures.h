#pragma once

// The bottle dialog on a fresh document, outlines drawn into its scene in profile coordinates
// (x from the axis, y above the axis point), and the generated meshes as triangle lists.

#include "templates/turned/BottleFixtures.h"
#include "templates/turned/BottleScene.h"
#include "templates/turned/BottleTemplate.h"

#include "document/Document.h"
#include "model/Model.h"
#include "support/FormChild.h"
#include "support/ScriptedPrompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QSpinBox>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace ka::testing {

/// The profile of the admesh and import tests: base radius 30, body to 100, shoulder to
/// radius 10 at 120, closed on the axis; (x, y) from the axis and the base.
inline std::vector<QPointF> PlainBottle()
{
    return {{0, 0}, {30, 0}, {30, 100}, {10, 120}, {0, 120}};
}

class BottleDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseSystemUnits(0);
        AppGlobals::UndoStack()->clear();
        document = QSharedPointer<Document>::create(false);
        dialog = std::make_unique<BottleTemplate>(document);
        Divisions(10);
    }
    void TearDown() override
    {
        dialog.reset();
        AppGlobals::UndoStack()->clear();
    }

    BottleScene& Scene() { return *dialog->Scene(); }
    void Divisions(int n) { FormChild<QSpinBox>(*dialog, "divisionsSpinBox")->setValue(n); }

    /// Replaces the outline: the first point is the axis point when it lies at (0, 0), else a
    /// point of its own after the axis point. Split marks the points given by index.
    void Draw(const std::vector<QPointF>& profile, const std::vector<int>& splits = {})
    {
        std::vector<ProfilePoint> points;
        for (size_t i = 0; i < profile.size(); ++i) {
            if (i == 0 && profile[i] == QPointF(0, 0))
                continue;
            // 0 - x, not -x: a point on the axis stays at +0.
            ProfilePoint p{float(0.0 - profile[i].x()), float(profile[i].y() + 50.0)};
            p.split = std::find(splits.begin(), splits.end(), int(i)) != splits.end();
            points.push_back(p);
        }
        DrawProfile(Scene(), points);
    }

    const Model& Generated() const { return *dialog->GeneratedModel(); }

public:
    /// Answers the section question by ticking "Add Label" (and "Compensate" where asked) for
    /// each section listed, then pressing OK.
    static void AnswerSections(const QVector<int>& labelled, const QVector<int>& compensated = {})
    {
        ScriptedPrompts::Instance().AnswerDialog([labelled, compensated](QDialog& d) {
            auto* sections = FormChild<QComboBox>(d, "meshComboBox");
            for (int i : labelled) {
                sections->setCurrentIndex(i);
                FormChild<QCheckBox>(d, "labelCheckBox")->setChecked(true);
                FormChild<QCheckBox>(d, "distortionCheckBox")->setChecked(compensated.contains(i));
            }
            d.accept();
            return int(QDialog::Accepted);
        });
    }

protected:
    QSharedPointer<Document> document;
    std::unique_ptr<BottleTemplate> dialog;
};

/// Every triangle of every mesh of the model, as corners in order.
inline QVector<QVector3D> Triangles(const Model& model, QVector<QVector3D>* normals = nullptr)
{
    QVector<QVector3D> out;
    for (const Mesh& mesh : model.meshes)
        for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
            const uint* c = mesh.faces.Face(f);
            for (int k = 0; k < 3; ++k) {
                out.append(mesh.vertices[int(c[k])]);
                if (normals)
                    normals->append(mesh.normals[int(c[k])]);
            }
        }
    return out;
}

/// Pappus: the volume of the profile polygon (closed along the axis) turned once round it.
inline double PappusVolume(const QVector<QPointF>& polygon)
{
    double moment6 = 0.0;
    for (int i = 0; i < polygon.size(); ++i) {
        const QPointF a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        const double cross = a.x() * b.y() - b.x() * a.y();
        moment6 += (a.x() + b.x()) * cross;
    }
    // 2π · A · x̄, with A · x̄ = moment6 / 6.
    return std::fabs(2.0 * M_PI * moment6 / 6.0);
}

} // namespace ka::testing
