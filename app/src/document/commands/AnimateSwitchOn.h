#pragma once

namespace ka {

/// Turns the document's animate switch on for a scope and back to what it was, also when a step
/// throws. A command that sampled the switch at construction keys its redo with it, whatever the
/// switch says when the redo runs.
class AnimateSwitchOn
{
public:
    explicit AnimateSwitchOn(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~AnimateSwitchOn() { m_flag = m_was; }
    AnimateSwitchOn(const AnimateSwitchOn&) = delete;
    AnimateSwitchOn& operator=(const AnimateSwitchOn&) = delete;

private:
    bool& m_flag;
    bool m_was;
};

} // namespace ka
