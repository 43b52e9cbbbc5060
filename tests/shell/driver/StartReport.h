// What the program's own start shows, as tests/shell/driver/ProgramStartDriver.cpp writes it down and
// the start-up tests read it: one "kind<TAB>value" line per entry of a library list, and the
// fingerprints of the glass and the chiller the docks lead to.
#pragma once

#include <QByteArray>
#include <QString>

namespace ka {

class Material;
class Model;

namespace testing {

/// The environment the ZUNO_TEST_START_REPORT variable names the report file in.
constexpr const char* kStartReportEnv = "ZUNO_TEST_START_REPORT";

/// A material by its stored form (the SHA-256 of its bytes as the single-object writer gives them).
QByteArray MaterialFingerprint(const Material& material);

/// A model by its meshes (names and vertex counts) and its materials' names, on one line.
QByteArray ModelFingerprint(const Model& model);

/// The shelf visualiser's set of a style file as its dialog shows it, by ModelFingerprint.
QByteArray ShelfStyleFingerprint(const QString& path);

} // namespace testing
} // namespace ka
