#pragma once

#include <QString>
#include <QVector>

namespace ka {

/// \brief Progress sink handed to long operations (builders, simulations, importers, archives).
///
/// Work is split into nested sections; each section maps its whole range onto one step of its
/// parent, so a routine reports its own steps without knowing where it sits in the caller's work.
/// The base class reports nothing: subclasses override the five hooks to drive a window or a bar.
class Progress
{
public:
    struct Section
    {
        float start = 0.0f;
        float end = 1.0f;
        qint32 steps = 1;
        qint32 done = 0;
        QString file;
        qint32 line = 0;
    };

    Progress();
    virtual ~Progress() = default;

    void BeginSection(int steps, const QString& message, const char* file = nullptr, int line = 0);
    void Step(const QString& message = QString());
    void EndSection();

    virtual void setTitle(const QString& text);
    virtual void setLabel(const QString& text);
    virtual void setProgress(float fraction);
    virtual bool cancelled() const;
    virtual void finished();

    float Value() const { return m_value; }
    const QVector<Section>& Sections() const { return m_sections; }

private:
    float m_value = 0.0f;
    QVector<Section> m_sections;
};

/// The do-nothing sink that long operations take when their caller passes none.
/// One per thread, so operations running at the same time never share its section stack.
Progress& DefaultProgress();

} // namespace ka
