#pragma once

// Cubic splines computed by scipy (python3-scipy), the independent check of the spline code.

#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QStringList>

#include <vector>

namespace ka::testing {

/// A Python interpreter that can import scipy, preferring the system's own; empty when none can.
inline QString ScipyPython()
{
    static const QString found = [] {
        for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
            if (candidate.startsWith(QLatin1Char('/')) && !QFileInfo::exists(candidate))
                continue;
            if (RunProgram(candidate, {QStringLiteral("-c"), QStringLiteral("import scipy.interpolate")}) == 0)
                return candidate;
        }
        return QString();
    }();
    return found;
}

/// One evaluation of a spline: value, first and second derivative.
struct SplineSample
{
    double value = 0, slope = 0, curvature = 0;
};

/// Evaluates scipy's CubicSpline(t, y, bc_type=bcType) at every abscissa of at (extrapolating
/// beyond the ends with the end pieces, as scipy does by default). bcType is Python text such as
/// "'natural'" or "((1, 0.5), (2, -1.0))". Returns false, with Python's output in error, on failure.
inline bool ScipyCubicSpline(const std::vector<double>& t, const std::vector<double>& y, const std::vector<double>& at,
                             const QString& bcType, std::vector<SplineSample>& out, QString* error)
{
    auto join = [](const std::vector<double>& values) {
        QStringList parts;
        for (double v : values)
            parts << QString::number(v, 'g', 17);
        return parts.join(QLatin1Char(','));
    };
    const char* script = R"(
import sys
from scipy.interpolate import CubicSpline
t, y, at = ([float(v) for v in a.split(',')] for a in sys.argv[1:4])
s = CubicSpline(t, y, bc_type=eval(sys.argv[4]))
for x in at:
    print(repr(float(s(x))), repr(float(s(x, 1))), repr(float(s(x, 2))))
)";
    QString output;
    const int rc = RunProgram(ScipyPython(), {QStringLiteral("-c"), QString::fromUtf8(script), join(t), join(y),
                                              join(at), bcType},
                              &output);
    if (rc != 0) {
        *error = output;
        return false;
    }
    out.clear();
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char(' '));
        if (fields.size() != 3) {
            *error = output;
            return false;
        }
        out.push_back({fields[0].toDouble(), fields[1].toDouble(), fields[2].toDouble()});
    }
    if (out.size() != at.size()) {
        *error = output;
        return false;
    }
    return true;
}

} // namespace ka::testing
