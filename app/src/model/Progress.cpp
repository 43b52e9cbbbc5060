#include "model/Progress.h"

#include <algorithm>

namespace ka {

Progress::Progress()
{
    m_sections.append(Section());
}

void Progress::BeginSection(int steps, const QString& message, const char* file, int line)
{
    if (!message.isEmpty())
        setLabel(message);
    const int s = std::max(steps, 1);
    if (m_sections.isEmpty())
        m_sections.append(Section());
    const Section& p = m_sections.last();
    const float w = (p.end - p.start) / float(p.steps);
    const float stepStart = p.start + float(p.done) * w;
    Section section;
    section.start = m_value;
    section.end = m_value + (w - (m_value - stepStart));
    section.steps = s;
    section.done = 0;
    section.file = file ? QString::fromUtf8(file) : QString();
    section.line = line;
    m_sections.append(section);
}

void Progress::Step(const QString& message)
{
    if (!message.isEmpty())
        setLabel(message);
    if (m_sections.isEmpty())
        return;
    Section& c = m_sections.last();
    // The last step of a section is never counted: the section's end belongs to its parent's next step.
    if (c.done + 1 >= c.steps)
        return;
    ++c.done;
    const float v = c.start + float(c.done) * (c.end - c.start) / float(c.steps);
    setProgress(v);
    m_value = v;
}

void Progress::EndSection()
{
    if (!m_sections.isEmpty())
        m_sections.removeLast();
    if (m_sections.size() <= 1)
        finished();
}

Progress& DefaultProgress()
{
    thread_local Progress sink;
    return sink;
}

void Progress::setTitle(const QString&) {}
void Progress::setLabel(const QString&) {}
void Progress::setProgress(float) {}
bool Progress::cancelled() const { return false; }
void Progress::finished() {}

} // namespace ka
